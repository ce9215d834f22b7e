/*
 * Turns two amplitudes into an angle without trigonometry: the share of |aVF| gives 0 to 90
 * degrees, and the signs then place it in a quadrant. For (3, 1) the share is 0.25 and the angle
 * 22.5; for (-3, 1) it is 157.5.
 */
#include "analysis/axisangle.h"

#include <algorithm>
#include <cmath>

namespace mirvan {

double axis_angle(double lead_I, double aVF)
{
    if (!std::isfinite(lead_I) || !std::isfinite(aVF))
        return 0.0;
    const double a = std::fabs(lead_I);
    const double b = std::fabs(aVF);
    if (a == 0.0 && b == 0.0)
        return 0.0;

    double share;
    const double d = a + b;
    if (std::isfinite(d)) {
        share = b / d;
    } else {
        // Both near the largest double: scale before adding.
        const double m = std::max(a, b);
        share = (b / m) / (a / m + b / m);
    }
    const double base = 90.0 * share;

    double angle;
    if (lead_I >= 0.0 && aVF >= 0.0)
        angle = base;
    else if (lead_I < 0.0 && aVF >= 0.0)
        angle = 180.0 - base;
    else if (lead_I < 0.0)
        angle = 180.0 + base;
    else
        angle = 360.0 - base;
    // A tiny negative aVF can round 360 - base up to 360, which lies outside the range.
    return angle >= 360.0 ? 0.0 : angle;
}

} // namespace mirvan
