#pragma once

#include <climits>
#include <cmath>

namespace mirvan {

// The one rounding rule of the library: to the nearest integer, halves away
// from zero (2.5 -> 3, -2.5 -> -3). Values beyond the int range give the
// nearest int limit and a value that is not a number gives 0, so no stage can
// reach undefined behaviour through a conversion.
inline int nint(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

// Truncation toward zero, with the same limits: beyond the int range the
// nearest int limit, 0 for a value that is not a number.
inline int truncate(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace mirvan
