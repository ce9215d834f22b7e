/*
 * Tests the live ECG graph on a shown widget, comparing its curves, offsets and scales, and the
 * pixels of its rendered canvas, with positions worked out in millimetres of paper. A typical test
 * picks the leads, builds the graph, writes samples to the shared buffer and calls Redraw(true),
 * which rebuilds the curves at once instead of waiting for the timer. It then drags or scrolls the
 * paper and renders the canvas, and the plot's xTop and yLeft maps turn millimetres into pixels.
 * Buffer and visual settings belong to the fixture, so cases in a loop inherit whatever the
 * previous case left unless they set it again.
 */
#include "graphrig.h"

#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtecgplot.h"
#include "graphs/plotgraphicitem.h"
#include "graphs/qwtleadcurve.h"
#include "support/imageprobe.h"
#include "support/logcapture.h"
#include "support/guievents.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_widget.h>

#include <QSignalSpy>

#include <algorithm>
#include <limits>

namespace {

// Mean lightness of canvas column x (or row y), away from the edges.
double columnLightness(const QImage& image, int x)
{
    // The strip leaves out 8 pixels at either end, so the image has to be more than 16 pixels
    // high; the same holds for the width in rowLightness.
    return imageprobe::meanLightness(image, QRect(x, 8, 1, image.height() - 16));
}
double rowLightness(const QImage& image, int y)
{
    return imageprobe::meanLightness(image, QRect(8, y, image.width() - 16, 1));
}

// Checks the grid along one direction: a line within one pixel of every
// whole millimetre's position, the multiples of 5 darker than all others,
// and nothing where no line belongs.
void expectGridLines(const QImage& image, double p1, double direction, double paintLength,
                     double offset, double pxPerMM,
                     const std::function<double(const QImage&, int)>& lightnessAt)
{
    // Pixels per millimetre, so extent is the visible paper in millimetres: 791 px at 4 px/mm is
    // 197.75 mm.
    const double unit = pxPerMM;
    const double extent = paintLength / unit;
    QVector<double> positions;
    double lightestMajor = 0.0;
    double darkestMinor = 255.0;
    int majors = 0;
    int minors = 0;
    // The first line is the first whole millimetre at or after the offset. With offset 12.5, p1 =
    // 4 and 8 px/mm, k starts at 13 and its line is at 4 + 0.5 * 8 = 8; the first major, 15, is at
    // 4 + 2.5 * 8 = 24.
    for (double k = std::ceil(offset); k < offset + extent; k += 1.0) {
        const double position = p1 + direction * (k - offset) * unit;
        positions.append(position);
        const int pixel = qRound(position);
        double darkest = 255.0;
        // A line between two pixels may be painted on either or spread over both, so the darkest
        // of three neighbours stands for it.
        for (int d = -1; d <= 1; ++d)
            darkest = std::min(darkest, lightnessAt(image, pixel + d));
        EXPECT_LT(darkest, 235.0) << "no line at " << k << " mm, pixel " << pixel;
        // k holds whole numbers exactly, so fmod gives a true zero at multiples of 5 and the
        // comparison needs no tolerance.
        if (std::fmod(k, 5.0) == 0.0) {
            lightestMajor = std::max(lightestMajor, darkest);
            ++majors;
        } else {
            darkestMinor = std::min(darkestMinor, darkest);
            ++minors;
        }
    }
    // Without these counts the comparison below would pass on the starting values alone, 0 against
    // 255. A failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_GT(majors, 2);
    ASSERT_GT(minors, 8);
    EXPECT_LT(lightestMajor, darkestMinor) << "a major line is not darker than every minor one";

    // With direction -1 the far end has the smaller pixel number, hence the min and max in the
    // loop. Two pixels at both ends are skipped.
    const int last = static_cast<int>(p1 + direction * paintLength);
    for (int pixel = std::min(qRound(p1), last) + 2; pixel < std::max(qRound(p1), last) - 2;
         ++pixel) {
        // Pixels closer than 1.7 to a line may hold part of it. At 4 px/mm with lines at 4 and 8,
        // pixel 6 is 2 away from both and is tested; at 3.78 px/mm the free strip is just 0.38 px
        // wide, so some gaps contain no tested pixel.
        const bool nearLine = std::any_of(positions.begin(), positions.end(), [pixel](double p) {
            return std::fabs(p - pixel) < 1.7;
        });
        if (!nearLine) {
            EXPECT_GT(lightnessAt(image, pixel), 240.0) << "a line at pixel " << pixel;
        }
    }
}

} // namespace

