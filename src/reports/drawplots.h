#pragma once

// The vocabulary of the twelve-channel pictures (the live chart and the
// printed lead pages): the view modes, one row of a page (a lead list item),
// the name of a drawing channel in each lead system and the value of a
// channel in a drawing frame.
//
// An object of the class is the live twelve-channel chart: a sweeping chart
// 480 points wide with one line series per row of the current page, fed
// point by point from a packet buffer, that watches every drawn frame for
// detached electrodes, the end of played data, beats, arrhythmia and
// pacemaker marks. GUI thread only.

#include "model/ubppacket.h"
#include "reports/leadsystems.h"
#include "reports/ubpchannels.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

class PacketBuffer;
class QuonECGSettings;
class QuonLeadSettings;

namespace QtCharts {
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

class DrawPlots : public QObject
{
    Q_OBJECT
public:
    // How many rows a page shows: 12, 6 in two columns, 3 in four columns, or
    // one row alone. Any other value is named "???" and laid out like
    // Mode1x12.
    enum class DrawMode : qint32 {
        Mode1x12 = 0,
        Mode2x6 = 1,
        Mode4x3 = 2,
        Mode1x1 = 3,
    };

    // One row of a page.
    struct leadListItem
    {
        // Position of the row in its view mode (0 to 12); 14 marks the rhythm
        // row that the printed lists put in front.
        quint8 number = 0;
        // Zero line: chart units in the live chart, millimetres below the
        // plot's top on paper.
        qint32 baseline = 0;
        // Label position: screen pixels in the live chart, the baseline on
        // paper.
        qint32 labelY = 0;
        QString name;
        // A UBPChannels::UBPChannelNames value; 0 is no channel.
        qint32 channel = 0;
        // 1 when the row is drawn with inverted sign.
        qint32 inverted = 0;
        QColor color;
    };

    // "1x12", "2x6", "4x3", "1x1"; "???" for any other value.
    static QString getModeName(DrawMode mode);

    // The label of a channel's row in a lead system ("-" for a channel the
    // system does not show); "???" for a lead system outside the table.
    static QString getLeadChannelName(UBPChannels::UBPChannelNames channel, LeadSystems::LeadSystem system);

    // The channel's value in the frame: a lead in microvolts, 1000 for a QRS
    // mark, five times the heart rate, the respiration value; 0 for no
    // channel or an unknown one.
    static double getValueForChannel(const UBPpacket& packet, const UBPChannels::UBPChannelNames& channel);
    // The value of the index-th row, negated when the row is inverted; 0 for
    // an index outside the list.
    static double getValueForChannel(const UBPpacket& packet, int index, const QList<leadListItem>& list);
    // In millivolts, the row at position (length - index): index 1 is the
    // last row; 0 for index 0 or outside the list.
    static double getPrintValueForChannel(const UBPpacket& packet, int index, const QList<leadListItem>& list);

    // Whole seconds of some steady clock, for the pacemaker indication.
    using SecondsClock = std::function<qint64()>;

    // Points across the chart; x runs from 0 to SweepWidth - 1 and wraps.
    static constexpr unsigned SweepWidth = 480;
    // Height in pixels of the picture the label positions and the row
    // look-up assume.
    static constexpr int PictureHeight = 560;
    static constexpr int MaxRows = 12;

    // Null settings stand for the program's ones (quon_ecg_settings(),
    // quon_lead_settings()); an empty clock is the wall clock. Starts in
    // 1x12, page 0.
    explicit DrawPlots(QObject* parent = nullptr, QuonECGSettings* ecgSettings = nullptr,
        QuonLeadSettings* leadSettings = nullptr, SecondsClock clock = {});
    ~DrawPlots() override;

    // Rebuilds the lead list for the mode and page. A page without any
    // channel moves on through the cycle of pages; when no page of the cycle
    // has one, 1x12 page 0 stays with its channel-less rows.
    void setCurrentViewMode(DrawMode newMode, unsigned newPage);
    // The next page of the cycle 1x12, 2x6 (two pages), 4x3 (four pages).
    void switchToNextViewMode();

