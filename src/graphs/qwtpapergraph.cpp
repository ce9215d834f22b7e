/*
 * Keeps a paper view, held as an offset in millimetres, in step with a plot's axes and curves. The
 * wheel, dragging and the view corrections change the offset, and RecalculateAxes then turns it
 * into axis ranges. Requests for new curves just set flags, which the timer turns into one Redraw:
 * it rebuilds the curves if asked, lets the subclass fill them, corrects the view and refreshes
 * the overlays. The scale is read from the settings managers at each use; a manager may be null,
 * and then defaults apply or the step is left out.
 */
#include "graphs/qwtpapergraph.h"

#include "graphs/papergrid.h"
#include "graphs/plotgraphicitem.h"
#include "graphs/qwtcompat.h"
#include "graphs/qwtdragmover.h"
#include "graphs/qwtecgplot.h"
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
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRedrawIntervalMs = 100;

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
        // Restoring the saved setting instead of plain true lets these guards nest: an inner one
        // finds automatic replot already off, leaves it off and does not replot, so the outermost
        // one does the drawing.
        m_plot->setAutoReplot(m_auto);
        if (m_auto)
            m_plot->replot();
    }
    // A copy would restore the setting and replot a second time, possibly in the middle of the
    // batch.
    ReplotOnce(const ReplotOnce&) = delete;
    ReplotOnce& operator=(const ReplotOnce&) = delete;

private:
    QwtPlot* m_plot;
    bool m_auto;
};

} // namespace

QwtPaperGraph::QwtPaperGraph(QWidget* parent, const GraphSources& sources, int uses, bool zoomed)
    : EcgGraphBase(parent)
    , m_sources(sources, uses)
    , m_zoomed(zoomed)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QwtEcgPlot();
    m_dragMover = new QwtDragMover(m_plot);

    // With this on, an axis change made outside Redraw shows without an explicit replot, and
    // ReplotOnce knows to replot when a redraw ends.
    m_plot->setAutoReplot(true);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::yLeft, false);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::xTop, false);
    m_plot->axisWidget(QwtPlot::xBottom)->setObjectName(QStringLiteral("mainxbottom"));
    m_plot->setAxisScale(QwtPlot::xTop, 1, 1);
    m_plot->setAxisScale(QwtPlot::yLeft, 1, 1);
    m_layout->addWidget(m_plot);
    setLayout(m_layout);

    // The canvas is white paper (its style sheet below).
    m_grid = PaperGrid::attachTo(m_plot);

    connect(m_plot, &QwtEcgPlot::boundsChanged, this, &QwtPaperGraph::OnCanvasBoundsChanged);
    if (m_sources.globalSettings) {
        connect(m_sources.globalSettings, &GlobalSettingsManager::settingsChanged, this,
                &QwtPaperGraph::OnGlobalSettingsChanged);
    }
    if (m_sources.plotObjectSettings) {
        connect(m_sources.plotObjectSettings, &PlotObjectSettingsManager::settingsChanged, this,
                &QwtPaperGraph::OnPlotObjectSettingsChanged);
    }
    if (m_sources.userSettings) {
        connect(m_sources.userSettings, &UserSettingsManager::settingsChanged, this,
                &QwtPaperGraph::OnUserSettingsChanged);
    }
    if (m_sources.visualSettings) {
        connect(m_sources.visualSettings, &PlotVisualizationSettingsManager::settingsChanged, this,
                &QwtPaperGraph::OnVisualSettingsChanged);
    }
    connect(m_dragMover, &QwtDragMover::moved, this, &QwtPaperGraph::OnDragMove);
    m_timer = new QTimer(this);
    // Queued, so the redraw runs from the event loop and not inside the timer's own signal.
    connect(m_timer, &QTimer::timeout, this, &QwtPaperGraph::OnTimer, Qt::QueuedConnection);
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

QwtPaperGraph::~QwtPaperGraph()
{
    // The plot owns the curves; its going must not reach a graph half gone.
    m_curves.clear();
    disconnect(m_plot, nullptr, this, nullptr);
    // Left to the QWidget base class, the plot would be destroyed only after this class's members
    // were gone.
    delete m_plot;
}

