#include "settings/screenresolutionsettings.h"

ScreenResolutionSettings::ScreenResolutionSettings(double pxPerMMX, double pxPerMMY,
                                                   bool calibrationComplete)
    : m_pxPerMMX(pxPerMMX)
    , m_pxPerMMY(pxPerMMY)
    , m_calibrationComplete(calibrationComplete)
{
}
