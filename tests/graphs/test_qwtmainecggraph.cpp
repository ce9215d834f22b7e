/*
 * Checks the graph that draws the editor's record: its points against those of the live graph, its
 * paper under a global scale, its reaction to loading, editing and closing, its log lines and its
 * limit for dragging. Tests load a reproducible random record through m_editor, show the graph and
 * call Redraw() or OnTimer() before they read curves or pixels. A load asks for new curves at the
 * next tick, an edit alone keeps the existing ones, and closing takes them away at once.
 */
#include "graphrig.h"

#include "graphs/papergrid.h"
#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtecgplot.h"
#include "graphs/qwtleadcurve.h"
#include "graphs/qwtmainecggraph.h"
#include "support/imageprobe.h"
#include "support/logcapture.h"
#include "support/randomecgdocument.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>

namespace {

QVector<QPointF> pointsOf(const QwtPlotCurve* curve)
{
    QVector<QPointF> points;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        points.append(curve->sample(i));
    return points;
}

} // namespace

class DocumentGraphTest : public GraphRig
{
protected:
    void SetUp() override
    {
        GraphRig::SetUp();
        // The expectations below are worked out from this paper: 4 px/mm and 25 mm/s.
        setPaper(4.0, 25.0, 10.0, false);
    }

    QWTMainECGGraph* makeGraph(QSize size = QSize(800, 600))
    {
        return show(new QWTMainECGGraph(nullptr, sources()), size);
    }

    ECGDocument loadRecord(quint32 seed, int samples = 1500)
    {
        const ECGDocument record = randomrecord::makeDocument(
            seed, LeadSystemConversion(ECGLeadSystems::Standard, false), samples);
        m_editor->NewDocument(record.sampleArray(), record.deviceRecord());
        return record;
    }
};

TEST_F(DocumentGraphTest, DrawsTheSamePointsAsTheLiveGraphAtScaleOne)
{
    // Nothing is written to the live buffer by hand, so the loaded record has to reach both
    // graphs.
    loadRecord(11);
    auto* document = makeGraph();
    auto* live = show(new QWTBufferedECGGraph(nullptr, sources()), QSize(800, 600));
    document->Redraw(true);
    live->Redraw(true);

    ASSERT_FALSE(document->curves().isEmpty());
    EXPECT_EQ(document->curves().keys(), live->curves().keys());
    for (ECGChannelNames lead : document->curves().keys()) {
        SCOPED_TRACE(LeadSystemConversion::GetChannelName(lead).toStdString());
        const QVector<QPointF> drawn = pointsOf(document->curves().value(lead));
        // Keeps two equally empty curves from passing as equal.
        EXPECT_GT(drawn.size(), 100);
        EXPECT_EQ(drawn, pointsOf(live->curves().value(lead)));
    }
}

TEST_F(DocumentGraphTest, TheGlobalScaleLeavesThePaperAtItsCalibratedSize)
{
    // 20 mm of record: the paper right of it is bare.
    loadRecord(5, 400);
    m_visual->setGlobalScale(2.0);
    auto* graph = makeGraph();
    graph->Redraw(true);
    const QwtScaleMap xMap = graph->plot()->canvasMap(QwtPlot::xTop);
    // The divisor is the plain density 4, not 8: at scale 2 the canvas still covers the same
    // number of millimetres.
    EXPECT_DOUBLE_EQ(graph->getRealCanvasBounds().width(), (xMap.p2() - xMap.p1()) / 4.0);

    graph->plot()->replot();
    const QImage image = imageprobe::render(graph->plot()->canvas());
    // The scan starts at column 100, right of the 20 mm x 4 = 80 px of record. Grid lines are
    // recognised by red exceeding blue, which holds for neither white paper nor a blue trace.
    const QVector<int> lines = imageprobe::runStarts(imageprobe::columnsInRow(
        image, image.height() - 6, 100, image.width() - 1,
        [](QRgb p) { return qRed(p) - qBlue(p) > 30; }));
    // About 700 px at 4 px a line give some 170 lines. A grid doubled by the scale would have
    // fewer than 90.
    ASSERT_GT(lines.size(), 100);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], 4, 1) << "column " << lines[i];
}

TEST_F(DocumentGraphTest, FollowsTheEditorsRecord)
{
    auto* graph = makeGraph();
    graph->Redraw(true);
    // Emptied first, so that curves found after the tick must come from the rebuild.
    graph->Clear();
    ASSERT_TRUE(graph->curves().isEmpty());

    // A load and an edit in one tick: the curves are still rebuilt.
    loadRecord(3);
    m_editor->setPatientRecord(PatientRecord());
    EXPECT_TRUE(graph->isRecreateRequested());
    graph->OnTimer();
    EXPECT_FALSE(graph->isRedrawRequested());
    EXPECT_EQ(graph->curves().size(), m_visual->currentPlotSettings(true).size());

    // An edit alone redraws the curves it has.
    const QwtPlotCurve* before = graph->curves().first();
    m_editor->setPatientRecord(PatientRecord());
    EXPECT_FALSE(graph->isRecreateRequested());
    graph->OnTimer();
    // The same object as before the edit, hence redrawn and not recreated.
    EXPECT_EQ(graph->curves().first(), before);

    // Closing removes the curves at once, without a tick.
    m_editor->CloseDocument();
    EXPECT_TRUE(graph->curves().isEmpty());
}

TEST_F(DocumentGraphTest, WritesWhatItDrawsToTheLog)
{
    const ECGDocument record = loadRecord(9, 800);
    showOnly({ECGChannelNames::II});
    auto* graph = makeGraph();
    graph->Redraw(true);
    // Capturing starts after the first redraw, which keeps the messages of building the curves out
    // of the comparison. With lead II alone, one pair of lines is left.
    LogCapture log;
    graph->Redraw(false);
    const QwtPlotCurve* curve = graph->curves().value(ECGChannelNames::II);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(log.lines(),
              (QStringList{QStringLiteral("drawing II"),
                           QStringLiteral("decimation result: %1 of 800 were added with step 1\n")
                               .arg(curve->dataSize())}));
}

TEST_F(DocumentGraphTest, DraggingPastTheEndKeepsTheRightEdgeOnTheData)
{
    // 400 samples at 500 Hz and 25 mm/s: 20 mm of data, far narrower than
    // the canvas, so the left edge goes before 0.
    loadRecord(2, 400);
    auto* graph = makeGraph();
    graph->Redraw(true);
    const double width = graph->getRealCanvasBounds().width();
    // The graph stops where the data's end meets the right edge of the canvas. With a canvas close
    // to 200 mm wide and 20 mm of data that is an offset of roughly -180 mm, so a lower limit of 0
    // would be wrong here.
    graph->OnDragMove(QPointF(-5.0, 0.0));
    EXPECT_DOUBLE_EQ(graph->xOffset(), graph->dataExtent().xMax - width);
    EXPECT_LT(graph->xOffset(), 0.0);
}
