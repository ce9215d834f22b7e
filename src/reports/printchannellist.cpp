/*
 * Works out the lead rows of a printed page. A page number and mode become an index range,
 * getChannelsFromConfig builds the rows of the mode, drops the unprintable ones, cuts the range
 * and may put a rhythm row in front. The overloads without a mode or lead system take them from
 * the live chart or the settings and pass them on. The exception is
 * getCurrentPrintingChannelsFromDraw, which filters the rows the chart already has and builds
 * none.
 */
#include "reports/printchannellist.h"

#include "model/leadsystemconversion.h"
#include "reports/quonecgsettings.h"
#include "reports/quonleadsettings.h"
#include "reports/quonprintsettings.h"

#include <QtGlobal>

#include <array>
#include <limits>

using UBPChannels::UBPChannelNames;

namespace {

constexpr unsigned rowCount = 13;
constexpr quint8 rhythmRowNumber = 14;

// The name is an untranslated literal that is only marked for translation; tr() looks it up when
// the row is made, so it follows the translator installed by then. The marked context must stay
// the class name.
struct RhythmRow
{
    UBPChannelNames channel;
    const char* name;
};

// Indexed by the rhythm channel of the print settings minus 1.
const std::array<RhythmRow, 3> rhythmRows{{
    {UBPChannelNames::UBP_I, QT_TRANSLATE_NOOP("PrintChannelList", "+I")},
    {UBPChannelNames::UBP_II, QT_TRANSLATE_NOOP("PrintChannelList", "+II")},
    {UBPChannelNames::UBP_III, QT_TRANSLATE_NOOP("PrintChannelList", "+III")},
}};

// Page 1000000000 of 2x6 starts at 6000000000, which becomes the largest int, so the range selects
// no lead rows instead of wrapping to a wrong one.
int clampToInt(qint64 value)
{
    return static_cast<int>(qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}

} // namespace

PrintChannelList::PrintChannelList(QObject* parent)
    : QObject(parent)
{ }

PrintChannelList::LeadList PrintChannelList::filterPrintingChannels(LeadList items, LeadSystems::LeadSystem system)
{
    LeadList printable;
    for (const DrawPlots::leadListItem& item : items) {
        const auto channel = static_cast<UBPChannelNames>(item.channel);
        if (channel == UBPChannelNames::UBP_NONE || channel == UBPChannelNames::UBP_BPM
            || item.name == QLatin1String("-"))
            continue;
        DrawPlots::leadListItem copy = item;
        // The flag is set and not toggled, so rows that pass through the filter twice stay
        // inverted.
        if (system == LeadSystems::LeadSystem::Kabrera && channel == UBPChannelNames::UBP_AVR)
            copy.inverted = 1;
        printable.append(copy);
    }
    return printable;
}

PrintChannelList::LeadList PrintChannelList::getChannelsFromConfig(const DrawPlots::DrawMode& mode,
    LeadSystems::LeadSystem system, const LeadSystemConversion& conversion, int firstIndex, int endIndex,
    bool noRhythm, bool /*withResp*/, QuonLeadSettings* leadSettings, QuonPrintSettings* printSettings)
{
    QuonLeadSettings* const lead = leadSettings ? leadSettings : quon_lead_settings();
    // Every row has the colour of position 0; the pages print in black.
    const QColor colour = lead->getChannelColor(mode, 0, system);

    LeadList rows;
    for (unsigned position = 0; position < rowCount; ++position) {
        DrawPlots::leadListItem item;
        item.number = static_cast<quint8>(position);
        const UBPChannelNames channel = QuonLeadSettings::getChannelForMode(mode, position, conversion);
        item.channel = static_cast<qint32>(channel);
        item.name = DrawPlots::getLeadChannelName(channel, system);
        item.color = colour;
        rows.append(item);
    }
    // Filtering comes before the cut, so the range counts rows that really print and a page is not
    // left short by a dropped row in its middle.
    const LeadList printable = filterPrintingChannels(rows, system);

    LeadList result;
    for (int index = qMax(firstIndex, 0); index < endIndex && index < printable.size(); ++index)
        result.append(printable.at(index));

    // A page that already has 12 rows or more gets no rhythm row.
    if (!noRhythm && result.size() < 12) {
        QuonPrintSettings* const print = printSettings ? printSettings : quon_print_settings();
        const int rhythm = print->rhythmChannel;
        // Values outside 1 to 3 mean no rhythm row and must not reach the array; 2 reads index 1,
        // "+II".
        if (rhythm >= 1 && rhythm <= static_cast<int>(rhythmRows.size())) {
            const RhythmRow& row = rhythmRows[static_cast<std::size_t>(rhythm - 1)];
            DrawPlots::leadListItem item;
            item.number = rhythmRowNumber;
            item.channel = static_cast<qint32>(row.channel);
            item.name = tr(row.name);
            item.color = colour;
            result.prepend(item);
        }
    }
    return result;
}

PrintChannelList::LeadList PrintChannelList::getCurrentPrintingChannelsFromDrawForPage(const DrawPlots::DrawMode& mode,
    int page, LeadSystems::LeadSystem system, const LeadSystemConversion& conversion, bool noRhythm, bool withResp,
    QuonLeadSettings* leadSettings, QuonPrintSettings* printSettings)
{
    // In 64 bits: a page number far out of range must not overflow.
    qint64 first = 0;
    // These bounds also serve a mode that the switch does not handle.
    qint64 end = 12;
    switch (mode) {
    case DrawPlots::DrawMode::Mode1x12:
        end = withResp ? 13 : 12;
        break;
    case DrawPlots::DrawMode::Mode2x6:
        first = 6 * static_cast<qint64>(page);
        // Page 0 covers 0 to 5 and page 1 covers 6 to 11; with withResp the end of page 1 moves
        // from 12 to 13, which lets in index 12. The flag acts only through this bound.
        end = first + 6 + (page == 1 && withResp ? 1 : 0);
        break;
    case DrawPlots::DrawMode::Mode4x3:
        first = 3 * static_cast<qint64>(page);
        end = first + 3 + (page == 3 && withResp ? 1 : 0);
        break;
    case DrawPlots::DrawMode::Mode1x1:
        // The first index stays 0, so the page number has no effect in this mode.
        end = 1;
        break;
    }
    return getChannelsFromConfig(mode, system, conversion, clampToInt(first), clampToInt(end), noRhythm, withResp,
        leadSettings, printSettings);
}

PrintChannelList::LeadList PrintChannelList::getAllPrintingChannelsFromDrawForSystem(
    LeadSystems::LeadSystem system, int firstIndex, int endIndex, QuonLeadSettings* leadSettings,
    QuonPrintSettings* printSettings)
{
    const LeadList rows = getChannelsFromConfig(DrawPlots::DrawMode::Mode1x12, system, LeadSystemConversion(),
        firstIndex, endIndex, false, false, leadSettings, printSettings);
    // The rhythm row was added after the first filter, so this pass is the one that checks it.
    return filterPrintingChannels(rows, system);
}

PrintChannelList::LeadList PrintChannelList::getAllPrintingChannelsFromDraw(
    QuonECGSettings* ecgSettings, QuonLeadSettings* leadSettings, QuonPrintSettings* printSettings)
{
    QuonECGSettings* const ecg = ecgSettings ? ecgSettings : quon_ecg_settings();
    // The end index 11 gives at most 11 lead rows, which stays under the limit of 12 and leaves
    // room for the rhythm row.
    return getAllPrintingChannelsFromDrawForSystem(ecg->leadSystem(), 0, 11, leadSettings, printSettings);
}

PrintChannelList::LeadList PrintChannelList::getCurrentPrintingChannelsFromDrawForPage(int page, DrawPlots* plots,
    QuonECGSettings* ecgSettings, QuonLeadSettings* leadSettings, QuonPrintSettings* printSettings)
{
    const DrawPlots* live = plots ? plots : quon_draw_plots();
    const QuonECGSettings* ecg = ecgSettings ? ecgSettings : quon_ecg_settings();
    // Only the mode is taken from the chart; the rows are rebuilt from the default conversion.
    return getCurrentPrintingChannelsFromDrawForPage(live->mode, page, ecg->leadSystem(), LeadSystemConversion(),
        false, false, leadSettings, printSettings);
}

PrintChannelList::LeadList PrintChannelList::getCurrentPrintingChannelsFromDraw(
    DrawPlots* plots, QuonECGSettings* ecgSettings)
{
    const DrawPlots* live = plots ? plots : quon_draw_plots();
    const QuonECGSettings* ecg = ecgSettings ? ecgSettings : quon_ecg_settings();
    // The chart's own list is used as it stands, without a page range or an added rhythm row.
    return filterPrintingChannels(live->leadList, ecg->leadSystem());
}