// Adds graph construction and canvas rendering to the rig, which supplies the buffer, the settings
// managers and the helpers that write samples and set the paper.
class LiveGraphTest : public GraphRig
{
protected:
    // The graph is created without a parent and handed to show() with its size; a test that needs
    // a fresh graph for each case deletes the old one itself.
    QWTBufferedECGGraph* makeGraph(QSize size = QSize(800, 600))
    {
        return show(new QWTBufferedECGGraph(nullptr, sources()), size);
    }

    static QImage canvasImage(QWTBufferedECGGraph* graph)
    {
        // The replot brings the plot's scales up to date before rendering. Tests that compare
        // pixels therefore read canvasMap after this call, so that map and image describe the same
        // state.
        graph->plot()->replot();
        return imageprobe::render(graph->plot()->canvas());
    }
};

TEST_F(LiveGraphTest, TheCanvasSitsAtTheOriginAndThePaperLeavesFourPixelsASide)
{
    auto* graph = makeGraph();
    QWidget* canvas = graph->plot()->canvas();
    EXPECT_EQ(canvas->mapTo(graph, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(canvas->width(), 800);
    const QwtScaleMap xMap = graph->plot()->canvasMap(QwtPlot::xTop);
    // The right edge of an 800 px canvas is pixel 799, so a margin of 4 on both sides gives 4 and
    // 795. The paper is thus 791 px long, which at 4 px/mm makes the 197.75 mm expected below.
    EXPECT_EQ(xMap.p1(), 4.0);
    EXPECT_EQ(xMap.p2(), 795.0);
    EXPECT_EQ(graph->plot()->axisWidget(QwtPlot::xBottom)->objectName(), "mainxbottom");
    // The axes are switched off yet still carry the scales: canvasMap works for a disabled axis
    // and then takes its ends from the canvas rectangle.
    EXPECT_FALSE(graph->plot()->axisEnabled(QwtPlot::xTop));
    EXPECT_FALSE(graph->plot()->axisEnabled(QwtPlot::yLeft));
    EXPECT_DOUBLE_EQ(graph->getRealCanvasBounds().width(), 791.0 / 4.0);
}

TEST_F(LiveGraphTest, GridLinesLieOnWholeMillimetresWithEveryFifthDarkerBothWays)
{
    struct Case {
        double pxPerMM;
        double scale;
        double offset;
    };
    // The densities give whole and fractional line spacing, 4 px and 3.78 px. Offset 12.5 puts the
    // paper's edge halfway between two lines, so a grid counted from the edge instead of from
    // whole millimetres would fail. The view ends below about 163 mm in these cases, short of the
    // lead's row at 180 mm.
    const Case cases[] = { { 4.0, 1.0, 0.0 }, { 3.78, 1.0, 0.0 }, { 4.0, 2.0, 12.5 },
                           { 3.78, 2.0, 12.5 }, { 4.0, 1.0, 12.5 }, { 3.78, 2.0, 0.0 } };
    // Only lead I, far above the part of the paper looked at.
    showOnly({ ECGChannelNames::I });
    auto* graph = makeGraph();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pxPerMM << " px/mm, scale " << c.scale
                                        << ", offset " << c.offset);
        setDensity(c.pxPerMM, c.pxPerMM);
        m_visual->setGlobalScale(c.scale);
        m_buffer->reset();
        setFrequency(500);
        writeSamples(20000, [](int) { return short(0); });
        graph->Redraw(true);
        // Back to the origin, then the paper dragged to the offset both ways.
        graph->OnDragMove(QPointF(graph->xOffset(), graph->yOffset()));
        // A drag is subtracted from the offset, so from 0 a move of -12.5 gives +12.5. Both
        // numbers are exact in binary, which is why the checks can ask for equality.
        graph->OnDragMove(QPointF(-c.offset, -c.offset));
        ASSERT_EQ(graph->xOffset(), c.offset);
        ASSERT_EQ(graph->yOffset(), c.offset);

        const QImage image = canvasImage(graph);
        const QwtScaleMap xMap = graph->plot()->canvasMap(QwtPlot::xTop);
        const QwtScaleMap yMap = graph->plot()->canvasMap(QwtPlot::yLeft);
        const double unit = c.pxPerMM * c.scale;
        expectGridLines(image, xMap.p1(), 1.0, xMap.p2() - xMap.p1(), c.offset, unit,
                        columnLightness);
        // Paper y grows upward while pixel rows grow downward: p1 is the bottom edge, the
        // direction is -1 and the length is p1 - p2.
        expectGridLines(image, yMap.p1(), -1.0, yMap.p1() - yMap.p2(), c.offset, unit,
                        rowLightness);
    }
}