papergeometry::PaperScale QwtPaperGraph::paperScale() const
{
    const ScreenResolutionSettings screen = m_sources.globalSettings
        ? m_sources.globalSettings->globalSettings().screenResolutionSettings()
        : ScreenResolutionSettings();
    // A graph built without zoom takes the default even when the visual settings hold another
    // scale, which keeps its paper at the calibrated size.
    const double globalScale = m_zoomed && m_sources.visualSettings
        ? m_sources.visualSettings->globalScale()
        : papergeometry::kDefaultGlobalScale;
    const double speed = m_sources.userSettings
        ? m_sources.userSettings->userSettings().ecgThermalPrinterSettings().speed()
        : papergeometry::kDefaultSpeed;
    QString complaint;
    const papergeometry::PaperScale scale = papergeometry::usableScale(
        screen.pxPerMMX(), screen.pxPerMMY(), globalScale, speed, &complaint);
    // Called whether or not usableScale wrote a text. The member is mutable because this const
    // method has to update it.
    m_complaint.report(complaint);
    return scale;
}

QList<LeadPlotSettings> QwtPaperGraph::drawnRows() const
{
    return m_sources.visualSettings ? m_sources.visualSettings->currentPlotSettings(true)
                                    : QList<LeadPlotSettings>();
}

void QwtPaperGraph::setOffsets(const QPointF& offset)
{
    // The user has moved the paper: the first view lets go.
    m_firstViewHeld = false;
    m_xOffset = offset.x();
    m_yOffset = offset.y();
}

QRectF QwtPaperGraph::getRealCanvasBounds() const
{
    const papergeometry::PaperScale scale = paperScale();
    // Only the pixel ends p1 and p2 of the maps are used, not their scale ends, so the size does
    // not depend on the axis ranges that RecalculateAxes derives from it. For example, 800 pixels
    // at 4 pixels per millimetre and a global scale of 1 are 200 mm.
    const QwtScaleMap xMap = m_plot->canvasMap(QwtPlot::xTop);
    const QwtScaleMap yMap = m_plot->canvasMap(QwtPlot::yLeft);
    const double width = (xMap.p2() - xMap.p1()) / (scale.pxPerMMX * scale.globalScale);
    // Pixel rows grow downwards while the paper's y grows upwards, so p1 is the larger end here
    // and the subtraction is turned round.
    const double height = (yMap.p1() - yMap.p2()) / (scale.pxPerMMY * scale.globalScale);
    return QRectF(m_xOffset, m_yOffset, width, height);
}

void QwtPaperGraph::drawTestFigure()
{
    QwtGraphic graphic;
    QPainter painter(&graphic);
    painter.setPen(QPen(QBrush(Qt::black), 0.5, Qt::SolidLine));
    painter.drawLine(QPointF(0, 100), QPointF(200, 100));
    painter.drawLine(QPointF(100, 0), QPointF(100, 200));
    // The recording must be finished before the graphic is handed over.
    painter.end();
    m_graphicItem->setGraphic(QRectF(10, 10, 200, 200), graphic);
}

void QwtPaperGraph::RecalculateAxes()
{
    const papergeometry::PaperScale scale = paperScale();
    const QRectF bounds = getRealCanvasBounds();
    // Millimetres divided by millimetres per second give seconds: an offset of 50 mm and a width
    // of 200 mm at a speed of 25 label the axis from 2 to 10.
    const double from = m_xOffset / scale.speed;
    const double to = (m_xOffset + bounds.width()) / scale.speed;
    m_plot->setAxisScale(QwtPlot::xBottom, from, to);
    m_plot->setAxisAutoScale(QwtPlot::xBottom, false);
    PaperGrid::setPaperAxes(m_plot, bounds);
    // A purely vertical move leaves both ends equal and skips the costly layout.
    if (from != m_secondsFrom || to != m_secondsTo) {
        // New labels need new room at the scale's ends. The plot lays its
        // axes out again only on a resize or, while shown, on a posted layout
        // request; until then the seconds would stand off the paper (by
        // several pixels after the first show). So the axis is laid out with
        // the paper now.
        m_secondsFrom = from;
        m_secondsTo = to;
        // The new range is stored before this point because the layout can resize the canvas and
        // lead back here through OnCanvasBoundsChanged; the nested call then lays out again only
        // if the range differs once more.
        m_plot->updateAxes();
        m_plot->updateLayout();
    }
}

