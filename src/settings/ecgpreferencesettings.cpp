/*
 * Holds the display preferences and turns them into a LeadSystemConversion. A custom system is
 * built from the filtered lead list, the others from the system's identifier plus a respiration
 * flag. Unusable leads and systems are logged and replaced or skipped, so the caller gets a
 * conversion in every branch.
 */
#include "settings/ecgpreferencesettings.h"

#include <QDebug>

namespace {

// Whether a lead of a custom list can be read from a sample: the raw ECG
// channels, the inverted aVR (taken from aVR) and respiration.
bool hasRawChannel(ECGChannelNames lead)
{
    const auto value = static_cast<std::int32_t>(lead);
    return (value >= static_cast<std::int32_t>(ECGChannelNames::I)
            && value <= static_cast<std::int32_t>(ECGChannelNames::invAVR))
        || lead == ECGChannelNames::Resp;
}

} // namespace

ECGPreferenceSettings::ECGPreferenceSettings(const PlotSettingsMap& ecgPlotSettings,
                                             const QList<ECGChannelNames>& customLeads,
                                             ECGLeadSystems leadSystem, bool enableResp,
                                             bool enableDemoMode)
    : m_ecgPlotSettings(ecgPlotSettings)
    , m_customLeads(customLeads)
    , m_leadSystem(leadSystem)
    , m_enableResp(enableResp)
    , m_enableDemoMode(enableDemoMode)
{
}

PlotLineSettings ECGPreferenceSettings::ecgPlotSettings(ECGChannelNames lead) const
{
    // value() does not insert, so asking for a missing lead leaves the map unchanged.
    return m_ecgPlotSettings.value(lead, PlotLineSettings());
}

void ECGPreferenceSettings::setECGPlotSettings(ECGChannelNames lead, const PlotLineSettings& settings)
{
    m_ecgPlotSettings.insert(lead, settings);
}

LeadSystemConversion ECGPreferenceSettings::GetLeadSystemConversion() const
{
    return leadSystemConversion(true);
}

LeadSystemConversion ECGPreferenceSettings::leadSystemConversion(bool respAllowed) const
{
    switch (m_leadSystem) {
    // The m_enableResp flag plays no part here. With respAllowed false, the list I, Resp, S1 gives
    // just I: Resp is skipped silently, S1 with a log line. Order and duplicates are kept, and an
    // empty list is passed on empty.
    case ECGLeadSystems::Custom: {
        QList<ECGChannelNames> channels;
        for (const ECGChannelNames lead : m_customLeads) {
            if (lead == ECGChannelNames::Resp && !respAllowed)
                continue;
            if (!hasRawChannel(lead)) {
                qDebug() << "ECGPreferenceSettings::leadSystemConversion: custom lead"
                         << static_cast<int>(lead) << "has no raw channel and is left out";
                continue;
            }
            channels.append(lead);
        }
        return LeadSystemConversion(channels);
    }
    case ECGLeadSystems::Standard:
    case ECGLeadSystems::Cabrera:
    case ECGLeadSystems::Nab:
        return LeadSystemConversion(m_leadSystem, respAllowed && m_enableResp);
    default:
        qDebug() << "ECGPreferenceSettings::leadSystemConversion: lead system"
                 << static_cast<int>(m_leadSystem) << "has no conversion; Standard is used";
        return LeadSystemConversion(ECGLeadSystems::Standard, respAllowed && m_enableResp);
    }
}
