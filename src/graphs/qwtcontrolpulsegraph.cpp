/*
 * Keeps one pulse entry per lead channel on a small plot measured in paper millimetres. Changes to
 * the document or settings either set redraw flags through RequestRedraw() or refit the axes
 * through RecalculateAxes(). A timer polls the flags and calls Redraw(), which rebuilds the
 * entries if asked and then lays out each pulse from the current rows. Scrolling moves only the
 * axes, because the pulses are stored in paper units and not in pixels.
 */
#include "graphs/qwtcontrolpulsegraph.h"

#include "graphs/fittinglabelscaledraw.h"
#include "graphs/qwtcompat.h"
#include "graphs/papergrid.h"
#include "graphs/qwtecgplot.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "settings/globalsettingsmanager.h"
#include "settings/usersettingsmanager.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>

#include <QTimer>
#include <QVBoxLayout>

namespace {

// Requests that arrive within one interval merge into a single redraw, so a burst of edits costs
// one pass.
constexpr int kRedrawIntervalMs = 100;
// Respiration pulses are 10 mm high whatever the row's unit size.
constexpr double kRespirationPulseHeight = 10.0;

} // namespace

QwtControlPulseGraph::QwtControlPulseGraph(QWidget* parent)
    : QwtControlPulseGraph(parent, GraphSources())
{
}

QwtControlPulseGraph::QwtControlPulseGraph(QWidget* parent, const GraphSources& sources)
    : EcgGraphBase(parent)
    , m_sources(sources,
                HeldGraphSources::Editor | HeldGraphSources::GlobalSettings
                    | HeldGraphSources::UserSettings | HeldGraphSources::VisualSettings)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QwtEcgPlot();
    // With auto replot on, changes to axes and items schedule a repaint by themselves;
    // RecalculateAxes() relies on this and does not call replot().
    m_plot->setAutoReplot(true);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::yLeft, false);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::xTop, false);
    qwtcompat::setAxisVisible(m_plot, QwtPlot::xBottom, true);
    // The strip is narrow: its time scale labels only what fits.
    m_plot->setAxisScaleDraw(QwtPlot::xBottom, new FittingLabelScaleDraw);
    // Start values only: the real ranges depend on the canvas size and come from
    // RecalculateAxes().
    m_plot->setAxisScale(QwtPlot::xTop, 1, 1);
    m_plot->setAxisScale(QwtPlot::yLeft, 1, 1);
    m_layout->addWidget(m_plot);

    // The canvas is white paper (its style sheet below).
    m_grid = PaperGrid::attachTo(m_plot);

    // One marker serves the whole strip. It belongs to the graph and not to an entry, so
    // rebuilding the entries leaves it in place; Redraw() decides whether it shows.
    m_respLabel = new QwtPlotMarker(QStringLiteral("RESP"));
    m_respLabel->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    m_respLabel->setLabelAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_respLabel->setValue(0.0, 0.0);
    m_respLabel->attach(m_plot);

    m_xOffset = 0.0;
    m_yOffset = 0.0;

    if (ECGDocumentEditor* editor = m_sources.editor) {
        // A created or loaded document may bring other leads, so the entries are rebuilt; a
        // modification only lays out the existing ones again.
        connect(editor, &ECGDocumentEditor::documentCreated, this,
                [this](ECGDocumentEditor*, ECGDocument*) { RequestRedraw(true); });
        connect(editor, &ECGDocumentEditor::documentModified, this,
                [this](ECGDocumentEditor*, ECGDocument*) { RequestRedraw(false); });
        connect(editor, &ECGDocumentEditor::documentLoaded, this,
                [this](ECGDocumentEditor*, ECGDocument*) { RequestRedraw(true); });
        connect(editor, &ECGDocumentEditor::documentClosed, this,
                [this](ECGDocumentEditor*, ECGDocument*) { Clear(); });
    }
    connect(m_plot, &QwtEcgPlot::boundsChanged, this, &QwtControlPulseGraph::OnCanvasBoundsChanged);
    if (m_sources.globalSettings) {
        connect(m_sources.globalSettings, &GlobalSettingsManager::settingsChanged, this,
                &QwtControlPulseGraph::OnGlobalSettingsChanged);
    }
    if (m_sources.userSettings) {
        connect(m_sources.userSettings, &UserSettingsManager::settingsChanged, this,
                &QwtControlPulseGraph::OnUserSettingsChanged);
    }
    if (m_sources.visualSettings) {
        connect(m_sources.visualSettings, &PlotVisualizationSettingsManager::settingsChanged, this,
                &QwtControlPulseGraph::OnVisualSettingsChanged);
        // Queued, so the axes are refitted from the event loop after the code that changed the
        // offset has returned.
        connect(m_sources.visualSettings, &PlotVisualizationSettingsManager::offsetChanged, this,
                &QwtControlPulseGraph::OnOffsetChanged, Qt::QueuedConnection);
    }

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QwtControlPulseGraph::OnTimer, Qt::QueuedConnection);
    m_timer->setInterval(kRedrawIntervalMs);
    m_timer->start();

    auto* canvas = qobject_cast<QwtPlotCanvas*>(m_plot->canvas());
    canvas->setStyleSheet(tr("QwtPlotCanvas { background : white; }"));
    // A frame would take pixels from the canvas edge, and the paper should reach right up to it.
    canvas->setFrameStyle(0);
    canvas->setObjectName(QStringLiteral("pulsecanvas"));
    m_plot->axisWidget(QwtPlot::xBottom)->setObjectName(QStringLiteral("pulsexbottom"));
    setObjectName(QStringLiteral("pulsecontainer"));
}

