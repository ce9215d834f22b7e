#include "graphs/qwtbufferedecggraph.h"

#include "devices/recordedsamplebuffer.h"
#include "graphs/plotgraphicitem.h"
#include "graphs/qwtcompat.h"
#include "graphs/qwtdragmover.h"
#include "graphs/papergrid.h"
#include "graphs/qwtecgplot.h"
#include "graphs/qwtleadcurve.h"
#include "graphs/qwtruler.h"
#include "graphs/qwtruleroverlay.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "settings/globalsettingsmanager.h"
#include "settings/plotobjectsettingsmanager.h"
#include "settings/usersettingsmanager.h"
#include "viewmodels/maingraphvm.h"

#include <qwt_graphic.h>
#include <qwt_picker.h>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

constexpr int kRedrawIntervalMs = 100;
const QColor kGridColour(233, 105, 44);

// Samples that fit `width` mm at `fs` Hz and `speed` mm/s, as an int.
int samplesAcross(double width, double fs, double speed)
{
    const double samples = std::ceil(width * fs / speed);
    if (!(samples > 0))
        return 0;
    if (samples >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(samples);
}

QList<QPointF> toList(const QVector<QPointF>& points)
{
    return QList<QPointF>(points.begin(), points.end());
}

// Switches automatic replot off while a batch of item changes is made, then
// replots once.
class ReplotOnce
{
public:
    explicit ReplotOnce(QwtPlot* plot)
        : m_plot(plot)
        , m_auto(plot->autoReplot())
    {
        m_plot->setAutoReplot(false);
    }
    ~ReplotOnce()
    {
        m_plot->setAutoReplot(m_auto);
        if (m_auto)
            m_plot->replot();
    }
    ReplotOnce(const ReplotOnce&) = delete;
    ReplotOnce& operator=(const ReplotOnce&) = delete;

private:
    QwtPlot* m_plot;
    bool m_auto;
};

} // namespace

QWTBufferedECGGraph::QWTBufferedECGGraph(QWidget* parent)
    : QWTBufferedECGGraph(parent, GraphSources())
{
}

