#pragma once

#include "model/ecgenumerations.h"
#include "model/leadsystemconversion.h"

#include <QList>
#include <QMap>
#include <QMetaType>

// Which leads of a lead system the graphs show: a visible flag for every lead
// the value holds, in ascending channel number. A lead the value does not hold
// is absent: it cannot be shown or hidden through this value.
class LeadVisibilitySettings
{
public:
    // Holds no lead.
    LeadVisibilitySettings() = default;
    // Every lead of the conversion, visible.
    explicit LeadVisibilitySettings(const LeadSystemConversion& conversion);

    // The lead's flag, or `defaultValue` when the lead is absent.
    bool leadVisibility(ECGChannelNames lead, bool defaultValue) const;
    // Sets / inverts the flag of a lead the value holds; an absent lead is
    // not added.
    void setLeadVisibility(ECGChannelNames lead, bool visible);
    void toggleLeadVisibility(ECGChannelNames lead);
    // Holds exactly the leads of the conversion, all visible.
    void setLeadVisibility(const LeadSystemConversion& conversion);

    // The visible leads in ascending channel number.
    QList<ECGChannelNames> visibleLeads() const;
    // The leads held, in ascending channel number.
    QList<ECGChannelNames> leads() const { return m_visibility.keys(); }

    // A value holding exactly the leads of the conversion: a lead this value
    // holds keeps its flag, a lead new to it is visible.
    LeadVisibilitySettings ConvertToNewLeadSystem(const LeadSystemConversion& conversion) const;

    bool operator==(const LeadVisibilitySettings& other) const
    {
        return m_visibility == other.m_visibility;
    }
    bool operator!=(const LeadVisibilitySettings& other) const { return !(*this == other); }

private:
    QMap<ECGChannelNames, bool> m_visibility;
};

Q_DECLARE_METATYPE(LeadVisibilitySettings)