QwtControlPulseGraph::~QwtControlPulseGraph()
{
    // The entries take their items off the plot before the plot goes.
    m_entries.clear();
}

// Each settings source may be missing, in which case defaults stand in. The strip uses only the
// pixel densities and the global scale of the result, so the default speed is enough here.
papergeometry::PaperScale QwtControlPulseGraph::paperScale() const
{
    const ScreenResolutionSettings screen = m_sources.globalSettings
        ? m_sources.globalSettings->globalSettings().screenResolutionSettings()
        : ScreenResolutionSettings();
    const double globalScale = m_sources.visualSettings ? m_sources.visualSettings->globalScale()
                                                        : papergeometry::kDefaultGlobalScale;
    QString complaint;
    const papergeometry::PaperScale scale = papergeometry::usableScale(
        screen.pxPerMMX(), screen.pxPerMMY(), globalScale, papergeometry::kDefaultSpeed,
        &complaint);
    m_complaint.report(complaint);
    return scale;
}

QRectF QwtControlPulseGraph::getRealCanvasBounds() const
{
    const papergeometry::PaperScale scale = paperScale();
    const QwtScaleMap xMap = m_plot->canvasMap(QwtPlot::xTop);
    // Canvas y pixels grow downwards, so p1, the bottom end of the y map, is the larger number and
    // p1 - p2 is the positive height.
    const QwtScaleMap yMap = m_plot->canvasMap(QwtPlot::yLeft);
    // Pixels divided by pixels per millimetre: 100 px at 4 px/mm is 25 mm of paper at global scale
    // 1 and 12.5 mm at scale 2.
    const double width = (xMap.p2() - xMap.p1()) / (scale.pxPerMMX * scale.globalScale);
    const double height = (yMap.p1() - yMap.p2()) / (scale.pxPerMMY * scale.globalScale);
    return QRectF(m_xOffset, m_yOffset, width, height);
}

void QwtControlPulseGraph::RecalculateAxes()
{
    PaperGrid::setPaperAxes(m_plot, getRealCanvasBounds());
}

void QwtControlPulseGraph::RequestRedraw(bool createNewSeries)
{
    m_redrawRequested = true;
    // A waiting request to rebuild the pulses stays until the redraw, so an
    // edit right after a load still gets the new leads their pulses.
    m_createNewSeries = m_createNewSeries || createNewSeries;
}

void QwtControlPulseGraph::OnTimer()
{
    // An idle tick costs just this check. Redraw() gets the rebuild flag as an argument because it
    // clears the member first.
    if (m_redrawRequested)
        Redraw(m_createNewSeries);
}

void QwtControlPulseGraph::Redraw(bool createNewSeries)
{
    // Both flags are cleared before the work starts, so a request raised during the redraw
    // survives for the next tick.
    m_redrawRequested = false;
    m_createNewSeries = false;
    if (createNewSeries)
        ReCreateSeries();
    const QList<LeadPlotSettings> rows = m_sources.visualSettings
        ? m_sources.visualSettings->currentPlotSettings(true)
        : QList<LeadPlotSettings>();
    const double globalScale = paperScale().globalScale;
    // Hidden first and shown again below only if a respiration row with an entry turns up, so the
    // label goes away together with its row.
    m_respLabel->setVisible(false);
    for (const LeadPlotSettings& row : rows) {
        const ECGChannelNames channel = row.lsChannel();
        const bool respiration = channel == ECGChannelNames::Resp;
        const double height = respiration ? kRespirationPulseHeight : row.unitSize();
        auto entry = m_entries.find(channel);
        // A row added since the last rebuild has no entry yet and is skipped until
        // ReCreateSeries() runs.
        if (entry == m_entries.end())
            continue;
        // Dividing by the global scale keeps the pulse equally wide on screen: the step is 5 mm at
        // scale 1 and 2.5 mm at scale 2, where each millimetre takes twice the pixels.
        entry->redraw(5.0 / globalScale, row.yOffset(), height);
        if (respiration) {
            // The respiration pulse has a fixed height, so the row's unit size can be read only
            // from this text. With the baseline at 40 the pulse top and the label are both at y =
            // 50.
            m_respLabel->setLabel(QwtText(tr("%1 Ом").arg(row.unitSize(), 0, 'g', 6)));
            m_respLabel->setVisible(true);
            m_respLabel->setValue(7.5, row.yOffset() + kRespirationPulseHeight);
        }
    }
    m_plot->replot();
}

