/*
 * Checks the chart strip that draws a calibration pulse for each lead, and with it the millimetre
 * area graph and the text labels. The tests reach through d() into the strip's pools of series and
 * labels, which CreateSeries assigns to rows and which GetSeries and GetAnnotation search by lead.
 * The strip's redraw timer refills the same pools from the settings once events run, so a test
 * that assigns slots by hand has to stop it first. Expected shapes are computed here from the row
 * settings, and painted results are read back from rendered pixels.
 */
#include "graphrig.h"

#include "graphs/areatestgraph.h"
#include "graphs/controlpulsegraph.h"
#include "graphs/controlpulsegraphprivate.h"
#include "graphs/mainecggraphprivate.h"
#include "graphs/simpletextannotation.h"
#include "support/imageprobe.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

namespace {

QList<QPointF> pointsOf(const QtCharts::QLineSeries* series)
{
    return series->points();
}

// Six corners of a square pulse: 5 mm of baseline, 5 mm raised by `height`, 5 mm of baseline
// again. For example, pulse(180, 10) rises to 190 at x = 5 and drops back to 180 at x = 10.
QList<QPointF> pulse(double y0, double height)
{
    return {{0, y0}, {5, y0}, {5, y0 + height}, {10, y0 + height}, {10, y0}, {15, y0}};
}

// The lead fills both channel arguments, so the row is found under the same channel it takes its
// data from.
LeadPlotSettings pulseRow(ECGChannelNames lead, double yOffset)
{
    return LeadPlotSettings(lead, lead, PlotLineSettings(ColorSettings(0, 0, 255, 255), 1.0),
                            yOffset, 10.0, 1);
}

} // namespace

class ChartPulseTest : public GraphRig
{
protected:
    // The rig owns the strip and deletes it in TearDown before the settings objects and recorder
    // that its sources point to.
    ControlPulseGraph* makeStrip(QSize size = QSize(120, 500))
    {
        auto* strip = show(new ControlPulseGraph(nullptr, sources()), size);
        deliverPostedEvents();
        return strip;
    }
};

TEST_F(ChartPulseTest, ThirteenSlotsTakeTheFirstThirteenLeadsAndFreeSlotsNameNoLead)
{
    {
        // Before its first redraw the strip has thirteen slots that name no lead. The
        // redraw timer fills them from the settings as soon as events run, which a
        // busy machine lets happen within the first posted-event round.
        ControlPulseGraph fresh(nullptr, sources());
        ASSERT_EQ(fresh.d()->seriesPool.size(), 13);
        for (SimpleTextAnnotation* label : fresh.d()->annotationPool)
            EXPECT_EQ(label->text(), "0");
        EXPECT_EQ(fresh.d()->GetSeries(ECGChannelNames::I), nullptr);
    }

    auto* strip = makeStrip();
    ControlPulseGraphPrivate* d = strip->d();
    // A timed redraw would refill the slots from the settings between the manual CreateSeries
    // calls below.
    d->timer->stop();

    // One row more than there are slots: channel c is expected in slot c - 1, and channel 14 must
    // find neither a series nor a label.
    QList<LeadPlotSettings> fourteen;
    for (int c = 1; c <= 14; ++c)
        fourteen << pulseRow(static_cast<ECGChannelNames>(c), 10.0 * c);
    d->CreateSeries(fourteen);
    for (int c = 1; c <= 13; ++c) {
        const auto lead = static_cast<ECGChannelNames>(c);
        ASSERT_EQ(d->GetSeries(lead), d->seriesPool.at(c - 1)) << c;
        EXPECT_TRUE(d->GetSeries(lead)->isVisible());
        EXPECT_EQ(d->GetAnnotation(lead)->text(), LeadSystemConversion::GetChannelName(lead));
    }
    EXPECT_EQ(d->GetSeries(static_cast<ECGChannelNames>(14)), nullptr);
    EXPECT_EQ(d->GetAnnotation(static_cast<ECGChannelNames>(14)), nullptr);

    d->CreateSeries({pulseRow(ECGChannelNames::V1, 0.0)});
    EXPECT_EQ(d->GetSeries(ECGChannelNames::V1), d->seriesPool.first());
    EXPECT_EQ(d->GetSeries(ECGChannelNames::I), nullptr);
    for (int i = 1; i < 13; ++i) {
        EXPECT_FALSE(d->seriesPool.at(i)->isVisible());
        EXPECT_FALSE(d->annotationPool.at(i)->isVisible());
        EXPECT_EQ(channelOf(d->seriesPool.at(i)), ECGChannelNames::None);
    }
}