// 1000 sample units are 1 mV. At 4 px/mm, scale 1 and 10 mm/mV the trace has to run 40 px above
// the baseline; at 3.78 px/mm, scale 2 and 20 mm/mV it is 151.2 px.
TEST_F(LiveGraphTest, ALeadHeldAtOneMillivoltLiesUnitSizeAboveItsBaseline)
{
    struct Case {
        double pxPerMM;
        double scale;
        double sensitivity;
    };
    const Case cases[] = {
        { 4.0, 1.0, 10.0 }, { 4.0, 1.0, 20.0 }, { 3.78, 2.0, 10.0 }, { 3.78, 2.0, 20.0 }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pxPerMM << " px/mm, scale " << c.scale << ", "
                                        << c.sensitivity << " mm/mV");
        setPaper(c.pxPerMM, 25.0, c.sensitivity, false);
        m_visual->setGlobalScale(c.scale);
        showOnly({ ECGChannelNames::V6 });
        m_buffer->reset();
        setFrequency(500);
        writeSamples(2000, [](int) { return short(1000); });
        auto* graph = makeGraph();
        graph->Redraw(true);
        // The only row is the top one, at 180 mm: the paper dragged down as
        // far as the data let it.
        graph->OnDragMove(QPointF(0.0, -1000.0));
        // The drag asks for far more than the data allow and is cut off at the limit, so the
        // offset reached is read back and used in the baseline rather than assumed.
        ASSERT_GT(graph->yOffset(), 0.0);
        const QImage image = canvasImage(graph);

        const QwtScaleMap yMap = graph->plot()->canvasMap(QwtPlot::yLeft);
        const double baseline = yMap.p1() - (180.0 - graph->yOffset()) * c.pxPerMM * c.scale;
        const double expected = baseline - c.sensitivity * c.pxPerMM * c.scale;
        // Column 200 lies 49 mm into the paper at 4 px/mm and about 26 mm at 7.56, well within the
        // 100 mm that 2000 samples cover. Checking both the first and the last row found shows
        // that the line is flat and that the column has no other trace.
        const QVector<int> rows
            = imageprobe::rowsInColumn(image, 200, 0, image.height() - 1, isTrace);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_NEAR(rows.first(), expected, 1.0);
        EXPECT_NEAR(rows.last(), expected, 1.0);
        delete graph;
    }
}

TEST_F(LiveGraphTest, AnEmptyBufferGivesCurvesWithoutPointsAndNoExtent)
{
    showOnly({ ECGChannelNames::I, ECGChannelNames::II });
    auto* graph = makeGraph();
    graph->Redraw(true);
    // A shown lead gets its curve even without samples; it is the curve's data that is empty.
    ASSERT_EQ(graph->curves().size(), 2);
    for (QwtLeadCurve* curve : graph->curves())
        EXPECT_EQ(curve->dataSize(), 0u);
    EXPECT_EQ(graph->dataExtent().xMin, 0.0);
    EXPECT_EQ(graph->dataExtent().xMax, 0.0);
    // Room for both rows and the level one unit above them.
    EXPECT_EQ(graph->dataExtent().yMax, 190.0);
}

TEST_F(LiveGraphTest, RequestsWaitForTheTimerAndManyGiveOneRedraw)
{
    showOnly({ ECGChannelNames::I });
    auto* graph = makeGraph();
    // Events from showing the graph are handled first, so that the request seen below can come
    // from the new samples alone.
    QTest::qWait(150);
    ASSERT_FALSE(graph->isRedrawRequested());
    writeSamples(100, [](int) { return short(0); });
    EXPECT_TRUE(graph->isRedrawRequested());
    // The request has been noted but nothing is drawn yet, because control has not returned to the
    // event loop since the samples were written.
    EXPECT_TRUE(graph->curves().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([graph] { return !graph->isRedrawRequested(); }, 1000));
    ASSERT_EQ(graph->curves().size(), 1);
    EXPECT_GT(graph->curves().first()->dataSize(), 0u);
}