void QwtControlPulseGraph::RedrawControlPulses() { }

void QwtControlPulseGraph::Clear()
{
    // Dropping the old map destroys its entries, and each takes its own curve and marker off the
    // plot. Pending redraw flags and the offsets are left alone.
    m_entries = QMap<ECGChannelNames, QwtControlPulseEntry>();
    m_plot->replot();
}

void QwtControlPulseGraph::ReCreateSeries()
{
    // Starting from an empty map also removes the pulses of leads that are no longer among the
    // rows.
    Clear();
    const QList<LeadPlotSettings> rows = m_sources.visualSettings
        ? m_sources.visualSettings->currentPlotSettings(true)
        : QList<LeadPlotSettings>();
    for (const LeadPlotSettings& row : rows) {
        // This entry is temporary: its items leave the plot at the end of the iteration, and the
        // map keeps a copy with items of its own. The copy has a label but no samples, so Redraw()
        // must follow.
        const QwtControlPulseEntry built(row, m_plot);
        auto existing = m_entries.find(row.lsChannel());
        // Should two rows name the same channel, the later one replaces the earlier, so a channel
        // has one pulse.
        if (existing != m_entries.end())
            *existing = built;
        else
            m_entries.insert(row.lsChannel(), built);
    }
}

void QwtControlPulseGraph::OnPlotSynchronizationRequest(PlotSynchronizationRequest request)
{
    Q_UNUSED(request)
}

void QwtControlPulseGraph::OnSeriesDestroyed(QObject* pSeries)
{
    Q_UNUSED(pSeries)
}

void QwtControlPulseGraph::OnAnnotationDestroyed(QObject* pAnnotation)
{
    Q_UNUSED(pAnnotation)
}

void QwtControlPulseGraph::OnPanningStarted() { }

void QwtControlPulseGraph::OnPanningFinished() { }

void QwtControlPulseGraph::OnVisualSettingsChanged()
{
    // The global scale may have changed, which alters how much paper fits on the canvas, and so
    // may the rows or their colours, which needs new entries.
    RecalculateAxes();
    RequestRedraw(true);
}

void QwtControlPulseGraph::OnGlobalSettingsChanged()
{
    // Screen resolution affects only the millimetres that fit on the canvas; the pulses keep their
    // paper coordinates and need no redraw.
    RecalculateAxes();
}

void QwtControlPulseGraph::OnUserSettingsChanged()
{
    RequestRedraw(true);
}

void QwtControlPulseGraph::OnYRangeChanged(double yMin, double yMax, QRectF mainGraphBounds,
                                           QSize mainGraphSize)
{
    Q_UNUSED(yMin)
    Q_UNUSED(yMax)
    Q_UNUSED(mainGraphBounds)
    Q_UNUSED(mainGraphSize)
}

void QwtControlPulseGraph::OnECGGraphBoundsChanged(QRectF mainGraphBounds)
{
    Q_UNUSED(mainGraphBounds)
}

void QwtControlPulseGraph::OnCanvasBoundsChanged(QRect rect)
{
    // Only the fact of the resize matters: the size is read afresh from the canvas maps.
    Q_UNUSED(rect)
    RecalculateAxes();
}

void QwtControlPulseGraph::OnGraphAreaChanged() { }

void QwtControlPulseGraph::OnGeometryChanged()
{
    RecalculateAxes();
}

void QwtControlPulseGraph::OnScroll(double dx, double dy)
{
    Q_UNUSED(dx)
    m_xOffset = 0.0;
    // A scroll adds to the offset, while OnOffsetChanged() replaces it: from 10, a dy of 3 gives
    // 13, and a reported offset of 20 then gives 20. The x offset stays 0 in both, so the pulses
    // never slide sideways.
    m_yOffset += dy;
    RecalculateAxes();
}

void QwtControlPulseGraph::OnOffsetChanged(double x, double y)
{
    Q_UNUSED(x)
    m_xOffset = 0.0;
    m_yOffset = y;
    RecalculateAxes();
}
