/*
 * Keeps one flag per lead in a QMap, whose sorted keys give the lists their order. A conversion
 * decides which leads are held; the single-lead setters change flags only.
 */
#include "settings/leadvisibilitysettings.h"

LeadVisibilitySettings::LeadVisibilitySettings(const LeadSystemConversion& conversion)
{
    setLeadVisibility(conversion);
}

bool LeadVisibilitySettings::leadVisibility(ECGChannelNames lead, bool defaultValue) const
{
    return m_visibility.value(lead, defaultValue);
}

void LeadVisibilitySettings::setLeadVisibility(ECGChannelNames lead, bool visible)
{
    // Uses find() because operator[] would insert an absent lead.
    const auto it = m_visibility.find(lead);
    if (it != m_visibility.end())
        *it = visible;
}

void LeadVisibilitySettings::toggleLeadVisibility(ECGChannelNames lead)
{
    const auto it = m_visibility.find(lead);
    if (it != m_visibility.end())
        *it = !*it;
}

void LeadVisibilitySettings::setLeadVisibility(const LeadSystemConversion& conversion)
{
    // Without this, leads of the previous system would remain.
    m_visibility.clear();
    for (const ECGChannelNames lead : conversion.channelTypes())
        m_visibility.insert(lead, true);
}

QList<ECGChannelNames> LeadVisibilitySettings::visibleLeads() const
{
    QList<ECGChannelNames> result;
    for (auto it = m_visibility.cbegin(); it != m_visibility.cend(); ++it) {
        if (it.value())
            result.append(it.key());
    }
    return result;
}

LeadVisibilitySettings LeadVisibilitySettings::ConvertToNewLeadSystem(
    const LeadSystemConversion& conversion) const
{
    LeadVisibilitySettings result;
    for (const ECGChannelNames lead : conversion.channelTypes())
        result.m_visibility.insert(lead, leadVisibility(lead, true));
    return result;
}
