/*
 * Stores the figure's size and resolution as given, with no range check.
 */
#include "settings/calibrationdrawingsettings.h"

CalibrationDrawingSettings::CalibrationDrawingSettings(int drawWidth, int drawHeight, int hRes, int vRes)
    : m_drawWidth(drawWidth)
    , m_drawHeight(drawHeight)
    , m_hRes(hRes)
    , m_vRes(vRes)
{
}
