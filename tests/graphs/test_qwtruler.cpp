#include "graphrig.h"

#include "graphs/papergeometry.h"
#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtecgplot.h"
#include "graphs/qwtruler.h"
#include "graphs/qwtruleroverlay.h"
#include "support/guievents.h"
#include "support/imageprobe.h"
#include "support/logcapture.h"
#include "viewmodels/maingraphvm.h"

#include <QSignalSpy>

namespace {

// The live graph with the paper placed by the test, as the user's tools place
// it.
class PlacedGraph : public QWTBufferedECGGraph
{
public:
    using QWTBufferedECGGraph::QWTBufferedECGGraph;
    using QwtPaperGraph::setOffsets;
};

} // namespace

// 400 Hz, 25 mm/s, 4 px/mm: 0.0625 mm and a quarter pixel a sample, so the
// curve has a pair of points every 0.25 mm (4 samples). Lead II holds 1.5 mV
// for the first 0.6 s and 0.3 mV after.
class RulerTest : public GraphRig
{
protected:
    void SetUp() override
    {
        GraphRig::SetUp();
        showOnly({ ECGChannelNames::II });
        setFrequency(400);
        writeLeadII(2000);
        auto* graph = show(new PlacedGraph(nullptr, sources()), QSize(800, 900));
        // The paper's bottom edge at 0 mm, so that the labels above lead II's
        // 1.5 mV stay on the canvas.
        graph->setOffsets(QPointF(0.0, 0.0));
        m_graph = graph;
        m_graph->setMainGraphVM(&m_vm);
        m_vm.setRulerActive(true);
        m_graph->Redraw(true);
        m_graph->RecalculateAxes();
        m_canvas = m_graph->plot()->canvas();
    }

    void writeLeadII(int n)
    {
        const int start = m_buffer->numECGSamples();
        writeChannels(n, [start](ECGChannelNames, int i) {
            return short(start + i < 240 ? 1500 : 300);
        });
    }

    // Canvas pixel of plot point p; lead II's row is the top one, 180 mm,
    // and the canvas shows up to about 218 mm.
    QPoint at(double xMM, double yMM) const
    {
        return QPoint(qRound(m_graph->plot()->transform(QwtPlot::xTop, xMM)),
                      qRound(m_graph->plot()->transform(QwtPlot::yLeft, yMM)));
    }
    void click(const QPoint& p)
    {
        guievents::mousePress(m_canvas, p);
        guievents::mouseRelease(m_canvas, p);
    }

    MainGraphVM m_vm;
    QWTBufferedECGGraph* m_graph = nullptr;
    QWidget* m_canvas = nullptr;
};

TEST_F(RulerTest, TwoPointsTwoHundredMillisecondsApartOnLeadTwo)
{
    QwtRuler* ruler = m_graph->ruler();
    QSignalSpy changed(ruler, &QwtRuler::changed);
    // A follows the pointer: 12.25 mm snaps to the sample at 12.5 mm (0.5 s).
    guievents::mouseMove(m_canvas, at(12.25, 189.0));
    EXPECT_EQ(ruler->currentState(), QwtRuler::Idle);
    EXPECT_EQ(ruler->currentLead(), ECGChannelNames::II);
    EXPECT_DOUBLE_EQ(ruler->pointA().x(), 0.5);
    EXPECT_DOUBLE_EQ(ruler->pointA().y(), 1.5);
    EXPECT_EQ(ruler->pointB(), ruler->pointA());
    EXPECT_DOUBLE_EQ(m_vm.rulerAX(), 12.5);
    EXPECT_DOUBLE_EQ(m_vm.rulerAY(), 195.0);
    EXPECT_DOUBLE_EQ(m_vm.rulerBX(), 12.5);
    EXPECT_EQ(m_vm.rulerChannel(), ECGChannelNames::II);
    EXPECT_EQ(changed.size(), 1);

    click(at(12.25, 189.0));
    ASSERT_EQ(ruler->currentState(), QwtRuler::PointASet);
    // B follows along lead II wherever the pointer is vertically.
    guievents::mouseMove(m_canvas, at(17.25, 100.0));
    EXPECT_DOUBLE_EQ(ruler->pointB().x(), 0.7);
    EXPECT_DOUBLE_EQ(ruler->pointB().y(), 0.3);
    EXPECT_DOUBLE_EQ(m_vm.rulerBX(), 17.5);
    EXPECT_DOUBLE_EQ(m_vm.rulerBY(), 183.0);
    EXPECT_DOUBLE_EQ(m_vm.rulerAX(), 12.5);
    click(at(17.25, 100.0));
    ASSERT_TRUE(ruler->isComplete());

    EXPECT_EQ(m_graph->rulerOverlay()->labelLines(),
              QStringList({ QStringLiteral("dt = 200.00 мсек"), QStringLiteral("dV =  1.20 мВ") }));

    // Complete: moves change nothing and announce nothing.
    changed.clear();
    guievents::mouseMove(m_canvas, at(30.0, 185.0));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_DOUBLE_EQ(ruler->pointB().x(), 0.7);
}