QWTBufferedECGGraph::QWTBufferedECGGraph(QWidget* parent, const GraphSources& sources)
    : EcgGraphBase(parent)
    , m_sources(sources,
                HeldGraphSources::Buffer | HeldGraphSources::Recorder
                    | HeldGraphSources::GlobalSettings | HeldGraphSources::UserSettings
                    | HeldGraphSources::VisualSettings | HeldGraphSources::PlotObjectSettings)
    , m_xGridDiv(0.0, 50.0)
    , m_yGridDiv(0.0, 50.0)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QwtEcgPlot();
    m_dragMover = new QwtDragMover(m_plot);
    m_ruler = new QwtRuler(m_sources.visualSettings, m_plot);
    m_rulerOverlay = new QwtRulerOverlay(m_ruler, m_sources.visualSettings, m_plot->canvas());

    m_plot->setAutoReplot(true);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::yLeft, false);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::xTop, false);
    m_plot->axisWidget(QwtPlot::xBottom)->setObjectName(QStringLiteral("mainxbottom"));
    m_plot->setAxisScale(QwtPlot::xTop, 1, 1);
    m_plot->setAxisScale(QwtPlot::yLeft, 1, 1);
    m_layout->addWidget(m_plot);
    setLayout(m_layout);

    m_grid = new PaperGrid();
    // The canvas is white paper (its style sheet below).
    m_grid->setPaperColour(Qt::white);
    m_grid->enableXMin(true);
    m_grid->enableYMin(true);
    m_grid->attach(m_plot);
    m_grid->setXDiv(m_xGridDiv);
    m_grid->setYDiv(m_yGridDiv);
    m_grid->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    m_grid->setMajorPen(QPen(QBrush(kGridColour), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->setMinorPen(QPen(QBrush(kGridColour), 0.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    m_xOffset = 0.0;
    m_yOffset = 0.0;

    if (m_sources.buffer) {
        connect(m_sources.buffer, &RecordedSampleBuffer::dataModified, this,
                [this] { RequestRedraw(true); });
    }
    connect(m_plot, &QwtEcgPlot::boundsChanged, this, &QWTBufferedECGGraph::OnCanvasBoundsChanged);
    if (m_sources.globalSettings) {
        connect(m_sources.globalSettings, &GlobalSettingsManager::settingsChanged, this,
                &QWTBufferedECGGraph::OnGlobalSettingsChanged);
    }
    if (m_sources.plotObjectSettings) {
        connect(m_sources.plotObjectSettings, &PlotObjectSettingsManager::settingsChanged, this,
                &QWTBufferedECGGraph::OnPlotObjectSettingsChanged);
    }
    if (m_sources.userSettings) {
        connect(m_sources.userSettings, &UserSettingsManager::settingsChanged, this,
                &QWTBufferedECGGraph::OnUserSettingsChanged);
    }
    if (m_sources.visualSettings) {
        connect(m_sources.visualSettings, &PlotVisualizationSettingsManager::settingsChanged, this,
                &QWTBufferedECGGraph::OnVisualSettingsChanged);
    }
    connect(m_dragMover, &QwtDragMover::moved, this, &QWTBufferedECGGraph::OnDragMove);
    connect(m_ruler, &QwtRuler::changed, m_rulerOverlay, &QwtRulerOverlay::updateOverlay);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QWTBufferedECGGraph::OnTimer, Qt::QueuedConnection);
    m_timer->setInterval(kRedrawIntervalMs);
    m_timer->start();

    auto* canvas = qobject_cast<QwtPlotCanvas*>(m_plot->canvas());
    canvas->setStyleSheet(tr("QwtPlotCanvas { background : white; }"));
    canvas->setFrameStyle(QFrame::NoFrame);
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    canvas->setMouseTracking(true);
    canvas->installEventFilter(this);
    m_plot->setEnabled(true);

    m_dragMover->setXAxis(QwtPlot::xTop);
    m_dragMover->setYAxis(QwtPlot::yLeft);
    m_dragMover->setEnabled(true);
    m_ruler->setXAxis(QwtPlot::xTop);
    m_ruler->setYAxis(QwtPlot::yLeft);
    m_ruler->setEnabled(false);

    m_graphicItem = new PlotGraphicItem(QString());
    m_graphicItem->attach(m_plot);
    m_graphicItem->setAxes(QwtPlot::xTop, QwtPlot::yLeft);

    m_pointerMarker = new QwtPlotMarker();
    m_pointerMarker->setSymbol(new QwtSymbol(QwtSymbol::VLine, QBrush(QColor(0, 128, 0)),
                                             QPen(QBrush(QColor(0, 128, 0)), 1, Qt::DashLine),
                                             QSize(8, 64)));
    m_pointerMarker->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    // Shown once the pointer is over a lead.
    m_pointerMarker->setVisible(false);
    m_pointerMarker->attach(m_plot);

    m_magnifier = new QwtPicker(this);
    m_magnifier->setStateMachine(new QwtPickerDragRectMachine());
    m_magnifier->setTrackerMode(QwtPicker::ActiveOnly);
    m_magnifier->setRubberBand(QwtPicker::RectRubberBand);
    m_magnifier->setRubberBandPen(QPen(QBrush(QColor(0, 0, 128)), 1, Qt::DashLine));
    m_magnifier->setEnabled(false);
    connect(m_magnifier, qOverload<const QPolygon&>(&QwtPicker::selected), this,
            &QWTBufferedECGGraph::onMagnifierSelection);
}

QWTBufferedECGGraph::~QWTBufferedECGGraph()
{
    // The canvas must not report to a graph that is half gone.
    m_plot->canvas()->removeEventFilter(this);
    m_curves.clear();
    delete m_plot;
}

papergeometry::PaperScale QWTBufferedECGGraph::paperScale() const
{
    const ScreenResolutionSettings screen = m_sources.globalSettings
        ? m_sources.globalSettings->globalSettings().screenResolutionSettings()
        : ScreenResolutionSettings();
    const double globalScale = m_sources.visualSettings ? m_sources.visualSettings->globalScale()
                                                        : papergeometry::kDefaultGlobalScale;
    const double speed = m_sources.userSettings
        ? m_sources.userSettings->userSettings().ecgThermalPrinterSettings().speed()
        : papergeometry::kDefaultSpeed;
    QString complaint;
    const papergeometry::PaperScale scale = papergeometry::usableScale(
        screen.pxPerMMX(), screen.pxPerMMY(), globalScale, speed, &complaint);
    m_complaint.report(complaint);
    return scale;
}

QList<LeadPlotSettings> QWTBufferedECGGraph::drawnRows() const
{
    return m_sources.visualSettings ? m_sources.visualSettings->currentPlotSettings(true)
                                    : QList<LeadPlotSettings>();
}

QRectF QWTBufferedECGGraph::getRealCanvasBounds() const
{
    const papergeometry::PaperScale scale = paperScale();
    const QwtScaleMap xMap = m_plot->canvasMap(QwtPlot::xTop);
    const QwtScaleMap yMap = m_plot->canvasMap(QwtPlot::yLeft);
    const double width = (xMap.p2() - xMap.p1()) / (scale.pxPerMMX * scale.globalScale);
    const double height = (yMap.p1() - yMap.p2()) / (scale.pxPerMMY * scale.globalScale);
    return QRectF(m_xOffset, m_yOffset, width, height);
}

void QWTBufferedECGGraph::drawTestFigure()
{
    QwtGraphic graphic;
    QPainter painter(&graphic);
    painter.setPen(QPen(QBrush(Qt::black), 0.5, Qt::SolidLine));
    painter.drawLine(QPointF(0, 100), QPointF(200, 100));
    painter.drawLine(QPointF(100, 0), QPointF(100, 200));
    painter.end();
    m_graphicItem->setGraphic(QRectF(10, 10, 200, 200), graphic);
}

void QWTBufferedECGGraph::RecalculateAxes()
{
    const papergeometry::PaperScale scale = paperScale();
    const QRectF bounds = getRealCanvasBounds();
    const double w = bounds.width();
    const double h = bounds.height();

    m_plot->setAxisScale(QwtPlot::xTop, m_xOffset, m_xOffset + w);
    m_plot->setAxisScale(QwtPlot::yLeft, m_yOffset, m_yOffset + h);
    m_plot->setAxisScale(QwtPlot::xBottom, m_xOffset / scale.speed, (m_xOffset + w) / scale.speed);
    m_plot->setAxisAutoScale(QwtPlot::yLeft, false);
    m_plot->setAxisAutoScale(QwtPlot::xTop, false);
    m_plot->setAxisAutoScale(QwtPlot::xBottom, false);

    const papergeometry::Ticks xTicks = papergeometry::paperTicks(m_xOffset, w);
    m_xGridDiv = QwtScaleDiv(m_xOffset, m_xOffset + w);
    m_xGridDiv.setTicks(QwtScaleDiv::MajorTick, xTicks.major);
    m_xGridDiv.setTicks(QwtScaleDiv::MinorTick, xTicks.minor);
    m_plot->setAxisScaleDiv(QwtPlot::xTop, m_xGridDiv);

    const papergeometry::Ticks yTicks = papergeometry::paperTicks(m_yOffset, h);
    m_yGridDiv = QwtScaleDiv(m_yOffset, m_yOffset + h);
    m_yGridDiv.setTicks(QwtScaleDiv::MajorTick, yTicks.major);
    m_yGridDiv.setTicks(QwtScaleDiv::MinorTick, yTicks.minor);
    m_plot->setAxisScaleDiv(QwtPlot::yLeft, m_yGridDiv);
}

void QWTBufferedECGGraph::RequestRedraw(bool reCreateSeries)
{
    m_redrawRequested = true;
    // A waiting request to rebuild the curves stays until the redraw.
    m_recreateSeries = m_recreateSeries || reCreateSeries;
}

void QWTBufferedECGGraph::OnTimer()
{
    if (m_redrawRequested)
        Redraw(m_recreateSeries);
}

void QWTBufferedECGGraph::deleteCurves()
{
    for (QwtLeadCurve* curve : qAsConst(m_curves)) {
        curve->detach();
        delete curve;
    }
    m_curves.clear();
}

void QWTBufferedECGGraph::Clear()
{
    deleteCurves();
}

void QWTBufferedECGGraph::ReCreateSeries()
{
    deleteCurves();
    for (const LeadPlotSettings& row : drawnRows()) {
        auto* curve = new QwtLeadCurve(QString(), row.lsChannel());
        curve->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
        const ColorSettings colour = row.lineSettings().color();
        curve->setPen(QPen(QBrush(QColor(colour.red(), colour.green(), colour.blue())),
                           row.lineSettings().thickness(), Qt::SolidLine));
        curve->attach(m_plot);
        // A lead listed twice keeps the curve of its later row only.
        if (QwtLeadCurve* earlier = m_curves.value(row.lsChannel())) {
            earlier->detach();
            delete earlier;
        }
        m_curves.insert(row.lsChannel(), curve);
    }
}

QList<QPointF> QWTBufferedECGGraph::ComputeChannelGraphPoints(
    RecordedSampleBuffer* pBuffer, const LeadPlotSettings& channelVisualSettings, double timeStep)
{
    if (!pBuffer)
        return {};
    return toList(papergeometry::channelPoints(pBuffer->readLSChannel(channelVisualSettings.lsChannel()),
                                               channelVisualSettings, timeStep, &m_extent));
}

QList<QPointF> QWTBufferedECGGraph::ComputeDecimatedGraphPoints(
    RecordedSampleBuffer* pBuffer, const LeadPlotSettings& channelVisualSettings,
    int maxECGSamples, double timeStep)
{
    if (!pBuffer)
        return {};
    const papergeometry::PaperScale scale = paperScale();
    return toList(papergeometry::decimatedPoints(
        pBuffer->readLSChannel(channelVisualSettings.lsChannel(), maxECGSamples),
        channelVisualSettings, timeStep, scale.pxPerMMX * scale.globalScale * timeStep,
        &m_extent));
}

void QWTBufferedECGGraph::Redraw(bool createNewSeries)
{
    ReplotOnce replot(m_plot);
    if (createNewSeries)
        ReCreateSeries();
    m_redrawRequested = false;
    m_recreateSeries = false;

    RecordedSampleBuffer* buffer = m_sources.buffer;
    const int fs = buffer ? buffer->samplingFrequency() : 0;
    const papergeometry::PaperScale scale = paperScale();
    const QRectF bounds = getRealCanvasBounds();
    const int visibleSamples = fs > 0 ? samplesAcross(bounds.width(), fs, scale.speed) : 0;
    const bool streaming = m_sources.recorder
        && (m_sources.recorder->isMonitoring() || m_sources.recorder->isRecording());
    const int limit = streaming ? visibleSamples : (buffer ? buffer->numECGSamples() : 0);

    m_extent = papergeometry::DataExtent();
    const double timeStep = fs > 0 ? (1.0 / fs) * scale.speed : 0.0;
    const double pixelAdvance = scale.pxPerMMX * scale.globalScale * timeStep;
    for (const LeadPlotSettings& row : drawnRows()) {
        QwtLeadCurve* curve = m_curves.value(row.lsChannel());
        if (!curve)
            continue;
        m_extent.extendY(row.yOffset());
        m_extent.extendY(row.yOffset() + row.unitSize());
        if (fs <= 0 || !buffer) {
            curve->setSamples(QVector<QPointF>());
            continue;
        }
        curve->setSamples(papergeometry::decimatedPoints(
            buffer->readLSChannel(row.lsChannel(), limit), row, timeStep, pixelAdvance, &m_extent));
    }
    m_extent.roundOut();
    bringViewBack();
    m_rulerOverlay->updateOverlay();
}

void QWTBufferedECGGraph::bringViewBack()
{
    if (!(m_extent.xMax > 0 && m_xOffset >= m_extent.xMax))
        return;
    m_xOffset = 0.0;
    RecalculateAxes();
    if (m_sources.visualSettings)
        m_sources.visualSettings->setOffset(m_xOffset, m_yOffset);
}

void QWTBufferedECGGraph::OnAreaChanged(QRectF plotArea)
{
    qDebug().noquote() << "mainECGGraph: plotAreaChanged\n";
    if (m_sources.visualSettings)
        m_sources.visualSettings->setGraphBounds(plotArea);
}

void QWTBufferedECGGraph::OnCanvasBoundsChanged(QRect rect)
{
    Q_UNUSED(rect)
    RecalculateAxes();
    if (m_sources.visualSettings)
        m_sources.visualSettings->setGraphBounds(getRealCanvasBounds());
    m_rulerOverlay->updateOverlay();
}

void QWTBufferedECGGraph::OnGlobalSettingsChanged()
{
    RecalculateAxes();
}

void QWTBufferedECGGraph::OnUserSettingsChanged()
{
    RequestRedraw(true);
}

void QWTBufferedECGGraph::OnVisualSettingsChanged()
{
    RecalculateAxes();
    RequestRedraw(true);
}

void QWTBufferedECGGraph::OnPlotObjectSettingsChanged()
{
    RecalculateAxes();
}

void QWTBufferedECGGraph::OnXRangeChanged(double xMin, double xMax)
{
    Q_UNUSED(xMin)
    Q_UNUSED(xMax)
}

void QWTBufferedECGGraph::OnYRangeChanged(double yMin, double yMax)
{
    Q_UNUSED(yMin)
    Q_UNUSED(yMax)
}

void QWTBufferedECGGraph::OnGeometryChanged()
{
    RecalculateAxes();
}

void QWTBufferedECGGraph::OnPanningStarted()
{
    emit panningStarted();
}

void QWTBufferedECGGraph::OnPanningFinished()
{
    emit panningFinished();
}

void QWTBufferedECGGraph::toolSettingsChanged()
{
    if (!m_pMainGraphVM)
        return;
    m_dragMover->setEnabled(m_pMainGraphVM->dragActive());
    m_ruler->setEnabled(m_pMainGraphVM->rulerActive());
    m_rulerOverlay->setVisible(m_pMainGraphVM->rulerActive());
    m_magnifier->setEnabled(m_pMainGraphVM->magnifierActive());
}

void QWTBufferedECGGraph::onGraphVMChanged(MainGraphVM* pMainGraphVM)
{
    m_dragMover->setMainGraphVM(pMainGraphVM);
    m_ruler->setVM(pMainGraphVM);
    m_rulerOverlay->setVM(pMainGraphVM);
}

void QWTBufferedECGGraph::wheelEvent(QWheelEvent* event)
{
    const papergeometry::PaperScale scale = paperScale();
    const double visibleWidth
        = m_plot->canvas()->width() / (scale.globalScale * scale.pxPerMMX);
    m_xOffset = papergeometry::wheelOffset(m_xOffset, event->angleDelta(), visibleWidth, m_extent);
    RecalculateAxes();
    event->ignore();
}

void QWTBufferedECGGraph::OnDragMove(const QPointF& delta)
{
    const QRectF bounds = getRealCanvasBounds();
    const QPointF offset = papergeometry::panOffset(QPointF(m_xOffset, m_yOffset), delta,
                                                    bounds.size(), m_extent);
    m_xOffset = offset.x();
    m_yOffset = offset.y();
    RecalculateAxes();
    if (m_sources.visualSettings) {
        m_sources.visualSettings->scrollGraph(delta.x(), delta.y());
        m_sources.visualSettings->setOffset(m_xOffset, m_yOffset);
    }
}

void QWTBufferedECGGraph::onMagnifierSelection(const QPolygon& polygon)
{
    if (polygon.size() < 2)
        return;
    const papergeometry::PaperScale scale = paperScale();
    const papergeometry::MagnifierZoom zoom = papergeometry::magnifierZoom(
        m_plot->canvasMap(QwtPlot::xTop), m_plot->canvasMap(QwtPlot::yLeft), polygon.at(0),
        polygon.at(1), scale.globalScale, getRealCanvasBounds().size(), m_extent);
    if (!zoom.accepted)
        return;
    m_xOffset = zoom.xOffset;
    m_yOffset = zoom.yOffset;
    RecalculateAxes();
    if (m_sources.visualSettings) {
        m_sources.visualSettings->setOffset(m_xOffset, m_yOffset);
        m_sources.visualSettings->setGlobalScale(zoom.scale);
    }
    if (m_pMainGraphVM)
        m_pMainGraphVM->setMagnifierActive(false);
}

bool QWTBufferedECGGraph::eventFilter(QObject* obj, QEvent* event)
{
    if (m_plot && obj == m_plot->canvas() && event->type() == QEvent::MouseMove) {
        onCanvasMouseMove(static_cast<QMouseEvent*>(event));
        event->ignore();
        return false;
    }
    return EcgGraphBase::eventFilter(obj, event);
}

void QWTBufferedECGGraph::onCanvasMouseMove(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    const QPointF point(m_plot->invTransform(QwtPlot::xTop, p.x()),
                        m_plot->invTransform(QwtPlot::yLeft, p.y()));
    int nearest = -1;
    int adjacent = -1;
    QwtLeadCurve* curve = nearestCurve(point, &nearest, &adjacent);
    if (!curve || adjacent < 0) {
        m_pointerMarker->setVisible(false);
        return;
    }
    m_pointerMarker->setVisible(true);
    const QPointF s = curve->dataSize() > 0 ? curve->sample(static_cast<size_t>(adjacent))
                                            : QPointF(0.0, 0.0);
    const QPointF real = visToRealPoint(curve->lead(), s);
    if (m_pMainGraphVM) {
        m_pMainGraphVM->setCurrentChannel(curve->lead());
        m_pMainGraphVM->setCurrentX(real.x());
        m_pMainGraphVM->setCurrentY(real.y());
    }
    m_pointerMarker->setValue(s.x(), s.y());
}

void QWTBufferedECGGraph::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

QwtLeadCurve* QWTBufferedECGGraph::nearestCurve(const QPointF& transformedPoint,
                                                int* nearestPointIdx, int* adjacentPointIdx)
{
    return QwtLeadCurve::nearest(m_plot, transformedPoint, nearestPointIdx, adjacentPointIdx);
}

QPointF QWTBufferedECGGraph::visToRealPoint(ECGChannelNames lead, const QPointF& visPoint)
{
    if (lead == ECGChannelNames::None || !m_sources.visualSettings)
        return QPointF(0.0, 0.0);
    const double speed = papergeometry::usableSpeed(m_sources.visualSettings->plotSpeed());
    bool found = false;
    LeadPlotSettings row;
    // The row the lead's curve was drawn from (the later one of a lead listed
    // twice).
    for (const LeadPlotSettings& candidate : drawnRows()) {
        if (candidate.lsChannel() == lead) {
            row = candidate;
            found = true;
        }
    }
    if (!found)
        return QPointF(0.0, 0.0);
    return QPointF(visPoint.x() / speed, papergeometry::rowValue(visPoint.y(), row));
}
