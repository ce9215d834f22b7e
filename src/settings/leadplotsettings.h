#pragma once

#include "model/ecgenumerations.h"
#include "settings/plotlinesettings.h"

#include <QMetaType>

// One curve row of a graph: the lead it shows, the raw channel that feeds it,
// its line, the baseline in millimetres of paper, the millimetres per unit
// of the channel (per millivolt for ECG leads, the respiration coefficient for
// respiration) and how many sample positions each plotted value stands for.
class LeadPlotSettings
{
public:
    // Lead I from raw channel I, an opaque black line of 0.5, baseline 0,
    // unit size 1, step 1.
    LeadPlotSettings();
    LeadPlotSettings(ECGChannelNames lsChannel, ECGChannelNames deviceChannel,
        const PlotLineSettings& lineSettings, double yOffset, double unitSize, int step);

    ECGChannelNames lsChannel() const { return m_lsChannel; }
    ECGChannelNames deviceChannel() const { return m_deviceChannel; }
    PlotLineSettings lineSettings() const { return m_lineSettings; }
    double yOffset() const { return m_yOffset; }
    double unitSize() const { return m_unitSize; }
    int step() const { return m_step; }

private:
    ECGChannelNames m_lsChannel = ECGChannelNames::I;
    ECGChannelNames m_deviceChannel = ECGChannelNames::I;
    PlotLineSettings m_lineSettings;
    double m_yOffset = 0.0;
    double m_unitSize = 1.0;
    int m_step = 1;
};

Q_DECLARE_METATYPE(LeadPlotSettings)
