#include "graphs/qwtmainecggraph.h"

#include "graphs/papergrid.h"
#include "graphs/plotgraphicitem.h"
#include "graphs/qwtcompat.h"
#include "graphs/qwtdragmover.h"
#include "graphs/qwtecgplot.h"
#include "model/ecgdocument.h"
#include "model/leadsystemconversion.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "settings/globalsettingsmanager.h"
#include "settings/plotobjectsettingsmanager.h"
#include "settings/usersettingsmanager.h"

#include <qwt_graphic.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_widget.h>

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int kRedrawIntervalMs = 100;
const QColor kGridColour(233, 105, 44);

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

QWTMainECGGraph::QWTMainECGGraph(QWidget* parent)
    : QWTMainECGGraph(parent, GraphSources())
{
}

QWTMainECGGraph::QWTMainECGGraph(QWidget* parent, const GraphSources& sources)
    : EcgGraphBase(parent)
    , m_sources(sources,
                HeldGraphSources::Editor | HeldGraphSources::GlobalSettings
                    | HeldGraphSources::UserSettings | HeldGraphSources::VisualSettings
                    | HeldGraphSources::PlotObjectSettings)
    , m_xGridDiv(0.0, 50.0)
    , m_yGridDiv(0.0, 50.0)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QwtEcgPlot();
    m_dragMover = new QwtDragMover(m_plot);

    m_plot->setAutoReplot(true);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::yLeft, false);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::xTop, false);
    m_plot->axisWidget(QwtPlot::xBottom)->setObjectName(QStringLiteral("mainxbottom"));
    m_plot->setAxisScale(QwtPlot::xTop, 1, 1);
    m_plot->setAxisScale(QwtPlot::yLeft, 1, 1);
    m_layout->addWidget(m_plot);
    setLayout(m_layout);

    m_grid = new PaperGrid();
    m_grid->setPaperColour(Qt::white);
    m_grid->enableXMin(true);
    m_grid->enableYMin(true);
    m_grid->attach(m_plot);
    m_grid->setXDiv(m_xGridDiv);
    m_grid->setYDiv(m_yGridDiv);
    m_grid->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    m_grid->setMajorPen(QPen(QBrush(kGridColour), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->setMinorPen(QPen(QBrush(kGridColour), 0.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    if (m_sources.editor) {
        connect(m_sources.editor, &ECGDocumentEditor::documentCreated, this,
                [this] { RequestRedraw(true); });
        connect(m_sources.editor, &ECGDocumentEditor::documentModified, this,
                [this] { RequestRedraw(false); });
        connect(m_sources.editor, &ECGDocumentEditor::documentLoaded, this,
                [this] { RequestRedraw(true); });
        connect(m_sources.editor, &ECGDocumentEditor::documentClosed, this,
                &QWTMainECGGraph::Clear);
    }
    connect(m_plot, &QwtEcgPlot::boundsChanged, this, &QWTMainECGGraph::OnCanvasBoundsChanged);
    if (m_sources.globalSettings) {
        connect(m_sources.globalSettings, &GlobalSettingsManager::settingsChanged, this,
                &QWTMainECGGraph::OnGlobalSettingsChanged);
    }
    if (m_sources.plotObjectSettings) {
        connect(m_sources.plotObjectSettings, &PlotObjectSettingsManager::settingsChanged, this,
                &QWTMainECGGraph::OnPlotObjectSettingsChanged);
    }
    if (m_sources.userSettings) {
        connect(m_sources.userSettings, &UserSettingsManager::settingsChanged, this,
                &QWTMainECGGraph::OnUserSettingsChanged);
    }
    if (m_sources.visualSettings) {
        connect(m_sources.visualSettings, &PlotVisualizationSettingsManager::settingsChanged, this,
                &QWTMainECGGraph::OnVisualSettingsChanged);
    }
    connect(m_dragMover, &QwtDragMover::moved, this, &QWTMainECGGraph::OnDragMove);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QWTMainECGGraph::OnTimer, Qt::QueuedConnection);
    m_timer->setInterval(kRedrawIntervalMs);
    m_timer->start();

    auto* canvas = qobject_cast<QwtPlotCanvas*>(m_plot->canvas());
    canvas->setStyleSheet(tr("QwtPlotCanvas { background : white; }"));
    canvas->setFrameStyle(QFrame::NoFrame);
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    m_plot->setEnabled(true);

    m_dragMover->setXAxis(QwtPlot::xTop);
    m_dragMover->setYAxis(QwtPlot::yLeft);
    m_dragMover->setEnabled(true);

    m_graphicItem = new PlotGraphicItem(QString());
    m_graphicItem->attach(m_plot);
    m_graphicItem->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
}

QWTMainECGGraph::~QWTMainECGGraph()
{
    m_curves.clear();
    delete m_plot;
}

papergeometry::PaperScale QWTMainECGGraph::paperScale() const
{
    const ScreenResolutionSettings screen = m_sources.globalSettings
        ? m_sources.globalSettings->globalSettings().screenResolutionSettings()
        : ScreenResolutionSettings();
    const double speed = m_sources.userSettings
        ? m_sources.userSettings->userSettings().ecgThermalPrinterSettings().speed()
        : papergeometry::kDefaultSpeed;
    QString complaint;
    // The global scale does not apply here.
    const papergeometry::PaperScale scale = papergeometry::usableScale(
        screen.pxPerMMX(), screen.pxPerMMY(), papergeometry::kDefaultGlobalScale, speed, &complaint);
    m_complaint.report(complaint);
    return scale;
}

QList<LeadPlotSettings> QWTMainECGGraph::drawnRows() const
{
    return m_sources.visualSettings ? m_sources.visualSettings->currentPlotSettings(true)
                                    : QList<LeadPlotSettings>();
}

QRectF QWTMainECGGraph::getRealCanvasBounds() const
{
    const papergeometry::PaperScale scale = paperScale();
    const QwtScaleMap xMap = m_plot->canvasMap(QwtPlot::xTop);
    const QwtScaleMap yMap = m_plot->canvasMap(QwtPlot::yLeft);
    const double width = (xMap.p2() - xMap.p1()) / scale.pxPerMMX;
    const double height = (yMap.p1() - yMap.p2()) / scale.pxPerMMY;
    return QRectF(m_xOffset, m_yOffset, width, height);
}

void QWTMainECGGraph::drawTestFigure()
{
    QwtGraphic graphic;
    QPainter painter(&graphic);
    painter.setPen(QPen(QBrush(Qt::black), 0.5, Qt::SolidLine));
    painter.drawLine(QPointF(0, 100), QPointF(200, 100));
    painter.drawLine(QPointF(100, 0), QPointF(100, 200));
    painter.end();
    m_graphicItem->setGraphic(QRectF(10, 10, 200, 200), graphic);
}

void QWTMainECGGraph::RecalculateAxes()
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

void QWTMainECGGraph::RequestRedraw(bool reCreateSeries)
{
    m_redrawRequested = true;
    // A waiting request to rebuild the curves stays until the redraw: an edit
    // in the same tick as a load must not leave the new leads without curves.
    m_recreateSeries = m_recreateSeries || reCreateSeries;
}

void QWTMainECGGraph::OnTimer()
{
    if (m_redrawRequested)
        Redraw(m_recreateSeries);
}

void QWTMainECGGraph::deleteCurves()
{
    for (QwtPlotCurve* curve : qAsConst(m_curves)) {
        curve->detach();
        delete curve;
    }
    m_curves.clear();
}

void QWTMainECGGraph::Clear()
{
    deleteCurves();
}

void QWTMainECGGraph::ReCreateSeries()
{
    deleteCurves();
    for (const LeadPlotSettings& row : drawnRows()) {
        auto* curve = new QwtPlotCurve(QString());
        curve->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
        const ColorSettings colour = row.lineSettings().color();
        curve->setPen(QPen(QBrush(QColor(colour.red(), colour.green(), colour.blue())),
                           row.lineSettings().thickness(), Qt::SolidLine));
        curve->attach(m_plot);
        // A lead listed twice keeps the curve of its later row only.
        if (QwtPlotCurve* earlier = m_curves.value(row.lsChannel())) {
            earlier->detach();
            delete earlier;
        }
        m_curves.insert(row.lsChannel(), curve);
    }
}

QList<QPointF> QWTMainECGGraph::ComputeChannelGraphPoints(
    const RecordedSampleArray& sampleArray, const LeadPlotSettings& channelVisualSettings,
    double timeStep)
{
    return toList(papergeometry::channelPoints(
        sampleArray.ReadLSChannel(channelVisualSettings.lsChannel()), channelVisualSettings,
        timeStep, &m_extent));
}

QList<QPointF> QWTMainECGGraph::ComputeDecimatedGraphPoints(
    const RecordedSampleArray& sampleArray, const LeadPlotSettings& channelVisualSettings,
    double timeStep)
{
    const papergeometry::PaperScale scale = paperScale();
    const std::vector<int> values = sampleArray.ReadLSChannel(channelVisualSettings.lsChannel());
    const QVector<QPointF> points = papergeometry::decimatedPoints(
        values, channelVisualSettings, timeStep, scale.pxPerMMX * timeStep, &m_extent);
    const int step = channelVisualSettings.step();
    const qint64 produced = step >= 1 ? qint64(values.size()) * step : 0;
    qDebug().noquote() << QStringLiteral("decimation result: %1 of %2 were added with step %3\n")
                              .arg(points.size())
                              .arg(produced)
                              .arg(step);
    return toList(points);
}

void QWTMainECGGraph::Redraw(bool createNewSeries)
{
    ReplotOnce replot(m_plot);
    if (createNewSeries)
        ReCreateSeries();
    m_redrawRequested = false;
    m_recreateSeries = false;

    ECGDocumentEditor* editor = m_sources.editor;
    const RecordedSampleArray samples = editor && editor->currentDocument()
        ? editor->currentDocument()->constSampleArray()
        : RecordedSampleArray();
    const int fs = samples.samplingFrequency();
    const papergeometry::PaperScale scale = paperScale();
    const double timeStep = fs > 0 ? (1.0 / fs) * scale.speed : 0.0;

    m_extent = papergeometry::DataExtent();
    for (const LeadPlotSettings& row : drawnRows()) {
        QwtPlotCurve* curve = m_curves.value(row.lsChannel());
        if (!curve)
            continue;
        qDebug().noquote() << QStringLiteral("drawing ")
                + LeadSystemConversion::GetChannelName(row.lsChannel());
        m_extent.extendY(row.yOffset());
        m_extent.extendY(row.yOffset() + row.unitSize());
        if (fs <= 0) {
            curve->setSamples(QVector<QPointF>());
            continue;
        }
        const QList<QPointF> points = ComputeDecimatedGraphPoints(samples, row, timeStep);
        curve->setSamples(QVector<QPointF>(points.begin(), points.end()));
    }
    m_extent.roundOut();
    bringViewBack();
}

void QWTMainECGGraph::bringViewBack()
{
    if (!(m_extent.xMax > 0 && m_xOffset >= m_extent.xMax))
        return;
    m_xOffset = 0.0;
    RecalculateAxes();
    if (m_sources.visualSettings)
        m_sources.visualSettings->setOffset(m_xOffset, m_yOffset);
}

void QWTMainECGGraph::OnAreaChanged(QRectF plotArea)
{
    qDebug().noquote() << "mainECGGraph: plotAreaChanged\n";
    if (m_sources.visualSettings)
        m_sources.visualSettings->setGraphBounds(plotArea);
}

void QWTMainECGGraph::OnCanvasBoundsChanged(QRect rect)
{
    Q_UNUSED(rect)
    RecalculateAxes();
    if (m_sources.visualSettings)
        m_sources.visualSettings->setGraphBounds(getRealCanvasBounds());
}

void QWTMainECGGraph::OnGlobalSettingsChanged()
{
    RecalculateAxes();
}

void QWTMainECGGraph::OnUserSettingsChanged()
{
    RequestRedraw(true);
}

void QWTMainECGGraph::OnVisualSettingsChanged()
{
    RecalculateAxes();
    RequestRedraw(true);
}

void QWTMainECGGraph::OnPlotObjectSettingsChanged()
{
    RecalculateAxes();
}

void QWTMainECGGraph::OnXRangeChanged(double xMin, double xMax)
{
    Q_UNUSED(xMin)
    Q_UNUSED(xMax)
}

void QWTMainECGGraph::OnYRangeChanged(double yMin, double yMax)
{
    Q_UNUSED(yMin)
    Q_UNUSED(yMax)
}

void QWTMainECGGraph::OnGeometryChanged()
{
    RecalculateAxes();
}

void QWTMainECGGraph::OnPanningStarted()
{
    emit panningStarted();
}

void QWTMainECGGraph::OnPanningFinished()
{
    emit panningFinished();
}

void QWTMainECGGraph::onGraphVMChanged(MainGraphVM* pMainGraphVM)
{
    m_dragMover->setMainGraphVM(pMainGraphVM);
}

void QWTMainECGGraph::wheelEvent(QWheelEvent* event)
{
    const papergeometry::PaperScale scale = paperScale();
    const double visibleWidth = m_plot->canvas()->width() / scale.pxPerMMX;
    m_xOffset = papergeometry::wheelOffset(m_xOffset, event->angleDelta(), visibleWidth, m_extent);
    RecalculateAxes();
    event->ignore();
}

void QWTMainECGGraph::OnDragMove(const QPointF& delta)
{
    const QRectF bounds = getRealCanvasBounds();
    QPointF offset = papergeometry::panOffset(QPointF(m_xOffset, m_yOffset), delta, bounds.size(),
                                              m_extent);
    // Past the data's end the right edge stays on it, even where that puts
    // the left edge before 0.
    const double newX = m_xOffset - delta.x();
    if (newX >= m_extent.xMin && newX + bounds.width() > m_extent.xMax)
        offset.setX(m_extent.xMax - bounds.width());
    m_xOffset = offset.x();
    m_yOffset = offset.y();
    RecalculateAxes();
    if (m_sources.visualSettings) {
        m_sources.visualSettings->scrollGraph(delta.x(), delta.y());
        m_sources.visualSettings->setOffset(m_xOffset, m_yOffset);
    }
}

void QWTMainECGGraph::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}