// Outside monitoring the curve covers the whole record; while monitoring it holds the newest
// samples that fill the paper's width, placed from x = 0.
TEST_F(LiveGraphTest, AllSamplesAreDrawnUnlessStreamingThenOnlyTheNewestThatFit)
{
    showOnly({ ECGChannelNames::I });
    auto* graph = makeGraph();
    // A ramp: the newest sample has the highest value.
    writeSamples(20000, [](int i) { return short(i / 10); });
    graph->Redraw(true);
    QwtLeadCurve* curve = graph->curves().value(ECGChannelNames::I);
    ASSERT_NE(curve, nullptr);
    // 500 Hz at 25 mm/s: 0.05 mm a sample.
    EXPECT_NEAR(curve->boundingRect().right(), 19999 * 0.05, 0.25);
    // The extent counts a full step for the last sample, 20000 * 0.05 = 1000, while the curve's
    // last point is at 19999 * 0.05 = 999.95. The tolerance of 0.25 mm above is one pixel column
    // at 4 px/mm, or five samples.
    EXPECT_EQ(graph->dataExtent().xMax, 1000.0);

    startMonitoring();
    m_buffer->reset();
    setFrequency(500);
    writeSamples(20000, [](int i) { return short(i / 10); });
    graph->Redraw(true);
    curve = graph->curves().value(ECGChannelNames::I);
    const double width = graph->getRealCanvasBounds().width();
    // 197.75 mm * 500 / 25 = 3955 samples, so the last point is expected at 3954 * 0.05 = 197.7
    // mm.
    const int visible = static_cast<int>(std::ceil(width * 500 / 25.0));
    EXPECT_NEAR(curve->boundingRect().right(), (visible - 1) * 0.05, 0.25);
    // The values are the newest ones.
    const double newest = 180.0 + 10.0 * (19999 / 10) / 1000.0;
    // The first sample shown is 20000 - 3955 = 16045, with value 1604, at 180 + 16.04 = 196.04 mm;
    // the newest, 1999, is at 199.99 mm. The tolerance is just above one step of the ramp, 0.01
    // mm.
    const double oldestShown = 180.0 + 10.0 * ((20000 - visible) / 10) / 1000.0;
    // The curve is in paper coordinates, where y grows upward, so the rectangle's bottom() is the
    // highest value and top() the lowest.
    EXPECT_NEAR(curve->boundingRect().bottom(), newest, 0.011);
    EXPECT_NEAR(curve->boundingRect().top(), oldestShown, 0.011);
}

