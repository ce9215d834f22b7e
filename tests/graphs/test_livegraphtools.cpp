#include "graphrig.h"

#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtdragmover.h"
#include "graphs/qwtecgplot.h"
#include "graphs/qwtleadcurve.h"
#include "graphs/qwtruler.h"
#include "graphs/qwtruleroverlay.h"
#include "support/guievents.h"
#include "viewmodels/maingraphvm.h"

#include <qwt_picker.h>
#include <qwt_plot_marker.h>

#include <QSignalSpy>

class LiveGraphToolsTest : public GraphRig
{
protected:
    static QPolygon band(const QPoint& a, const QPoint& b)
    {
        QPolygon polygon;
        polygon << a << b;
        return polygon;
    }

    QWTBufferedECGGraph* makeGraph(QSize size = QSize(800, 800))
    {
        auto* graph = show(new QWTBufferedECGGraph(nullptr, sources()), size);
        graph->setMainGraphVM(&m_vm);
        return graph;
    }

    // The canvas pixel of plot point p (mm), by the plot's own maps.
    static QPoint pixelOf(QWTBufferedECGGraph* graph, const QPointF& p)
    {
        return QPoint(qRound(graph->plot()->transform(QwtPlot::xTop, p.x())),
                      qRound(graph->plot()->transform(QwtPlot::yLeft, p.y())));
    }

    MainGraphVM m_vm;
};

TEST_F(LiveGraphToolsTest, ExactlyTheViewModelsToolIsOn)
{
    auto* graph = makeGraph();
    struct State {
        bool drag;
        bool ruler;
        bool magnifier;
    };
    const auto expectState = [graph](State s) {
        EXPECT_EQ(graph->dragMover()->isEnabled(), s.drag);
        EXPECT_EQ(graph->ruler()->isEnabled(), s.ruler);
        EXPECT_EQ(graph->rulerOverlay()->isVisible(), s.ruler);
        EXPECT_EQ(graph->magnifier()->isEnabled(), s.magnifier);
    };
    expectState({ true, false, false });
    m_vm.setRulerActive(true);
    expectState({ false, true, false });
    m_vm.toggleMagnifier();
    expectState({ false, false, true });
    m_vm.setMagnifierActive(false);
    expectState({ true, false, false });
}

TEST_F(LiveGraphToolsTest, TheWheelScrollsWithinTheDataAndPanningFloorsNarrowData)
{
    showOnly({ ECGChannelNames::I });
    auto* graph = makeGraph();
    // 1000 mm of data.
    writeSamples(20000, [](int i) { return short(i % 100 * 10); });
    graph->Redraw(true);
    QWidget* canvas = graph->plot()->canvas();
    const QPoint middle(400, 400);

    graph->OnDragMove(QPointF(-3.0, 0.0));
    ASSERT_EQ(graph->xOffset(), 3.0);
    guievents::wheel(graph, middle, QPoint(0, 120));
    EXPECT_EQ(graph->xOffset(), 0.0);
    guievents::wheel(graph, middle, QPoint(0, -120));
    EXPECT_EQ(graph->xOffset(), 5.0);
    EXPECT_DOUBLE_EQ(graph->plot()->axisScaleDiv(QwtPlot::xTop).lowerBound(), 5.0);
    EXPECT_DOUBLE_EQ(graph->plot()->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 5.0 / 25.0);
    for (int notch = 0; notch < 200; ++notch)
        guievents::wheel(graph, middle, QPoint(0, -120));
    // The data's end meets the canvas widget's right edge (800 px at 4 px/mm).
    EXPECT_EQ(graph->xOffset(), 1000.0 - 800.0 / 4.0);

    // Data narrower than the canvas: the wheel goes negative, panning not.
    m_buffer->reset();
    setFrequency(500);
    writeSamples(1000, [](int i) { return short(i % 100 * 10); });
    graph->Redraw(true);
    ASSERT_EQ(graph->dataExtent().xMax, 50.0);
    guievents::wheel(graph, middle, QPoint(0, -120));
    EXPECT_EQ(graph->xOffset(), 50.0 - 200.0);
    guievents::mouseDrag(canvas, QPoint(300, 400), QPoint(280, 400));
    EXPECT_EQ(graph->xOffset(), 0.0);
}