TEST_F(ChartPulseTest, EachLeadsPulseIsOneMillivoltAndRespirationTenMillimetres)
{
    // Respiration joins the lead system here, with a coefficient of 250 instead of the rig's usual
    // 100.
    setPaper(4.0, 25.0, 10.0, true, 250.0);
    auto* strip = makeStrip();
    strip->Redraw(true);
    const QList<LeadPlotSettings> rows = m_visual->currentPlotSettings(true);
    // Without this flag the test would pass unnoticed if the settings held no respiration row.
    bool sawRespiration = false;
    for (const LeadPlotSettings& row : rows) {
        SCOPED_TRACE(LeadSystemConversion::GetChannelName(row.lsChannel()).toStdString());
        QtCharts::QLineSeries* series = strip->d()->GetSeries(row.lsChannel());
        ASSERT_NE(series, nullptr);
        const bool respiration = row.lsChannel() == ECGChannelNames::Resp;
        // Ordinary leads rise by their own unit size. The respiration pulse keeps a height of 10
        // mm whatever its unit size, which is why that number is printed next to it.
        EXPECT_EQ(pointsOf(series), pulse(row.yOffset(), respiration ? 10.0 : row.unitSize()));
        EXPECT_EQ(strip->d()->GetAnnotation(row.lsChannel())->anchor(),
                  QPointF(0.0, row.yOffset()));
        if (respiration) {
            sawRespiration = true;
            // The number stands at the pulse's rising edge, x = 5, and 1 mm above its top: 10 mm
            // of pulse plus 1.
            EXPECT_EQ(strip->d()->extraAnnotation->anchor(), QPointF(5.0, row.yOffset() + 11.0));
            EXPECT_EQ(strip->d()->extraAnnotation->text(), QString::number(row.unitSize()));
        }
    }
    EXPECT_TRUE(sawRespiration);
}

TEST_F(ChartPulseTest, RedrawFlagsAndTheMainGraphsRangeAndScrolling)
{
    auto* strip = makeStrip();
    strip->Redraw(true);
    strip->RequestRedraw(true);
    // The later, weaker request replaces the wish for new series but leaves the redraw itself
    // pending.
    strip->RedrawControlPulses();
    EXPECT_TRUE(strip->isRedrawRequested());
    EXPECT_FALSE(strip->isCreateNewSeriesRequested());
    showOnly({ECGChannelNames::V2});
    // Calling the timer's handler directly avoids waiting for a tick. The visibility change made
    // just before it must reach the slots here.
    strip->OnTimer();
    EXPECT_NE(strip->d()->GetSeries(ECGChannelNames::V2), nullptr);
    EXPECT_EQ(strip->d()->GetSeries(ECGChannelNames::I), nullptr);

    QtCharts::QChart* chart = strip->d()->chart;
    QtCharts::QValueAxis* y = strip->d()->axisY;
    QtCharts::QValueAxis* x = strip->d()->axisX;
    const double viewHeight = strip->d()->chartView->height();

    // Taller than the strip's view: nothing changes.
    const QRectF before = chart->plotArea();
    // Top 10 plus this height ends 30 px below the view, so the range is refused as well as the
    // area, and the axis keeps its minimum of -5.
    strip->OnYRangeChanged(10.0, 90.0, QRectF(0, 10, 500, viewHeight + 20), QSize());
    EXPECT_EQ(chart->plotArea(), before);
    EXPECT_EQ(y->min(), -5.0);

    // Valid bounds: the strip's rows meet the main graph's.
    strip->OnYRangeChanged(10.0, 90.0, QRectF(0, 20, 500, viewHeight - 60), QSize());
    EXPECT_NEAR(chart->plotArea().top(), 20.0, 0.5);
    EXPECT_NEAR(chart->plotArea().bottom(), viewHeight - 40.0, 0.5);
    EXPECT_EQ(y->min(), 10.0);
    EXPECT_EQ(y->max(), 90.0);
    EXPECT_TRUE(strip->isRedrawRequested());

    // Only the vertical part of the main graph's panning is followed.
    const double xMin = x->min();
    strip->OnScroll(40.0, 20.0);
    EXPECT_EQ(x->min(), xMin);
    EXPECT_NE(y->min(), 10.0);
}

