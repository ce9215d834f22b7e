#include "graphrig.h"

#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtecgplot.h"
#include "graphs/qwtmainecggraph.h"
#include "support/guievents.h"
#include "support/imageprobe.h"
#include "support/randomecgdocument.h"

#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include <QSignalSpy>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum class Kind { Live, Record };

const char* nameOf(Kind kind)
{
    return kind == Kind::Live ? "live graph" : "record graph";
}

bool isInk(QRgb p)
{
    return imageprobe::lightness(p) < 128;
}

bool isGridLine(QRgb p)
{
    return qRed(p) - qBlue(p) > 30;
}

} // namespace

// What both paper graphs (the live one and the one of the editor's record)
// do alike: their seconds axis and their first view.
class PaperGraphTest : public GraphRig
{
protected:
    // The graph in a window of its own, as the main window holds it, shown for
    // the first time.
    QwtPaperGraph* showInWindow(Kind kind, QSize size)
    {
        auto* window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        QwtPaperGraph* graph = nullptr;
        if (kind == Kind::Live)
            graph = new QWTBufferedECGGraph(nullptr, sources());
        else
            graph = new QWTMainECGGraph(nullptr, sources());
        layout->addWidget(graph);
        show(window, size);
        return graph;
    }

    // Twelve leads of data for either graph: the live buffer for the live
    // graph, a record in the editor for the other.
    void giveData(Kind kind, int samples)
    {
        if (kind == Kind::Live) {
            writeSamples(samples, [](int) { return short(0); });
            return;
        }
        const ECGDocument record = randomrecord::makeDocument(
            5, LeadSystemConversion(ECGLeadSystems::Standard, false), samples);
        m_editor->NewDocument(record.sampleArray(), record.deviceRecord());
    }

    // Lets the redraw timer run until the graph has redrawn what it was asked.
    static void awaitRedraw(QwtPaperGraph* graph)
    {
        ASSERT_TRUE(QTest::qWaitFor([graph] { return !graph->isRedrawRequested(); }, 5000));
    }
};

// Every major tick of the seconds axis, and the label centred on it, stands
// over the paper's grid line of its time (t x speed millimetres), the first
// time the window is shown and after the range moves.
TEST_F(PaperGraphTest, SecondsLabelsStandOnTheirGridLinesFromTheFirstShow)
{
    struct Case
    {
        Kind kind;
        double speed;
        QSize window;
    };
    const Case cases[] = {{Kind::Live, 25.0, QSize(800, 400)}, {Kind::Live, 50.0, QSize(1000, 400)},
                          {Kind::Record, 25.0, QSize(800, 400)},
                          {Kind::Record, 50.0, QSize(1000, 400)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << nameOf(c.kind) << " at " << c.speed << " mm/s");
        setPaper(4.0, c.speed, 10.0, false);
        setFrequency(500);
        QwtPaperGraph* graph = showInWindow(c.kind, c.window);
        QwtPlot* plot = graph->plot();

        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            plot->replot();
            const QImage image = imageprobe::render(graph->window());
            const QwtScaleWidget* axis = plot->axisWidget(QwtPlot::xBottom);
            const QRect axisRect(axis->mapTo(graph->window(), QPoint(0, 0)), axis->size());
            const QPoint canvasOrigin = plot->canvas()->mapTo(graph->window(), QPoint(0, 0));

            // The backbone: the axis's first row holding a long run of ink.
            int backbone = -1;
            for (int y = axisRect.top(); y < axisRect.top() + 12 && backbone < 0; ++y) {
                if (imageprobe::columnsInRow(image, y, axisRect.left(), axisRect.right(), isInk)
                        .size()
                    > axisRect.width() / 2)
                    backbone = y;
            }
            ASSERT_GE(backbone, 0) << "no backbone under the canvas";
            // Only major ticks reach 7 rows below it.
            const QVector<int> ticks = imageprobe::runStarts(imageprobe::columnsInRow(
                image, backbone + 7, axisRect.left(), axisRect.right(), isInk));
            // The columns holding label text under the ticks.
            const QRect labelBand(axisRect.left(), backbone + 10, axisRect.width(), 14);
            QVector<int> ink;
            for (int x = labelBand.left(); x <= labelBand.right(); ++x) {
                if (imageprobe::count(image, QRect(x, labelBand.top(), 1, labelBand.height()),
                                      isInk)
                    > 0)
                    ink.append(x);
            }
            ASSERT_FALSE(ink.isEmpty()) << "no labels";

            const QList<double> majors
                = plot->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
            const double xOffset = graph->xOffset();
            int measured = 0;
            for (const double t : majors) {
                const double mm = t * c.speed;
                const double expected
                    = canvasOrigin.x() + columnOf(plot, mm, xOffset, 4.0, 1.0);
                if (expected < canvasOrigin.x() + 8 || expected > axisRect.right() - 8)
                    continue;
                // The grid line of that millimetre, found on the paper.
                const QVector<int> lines = imageprobe::columnsInRow(
                    image, canvasOrigin.y() + 3, qRound(expected) - 2, qRound(expected) + 2,
                    isGridLine);
                ASSERT_FALSE(lines.isEmpty()) << "no grid line at " << mm << " mm";
                const int line = *std::min_element(lines.begin(), lines.end(), [&](int a, int b) {
                    return std::abs(a - expected) < std::abs(b - expected);
                });
                const auto nearest = std::min_element(ticks.begin(), ticks.end(), [&](int a, int b) {
                    return std::abs(a - line) < std::abs(b - line);
                });
                ASSERT_NE(nearest, ticks.end());
                EXPECT_LE(std::abs(*nearest - line), 1)
                    << "the tick of " << t << " s at " << *nearest << ", its grid line at " << line;
                // The label's ink: the run of text columns around the tick.
                QVector<int> around;
                for (int x : ink) {
                    if (std::abs(x - *nearest) <= 12)
                        around.append(x);
                }
                ASSERT_FALSE(around.isEmpty()) << "no label at " << t << " s";
                // A glyph's ink need not sit in the middle of its box ("2" leans
                // half a pixel left of it): half a pixel more than the tick.
                const double centre = (around.first() + around.last()) / 2.0;
                EXPECT_LE(std::abs(centre - line), 1.5)
                    << "the label of " << t << " s centred at " << centre << ", its grid line at "
                    << line;
                ++measured;
            }
            EXPECT_GE(measured, 3);
        };
        check("first show");

        // A range that moves without a resize: data, then a drag to the right.
        giveData(c.kind, 20000);
        awaitRedraw(graph);
        graph->OnDragMove(QPointF(-37.5, 0.0));
        ASSERT_EQ(graph->xOffset(), 37.5);
        // The curves off, so that the paper shows its grid everywhere.
        graph->Clear();
        check("after a drag");
        delete graph->window();
    }
}

