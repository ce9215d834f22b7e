/*
 * Exercises the main ECG graph through its public calls and its private part: the series, axes and
 * pixels a redraw leaves, the thinning of points, and the response to panning, hovering and
 * dropped files. GraphRig supplies the editor, the visualization settings and the paper that the
 * tests share, and ChartGraphTest adds a chart without OpenGL. A typical test sets density or
 * document, calls makeGraph and then Redraw, and reads the result from the chart's axes and series
 * or from a grab of the viewport. ChartGraphDropTest prepares three paths on disk, one loadable
 * and two not, and hands them to the view's drop handler.
 */
#include "graphrig.h"

#include "files/cardiofile.h"
#include "files/eclegacyfileformat.h"
#include "files/ecxfileformat.h"
#include "files/eczfileformat.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "graphs/mainecgchartview.h"
#include "graphs/mainecggraph.h"
#include "graphs/mainecggraphprivate.h"
#include "support/guievents.h"
#include "support/imageprobe.h"
#include "support/logcapture.h"
#include "support/randomecgdocument.h"

#include <QChart>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QValueAxis>

// Q_INIT_RESOURCE has to be used outside any namespace, which is why this function stands apart
// from the helpers below. It makes the linked-in demo record reachable under its ":/" path.
static void initDemoRecord()
{
    Q_INIT_RESOURCE(demorecord);
}

namespace {

// The formats of the file registry, as start-up registers them.
void registerFileFormats()
{
    // The static's initializer runs on the first call and is skipped later, so the SetUp of a
    // further drop test does not register the formats again. qApp is read on that first call; the
    // application object must exist by then.
    static const bool registered = [] {
        FSContainerProvider* registry = FSContainerProvider::Instance();
        registry->RegisterProvider(NelvoFileFormat::instance());
        registry->RegisterProvider(new ECXFileFormat(qApp));
        registry->RegisterProvider(new ECZFileFormat(qApp));
        registry->RegisterProvider(new ECLegacyFileFormat(qApp));
        return true;
    }();
    Q_UNUSED(registered)
}

RecordedSampleArray leadIRecord(const std::vector<short>& values, int frequency)
{
    RecordedSampleArray samples(LeadSystemConversion(ECGLeadSystems::Standard, false), frequency,
                                1, static_cast<unsigned long>(values.size()));
    samples.WriteRawChannel(ECGChannelNames::I, values);
    return samples;
}

// The trailing 1 is the row's step: a sample takes one position on the time axis.
LeadPlotSettings leadIRow(double yOffset = 0.0, double unitSize = 10.0)
{
    return LeadPlotSettings(ECGChannelNames::I, ECGChannelNames::I,
                            PlotLineSettings(ColorSettings(0, 0, 255, 255), 1.0),
                            yOffset, unitSize, 1);
}

// A drop without a drag behind it: the application hands a drop only to the
// widget a running drag is over, so the view's handler is called itself.
struct DropInto : MainECGChartView
{
    // Naming the protected handler through the derived struct satisfies the access check, while
    // the member pointer's type belongs to the class that declares the handler. It can therefore
    // be applied to a view that is no DropInto, and the call still dispatches virtually.
    static void drop(MainECGChartView* view, QDropEvent* event)
    {
        (view->*(&DropInto::dropEvent))(event);
    }
};

// Paper lines are told by their red cast: white and grey have equal channels and give 0, while a
// tone such as (255, 200, 200) gives 55 and counts.
bool isGrid(QRgb p)
{
    return qRed(p) - qBlue(p) > 30;
}

} // namespace

class ChartGraphTest : public GraphRig
{
protected:
    void SetUp() override
    {
        GraphRig::SetUp();
        MainECGGraphPrivate::setOpenGLAllowed(false);
        // The first value is the density of 4 px a millimetre, on which the tests' sums rest until
        // they call setDensity.
        setPaper(4.0, 25.0, 10.0, false);
    }

    // Events posted by showing the widget are delivered before the axes are recalculated, because
    // the axis ranges have to match the plot area's final size. The graph is not yet redrawn on
    // return; a test calls Redraw itself.
    MainECGGraph* makeGraph(QSize size = QSize(600, 400))
    {
        auto* graph = show(new MainECGGraph(nullptr, sources()), size);
        deliverPostedEvents();
        graph->RecalculateAxes();
        return graph;
    }

