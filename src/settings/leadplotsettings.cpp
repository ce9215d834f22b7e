/*
 * Fills one row's values, storing the arguments as given, without a range check.
 */
#include "settings/leadplotsettings.h"

// Sets the line alone; the other members keep their in-class initial values.
LeadPlotSettings::LeadPlotSettings()
    : m_lineSettings(ColorSettings(0, 0, 0, 255), 0.5)
{ }

LeadPlotSettings::LeadPlotSettings(ECGChannelNames lsChannel, ECGChannelNames deviceChannel,
    const PlotLineSettings& lineSettings, double yOffset, double unitSize, int step)
    : m_lsChannel(lsChannel)
    , m_deviceChannel(deviceChannel)
    , m_lineSettings(lineSettings)
    , m_yOffset(yOffset)
    , m_unitSize(unitSize)
    , m_step(step)
{ }
