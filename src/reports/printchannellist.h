#pragma once

// Which rows a printed page of leads shows: the thirteen rows of a view mode
// built from a lead-system conversion, named in the record's lead system,
// without the rows that cannot be printed, cut to the range of one page, with
// an optional rhythm row in front.

#include "reports/drawplots.h"
#include "reports/leadsystems.h"

#include <QList>
#include <QObject>

class LeadSystemConversion;
class QuonECGSettings;
class QuonLeadSettings;
class QuonPrintSettings;

class PrintChannelList : public QObject
{
    Q_OBJECT
public:
    using LeadList = QList<DrawPlots::leadListItem>;

    explicit PrintChannelList(QObject* parent = nullptr);

    // The items without a channel, with the heart-rate channel or named "-",
    // in order. The sample frames hold raw aVR, so in the Cabrera system
    // (`system`, the lead system the rows are drawn in) the aVR row is
    // inverted.
    static LeadList filterPrintingChannels(LeadList items, LeadSystems::LeadSystem system);

    // The printable rows with list indexes firstIndex up to endIndex
    // (exclusive) of the thirteen rows of the mode; the range counts printable
    // rows, so a dropped row shifts the later ones. Unless noRhythm, a range
    // of fewer than 12 rows gets the rhythm row of the print settings in
    // front (number 14, lead I, II or III, named "+I", "+II" or "+III").
    // withResp is not used here. Null settings stand for the program's ones.
    static LeadList getChannelsFromConfig(const DrawPlots::DrawMode& mode, LeadSystems::LeadSystem system,
        const LeadSystemConversion& conversion, int firstIndex, int endIndex, bool noRhythm, bool withResp,
        QuonLeadSettings* leadSettings = nullptr, QuonPrintSettings* printSettings = nullptr);

    // The rows of one page of the mode; withResp adds the respiration row to
    // 1x12, to page 1 of 2x6 and to page 3 of 4x3.
    static LeadList getCurrentPrintingChannelsFromDrawForPage(const DrawPlots::DrawMode& mode, int page,
        LeadSystems::LeadSystem system, const LeadSystemConversion& conversion, bool noRhythm, bool withResp,
        QuonLeadSettings* leadSettings = nullptr, QuonPrintSettings* printSettings = nullptr);

    // The 1x12 rows of the default conversion in the range (with a rhythm
    // row when the print settings ask for one), filtered once more.
    static LeadList getAllPrintingChannelsFromDrawForSystem(LeadSystems::LeadSystem system, int firstIndex,
        int endIndex, QuonLeadSettings* leadSettings = nullptr, QuonPrintSettings* printSettings = nullptr);
    // The same for the lead system of the ECG settings and the indexes 0 to
    // 10.
    static LeadList getAllPrintingChannelsFromDraw(QuonECGSettings* ecgSettings = nullptr,
        QuonLeadSettings* leadSettings = nullptr, QuonPrintSettings* printSettings = nullptr);

    // The rows of a page of the live chart's current view mode, with the
    // default conversion and the lead system of the ECG settings, a rhythm
    // row and no respiration row. A null chart is the program's one
    // (quon_draw_plots()).
    static LeadList getCurrentPrintingChannelsFromDrawForPage(int page, DrawPlots* plots = nullptr,
        QuonECGSettings* ecgSettings = nullptr, QuonLeadSettings* leadSettings = nullptr,
        QuonPrintSettings* printSettings = nullptr);
    // The live chart's current rows, filtered for printing in the lead
    // system of the ECG settings.
    static LeadList getCurrentPrintingChannelsFromDraw(DrawPlots* plots = nullptr,
        QuonECGSettings* ecgSettings = nullptr);
};