TEST_F(ChartPulseTest, ClearingDisposesOfThePoolsAndLookupsFindNothing)
{
    auto* strip = makeStrip();
    strip->Redraw(true);
    ASSERT_NE(strip->d()->GetSeries(ECGChannelNames::II), nullptr);
    // The pools are emptied and the extra label's pointer is nulled, so later lookups, redraws and
    // range changes must cope with having no slots at all.
    strip->d()->ClearSeries();
    EXPECT_TRUE(strip->d()->seriesPool.isEmpty());
    EXPECT_TRUE(strip->d()->annotationPool.isEmpty());
    EXPECT_EQ(strip->d()->extraAnnotation, nullptr);
    EXPECT_TRUE(strip->d()->chart->series().isEmpty());
    EXPECT_EQ(strip->d()->GetSeries(ECGChannelNames::II), nullptr);
    EXPECT_EQ(strip->d()->GetAnnotation(ECGChannelNames::II), nullptr);
    // A redraw after it draws nothing and fails nothing.
    strip->Redraw(true);
    strip->OnYRangeChanged(0.0, 50.0, QRectF(0, 10, 100, 100), QSize());
}

TEST_F(ChartPulseTest, TheAreaTestGraphShowsTheMillimetreGrid)
{
    auto* graph = show(new AreaTestGraph, QSize(300, 420));
    deliverPostedEvents();
    const QRectF area = graph->chart()->plotArea();
    const QImage image = graph->chartView()->viewport()->grab().toImage();
    // 5 to -5 mm down the plot area: a line every millimetre below the
    // top edge (which the top axis' own line takes), every fifth darker.
    const int column = qRound(area.left() + area.width() / 2.0);
    const auto isGrid = [](QRgb p) { return qRed(p) - qBlue(p) > 30; };
    // The scan starts 2 px below the top edge to miss the axis line there. From 5 to -5 mm there
    // are eleven millimetre marks; without the top one, ten remain.
    const QVector<int> lines = imageprobe::runStarts(imageprobe::rowsInColumn(
        image, column, qRound(area.top()) + 2, qRound(area.bottom()) + 1, isGrid));
    ASSERT_EQ(lines.size(), 10);
    const double unit = area.height() / 10.0;
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i], area.top() + (i + 1) * unit, 1.5) << i;
    // Takes the darkest of three neighbouring rows, because a line's darkest pixel may lie a row
    // away from where its run was found to start.
    const auto darkest = [&](int row) {
        int value = 255;
        for (int d = -1; d <= 1; ++d)
            value = std::min(value, imageprobe::lightness(image.pixel(column, row + d)));
        return value;
    };
    // lines[4] is 0 mm.
    EXPECT_LT(darkest(lines[4]), darkest(lines[3]));
    EXPECT_LT(darkest(lines[4]), darkest(lines[5]));
}

TEST_F(ChartPulseTest, ALabelsRectangleCoversItsTextWhereverItIsAnchored)
{
    auto* strip = makeStrip();
    strip->Redraw(true);
    SimpleTextAnnotation* label = strip->d()->GetAnnotation(ECGChannelNames::II);
    ASSERT_NE(label, nullptr);
    QtCharts::QChart* chart = strip->d()->chart;
    // Braces are needed: with round brackets this would declare a function instead of a variable.
    const QFontMetricsF metrics{QFont()};
    for (const QPointF anchor : {QPointF(0.0, 0.0), QPointF(5.0, 3.0)}) {
        label->setAnchor(anchor);
        // boundingRect() is in the label's own coordinates, so the anchor's position in the chart
        // is mapped into them before the two are compared.
        const QPointF at = label->mapFromParent(chart->mapToPosition(anchor));
        const QRectF rect = label->boundingRect();
        EXPECT_TRUE(rect.contains(metrics.boundingRect(label->text()).translated(at)));
        EXPECT_GE(rect.width(), metrics.horizontalAdvance(label->text()));
    }

    // Without a chart: no extent, and nothing painted.
    SimpleTextAnnotation orphan(nullptr);
    orphan.setText("II");
    EXPECT_TRUE(orphan.boundingRect().isEmpty());
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Null option and widget are fine only as long as paint() leaves them alone when there is no
    // chart.
    orphan.paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_EQ(imageprobe::count(image, image.rect(), imageprobe::notWhite()), 0);
}
