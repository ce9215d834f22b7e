/*
 * Draws the current record as chart lines and keeps three axes in step with the paper scale.
 * Requests only set flags, which the timer turns into one Redraw(); that rebuilds the series if
 * asked, fills them with reduced points and collects the scroll bounds. Changes of size or
 * calibration go through RecalculateAxes() instead, whose new ranges come back in
 * OnXRangeChanged() and OnYRangeChanged(), where companions are told and the bounds grow. Both
 * paths take their scale from paperScale(), so points and axes use the same millimetres.
 */
#include "graphs/mainecggraph.h"

#include "graphs/chartpaperaxis.h"
#include "graphs/mainecgchartview.h"
#include "graphs/mainecggraphprivate.h"
#include "graphs/plotsynchronizationrequest.h"
#include "model/ecgdocument.h"
#include "model/leadsystemconversion.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "settings/globalsettingsmanager.h"
#include "settings/plotobjectsettingsmanager.h"
#include "settings/usersettingsmanager.h"

#include <QChart>
#include <QDebug>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {

constexpr int kRedrawIntervalMs = 100;

// Up to the next multiple of 5 mm; one already on a multiple stays.
double roundUpToFive(double value)
{
    return std::ceil(value / 5.0) * 5.0;
}

} // namespace

MainECGGraph::MainECGGraph(QWidget* parent)
    : MainECGGraph(parent, GraphSources())
{
}

// The buffer and the recorder aren't in the mask: this graph draws the editor's document and not
// live samples, so a null pointer for either stays null.
MainECGGraph::MainECGGraph(QWidget* parent, const GraphSources& sources)
    : EcgGraphBase(parent)
    , m_sources(sources,
                HeldGraphSources::Editor | HeldGraphSources::GlobalSettings
                    | HeldGraphSources::UserSettings | HeldGraphSources::VisualSettings
                    | HeldGraphSources::PlotObjectSettings)
    , m_d(new MainECGGraphPrivate(this))
{
    using namespace QtCharts;
    m_d->layout = new QVBoxLayout(this);
    m_d->layout->setContentsMargins(0, 0, 0, 0);

    m_d->chart = new QChart();
    m_d->chartView = new MainECGChartView(m_d->chart, this);
    m_d->chartView->setContentsMargins(0, 0, 0, 0);
    m_d->chartView->setChart(m_d->chart);
    m_d->chartView->setBackgroundBrush(QBrush(QColor(128, 0, 0), Qt::SolidPattern));
    m_d->chartView->setEditor(m_sources.editor);
    m_d->chartView->setVisualSettings(m_sources.visualSettings);

    m_d->chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_d->chart->setMargins(QMargins(0, 0, 0, 0));
    m_d->chart->setContentsMargins(0, 0, 0, 0);

    // The top and right axes count millimetres and carry the grid; the bottom one only shows
    // seconds and gets its range from the X axis.
    m_d->axisX = new QValueAxis(m_d->chart);
    m_d->axisX->setTitleVisible(false);
    m_d->axisX->setLabelsVisible(false);
    m_d->chart->addAxis(m_d->axisX, Qt::AlignTop);
    m_d->axisY = new QValueAxis(m_d->chart);
    m_d->chart->addAxis(m_d->axisY, Qt::AlignRight);
    m_d->axisTime = new QValueAxis(m_d->chart);
    m_d->chart->addAxis(m_d->axisTime, Qt::AlignBottom);
    m_d->layout->addWidget(m_d->chartView);

    chartpaperaxis::styleAsPaper(m_d->axisX);
    chartpaperaxis::styleAsPaper(m_d->axisY);
    m_d->axisTime->setGridLineVisible(false);
    m_d->axisTime->setMinorGridLineVisible(false);

    // The starting ranges are set before the range signals are connected below, so they reach no
    // slot.
    m_d->axisX->setRange(0.0, 2.5);
    m_d->axisY->setRange(-5.0, 5.0);

    setLayout(m_d->layout);
    m_d->axisY->setTitleVisible(false);
    m_d->axisY->setLabelsVisible(false);
    m_d->axisY->setShadesVisible(false);
    m_d->chartView->update();
    setMouseTracking(true);
    m_d->chartView->setDragMode(QGraphicsView::NoDrag);

    // A created or loaded document rebuilds the series, a modified one refills those at hand.
    // Closing clears them at once, without waiting for the timer.
    if (ECGDocumentEditor* editor = m_sources.editor) {
        connect(editor, &ECGDocumentEditor::documentCreated, this, [this] { RequestRedraw(true); });
        connect(editor, &ECGDocumentEditor::documentModified, this,
                [this] { RequestRedraw(false); });
        connect(editor, &ECGDocumentEditor::documentLoaded, this, [this] { RequestRedraw(true); });
        connect(editor, &ECGDocumentEditor::documentClosed, this, &MainECGGraph::Clear);
    }
    connect(m_d->chart, &QChart::plotAreaChanged, this, &MainECGGraph::OnAreaChanged);
    connect(m_d->chart, &QChart::geometryChanged, this, &MainECGGraph::OnGeometryChanged);
    if (m_sources.globalSettings)
        connect(m_sources.globalSettings, &GlobalSettingsManager::settingsChanged, this,
                &MainECGGraph::OnGlobalSettingsChanged);
    if (m_sources.plotObjectSettings)
        connect(m_sources.plotObjectSettings, &PlotObjectSettingsManager::settingsChanged, this,
                &MainECGGraph::OnPlotObjectSettingsChanged);
    if (m_sources.userSettings)
        connect(m_sources.userSettings, &UserSettingsManager::settingsChanged, this,
                &MainECGGraph::OnUserSettingsChanged);
    if (m_sources.visualSettings)
        connect(m_sources.visualSettings, &PlotVisualizationSettingsManager::settingsChanged, this,
                &MainECGGraph::OnVisualSettingsChanged);
    connect(m_d->axisX, &QValueAxis::rangeChanged, this, &MainECGGraph::OnXRangeChanged);
    connect(m_d->axisY, &QValueAxis::rangeChanged, this, &MainECGGraph::OnYRangeChanged);
    connect(m_d->chartView, &MainECGChartView::pointerCoordsChanged, this,
            &EcgGraphBase::pointerCoordsChanged);
    connect(m_d->chartView, &MainECGChartView::valueChanged, this, &EcgGraphBase::valueChanged);
    connect(m_d->chartView, &MainECGChartView::panningStarted, this,
            &MainECGGraph::OnPanningStarted);
    connect(m_d->chartView, &MainECGChartView::panningFinished, this,
            &MainECGGraph::OnPanningFinished);

    m_d->timer = new QTimer(this);
    // The timer keeps running; a tick without a request costs one check. The queued connection
    // runs the redraw from the event loop and not inside the timeout signal.
    connect(m_d->timer, &QTimer::timeout, this, &MainECGGraph::OnTimer, Qt::QueuedConnection);
    m_d->timer->setInterval(kRedrawIntervalMs);
    m_d->timer->start();

    // Ticks stay on whole seconds while the range slides: 2.4 to 5.1 has them at 3, 4 and 5.
    m_d->axisTime->setTickType(QValueAxis::TicksDynamic);
    m_d->axisTime->setTickAnchor(0.0);
    m_d->axisTime->setTickInterval(1.0);
    m_d->axisTime->setTitleVisible(false);

    m_d->chart->legend()->hide();
    m_d->chart->setMargins(QMargins(0, 0, 0, 0));
    setAcceptDrops(true);
}