    // The chart lists its axes by orientation, so the alignment becomes an index: bottom is the
    // second horizontal axis, top the first, and either vertical side gives the first vertical
    // one. value() yields null for a missing index and the cast passes that on.
    static QtCharts::QValueAxis* axis(MainECGGraph* graph, Qt::Alignment alignment)
    {
        return qobject_cast<QtCharts::QValueAxis*>(graph->d()->chart->axes(
            alignment == Qt::AlignTop || alignment == Qt::AlignBottom ? Qt::Horizontal
                                                                      : Qt::Vertical)
                                                       .value(alignment == Qt::AlignBottom ? 1 : 0));
    }

    // Renders the viewport at once, without waiting for a paint event. The tests use plotArea()
    // coordinates directly as pixel positions in this image, so the chart must start at the
    // viewport's origin, with one image pixel a unit.
    static QImage image(MainECGGraph* graph)
    {
        return graph->d()->chartView->viewport()->grab().toImage();
    }
};

TEST_F(ChartGraphTest, AnEmptyRecordGivesSeriesWithoutPointsAndTheVisibleBounds)
{
    auto* graph = makeGraph();
    graph->Redraw(true);
    const QList<LeadPlotSettings> rows = m_visual->currentPlotSettings(true);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(graph->d()->chart->series().size(), rows.size());
    for (const LeadPlotSettings& row : rows) {
        QtCharts::QLineSeries* series = graph->d()->GetSeries(row.lsChannel());
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(series->count(), 0);
        EXPECT_FALSE(series->useOpenGL());
    }
    const QRectF area = graph->d()->chart->plotArea();
    const QRectF bounds = graph->scrollBounds();
    EXPECT_EQ(bounds.left(), 0.0);
    EXPECT_EQ(bounds.top(), 0.0);
    // Pixels become millimetres at 4 px each and then go up to the next multiple of 5: a plot 561
    // px wide is 140.25 mm and gives 145.
    EXPECT_EQ(bounds.right(), std::ceil(area.width() / 4.0 / 5.0) * 5.0);
    EXPECT_EQ(bounds.bottom(), std::ceil(area.height() / 4.0 / 5.0) * 5.0);
}

TEST_F(ChartGraphTest, APendingRebuildSurvivesALaterRequestWithoutOne)
{
    auto* graph = makeGraph();
    graph->Redraw(false);
    // Emptied first, so that series found after the timer call can come only from the requested
    // rebuild.
    graph->Clear();
    ASSERT_TRUE(graph->d()->chart->series().isEmpty());
    graph->RequestRedraw(true);
    // Asks for less than the request before it. Were the flag overwritten rather than kept, the
    // redraw would meet a chart without series.
    graph->RequestRedraw(false);
    // Called directly in place of a timer tick, so the test has nothing to wait for.
    graph->OnTimer();
    EXPECT_FALSE(graph->isRedrawRequested());
    EXPECT_FALSE(graph->isCreateNewSeriesRequested());
    EXPECT_FALSE(graph->d()->chart->series().isEmpty());

    // The editor's signals: a close empties the chart at once.
    const ECGDocument record = randomrecord::makeDocument(
        4, LeadSystemConversion(ECGLeadSystems::Standard, false), 400);
    m_editor->NewDocument(record.sampleArray(), record.deviceRecord());
    m_editor->setPatientRecord(record.patientRecord());
    // The rebuild for the new document is still pending and no timer call follows, so it is the
    // close itself that removes the series made above.
    EXPECT_TRUE(graph->isCreateNewSeriesRequested());
    m_editor->CloseDocument();
    EXPECT_TRUE(graph->d()->chart->series().isEmpty());
}