TEST_F(LiveGraphTest, EachRedrawThinsAlongTheColumnsOfItsOwnSpeedZoomAndSampleCount)
{
    // Where the columns close is kept from one redraw to the next while the
    // sample count, the paper speed, the density and the zoom stay the same;
    // after a change of any of them a redraw must not follow the old closes.
    showOnly({ ECGChannelNames::I, ECGChannelNames::V2 });
    auto* graph = makeGraph();
    // Neighbouring samples differ by 37, or jump back by 863 at the wrap, so points picked at the
    // wrong column closes would show up as different values.
    const auto wave = [](int i) { return short((i * 37) % 900 - 450); };
    writeSamples(3000, wave);
    graph->Redraw(true);
    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    // The changes add up, as nothing is undone between cases. From 4 px/mm at 50 mm/s to 2 px/mm
    // at 100 mm/s a sample grows from 0.1 to 0.2 mm but still advances 0.4 px at zoom 1.
    const Case cases[] = {
        { "nothing", [] {} },
        { "the paper speed", [&] { setPaper(4.0, 50.0, 10.0, false); } },
        // Half the density at twice the speed: the same pixels a sample, the
        // columns close at the same samples, but at other x.
        { "the speed with the density", [&] { setPaper(2.0, 100.0, 10.0, false); } },
        { "the zoom", [&] { m_visual->setGlobalScale(3.0); } },
        { "the sample count", [&] { writeSamples(777, wave); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        setFrequency(500);
        graph->Redraw(true);
        const papergeometry::PaperScale scale = graph->paperScale();
        const double timeStep = (1.0 / 500) * scale.speed;
        const double advance = scale.pxPerMMX * scale.globalScale * timeStep;
        int drawn = 0;
        for (const LeadPlotSettings& row : m_visual->currentPlotSettings(true)) {
            // The expected points are worked out afresh from the whole channel with the scale the
            // graph reports, so anything stale kept by the graph shows as a difference. QPointF
            // compares with a small tolerance of its own.
            const QVector<QPointF> expected = papergeometry::decimatedPoints(
                m_buffer->readLSChannel(row.lsChannel()), row, timeStep, advance, nullptr);
            QwtLeadCurve* curve = graph->curves().value(row.lsChannel());
            ASSERT_NE(curve, nullptr);
            QVector<QPointF> points;
            for (size_t i = 0; i < curve->dataSize(); ++i)
                points.append(curve->sample(i));
            EXPECT_EQ(points, expected) << static_cast<int>(row.lsChannel());
            ++drawn;
        }
        // Guards against an empty list of rows, which would let the loop pass without comparing
        // anything.
        EXPECT_EQ(drawn, 2);
    }
}

TEST_F(LiveGraphTest, UnusableScalesDrawAtTheDefaultsAndNoFrequencyDrawsNothing)
{
    showOnly({ ECGChannelNames::I });
    auto* graph = makeGraph();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double pxPerMM;
        double speed;
    };
    // Three unusable densities at a good speed, then a good density with an unusable speed. The
    // drawing is expected to fall back to 4 px/mm or to 12.5 mm/s respectively.
    const Case cases[] = { { 0.0, 25.0 }, { -1.0, 25.0 }, { inf, 25.0 }, { 4.0, 0.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pxPerMM << " px/mm at " << c.speed << " mm/s");
        LogCapture log;
        setPaper(c.pxPerMM, c.speed, 10.0, false);
        m_buffer->reset();
        setFrequency(500);
        writeSamples(1000, [](int i) { return short(i % 7 * 100); });
        graph->Redraw(true);
        // The second redraw meets the same unusable scale, and the count of complaints below must
        // still be one.
        graph->Redraw(true);
        const double speed = c.speed > 0 ? c.speed : 12.5;
        EXPECT_DOUBLE_EQ(graph->getRealCanvasBounds().width(), 791.0 / 4.0);
        // At 12.5 mm/s the last of 1000 samples is at 999 * 12.5 / 500 = 24.975 mm. One pixel
        // column then holds ten samples, so the tolerance of twelve allows for thinning.
        EXPECT_NEAR(graph->curves().value(ECGChannelNames::I)->boundingRect().right(),
                    999 * speed / 500, speed / 500 * 12);
        // Whole millimetres 0 to 197 fit in 197.75 mm, which makes 198 ticks, major and minor
        // together.
        EXPECT_EQ(graph->plot()->axisScaleDiv(QwtPlot::xTop).ticks(QwtScaleDiv::MinorTick).size()
                      + graph->plot()->axisScaleDiv(QwtPlot::xTop).ticks(QwtScaleDiv::MajorTick).size(),
                  198);
        int complaints = 0;
        for (const QString& line : log.lines())
            complaints += line.contains(QStringLiteral("the default is drawn")) ? 1 : 0;
        EXPECT_EQ(complaints, 1);
        graph->plot()->replot();
        imageprobe::render(graph->plot()->canvas());
    }

    setPaper(4.0, 25.0, 10.0, false);
    // With a zero or negative frequency there is no time step to place samples by, so the curve
    // has to stay in the map but hold no points.
    m_buffer->setSamplingFrequency(0);
    graph->Redraw(true);
    EXPECT_EQ(graph->curves().value(ECGChannelNames::I)->dataSize(), 0u);
    m_buffer->setSamplingFrequency(-500);
    graph->Redraw(true);
    EXPECT_EQ(graph->curves().value(ECGChannelNames::I)->dataSize(), 0u);

    // A scale so small that the canvas spans millions of millimetres still
    // gives a bounded grid.
    setFrequency(500);
    m_visual->setGlobalScale(1e-9);
    graph->Redraw(true);
    // The limit keeps the work of building and painting the grid finite however much paper the
    // zoom would bring into view.
    EXPECT_LE(graph->plot()->axisScaleDiv(QwtPlot::xTop).ticks(QwtScaleDiv::MinorTick).size(),
              papergeometry::kMaxTicks);
    graph->plot()->replot();
    imageprobe::render(graph->plot()->canvas());
}

TEST_F(LiveGraphTest, ALeadListedTwiceKeepsOneCurve)
{
    UserSettings settings = m_manager->userSettings();
    ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
    preferences.setLeadSystem(ECGLeadSystems::Custom);
    preferences.setCustomLeads({ ECGChannelNames::I, ECGChannelNames::II, ECGChannelNames::I });
    settings.setECGPreferenceSettings(preferences);
    m_manager->setUserSettings(settings);
    // The new lead list has to reach the visual settings before visibility is set on them, and
    // that takes a pass through the posted events.
    deliverPostedEvents();
    m_visual->setVisibility(ECGChannelNames::I, true);
    m_visual->setVisibility(ECGChannelNames::II, true);
    ASSERT_EQ(m_visual->currentPlotSettings(true).size(), 3);

    auto* graph = makeGraph();
    for (int redraw = 0; redraw < 3; ++redraw)
        graph->Redraw(true);
    // The plot's own items are counted as well as the map: a curve replaced in the map but left
    // attached to the plot would appear here, and repeating the redraw would add more.
    EXPECT_EQ(graph->plot()->itemList(QwtLeadCurve::Rtti_LeadCurve).size(), 2);
    EXPECT_EQ(graph->curves().size(), 2);
}

// 20000 samples make 1000 mm of paper and the 600 that replace them just 30 mm, so a view left
// beyond 400 mm would show no trace at all.
TEST_F(LiveGraphTest, TheViewComesBackWhenNewDataEndBeforeIt)
{
    showOnly({ ECGChannelNames::I });
    auto* graph = makeGraph();
    writeSamples(20000, [](int i) { return short(i % 50 * 10); });
    graph->Redraw(true);
    // Scrolled far toward the end of a long record.
    for (int notch = 0; notch < 100; ++notch)
        guievents::wheel(graph, QPoint(400, 300), QPoint(0, -120));
    ASSERT_GT(graph->xOffset(), 400.0);

    // The spy is created after the scrolling, so the signals it holds come from the return to 0
    // and not from the wheel.
    QSignalSpy offsets(m_visual.get(), &PlotVisualizationSettingsManager::offsetChanged);
    startMonitoring();
    m_buffer->reset();
    setFrequency(500);
    writeSamples(600, [](int i) { return short(i % 50 * 10); });
    graph->Redraw(true);
    EXPECT_EQ(graph->xOffset(), 0.0);
    EXPECT_EQ(graph->plot()->axisScaleDiv(QwtPlot::xTop).lowerBound(), 0.0);
    ASSERT_FALSE(offsets.isEmpty());
    EXPECT_EQ(offsets.last().at(0).toDouble(), 0.0);

    // An empty buffer leaves the offset alone.
    graph->OnDragMove(QPointF(-3.0, 0.0));
    const double scrolled = graph->xOffset();
    m_buffer->reset();
    graph->Redraw(true);
    EXPECT_EQ(graph->xOffset(), scrolled);
}

TEST_F(LiveGraphTest, AScrolledTraceReachesBothEdgesOfTheCanvas)
{
    showOnly({ ECGChannelNames::I });
    // The lead's row is at 180 mm, 720 px up at 4 px/mm, and its peaks reach nearly 760 px; the
    // default height of 600 would cut it off.
    auto* graph = makeGraph(QSize(800, 800));
    // A saw-tooth of 1 mV every 100 samples (5 mm), 1000 mm long.
    writeSamples(20000, [](int i) { return short(i % 100 * 10); });
    graph->Redraw(true);
    // The offsets are the start, one off the whole-millimetre grid, the middle, and 1000 - 197.75
    // = 802.25 mm, where the data end exactly at the right edge.
    for (const double offset : { 0.0, 3.3, 500.0, 1000.0 - 791.0 / 4.0 }) {
        SCOPED_TRACE(offset);
        graph->OnDragMove(QPointF(graph->xOffset() - offset, 0.0));
        ASSERT_DOUBLE_EQ(graph->xOffset(), offset);
        const QImage image = canvasImage(graph);
        const QwtScaleMap xMap = graph->plot()->canvasMap(QwtPlot::xTop);
        // Every pixel column of the paper holds some of the trace.
        for (int x = qRound(xMap.p1()); x <= qRound(xMap.p2()) - 1; ++x) {
            if (imageprobe::rowsInColumn(image, x, 0, image.height() - 1, isTrace).isEmpty()) {
                ADD_FAILURE() << "no trace in column " << x;
                // One missing column is enough to report; without the break a gap would add a
                // failure for each of its columns.
                break;
            }
        }
    }
}

TEST_F(LiveGraphTest, TheTestFigureIsACrossInTheMiddleOfItsSquare)
{
    showOnly({});
    // The figure reaches up to 210 mm, 840 px at 4 px/mm, hence the taller canvas. Its right end
    // lies beyond the visible 197.75 mm, so the sampled x values stop at 151.5.
    auto* graph = makeGraph(QSize(800, 900));
    graph->Redraw(true);
    EXPECT_EQ(graph->graphicItem()->rtti(), QwtPlotItem::Rtti_PlotUserItem + 2);
    graph->drawTestFigure();
    EXPECT_EQ(graph->graphicItem()->rect(), QRectF(10, 10, 200, 200));
    const QImage image = canvasImage(graph);
    QwtPlot* plot = graph->plot();
    const int middleRow = qRound(plot->transform(QwtPlot::yLeft, 110.0));
    const int middleColumn = qRound(plot->transform(QwtPlot::xTop, 110.0));
    // Horizontal grid lines still cross each sampled column, so the threshold has to exclude them:
    // were they to count as black, the first and last rows would lie far from the middle.
    const auto black = imageprobe::darkerThan(100);
    // Between grid lines, which lie over the figure.
    for (const double x : { 21.5, 61.5, 151.5 }) {
        const QVector<int> rows = imageprobe::rowsInColumn(
            image, qRound(plot->transform(QwtPlot::xTop, x)), 0, image.height() - 1, black);
        ASSERT_FALSE(rows.isEmpty()) << x;
        EXPECT_NEAR(rows.first(), middleRow, 2);
        EXPECT_NEAR(rows.last(), middleRow, 2);
    }
    for (const double y : { 21.5, 61.5, 151.5 }) {
        const QVector<int> columns = imageprobe::columnsInRow(
            image, qRound(plot->transform(QwtPlot::yLeft, y)), 0, image.width() - 1, black);
        ASSERT_FALSE(columns.isEmpty()) << y;
        EXPECT_NEAR(columns.first(), middleColumn, 2);
        EXPECT_NEAR(columns.last(), middleColumn, 2);
    }
}

TEST_F(LiveGraphTest, TheWholeCanvasIsPaperWhetherTheGridCoversItOrNot)
{
    // The canvas paints no background of its own while the grid's opaque
    // image covers it; wherever the grid cannot cover it, the paper must
    // still be painted. The target starts magenta, so any pixel the paint
    // leaves out shows.
    writeSamples(2000, [](int i) { return short(i % 200 * 5); });
    auto* graph = makeGraph(QSize(400, 300));
    graph->Redraw(true);
    QWidget* canvas = graph->plot()->canvas();
    const QRgb unpainted = qRgb(255, 0, 255);
    struct Case
    {
        const char* name;
        bool figure;
        bool grid;
    };
    // The first state is repeated at the end, because going back to an opaque covering grid must
    // work after the canvas has had to paint the paper itself.
    for (const Case& c : { Case { "the grid covers the canvas", false, true },
                           Case { "an item lies under the grid", true, true },
                           Case { "the grid is hidden", false, false },
                           Case { "the grid covers the canvas again", false, true } }) {
        if (c.figure)
            graph->drawTestFigure();
        graph->graphicItem()->setVisible(c.figure);
        graph->grid()->setVisible(c.grid);
        graph->plot()->replot();
        // The canvas is rendered straight into a prepared image, since the magenta has to be there
        // before painting. RGB32 pixels read back with full alpha, so they compare directly with
        // qRgb values.
        QImage image(canvas->size(), QImage::Format_RGB32);
        image.fill(unpainted);
        canvas->render(&image);
        int left = 0;
        int white = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                left += image.pixel(x, y) == unpainted ? 1 : 0;
                white += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
            }
        }
        EXPECT_EQ(left, 0) << c.name;
        // Painting the whole canvas in some other colour would also leave no magenta, so at least
        // a quarter of the pixels, 30000 of 120000 on a 400 by 300 canvas, must be exceeded by
        // pure white.
        EXPECT_GT(white, image.width() * image.height() / 4) << c.name;
    }
}