    // Builds a chart for the current lead list and shows it in the view; the
    // chart of an earlier call and the chart the view showed before are
    // deleted (the view is the live chart's alone). Clears `frozen`.
    void initChart(QtCharts::QChartView* view);

    // The points of one tenth of a second at the settings' speed, read from
    // the buffer at `position`; position and the sweep position x advance.
    void drawDataPoints(PacketBuffer* buffer, double& position, unsigned& x);
    // Up to `count` points (more when frames pile up), each merged from
    // `step` frames; nothing while fewer than `count` frames wait. A sweep
    // position beyond the chart starts again at 0.
    void drawDataNumPoints(PacketBuffer* buffer, double& position, unsigned& x, unsigned count, double step);
    // One frame at sweep position x (0 to 479; beyond, nothing is drawn) on
    // every row, then the frame tests.
    void drawDataPoints(const UBPpacket& packet, unsigned x);

    void disableAutoUpdate(bool disable);
    // Every series announces all its points replaced, so the chart redraws.
    void updateCharts();

    // The lead-list row under a point of the 560-pixel picture (row 0 at the
    // bottom), or -1.
    int getChannelNumberByScreenCoord(QPoint point) const;

    void checkElectrodes(const UBPpacket& packet);
    void testForArrytmia(bool qrs);
    void testForPaceMaker(bool pacemaker);
    void testForHeartbreak(bool qrs);

    QList<leadListItem> leadList;
    DrawMode mode = DrawMode::Mode1x12;
    qint32 singleChannel = 0;
    QColor singleColor{127, 255, 127};
    quint32 page = 0;
    // The 1x1 sweep reached its end: nothing is drawn until initChart.
    bool frozen = false;
    double samplesPerPoint = 1.0;
    bool heartBeat = false;
    qint32 packetsSinceBeat = 0;
    bool arrhythmia = false;
    double arrhythmiaPercent = 0.0;
    bool paceMaker = false;
    qint32 lastHeartRate = 0;
    bool electrodeWarning = false;
    QString electrodeText;
    // The view owns the chart once it shows it; the pointer clears when the
    // view deletes it.
    QPointer<QtCharts::QChart> chart;
    QtCharts::QValueAxis* axisX = nullptr;
    QtCharts::QValueAxis* axisY = nullptr;
    QList<QtCharts::QLineSeries*> series;
    double lastValues[MaxRows][SweepWidth] = {};
    double rangeMin = -550.0;
    double rangeMax = 13500.0;

    // State of the arrhythmia test: frames since the last QRS mark, frames of
    // the previous beat interval, regular intervals in a row (99 settled).
    unsigned packetCount = 0;
    unsigned lastPacketCount = 0;
    unsigned packetWithoutAr = 0;
    // Seconds of the clock at the last pacemaker mark.
    qint64 lastDetectTimer = 0;

signals:
    // A QRS mark was drawn.
    void heartBitDetected();

private:
    QuonECGSettings* ecgSettings() const;
    QuonLeadSettings* leadSettings() const;
    // Builds the rows of the mode and page; the number of rows with a channel.
    int buildLeadList(DrawMode newMode, unsigned newPage);
    void layOutRows();
    void drawFrameValues(const UBPpacket& packet, unsigned x);

    QuonECGSettings* m_ecgSettings;
    QuonLeadSettings* m_leadSettings;
    SecondsClock m_clock;
    // Switches made in a row by pages without a channel.
    int m_emptySwitches = 0;
};

// The program's live chart, made on first use and never deleted.
DrawPlots* quon_draw_plots();

// The label of a channel's row in one lead system.
QString mapLeadChannelNameForStandart(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForNab(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForFrank(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForSlopak(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForKabrera(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForUser(UBPChannels::UBPChannelNames channel);