TEST_F(ChartGraphTest, DecimationKeepsEachColumnsExtremesInTheirOrder)
{
    auto* graph = makeGraph();
    // Lead I at 10 mm/mV, 0.5 mm a sample (50 Hz at 25 mm/s).
    const RecordedSampleArray samples = leadIRecord({0, 0, 500, -300, -200, 400, 0}, 50);
    const double step = 0.5;
    struct Case
    {
        double density;
        QList<QPointF> expected;
    };
    const Case cases[] = {
        // 2 px a sample: every position closes the column of the one before.
        {4.0,
         {{0, 0}, {0.5, 0}, {0.5, 0}, {1, 0}, {1, 0}, {1.5, 5}, {1.5, 5}, {2, -3}, {2, -3},
          {2.5, -2}, {2.5, -2}, {3, 4}, {3, 4}}},
        // Half a pixel a sample: columns of two positions, drawn at the x of
        // the position after them, the earlier extreme first: 5 before -3,
        // then -2 before 4.
        {1.0, {{0, 0}, {1, 0}, {1, 0}, {2, 5}, {2, -3}, {3, -2}, {3, 4}}},
    };
    // The first sample gives one point and a closed column two. At 2 px a sample six columns
    // close, 1 + 6 * 2 = 13 points; at half a pixel three close, 1 + 3 * 2 = 7. The last sample
    // merely closes a column, so its own value of 0 is not drawn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        setDensity(c.density, c.density);
        LogCapture log;
        EXPECT_EQ(graph->ComputeDecimatedGraphPoints(samples, leadIRow(), step), c.expected);
        EXPECT_TRUE(log.lines().contains(
            QStringLiteral("decimation result: %1 of 7 were added\n").arg(c.expected.size())));
    }

    // A step too small to ever reach a pixel: the first point only.
    EXPECT_EQ(graph->ComputeDecimatedGraphPoints(samples, leadIRow(), 1e-6),
              (QList<QPointF>{{0.0, 0.0}}));
}

TEST_F(ChartGraphTest, LeadsWithoutASeriesAreSkipped)
{
    auto* graph = makeGraph();
    const ECGDocument record = randomrecord::makeDocument(
        6, LeadSystemConversion(ECGLeadSystems::Standard, false), 400);
    m_editor->NewDocument(record.sampleArray(), record.deviceRecord());
    graph->Clear();
    // V6 alone gets a series, and Redraw(false) does not rebuild the rest, so the redraw meets
    // visible leads that have nowhere to put their points.
    graph->d()->CreateSeries(std::vector<ECGChannelNames>{ECGChannelNames::V6});
    LogCapture log;
    graph->Redraw(false);
    ASSERT_EQ(graph->d()->chart->series().size(), 1);
    EXPECT_GT(graph->d()->GetSeries(ECGChannelNames::V6)->count(), 0);
    EXPECT_EQ(graph->d()->GetSeries(ECGChannelNames::I), nullptr);
    // Proves that the redraw did take up lead I. Without this the test would also pass if the lead
    // had not been visited at all.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("drawing I")));
}

TEST_F(ChartGraphTest, PaperGridLinesLieOneMillimetreApartWithEveryFifthBold)
{
    for (double density : {4.0, 5.0}) {
        SCOPED_TRACE(density);
        setDensity(density, density);
        auto* graph = makeGraph();
        graph->Redraw(true);
        const QRectF area = graph->d()->chart->plotArea();
        const QImage picture = image(graph);
        const int row = qRound(area.top() + 3);
        const QVector<int> lines = imageprobe::runStarts(imageprobe::columnsInRow(
            picture, row, qRound(area.left()) + 1, qRound(area.right()) - 1, isGrid));
        // Guards the loop below, which would check nothing if no lines were found. Line positions
        // are whole pixels, hence its tolerance of one around the density.
        ASSERT_GT(lines.size(), 50);
        for (int i = 1; i < lines.size(); ++i)
            EXPECT_NEAR(lines[i] - lines[i - 1], density, 1) << "column " << lines[i];

        // The bold lines: every fifth, counted from the axis value 0.
        QtCharts::QValueAxis* x = axis(graph, Qt::AlignTop);
        const double pxPerMM = area.width() / (x->max() - x->min());
        EXPECT_NEAR(pxPerMM, density, 0.01);
        // k runs over multiples of 5, so k + 2 is a thin line: 5 is compared with 7, 10 with 12.
        for (int k = 5; k < 40; k += 5) {
            const int bold = qRound(area.left() + (k - x->min()) * pxPerMM);
            const int thin = qRound(area.left() + (k + 2 - x->min()) * pxPerMM);
            int boldDarkest = 255;
            int thinDarkest = 255;
            // Rounding may miss a line by a pixel, so the darkest of three neighbours counts. At 4
            // or 5 px between lines the next line stays out of reach.
            for (int d = -1; d <= 1; ++d) {
                boldDarkest = std::min(boldDarkest, imageprobe::lightness(picture.pixel(bold + d, row)));
                thinDarkest = std::min(thinDarkest, imageprobe::lightness(picture.pixel(thin + d, row)));
            }
            EXPECT_LT(boldDarkest, thinDarkest) << k << " mm";
        }
        // Removed before the next density is set, so that one graph at a time is alive.
        delete graph;
    }
}