MainECGGraph::~MainECGGraph()
{
    // The chart's signals must not reach a graph that is half gone.
    disconnect(m_d->chart, nullptr, this, nullptr);
    disconnect(m_d->axisX, nullptr, this, nullptr);
    disconnect(m_d->axisY, nullptr, this, nullptr);
    delete m_d;
}

// Falls back to defaults when a settings manager is gone, then lets usableScale() judge the
// numbers. m_complaint is mutable because this const method hands it the resulting text.
papergeometry::PaperScale MainECGGraph::paperScale() const
{
    const ScreenResolutionSettings screen = m_sources.globalSettings
        ? m_sources.globalSettings->globalSettings().screenResolutionSettings()
        : ScreenResolutionSettings();
    const double speed = m_sources.userSettings
        ? m_sources.userSettings->userSettings().ecgThermalPrinterSettings().speed()
        : papergeometry::kDefaultSpeed;
    QString complaint;
    const papergeometry::PaperScale scale = papergeometry::usableScale(
        screen.pxPerMMX(), screen.pxPerMMY(), papergeometry::kDefaultGlobalScale, speed, &complaint);
    m_complaint.report(complaint);
    return scale;
}

// A wish for new series is sticky: a call with true followed by one with false before the next
// tick still rebuilds.
void MainECGGraph::RequestRedraw(bool createNewSeries)
{
    if (!m_createNewSeries)
        m_createNewSeries = createNewSeries;
    m_redrawRequested = true;
}

// Both flags start out true, so the first tick draws and creates the series without a request.
void MainECGGraph::OnTimer()
{
    if (m_redrawRequested)
        Redraw(m_createNewSeries);
}

void MainECGGraph::Clear()
{
    m_d->ClearSeries();
}

