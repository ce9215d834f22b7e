/*
 * Stores a resolution as given; the range test is separate, so callers apply it themselves.
 */
#include "settings/screenresolutionsettings.h"

#include <cmath>

ScreenResolutionSettings::ScreenResolutionSettings(double pxPerMMX, double pxPerMMY,
                                                   bool calibrationComplete)
    : m_pxPerMMX(pxPerMMX)
    , m_pxPerMMY(pxPerMMY)
    , m_calibrationComplete(calibrationComplete)
{
}

bool ScreenResolutionSettings::isUsableDensity(double pxPerMM)
{
    // 1.0 and 100.0 pass, 0.99 and 100.5 do not.
    return std::isfinite(pxPerMM) && pxPerMM >= kMinUsableDensity && pxPerMM <= kMaxUsableDensity;
}