TEST_F(ChartGraphTest, ALeadAtOneMillivoltLiesItsUnitSizeAboveItsBaseline)
{
    setDensity(5.0, 5.0);
    showOnly({ECGChannelNames::II});
    std::vector<short> values(1000, 1000);
    RecordedSampleArray samples(LeadSystemConversion(ECGLeadSystems::Standard, false), 500, 1,
                                values.size());
    samples.WriteLSChannel(ECGChannelNames::II, values);
    m_editor->NewDocument(samples, DeviceRecord());
    auto* graph = makeGraph();
    graph->Redraw(true);
    const LeadPlotSettings row = m_visual->currentPlotSettings(true).first();
    ASSERT_EQ(row.lsChannel(), ECGChannelNames::II);
    // Moving both ends by the same amount keeps the span, and with it the 5 px a millimetre used
    // below. The baseline then lies 10 mm, or 50 px, above the bottom of the plot.
    QtCharts::QValueAxis* y = axis(graph, Qt::AlignRight);
    // The row's baseline into view.
    y->setRange(row.yOffset() - 10.0, row.yOffset() - 10.0 + (y->max() - y->min()));
    const QRectF area = graph->d()->chart->plotArea();
    const double baseline = area.bottom() - (row.yOffset() - y->min()) * 5.0;
    const QImage picture = image(graph);
    // Strong blue with weak red and green picks out the trace. No pixel that isGrid accepts can
    // pass, since there red exceeds blue.
    const QVector<int> trace = imageprobe::rowsInColumn(
        picture, qRound(area.left() + 40), qRound(area.top()), qRound(area.bottom()),
        [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110; });
    ASSERT_FALSE(trace.isEmpty());
    // The trace is several pixels thick at most widths; its middle stands for the value, so the
    // thickness does not shift the result.
    const double middle = (trace.first() + trace.last()) / 2.0;
    EXPECT_NEAR(baseline - middle, row.unitSize() * 5.0, 1.0);
}

TEST_F(ChartGraphTest, PanningStaysWithinTheBoundsAndPointerMovesOnlyReport)
{
    const ECGDocument record = randomrecord::makeDocument(
        8, LeadSystemConversion(ECGLeadSystems::Standard, false), 2000);
    m_editor->NewDocument(record.sampleArray(), record.deviceRecord());
    auto* graph = makeGraph();
    graph->Redraw(true);
    MainECGChartView* view = graph->d()->chartView;
    QtCharts::QValueAxis* x = axis(graph, Qt::AlignTop);
    // Taken before the drags, to show later that panning moves the window without stretching it.
    const double width = x->max() - x->min();

    QSignalSpy pointer(graph, &EcgGraphBase::pointerCoordsChanged);
    QSignalSpy started(graph, &EcgGraphBase::panningStarted);
    QSignalSpy scrolled(m_visual.get(), &PlotVisualizationSettingsManager::viewScroll);
    // A move with no button held: the pointer is reported, but no panning starts and the axis
    // stays put.
    guievents::mouseMove(view->viewport(), QPoint(300, 200));
    EXPECT_EQ(pointer.count(), 1);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(scrolled.count(), 0);
    EXPECT_EQ(x->min(), 0.0);

    // Dragging the paper to the right would show what lies before 0: held.
    guievents::mouseDrag(view->viewport(), QPoint(100, 200), QPoint(400, 200));
    // The start of panning is reported even though the bounds keep the paper from moving.
    EXPECT_EQ(started.count(), 1);
    EXPECT_NEAR(x->min(), 0.0, 1e-9);
    // To the left, far past the data's end (2000 samples: 100 mm): the right
    // edge stops at the bounds' end.
    for (int i = 0; i < 10; ++i)
        guievents::mouseDrag(view->viewport(), QPoint(500, 200), QPoint(50, 200));
    // Ten drags of 450 px ask for 112.5 mm each at 4 px a millimetre. The tolerance of 0.3 mm is a
    // little more than one pixel, 0.25 mm.
    EXPECT_NEAR(x->max(), graph->scrollBounds().right(), 0.3);
    // Both ends must stop together; holding back the right edge alone would squeeze the time
    // scale.
    EXPECT_NEAR(x->max() - x->min(), width, 1e-6);
    EXPECT_GT(scrolled.count(), 0);
}

