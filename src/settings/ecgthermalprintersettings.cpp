/*
 * Stores the four scales unchecked; all are doubles, so swapped arguments would still compile.
 */
#include "settings/ecgthermalprintersettings.h"

ECGThermalPrinterSettings::ECGThermalPrinterSettings(double speed, double sensitivity,
                                                     double respCoeff, double plotDistance)
    : m_speed(speed)
    , m_sensitivity(sensitivity)
    , m_respCoeff(respCoeff)
    , m_plotDistance(plotDistance)
{
}