TEST_F(LiveGraphToolsTest, DraggingWithTheLeftButtonMovesThePaperWithThePointer)
{
    showOnly({ ECGChannelNames::I, ECGChannelNames::II });
    auto* graph = makeGraph();
    writeSamples(20000, [](int i) { return short(i % 100 * 10); });
    graph->Redraw(true);
    QWidget* canvas = graph->plot()->canvas();
    graph->OnDragMove(QPointF(-100.0, 0.0));
    ASSERT_EQ(graph->xOffset(), 100.0);
    QSignalSpy offsets(m_visual.get(), &PlotVisualizationSettingsManager::offsetChanged);
    QSignalSpy scrolls(m_visual.get(), &PlotVisualizationSettingsManager::viewScroll);

    // 40 px right and 20 px down at 4 px/mm: the paper follows by 10 and 5 mm.
    guievents::mousePress(canvas, QPoint(300, 300));
    guievents::mouseMove(canvas, QPoint(340, 320), Qt::LeftButton);
    guievents::mouseRelease(canvas, QPoint(340, 320));
    EXPECT_DOUBLE_EQ(graph->xOffset(), 90.0);
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_DOUBLE_EQ(scrolls.at(0).at(0).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(scrolls.at(0).at(1).toDouble(), -5.0);
    ASSERT_EQ(offsets.size(), 1);
    EXPECT_DOUBLE_EQ(offsets.at(0).at(0).toDouble(), 90.0);

    // Up and down only within the rounded y extent (0 .. 190 mm here, the
    // canvas about 192 mm high): no room, so the bottom goes to 190 - height.
    const double height = graph->getRealCanvasBounds().height();
    EXPECT_DOUBLE_EQ(graph->yOffset(), 190.0 - height);

    // The right button, and a release without a press, move nothing.
    const double x = graph->xOffset();
    guievents::mousePress(canvas, QPoint(300, 300), Qt::RightButton);
    guievents::mouseMove(canvas, QPoint(380, 300), Qt::RightButton);
    guievents::mouseRelease(canvas, QPoint(380, 300), Qt::RightButton);
    guievents::mouseMove(canvas, QPoint(200, 300));
    guievents::mouseRelease(canvas, QPoint(200, 300));
    guievents::mouseMove(canvas, QPoint(100, 300));
    EXPECT_EQ(graph->xOffset(), x);
    EXPECT_EQ(scrolls.size(), 1);
}

TEST_F(LiveGraphToolsTest, TheMagnifierZoomsByWholeScalesAndHandsBackToPanning)
{
    showOnly({ ECGChannelNames::I });
    auto* graph = makeGraph(QSize(800, 600));
    writeSamples(20000, [](int i) { return short(i % 100 * 10); });
    graph->Redraw(true);
    m_vm.toggleMagnifier();
    const QRect paper(4, 4, 791, 564);

    // Bands of 2 px or less do nothing; the magnifier stays on.
    graph->onMagnifierSelection(band(QPoint(100, 100), QPoint(102, 300)));
    graph->onMagnifierSelection(band(QPoint(100, 100), QPoint(300, 98)));
    EXPECT_EQ(m_visual->globalScale(), 1.0);
    EXPECT_TRUE(m_vm.magnifierActive());

    // A quarter of the width and half the height: twice the scale.
    const int quarter = paper.width() / 4;
    graph->onMagnifierSelection(band(QPoint(200, 100), QPoint(200 + quarter, 100 + 282)));
    EXPECT_EQ(m_visual->globalScale(), 2.0);
    EXPECT_FALSE(m_vm.magnifierActive());
    EXPECT_TRUE(m_vm.dragActive());

    // At scale 60 the same band would need 120: nothing happens.
    m_visual->setGlobalScale(60.0);
    m_vm.toggleMagnifier();
    graph->onMagnifierSelection(band(QPoint(200, 100), QPoint(200 + quarter, 100 + 282)));
    EXPECT_EQ(m_visual->globalScale(), 60.0);
    EXPECT_TRUE(m_vm.magnifierActive());

    // A real rubber band drawn with the mouse on the graph.
    m_visual->setGlobalScale(1.0);
    guievents::mousePress(graph, QPoint(100, 100));
    guievents::mouseMove(graph, QPoint(200, 150), Qt::LeftButton);
    guievents::mouseMove(graph, QPoint(300, 200), Qt::LeftButton);
    guievents::mouseRelease(graph, QPoint(300, 200));
    EXPECT_EQ(m_visual->globalScale(), 3.0);
    EXPECT_TRUE(m_vm.dragActive());
}

TEST_F(LiveGraphToolsTest, ThePointerReadsTheSampleOfTheDrawnRowOfItsLead)
{
    // Three of twelve leads: drawn at 180, 165 and 150 mm, while the rows of
    // the visible leads alone would be 45, 30 and 15.
    showOnly({ ECGChannelNames::I, ECGChannelNames::II, ECGChannelNames::III });
    auto* graph = makeGraph();
    const auto value = [](ECGChannelNames channel, int i) -> short {
        const int base = channel == ECGChannelNames::I ? 500
            : channel == ECGChannelNames::II           ? -1200
                                                       : 800;
        return short(base + (i / 50 % 2 ? 100 : -100));
    };
    writeChannels(4000, value);
    graph->Redraw(true);
    QWidget* canvas = graph->plot()->canvas();
    QSignalSpy pointer(&m_vm, &MainGraphVM::pointerChanged);

    // On lead II at 74 mm (2.96 s): its baseline is 165 mm, -1.2 mV is 12 mm below.
    guievents::mouseMove(canvas, pixelOf(graph, QPointF(74.0, 153.0)));
    EXPECT_EQ(pointer.size(), 3);
    EXPECT_EQ(m_vm.currentChannel(), ECGChannelNames::II);
    const double seconds = m_vm.currentX();
    const double sample = seconds * 500.0;
    EXPECT_NEAR(sample, std::round(sample), 1e-6);
    EXPECT_NEAR(seconds, 74.0 / 25.0, 0.011);
    const double expected = value(ECGChannelNames::II, int(std::round(sample)) - 1) / 1000.0;
    EXPECT_TRUE(std::fabs(m_vm.currentY() - (-1.3)) < 1e-9
                || std::fabs(m_vm.currentY() - (-1.1)) < 1e-9)
        << m_vm.currentY() << " (expected about " << expected << ")";
    ASSERT_TRUE(graph->pointerMarker()->isVisible());
    EXPECT_DOUBLE_EQ(graph->pointerMarker()->xValue(), seconds * 25.0);
    EXPECT_DOUBLE_EQ(graph->pointerMarker()->yValue(), 165.0 + 10.0 * m_vm.currentY());

    // Between the rows: the marker goes, the read-out stays.
    pointer.clear();
    guievents::mouseMove(canvas, pixelOf(graph, QPointF(74.0, 172.0)));
    EXPECT_FALSE(graph->pointerMarker()->isVisible());
    EXPECT_EQ(pointer.size(), 0);
    EXPECT_EQ(m_vm.currentChannel(), ECGChannelNames::II);
    EXPECT_EQ(m_vm.currentX(), seconds);
}

TEST_F(LiveGraphToolsTest, TheNearestCurveIsTheOneNearestInPixelsAndTiesKeepTheEarlier)
{
    // Mirrored triangles sharing 165..180 mm: lead I falls from 180 as lead
    // II rises from 165.
    showOnly({ ECGChannelNames::I, ECGChannelNames::II });
    auto* graph = makeGraph();
    const auto wave = [](int i) { return std::abs(i % 400 - 200) * 1500 / 200; };
    writeChannels(4000, [&wave](ECGChannelNames channel, int i) -> short {
        return short(channel == ECGChannelNames::I ? -wave(i) : wave(i));
    });
    graph->Redraw(true);
    const QwtLeadCurve* leadI = graph->curves().value(ECGChannelNames::I);
    const QwtLeadCurve* leadII = graph->curves().value(ECGChannelNames::II);
    ASSERT_TRUE(leadI && leadII);

    // Sample 240 has wave 300: lead I at 177, lead II at 168 mm.
    const double x = 240 * 0.05;
    int nearest = -1;
    int adjacent = -1;
    EXPECT_EQ(graph->nearestCurve(QPointF(x, 177.0), &nearest, &adjacent), leadI);
    EXPECT_EQ(graph->nearestCurve(QPointF(x, 168.0), &nearest, &adjacent), leadII);
    EXPECT_GE(adjacent, 0);
    EXPECT_GT(leadII->sample(size_t(adjacent)).x(), x);

    // The first sample of a curve counts.
    const QPointF first = leadII->sample(0);
    nearest = adjacent = -7;
    EXPECT_EQ(graph->nearestCurve(first, &nearest, &adjacent), leadII);
    EXPECT_EQ(nearest, 0);
    EXPECT_EQ(adjacent, 1);

    // Outside every curve's rectangle: nothing, the indices untouched.
    nearest = adjacent = -7;
    EXPECT_EQ(graph->nearestCurve(QPointF(x, 150.0), &nearest, &adjacent), nullptr);
    EXPECT_EQ(nearest, -7);
    EXPECT_EQ(adjacent, -7);

    // Two leads drawn on the very same points: the earlier curve wins.
    m_buffer->reset();
    setFrequency(500);
    writeChannels(4000, [&wave](ECGChannelNames channel, int i) -> short {
        return short(channel == ECGChannelNames::I ? wave(i) - 1500 : wave(i));
    });
    graph->Redraw(true);
    leadI = graph->curves().value(ECGChannelNames::I);
    leadII = graph->curves().value(ECGChannelNames::II);
    ASSERT_EQ(leadI->sample(100), leadII->sample(100));
    EXPECT_EQ(graph->nearestCurve(leadII->sample(100), nullptr, nullptr), leadI);
}