void MainECGGraph::ReCreateSeries()
{
    m_d->ClearSeries();
    if (m_sources.visualSettings)
        m_d->CreateSeries(m_sources.visualSettings->currentPlotSettings(true));
    // The hover connections are made along with the series, so a redraw that keeps the series
    // needs no new ones. The lambda captures its series because the signal doesn't name it.
    for (QtCharts::QAbstractSeries* abstract : m_d->chart->series()) {
        auto* series = qobject_cast<QtCharts::QLineSeries*>(abstract);
        if (!series)
            continue;
        connect(series, &QtCharts::QLineSeries::hovered, this,
                [this, series](const QPointF& point, bool state) {
                    OnSeriesHovered(series, point, state);
                });
    }
}

void MainECGGraph::Redraw(bool createNewSeries)
{
    // The flags are cleared before the work, so a request that comes in meanwhile is kept for the
    // next tick.
    m_redrawRequested = false;
    m_createNewSeries = false;
    if (createNewSeries)
        ReCreateSeries();

    ECGDocumentEditor* editor = m_sources.editor;
    const RecordedSampleArray samples = editor && editor->currentDocument()
        ? editor->currentDocument()->constSampleArray()
        : RecordedSampleArray();
    const int fs = samples.samplingFrequency();
    // Paper millimetres per sample: at 500 samples a second and 25 mm/s it is 0.05.
    const double timeStep = fs > 0 ? (1.0 / fs) * paperScale().speed : 0.0;

    // The bounds restart at one visible width and height from zero, and computing the points
    // widens them. Without the restart a shorter record would keep the bounds of the longer one
    // before it.
    xMin = 0.0;
    xMax = m_d->axisX->max() - m_d->axisX->min();
    yMin = 0.0;
    yMax = m_d->axisY->max() - m_d->axisY->min();

    const QList<LeadPlotSettings> rows = m_sources.visualSettings
        ? m_sources.visualSettings->currentPlotSettings(true)
        : QList<LeadPlotSettings>();
    for (const LeadPlotSettings& row : rows) {
        qDebug().noquote() << QStringLiteral("drawing ")
                + LeadSystemConversion::GetChannelName(row.lsChannel());
        QtCharts::QLineSeries* series = m_d->GetSeries(row.lsChannel());
        if (!series)
            continue;
        // A record without a sampling frequency has no time step: nothing
        // to draw.
        series->replace(fs > 0 ? ComputeDecimatedGraphPoints(samples, row, timeStep)
                               : QList<QPointF>());
    }
    // Rounded after all rows have been added: a record ending at 1002 mm gives 1005.
    xMax = roundUpToFive(xMax);
    yMax = roundUpToFive(yMax);
    sendScrollBounds();
}

double MainECGGraph::rowY(const LeadPlotSettings& row, int value)
{
    return row.yOffset() + row.unitSize() * papergeometry::rawToValue(value);
}

void MainECGGraph::widen(double x, double y)
{
    xMin = std::min(xMin, x);
    yMin = std::min(yMin, y);
    xMax = std::max(xMax, x);
    yMax = std::max(yMax, y);
}

void MainECGGraph::sendScrollBounds()
{
    m_d->chartView->setScrollBounds(xMin, yMin, xMax, yMax);
}

// Gives a point for every sample, repeated step() times: with step 2 a value fills two time steps,
// so the line is twice as long. A step of 0 or less gives no points.
QList<QPointF> MainECGGraph::ComputeChannelGraphPoints(const RecordedSampleArray& sampleArray,
                                                       const LeadPlotSettings& channelVisualSettings,
                                                       double timeStep)
{
    QList<QPointF> points;
    double x = 0.0;
    for (int value : sampleArray.ReadLSChannel(channelVisualSettings.lsChannel())) {
        const double y = rowY(channelVisualSettings, value);
        for (int i = 0; i < channelVisualSettings.step(); ++i) {
            points.append(QPointF(x, y));
            widen(x, y);
            x += timeStep;
        }
    }
    return points;
}