TEST_F(RulerTest, DifferencesAreAbsoluteAndTheOverlayDrawsTheLabelAboveTheUpperPoint)
{
    QwtRuler* ruler = m_graph->ruler();
    // B before and below A.
    guievents::mouseMove(m_canvas, at(17.25, 183.0));
    click(at(17.25, 183.0));
    guievents::mouseMove(m_canvas, at(12.25, 183.0));
    click(at(12.25, 183.0));
    ASSERT_TRUE(ruler->isComplete());
    EXPECT_EQ(m_graph->rulerOverlay()->labelLines(),
              QStringList({ QStringLiteral("dt = 200.00 мсек"), QStringLiteral("dV =  1.20 мВ") }));

    m_graph->plot()->replot();
    const QImage image = imageprobe::render(m_canvas);
    const QPoint a = at(17.5, 183.0);
    const QPoint b = at(12.5, 195.0);
    // 48 px apart vertically: the label's bottom is 5 px above the upper point.
    const QRectF label(QPointF((a.x() + b.x()) / 2.0 - 48, b.y() - 37), QSizeF(96, 32));
    const auto fill = imageprobe::nearColour(QColor(255, 255, 192), 4);
    const QRect inner = label.toRect().adjusted(2, 2, -2, -2);
    EXPECT_GT(imageprobe::count(image, inner, fill), inner.width() * inner.height() / 2);
    EXPECT_EQ(imageprobe::count(image, image.rect(), fill),
              imageprobe::count(image, label.toRect().adjusted(-1, -1, 1, 1), fill));
    // The dashed ticks, 48 px long, stand on both points.
    const auto tick = imageprobe::nearColour(QColor(128, 0, 0), 20);
    EXPECT_GT(imageprobe::rowsInColumn(image, a.x(), a.y() - 24, a.y() + 24, tick).size(), 10);
    EXPECT_GT(imageprobe::rowsInColumn(image, b.x(), b.y() + 1, b.y() + 24, tick).size(), 5);
    EXPECT_DOUBLE_EQ(m_vm.drawAX(), 17.5);
    EXPECT_DOUBLE_EQ(m_vm.drawBY(), 195.0);
}

TEST_F(RulerTest, ACompleteMeasurementStaysUntilANewLeadIsClickedOrTheToolChanges)
{
    QwtRuler* ruler = m_graph->ruler();
    guievents::mouseMove(m_canvas, at(12.25, 189.0));
    click(at(12.25, 189.0));
    guievents::mouseMove(m_canvas, at(17.25, 189.0));
    click(at(17.25, 189.0));
    ASSERT_TRUE(ruler->isComplete());

    // A click where no lead is keeps the measurement.
    click(at(12.25, 120.0));
    EXPECT_TRUE(ruler->isComplete());
    EXPECT_DOUBLE_EQ(ruler->dt(), 0.2);

    // A click on the lead starts over.
    click(at(30.25, 183.0));
    EXPECT_EQ(ruler->currentState(), QwtRuler::PointASet);
    EXPECT_DOUBLE_EQ(ruler->pointA().x(), 30.5 / 25.0);
    EXPECT_EQ(ruler->pointB(), ruler->pointA());

    // Leaving the tool and coming back clears it.
    m_vm.toggleMagnifier();
    m_vm.setRulerActive(true);
    EXPECT_EQ(ruler->currentState(), QwtRuler::Idle);
    EXPECT_EQ(ruler->currentLead(), ECGChannelNames::None);
    EXPECT_EQ(ruler->pointA(), QPointF(0, 0));
    EXPECT_EQ(ruler->pointB(), QPointF(0, 0));
}