void QwtPaperGraph::RequestRedraw(bool reCreateSeries)
{
    m_redrawRequested = true;
    // A waiting request to rebuild the curves stays until the redraw: an edit
    // in the same tick as a load must not leave the new leads without curves.
    m_recreateSeries = m_recreateSeries || reCreateSeries;
}

void QwtPaperGraph::OnTimer()
{
    if (m_redrawRequested)
        Redraw(m_recreateSeries);
}

void QwtPaperGraph::deleteCurves()
{
    for (QwtPlotCurve* curve : qAsConst(m_curves)) {
        curve->detach();
        delete curve;
    }
    // Emptied together with the deletions, so that no deleted curve can be reached through the
    // map.
    m_curves.clear();
}

void QwtPaperGraph::Clear()
{
    // The request flags stay as they are: a rebuild already asked for still creates curves for the
    // drawn rows on the next tick.
    deleteCurves();
}

void QwtPaperGraph::ReCreateSeries()
{
    deleteCurves();
    for (const LeadPlotSettings& row : drawnRows()) {
        // The curve gets its samples later, from drawCurves, which is why Redraw rebuilds before
        // it draws.
        QwtPlotCurve* curve = makeCurve(row.lsChannel());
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

void QwtPaperGraph::Redraw(bool createNewSeries)
{
    // Declared first so that it is destroyed last: the single replot then shows the new curves
    // together with the corrected view.
    ReplotOnce replot(m_plot);
    if (createNewSeries)
        ReCreateSeries();
    // Cleared before drawing, so a request raised while the curves or overlays are being drawn
    // survives until the next tick.
    m_redrawRequested = false;
    m_recreateSeries = false;

    // Started afresh, or a shorter record would keep the extent of the longer one before it.
    m_extent = papergeometry::DataExtent();
    drawCurves();
    // The rounding comes before bringViewBack, which compares the offset with the extent's right
    // end. The overlays come last because they need the final view.
    m_extent.roundOut();
    bringViewBack();
    showFirstView();
    refreshOverlays();
}

void QwtPaperGraph::showFirstView()
{
    // Until the graph is shown its canvas may not have its real height, so the attempt is left to
    // showEvent.
    if (!m_firstViewHeld || !isVisible())
        return;
    const QList<LeadPlotSettings> rows = drawnRows();
    if (rows.isEmpty())
        return;
    const QRectF bounds = getRealCanvasBounds();
    // The top row's one-unit level (1 mV above its baseline), out to the
    // next 5 mm line as the data extent is rounded.
    const LeadPlotSettings& top = rows.first();
    // The larger of the two keeps the baseline in view when unitSize is negative. A row at 80 with
    // a unit of 12 has its level at 92, which rounds up to 95; on a canvas 60 mm high the bottom
    // edge goes to 35.
    const double level = std::max(top.yOffset(), top.yOffset() + top.unitSize());
    const double y = std::ceil(level / 5.0) * 5.0 - bounds.height();
    // The negated comparison also catches a height that is not a number. Stopping at an unchanged
    // y keeps repeated redraws from storing the same offset again.
    if (!(bounds.height() > 0.0) || !std::isfinite(y) || y == m_yOffset)
        return;
    // Written directly, since setOffsets would release the first view.
    m_yOffset = y;
    RecalculateAxes();
    if (m_sources.visualSettings)
        m_sources.visualSettings->setOffset(m_xOffset, m_yOffset);
}

void QwtPaperGraph::showEvent(QShowEvent* event)
{
    // The widget already counts as visible here, so showFirstView can do what it skipped while the
    // graph was hidden.
    EcgGraphBase::showEvent(event);
    showFirstView();
}

void QwtPaperGraph::bringViewBack()
{
    // An offset equal to xMax counts as past the data, since nothing would be left to see. With
    // xMax at 250, an offset of 300 returns to 0 and one of 200 stays; without a positive xMax the
    // view is left alone.
    if (!(m_extent.xMax > 0 && m_xOffset >= m_extent.xMax))
        return;
    m_xOffset = 0.0;
    RecalculateAxes();
    if (m_sources.visualSettings)
        m_sources.visualSettings->setOffset(m_xOffset, m_yOffset);
}

void QwtPaperGraph::OnAreaChanged(QRectF plotArea)
{
    qDebug().noquote() << "mainECGGraph: plotAreaChanged\n";
    if (m_sources.visualSettings)
        m_sources.visualSettings->setGraphBounds(plotArea);
}

void QwtPaperGraph::OnCanvasBoundsChanged(QRect rect)
{
    // The pixel rectangle is not needed, because the visible size is taken from the canvas maps in
    // millimetres.
    Q_UNUSED(rect)
    RecalculateAxes();
    if (m_sources.visualSettings)
        m_sources.visualSettings->setGraphBounds(getRealCanvasBounds());
    // While the first view is held, a resize moves the bottom edge and keeps the top: with the top
    // at 95, growing from 60 to 80 mm moves y from 35 to 15.
    showFirstView();
    refreshOverlays();
}

void QwtPaperGraph::OnGlobalSettingsChanged()
{
    // The curves are in millimetres of paper, so a new pixel density changes how much paper fits
    // and not the points.
    RecalculateAxes();
}

void QwtPaperGraph::OnUserSettingsChanged()
{
    // The speed among these settings ties millimetres to seconds, so moving the axes alone would
    // not be enough.
    RequestRedraw(true);
}

void QwtPaperGraph::OnVisualSettingsChanged()
{
    RecalculateAxes();
    // A row's pen is set in ReCreateSeries, so a new colour or thickness needs the rebuild and not
    // just new samples.
    RequestRedraw(true);
}

void QwtPaperGraph::OnPlotObjectSettingsChanged()
{
    RecalculateAxes();
}

void QwtPaperGraph::OnXRangeChanged(double xMin, double xMax)
{
    Q_UNUSED(xMin)
    Q_UNUSED(xMax)
}

void QwtPaperGraph::OnYRangeChanged(double yMin, double yMax)
{
    Q_UNUSED(yMin)
    Q_UNUSED(yMax)
}

void QwtPaperGraph::OnGeometryChanged()
{
    RecalculateAxes();
}

void QwtPaperGraph::OnPanningStarted()
{
    emit panningStarted();
}

void QwtPaperGraph::OnPanningFinished()
{
    emit panningFinished();
}

void QwtPaperGraph::onGraphVMChanged(MainGraphVM* pMainGraphVM)
{
    m_dragMover->setMainGraphVM(pMainGraphVM);
}

void QwtPaperGraph::wheelEvent(QWheelEvent* event)
{
    const papergeometry::PaperScale scale = paperScale();
    const double visibleWidth
        = m_plot->canvas()->width() / (scale.globalScale * scale.pxPerMMX);
    // Changes x without setOffsets, so scrolling along the record leaves the first view held.
    m_xOffset = papergeometry::wheelOffset(m_xOffset, event->angleDelta(), visibleWidth, m_extent);
    RecalculateAxes();
    // Ignored after use, so the parent widget receives the wheel event too.
    event->ignore();
}

QPointF QwtPaperGraph::panTo(const QPointF& delta, const QRectF& bounds) const
{
    return papergeometry::panOffset(QPointF(m_xOffset, m_yOffset), delta, bounds.size(), m_extent);
}

void QwtPaperGraph::OnDragMove(const QPointF& delta)
{
    setOffsets(panTo(delta, getRealCanvasBounds()));
    RecalculateAxes();
    if (m_sources.visualSettings) {
        // scrollGraph gets the movement as dragged, while setOffset gets the position that panTo
        // allowed; the two can differ at the edges of the data.
        m_sources.visualSettings->scrollGraph(delta.x(), delta.y());
        m_sources.visualSettings->setOffset(m_xOffset, m_yOffset);
    }
}

void QwtPaperGraph::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}
