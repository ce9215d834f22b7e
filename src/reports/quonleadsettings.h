#pragma once

// The channel and colour of every row of the twelve-channel pictures, per
// view mode, lead system and position (0 to 12), kept in group "LeadConfig"
// of the twelve-channel settings file under keys such as
// "1x12_standart_0_channel" and "4x3_kabrera_11_color", with the built-in
// lead maps and colours as defaults. Every call reads or writes the file.

#include "model/ecgenumerations.h"
#include "reports/drawplots.h"
#include "reports/leadsystems.h"
#include "reports/ubpchannels.h"

#include <QColor>
#include <QObject>
#include <QString>

class LeadSystemConversion;
class QuonSettings;

class QuonLeadSettings : public QObject
{
    Q_OBJECT
public:
    // A null settings object stands for the program's one (quon_setting()).
    explicit QuonLeadSettings(QuonSettings* settings = nullptr, QObject* parent = nullptr);

    // "<mode>_<lead system key word>_<position>_".
    static QString getParameterName(DrawPlots::DrawMode mode, unsigned position, LeadSystems::LeadSystem system);

    // The stored channel of the row, else its default.
    UBPChannels::UBPChannelNames getChannelForMode(DrawPlots::DrawMode mode, unsigned position,
        LeadSystems::LeadSystem system, const LeadSystemConversion& conversion) const;
    void setChannelForMode(DrawPlots::DrawMode mode, unsigned position, LeadSystems::LeadSystem system,
        UBPChannels::UBPChannelNames channel);
    // The built-in lead map of the system (the standard one for a system
    // outside the table); the user-defined system follows the conversion.
    static UBPChannels::UBPChannelNames getDefaultChannel(DrawPlots::DrawMode mode, unsigned position,
        LeadSystems::LeadSystem system, const LeadSystemConversion& conversion);
    // The row's channel from the conversion alone (the file is not read): the
    // raw channel of the conversion entry that the position of the mode's
    // column layout stands for.
    static UBPChannels::UBPChannelNames getChannelForMode(
        DrawPlots::DrawMode mode, unsigned position, const LeadSystemConversion& conversion);

    static QColor getDefaultChannelColor(unsigned position);
    // The colour stored for the remapped position (mapChPos), else that
    // position's default; a stored text that names no colour gives an
    // invalid colour.
    QColor getChannelColor(DrawPlots::DrawMode mode, unsigned position, LeadSystems::LeadSystem system) const;
    // Stored under the position as given, without remapping: in 2x6 and 4x3
    // getChannelColor reads it back for the position that remaps to it.
    void setChannelColor(DrawPlots::DrawMode mode, unsigned position, LeadSystems::LeadSystem system,
        const QColor& colour);

private:
    QuonSettings* m_settings;
};

// The program's instance, created on first use; it lives until the process
// ends.
QuonLeadSettings* quon_lead_settings();