// Merges the samples that fall within one pixel column into the column's lowest and highest value,
// so narrow peaks survive. At 5 px/mm and 0.05 mm a sample, each sample advances 0.25 px, and
// about four samples become two points. timeStep must be above zero, or the first branch below
// would take every sample.
QList<QPointF> MainECGGraph::ComputeDecimatedGraphPoints(
    const RecordedSampleArray& sampleArray, const LeadPlotSettings& channelVisualSettings,
    double timeStep)
{
    const double pixelAdvance = paperScale().pxPerMMX * timeStep;
    QList<QPointF> points;
    double x = 0.0;
    double previousX = 0.0;
    double pixels = 0.0;
    double emittedPixels = 0.0;
    double columnMin = 0.0;
    double columnMax = 0.0;
    qint64 minAt = 0;
    qint64 maxAt = 0;
    qint64 position = 0;
    for (int value : sampleArray.ReadLSChannel(channelVisualSettings.lsChannel())) {
        const double y = rowY(channelVisualSettings, value);
        for (int i = 0; i < channelVisualSettings.step(); ++i) {
            // True for the first sample alone, as x then moves on; it starts the line and the
            // first column.
            if (x == previousX) {
                points.append(QPointF(x, y));
                columnMin = y;
                columnMax = y;
            } else if (pixels - emittedPixels >= 1.0) {
                // The extremes are added in the order they occurred, which keeps the direction of
                // the line. The sample in hand isn't part of them; it opens the next column.
                if (minAt < maxAt) {
                    points.append(QPointF(x, columnMin));
                    points.append(QPointF(x, columnMax));
                } else {
                    points.append(QPointF(x, columnMax));
                    points.append(QPointF(x, columnMin));
                }
                // minAt and maxAt aren't reset: if this value stays an extreme, its stored
                // position is older than that of the other extreme, which a later sample sets, so
                // the comparison still holds.
                columnMin = y;
                columnMax = y;
                emittedPixels = pixels;
            }
            // Runs for every sample, so the bounds also cover values that yield no point.
            widen(x, y);
            previousX = x;
            x += timeStep;
            pixels += pixelAdvance;
            if (y < columnMin) {
                columnMin = y;
                minAt = position;
            }
            if (y > columnMax) {
                columnMax = y;
                maxAt = position;
            }
            ++position;
        }
    }
    qDebug().noquote() << QStringLiteral("decimation result: %1 of %2 were added\n")
                              .arg(points.size())
                              .arg(position);
    return points;
}

void MainECGGraph::OnSeriesHovered(QtCharts::QLineSeries* pSeries, QPointF point, bool state)
{
    const ECGChannelNames lead = channelOf(pSeries);
    qDebug().noquote().nospace() << "series:" << static_cast<int>(lead)
                                 << " state=" << (state ? "true" : "false") << "\n";
    emit valueChanged(lead, point.x(), point.y());
}

void MainECGGraph::OnAreaChanged(QRectF plotArea)
{
    qDebug().noquote() << "mainECGGraph: plotAreaChanged\n";
    if (m_sources.visualSettings)
        m_sources.visualSettings->setGraphBounds(plotArea);
}

void MainECGGraph::OnGlobalSettingsChanged()
{
    RecalculateAxes();
}

void MainECGGraph::OnPlotObjectSettingsChanged()
{
    RecalculateAxes();
}

void MainECGGraph::OnGeometryChanged()
{
    RecalculateAxes();
}

void MainECGGraph::OnUserSettingsChanged()
{
    RequestRedraw(true);
}

void MainECGGraph::OnVisualSettingsChanged()
{
    RequestRedraw(true);
}

// Keeps each axis minimum and fits the maximum to the plot area, so a millimetre keeps its size on
// screen when the window grows. 1000 px at 4 px/mm make 250 mm, or 10 s at 25 mm/s. A changed
// maximum triggers the range slots below.
void MainECGGraph::RecalculateAxes()
{
    const papergeometry::PaperScale scale = paperScale();
    const QRectF area = m_d->chart->plotArea();
    const double width = area.width() / scale.pxPerMMX;
    const double height = area.height() / scale.pxPerMMY;
    m_d->axisX->setMax(m_d->axisX->min() + width);
    m_d->axisY->setMax(m_d->axisY->min() + height);
    m_d->axisTime->setMax(m_d->axisTime->min() + width / scale.speed);
}

void MainECGGraph::OnXRangeChanged(double xMinimum, double xMaximum)
{
    const double speed = paperScale().speed;
    m_d->axisTime->setRange(xMinimum / speed, xMaximum / speed);
    emit plotSynchronizationRequested(PlotSynchronizationRequest(
        m_d->axisX->min(), m_d->axisX->max(), m_d->axisY->min(), m_d->axisY->max(),
        m_d->startOffset));
    // yMin is passed only as a value already within the bounds, so x alone can grow. The bounds
    // follow the visible range this way until the next redraw starts them anew.
    widen(xMinimum, yMin);
    widen(xMaximum, yMin);
    sendScrollBounds();
}

void MainECGGraph::OnYRangeChanged(double yMinimum, double yMaximum)
{
    // Companions get both ranges in full, read from the axes, even though only one of them
    // changed.
    emit plotSynchronizationRequested(PlotSynchronizationRequest(
        m_d->axisX->min(), m_d->axisX->max(), m_d->axisY->min(), m_d->axisY->max(),
        m_d->startOffset));
    widen(xMin, yMinimum);
    widen(xMin, yMaximum);
    sendScrollBounds();
    if (m_sources.visualSettings)
        m_sources.visualSettings->setYRange(yMinimum, yMaximum, m_d->chart->plotArea(),
                                            m_d->chartView->size());
}

void MainECGGraph::OnPanningStarted()
{
    emit panningStarted();
}

void MainECGGraph::OnPanningFinished()
{
    emit panningFinished();
}