TEST_F(RulerTest, PointsPastTheLastSampleAreNotFound)
{
    QwtRuler* ruler = m_graph->ruler();
    LogCapture log;
    guievents::mouseMove(m_canvas, at(12.25, 189.0));
    click(at(12.25, 189.0));
    // Past the data's end on the same lead (2000 samples end at 125 mm).
    guievents::mouseMove(m_canvas, at(150.0, 189.0));
    EXPECT_EQ(log.count(QStringLiteral("point B not found\n")), 1);
    EXPECT_EQ(ruler->pointB(), ruler->pointA());
}

TEST_F(RulerTest, AMeasurementWaitingForBSurvivesStreamingRedraws)
{
    startMonitoring(400);
    m_buffer->reset();
    setFrequency(400);
    writeLeadII(2000);
    m_graph->Redraw(true);
    QwtRuler* ruler = m_graph->ruler();
    guievents::mouseMove(m_canvas, at(12.25, 189.0));
    click(at(12.25, 189.0));
    ASSERT_EQ(ruler->currentState(), QwtRuler::PointASet);

    // Every redraw replaces every curve.
    for (int tick = 0; tick < 20; ++tick) {
        writeChannels(50, [](ECGChannelNames, int) { return short(300); });
        ASSERT_TRUE(m_graph->isRedrawRequested());
        m_graph->OnTimer();
        guievents::mouseMove(m_canvas, at(20.25 + tick, 100.0));
        EXPECT_EQ(ruler->currentState(), QwtRuler::PointASet);
        EXPECT_EQ(ruler->pointB().y(), 0.3);
    }
    click(at(40.25, 100.0));
    EXPECT_TRUE(ruler->isComplete());
    EXPECT_DOUBLE_EQ(ruler->pointB().x(), 40.5 / 25.0);
}

class RespirationRulerTest : public GraphRig
{
};

TEST_F(RespirationRulerTest, RespirationDifferencesAreShownInMilliohms)
{
    setPaper(4.0, 25.0, 10.0, true, 4.0);
    showOnly({ ECGChannelNames::Resp });
    setFrequency(400);
    ASSERT_EQ(m_visual->currentPlotSettings(true).size(), 1);
    const double row = m_visual->currentPlotSettings(true).first().yOffset();
    writeChannels(2000, [](ECGChannelNames, int i) { return short(i < 240 ? 1250 : 1000); });
    MainGraphVM vm;
    auto* graph = show(new QWTBufferedECGGraph(nullptr, sources()), QSize(800, 900));
    graph->setMainGraphVM(&vm);
    vm.setRulerActive(true);
    graph->Redraw(true);
    const auto at = [graph](double x, double y) {
        return QPoint(qRound(graph->plot()->transform(QwtPlot::xTop, x)),
                      qRound(graph->plot()->transform(QwtPlot::yLeft, y)));
    };
    QWidget* canvas = graph->plot()->canvas();
    const QPoint a = at(12.25, row + 4.5);
    guievents::mouseMove(canvas, a);
    guievents::mousePress(canvas, a);
    guievents::mouseRelease(canvas, a);
    const QPoint b = at(17.25, row + 4.5);
    guievents::mouseMove(canvas, b);
    guievents::mousePress(canvas, b);
    guievents::mouseRelease(canvas, b);
    ASSERT_TRUE(graph->ruler()->isComplete());
    EXPECT_EQ(graph->ruler()->currentLead(), ECGChannelNames::Resp);
    EXPECT_EQ(graph->rulerOverlay()->labelLines().at(1), QStringLiteral("dR = 250.00 мОм"));
}