TEST_F(ChartGraphTest, HoveringAndLeavingALineReportTheLeadsPoint)
{
    auto* graph = makeGraph();
    graph->Redraw(true);
    QSignalSpy values(graph, &EcgGraphBase::valueChanged);
    QtCharts::QLineSeries* series = graph->d()->GetSeries(ECGChannelNames::II);
    ASSERT_NE(series, nullptr);
    // The signal is emitted by hand, so no pointer has to hit the thin line. Entering (true) and
    // leaving (false) each give a report, and the second must carry the lead with the point's x
    // and y unchanged.
    emit series->hovered(QPointF(12.5, 3.0), true);
    emit series->hovered(QPointF(13.0, 2.0), false);
    ASSERT_EQ(values.count(), 2);
    EXPECT_EQ(values.at(1).at(0).value<ECGChannelNames>(), ECGChannelNames::II);
    EXPECT_EQ(values.at(1).at(1).toDouble(), 13.0);
    EXPECT_EQ(values.at(1).at(2).toDouble(), 2.0);
}

// Adds the files for the drop tests. A failed ASSERT in SetUp keeps the test body from running,
// and the temporary directory takes the files with it when the fixture is destroyed.
class ChartGraphDropTest : public ChartGraphTest
{
protected:
    void SetUp() override
    {
        ChartGraphTest::SetUp();
        initDemoRecord();
        registerFileFormats();
        ASSERT_TRUE(m_dir.isValid());
        // The demo record is copied out of the resources because a dropped file URL needs a path
        // on disk.
        m_valid = m_dir.filePath("valid.iecg");
        ASSERT_TRUE(QFile::copy(":/files/demo/checker9.iecg", m_valid));
        // The main format refuses a lead system it has no conversion for
        // (Frank) by an exception.
        m_damaged = m_dir.filePath("damaged.iecg");
        // Written with the format's own record types rather than as arbitrary bytes, so that
        // reading fails over the lead system.
        cardioFile frank;
        frank.addNewRecord(cardioRecord{NelvoFileFormat::LeadSystemRecord, {2, 30}});
        frank.addNewIntRecord(NelvoFileFormat::SamplingFrequency, 500);
        QFile damaged(m_damaged);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(frank.saveToBuffer());
        // Closing flushes the bytes to disk before a drop reads them.
        damaged.close();
        // A folder under a record's name cannot be read at all.
        m_unreadable = m_dir.filePath("folder.iecg");
        ASSERT_TRUE(QDir().mkpath(m_unreadable));
    }

    // Tells whether the view took the drop. The event starts out unaccepted, so a true result
    // comes from the handler. The event merely points to the MIME data, which is declared first
    // and so outlives it.
    bool drop(MainECGGraph* graph, const QList<QUrl>& urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        DropInto::drop(graph->d()->chartView, &event);
        return event.isAccepted();
    }

    QTemporaryDir m_dir;
    QString m_valid;
    QString m_damaged;
    QString m_unreadable;
};

TEST_F(ChartGraphDropTest, TheFirstLoadableFileOpensAndDamagedOnesAreSkipped)
{
    auto* graph = makeGraph();
    // The length of 321 samples marks this record; the demo record has 6000, so the count tells
    // which document is open.
    const ECGDocument record = randomrecord::makeDocument(
        5, LeadSystemConversion(ECGLeadSystems::Standard, false), 321);
    m_editor->NewDocument(record.sampleArray(), record.deviceRecord());

    // Damaged alone, and URLs that are no files: the record stays.
    LogCapture log;
    EXPECT_FALSE(drop(graph, {QUrl::fromLocalFile(m_damaged)}));
    EXPECT_FALSE(drop(graph, {QUrl::fromLocalFile(m_unreadable)}));
    EXPECT_FALSE(drop(graph, {QUrl("http://127.0.0.1/record.iecg"), QUrl("data:,x")}));
    EXPECT_EQ(m_editor->currentDocument()->constSampleArray().numECGSamples(), 321);
    EXPECT_FALSE(m_editor->hasContainer());

    // One message for each unreadable local file. The web and data URLs are passed over without
    // one, and the count is taken before the mixed drop can add more.
    EXPECT_EQ(log.lines().filter(QStringLiteral("dropped file could not be opened")).size(), 2);
    // The loadable file comes last, so the handler has to get past a web URL and two failures to
    // reach it.
    EXPECT_TRUE(drop(graph, {QUrl("http://127.0.0.1/x.iecg"), QUrl::fromLocalFile(m_damaged),
                             QUrl::fromLocalFile(m_unreadable), QUrl::fromLocalFile(m_valid)}));
    EXPECT_EQ(m_editor->currentDocument()->constSampleArray().numECGSamples(), 6000);
    EXPECT_TRUE(m_editor->hasContainer());
}