// The first view shows the top row, lead I, up to its 1 mV level at the top
// of the canvas, and keeps it there until the user moves the paper; what the
// user does afterwards is kept.
TEST_F(PaperGraphTest, TheFirstViewHasLeadIAtTheTop)
{
    for (Kind kind : {Kind::Live, Kind::Record}) {
        SCOPED_TRACE(nameOf(kind));
        setPaper(4.0, 25.0, 10.0, false);
        setFrequency(500);
        QSignalSpy offsets(m_visual.get(), &PlotVisualizationSettingsManager::offsetChanged);
        QwtPaperGraph* graph = showInWindow(kind, QSize(800, 500));
        // Lead I's row at 180 mm, its 1 mV level at 190 mm: the canvas's top
        // edge, already before anything is drawn.
        const auto topEdge = [graph] {
            return graph->yOffset() + graph->getRealCanvasBounds().height();
        };
        ASSERT_LT(graph->getRealCanvasBounds().height(), 150.0);
        EXPECT_DOUBLE_EQ(topEdge(), 190.0);
        EXPECT_EQ(graph->xOffset(), 0.0);
        ASSERT_FALSE(offsets.isEmpty());
        EXPECT_DOUBLE_EQ(offsets.last().at(1).toDouble(), graph->yOffset());

        giveData(kind, 4000);
        awaitRedraw(graph);
        EXPECT_DOUBLE_EQ(topEdge(), 190.0);
        if (kind == Kind::Live) {
            // On the canvas: lead I's baseline is the first row of trace from
            // the top, 10 mm under the top edge, lead II's 15 mm under it.
            QwtPlot* plot = graph->plot();
            plot->replot();
            const QImage image = imageprobe::render(plot->canvas());
            const QVector<int> runs = imageprobe::runStarts(
                imageprobe::rowsInColumn(image, 300, 0, image.height() - 1, isTrace));
            ASSERT_GE(runs.size(), 2);
            EXPECT_NEAR(runs[0], rowOf(plot, 180.0, graph->yOffset(), 4.0, 1.0), 1.0);
            EXPECT_NEAR(runs[1], rowOf(plot, 165.0, graph->yOffset(), 4.0, 1.0), 1.0);
        }

        // A taller window keeps lead I on top.
        graph->window()->setFixedSize(800, 700);
        deliverPostedEvents();
        ASSERT_GT(graph->getRealCanvasBounds().height(), 150.0);
        EXPECT_DOUBLE_EQ(topEdge(), 190.0);

        // A drag down to the lowest rows stays where the user put it through
        // later redraws and resizes.
        graph->OnDragMove(QPointF(0.0, 1000.0));
        const double dragged = graph->yOffset();
        EXPECT_LT(topEdge(), 190.0);
        graph->RequestRedraw(true);
        awaitRedraw(graph);
        EXPECT_EQ(graph->yOffset(), dragged);
        graph->window()->setFixedSize(800, 500);
        deliverPostedEvents();
        EXPECT_EQ(graph->yOffset(), dragged);
        delete graph->window();
        m_editor->CloseDocument();
        m_buffer->reset();
    }
}
