/*
 * Finds the channel and colour of a picture row, by a settings key built from view mode, lead
 * system and position, and falls back to built-in maps and colours when the key is absent. Setters
 * and getters build the key with the same function, so what one stores the other finds. A second,
 * static way to a channel bypasses the settings and computes an index into the lead conversion
 * from the mode's column layout.
 */
#include "reports/quonleadsettings.h"

#include "model/leadsystemconversion.h"
#include "reports/leadsmap_frank.h"
#include "reports/leadsmap_kabrera.h"
#include "reports/leadsmap_nab.h"
#include "reports/leadsmap_slopak.h"
#include "reports/leadsmap_standart.h"
#include "reports/leadsmap_user.h"
#include "reports/quonsettings.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <limits>

using UBPChannels::UBPChannelNames;

namespace {

const QString leadConfigGroup = QStringLiteral("LeadConfig");

// Default row colours of positions 0 to 11; any other position has the last.
const std::array<QRgb, 13> defaultColours{
    0x993333, 0xcccc00, 0xff9999, 0x333399, 0xffccff, 0x29aa74, 0xffffcc,
    0xff6600, 0xad13aa, 0x00ff00, 0x00ffff, 0x3366cc, 0xfdb157,
};

// Positions per column and number of columns. The fields are 64-bit and signed so that the index
// arithmetic on an unsigned position can go below zero instead of wrapping.
struct ColumnLayout
{
    qint64 size;
    qint64 count;
};

// The columns of a view mode's positions; one column of 12 for the modes
// without columns.
ColumnLayout columnsOf(DrawPlots::DrawMode mode)
{
    switch (mode) {
    case DrawPlots::DrawMode::Mode2x6:
        return {6, 2};
    case DrawPlots::DrawMode::Mode4x3:
        return {3, 4};
    default:
        return {12, 1};
    }
}

} // namespace

QuonLeadSettings::QuonLeadSettings(QuonSettings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings ? settings : quon_setting())
{ }

QString QuonLeadSettings::getParameterName(DrawPlots::DrawMode mode, unsigned position, LeadSystems::LeadSystem system)
{
    return DrawPlots::getModeName(mode) + QLatin1Char('_') + LeadSystems::leadSystemNameEng(system)
        + QLatin1Char('_') + QString::number(position) + QLatin1Char('_');
}

UBPChannelNames QuonLeadSettings::getChannelForMode(DrawPlots::DrawMode mode, unsigned position,
    LeadSystems::LeadSystem system, const LeadSystemConversion& conversion) const
{
    const QString key = getParameterName(mode, position, system) + QStringLiteral("channel");
    const QuonSettings::Group group(m_settings, leadConfigGroup);
    // The default is worked out only when the key is missing. A stored number is cast as it is,
    // without a check that it names a channel.
    if (!group->contains(key))
        return getDefaultChannel(mode, position, system, conversion);
    return static_cast<UBPChannelNames>(group->value(key).toInt());
}

void QuonLeadSettings::setChannelForMode(
    DrawPlots::DrawMode mode, unsigned position, LeadSystems::LeadSystem system, UBPChannelNames channel)
{
    const QString key = getParameterName(mode, position, system) + QStringLiteral("channel");
    const QuonSettings::Group group(m_settings, leadConfigGroup);
    group->setValue(key, static_cast<int>(channel));
}

UBPChannelNames QuonLeadSettings::getDefaultChannel(DrawPlots::DrawMode mode, unsigned position,
    LeadSystems::LeadSystem system, const LeadSystemConversion& conversion)
{
    switch (system) {
    case LeadSystems::LeadSystem::Nab:
        return mapChannelsForNab(mode, position);
    case LeadSystems::LeadSystem::Frank:
        return mapChannelsForFrank(mode, position);
    case LeadSystems::LeadSystem::Slopak:
        return mapChannelsForSlopak(mode, position);
    case LeadSystems::LeadSystem::Kabrera:
        return mapChannelsForKabrera(mode, position);
    case LeadSystems::LeadSystem::User:
        // The only system whose default depends on the conversion, so its rows can change without
        // any change in the settings.
        return mapChannelsForUser(static_cast<int>(mode), position, conversion);
    default:
        return mapChannelsForStandart(mode, position);
    }
}

UBPChannelNames QuonLeadSettings::getChannelForMode(
    DrawPlots::DrawMode mode, unsigned position, const LeadSystemConversion& conversion)
{
    const ColumnLayout layout = columnsOf(mode);
    const qint64 at = position;
    // The limit keeps position 12 in the last column: in 2x6, 12 / 6 is 2 and becomes 1.
    const qint64 column = std::min(at / layout.size, layout.count - 1);
    const bool lastColumn = column == layout.count - 1;
    // A column covers its entries from its highest position down to its
    // lowest; the last column holds one entry more.
    const qint64 index = layout.size * (2 * column + 1) - at - (lastColumn ? 0 : 1);
    qDebug() << "getChannelForMode: ch=" << position << " group=" << column
             << "groupSize=" << (layout.count == 1 ? layout.size + 1 : layout.size)
             << " idInGroup=" << at - column * layout.size << " i=" << index << "\n";
    // Positions too far past the end turn negative, as 19 does in 2x6 with 18 - 19 = -1, and have
    // no channel.
    if (index < 0 || index > std::numeric_limits<int>::max())
        return UBPChannelNames::UBP_NONE;
    return getUBPChannel(conversion.rawChannel(static_cast<int>(index)));
}

QColor QuonLeadSettings::getDefaultChannelColor(unsigned position)
{
    // Position 12 and everything above share the last entry. The table values carry no alpha;
    // QColor ignores it and makes the colour opaque.
    return QColor(defaultColours[std::min<std::size_t>(position, defaultColours.size() - 1)]);
}

QColor QuonLeadSettings::getChannelColor(
    DrawPlots::DrawMode mode, unsigned position, LeadSystems::LeadSystem system) const
{
    const unsigned shown = mapChPos(mode, position);
    const QString key = getParameterName(mode, shown, system) + QStringLiteral("color");
    const QuonSettings::Group group(m_settings, leadConfigGroup);
    // The default is passed as its "#rrggbb" name, so stored and default colours are parsed the
    // same way; for shown position 0 that is "#993333".
    return QColor(group->value(key, getDefaultChannelColor(shown).name()).toString());
}

void QuonLeadSettings::setChannelColor(
    DrawPlots::DrawMode mode, unsigned position, LeadSystems::LeadSystem system, const QColor& colour)
{
    const QString key = getParameterName(mode, position, system) + QStringLiteral("color");
    const QuonSettings::Group group(m_settings, leadConfigGroup);
    // The name has no alpha part, so a translucent colour is read back opaque.
    group->setValue(key, colour.name());
}

QuonLeadSettings* quon_lead_settings()
{
    static QuonLeadSettings* const instance = new QuonLeadSettings();
    return instance;
}
