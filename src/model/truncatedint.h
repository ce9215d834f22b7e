#pragma once

#include <cmath>
#include <limits>

// A double truncated toward zero into int, saturating at the ends of int's
// range; NaN gives 0. Extreme frequencies or intervals so never convert out
// of range.
inline int truncatedToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
