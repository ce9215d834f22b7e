#pragma once

#include "model/ecgenumerations.h"
#include "model/leadsystemconversion.h"
#include "settings/plotlinesettings.h"

#include <QList>
#include <QMap>
#include <QMetaType>

// The ECG display preferences: the line of each lead (keyed by raw channel),
// the leads of the custom lead system, the preferred lead system, whether the
// respiration channel is shown and whether devices run in demonstration mode.
class ECGPreferenceSettings
{
public:
    using PlotSettingsMap = QMap<ECGChannelNames, PlotLineSettings>;

    ECGPreferenceSettings() = default;
    ECGPreferenceSettings(const PlotSettingsMap& ecgPlotSettings, const QList<ECGChannelNames>& customLeads,
                          ECGLeadSystems leadSystem, bool enableResp, bool enableDemoMode);

    PlotSettingsMap ecgPlotSettings() const { return m_ecgPlotSettings; }
    // The lead's entry, or a default line (opaque black, 0.3) when it has none.
    PlotLineSettings ecgPlotSettings(ECGChannelNames lead) const;
    void setECGPlotSettings(const PlotSettingsMap& settings) { m_ecgPlotSettings = settings; }
    void setECGPlotSettings(ECGChannelNames lead, const PlotLineSettings& settings);

    QList<ECGChannelNames> customLeads() const { return m_customLeads; }
    void setCustomLeads(const QList<ECGChannelNames>& leads) { m_customLeads = leads; }
    // Appends the lead, also when it is already in the list.
    void addCustomLead(ECGChannelNames lead) { m_customLeads.append(lead); }
    // Removes every occurrence of the lead.
    void removeCustomLead(ECGChannelNames lead) { m_customLeads.removeAll(lead); }

    ECGLeadSystems leadSystem() const { return m_leadSystem; }
    void setLeadSystem(ECGLeadSystems leadSystem) { m_leadSystem = leadSystem; }
    bool enableResp() const { return m_enableResp; }
    void setEnableResp(bool enable) { m_enableResp = enable; }
    bool enableDemoMode() const { return m_enableDemoMode; }
    void setEnableDemoMode(bool enable) { m_enableDemoMode = enable; }

    // The lead-system conversion of these preferences. Custom: the custom
    // leads in list order (respiration exactly when Resp is listed). Any other
    // system: its table, with respiration when the respiration flag is set.
    LeadSystemConversion GetLeadSystemConversion() const;

    // The same with respiration limited by `respAllowed`: a custom list loses
    // its Resp entries when it is false; another system has respiration only
    // when both `respAllowed` and the flag are true.
    //
    // Never throws: custom leads without a raw channel (None, S1..S4, Ant,
    // Dor, Inf) are left out, and a lead system without a table (Unknown,
    // Frank, Slopak or any other value) gives Standard; both are logged.
    LeadSystemConversion leadSystemConversion(bool respAllowed) const;

private:
    PlotSettingsMap m_ecgPlotSettings;
    QList<ECGChannelNames> m_customLeads;
    ECGLeadSystems m_leadSystem = ECGLeadSystems::Standard;
    bool m_enableResp = true;
    bool m_enableDemoMode = false;
};

Q_DECLARE_METATYPE(ECGPreferenceSettings)
