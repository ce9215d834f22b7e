/*
 * Draws one calibration pulse per lead in a chart whose axis units are millimetres. Settings
 * signals and range changes only mark a redraw as requested; a timer picks the request up, and
 * Redraw() assigns the leads to pooled series and then places each pulse and its label. Scale is
 * handled apart from that: RecalculateAxes() derives the axis maxima from the plot area's pixel
 * size. The main graph steers the vertical position through OnYRangeChanged(),
 * OnECGGraphBoundsChanged() and OnScroll().
 */
#include "graphs/controlpulsegraph.h"

#include "graphs/chartpaperaxis.h"
#include "graphs/controlpulsegraphprivate.h"
#include "graphs/papergeometry.h"
#include "graphs/simpletextannotation.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "settings/globalsettingsmanager.h"
#include "settings/usersettingsmanager.h"

#include <QChart>
#include <QChartView>
#include <QDebug>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// Requests arriving within one interval are merged into a single redraw.
constexpr int kRedrawIntervalMs = 50;
constexpr double kRespirationPulseHeight = 10.0;

// The outline has three parts of 5 mm each: base line, top, base line. For y0 = 10 and height 10
// it runs (0,10), (5,10), (5,20), (10,20), (10,10), (15,10).
QVector<QPointF> pulse(double y0, double height)
{
    return {QPointF(0, y0), QPointF(5, y0), QPointF(5, y0 + height),
            QPointF(10, y0 + height), QPointF(10, y0), QPointF(15, y0)};
}

} // namespace

ControlPulseGraph::ControlPulseGraph(QWidget* parent)
    : ControlPulseGraph(parent, GraphSources())
{
}

ControlPulseGraph::ControlPulseGraph(QWidget* parent, const GraphSources& sources)
    : QWidget(parent)
    , m_sources(sources, HeldGraphSources::GlobalSettings | HeldGraphSources::UserSettings
                             | HeldGraphSources::VisualSettings)
    , m_d(new ControlPulseGraphPrivate(this))
{
    using namespace QtCharts;
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::darkCyan, Qt::SolidPattern));
    setPalette(pal);
    setAutoFillBackground(true);

    m_d->layout = new QVBoxLayout(this);
    m_d->layout->setContentsMargins(0, 0, 0, 0);
    m_d->chartView->setContentsMargins(0, 0, 0, 0);
    // The legend would otherwise show an entry for the visible pooled series.
    m_d->chart->legend()->hide();
    m_d->chart->setMargins(QMargins(0, 0, 0, 0));

    chartpaperaxis::styleAsPaper(m_d->axisX);
    chartpaperaxis::styleAsPaper(m_d->axisY);
    // These are starting ranges. RecalculateAxes() later moves only the maxima, so the minima 0
    // and -5 hold until a scroll or OnYRangeChanged() shifts the vertical range.
    m_d->axisX->setRange(0.0, 25.0);
    m_d->axisY->setRange(-5.0, 5.0);

    m_d->layout->addWidget(m_d->chartView, 1, Qt::AlignJustify);
    setLayout(m_d->layout);
    m_d->chartView->setContentsMargins(0, 0, 0, 0);
    m_d->chart->setContentsMargins(0, 0, 0, 0);
    m_d->chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_d->chart->setBackgroundRoundness(0);

    // Each source may be null, in which case its signals are simply not followed. The queued
    // connections run the slots from the event loop, after the emitting code has returned.
    if (m_sources.globalSettings)
        connect(m_sources.globalSettings, &GlobalSettingsManager::settingsChanged, this,
                &ControlPulseGraph::OnGlobalSettingsChanged, Qt::QueuedConnection);
    if (m_sources.userSettings)
        connect(m_sources.userSettings, &UserSettingsManager::settingsChanged, this,
                &ControlPulseGraph::OnUserSettingsChanged, Qt::QueuedConnection);
    if (m_sources.visualSettings) {
        connect(m_sources.visualSettings, &PlotVisualizationSettingsManager::settingsChanged,
                this, &ControlPulseGraph::OnVisualSettingsChanged, Qt::QueuedConnection);
        connect(m_sources.visualSettings, &PlotVisualizationSettingsManager::viewScroll, this,
                &ControlPulseGraph::OnScroll, Qt::QueuedConnection);
    }
    // Connected after the chart objects and sources are set up, because OnGeometryChanged() uses
    // both through RecalculateAxes().
    connect(m_d->chart, &QChart::plotAreaChanged, this, &ControlPulseGraph::OnGraphAreaChanged);
    connect(m_d->chart, &QChart::geometryChanged, this, &ControlPulseGraph::OnGeometryChanged);

    m_d->timer = new QTimer(this);
    connect(m_d->timer, &QTimer::timeout, this, &ControlPulseGraph::OnTimer, Qt::QueuedConnection);
    m_d->timer->setInterval(kRedrawIntervalMs);
    m_d->timer->start();

    m_plotRect = m_d->chart->plotArea();
    m_d->chart->setPlotAreaBackgroundBrush(QBrush(Qt::white, Qt::SolidPattern));
    m_d->chart->setPlotAreaBackgroundVisible(true);
    m_d->chart->setPlotArea(m_plotRect);
}

ControlPulseGraph::~ControlPulseGraph()
{
    // The view and its chart are destroyed later, by the QWidget base class. Without this
    // disconnect a chart signal sent then could reach a slot of an object whose m_d is gone.
    disconnect(m_d->chart, nullptr, this, nullptr);
    // This frees the holder and its lists but not the chart objects they point to, which go with
    // their Qt parents.
    delete m_d;
}

void ControlPulseGraph::RequestRedraw(bool createNewSeries)
{
    // A pending request for new series is never weakened: RequestRedraw(true) followed by
    // RequestRedraw(false) still leaves the flag true until the next redraw.
    if (!m_createNewSeries)
        m_createNewSeries = createNewSeries;
    m_redrawRequested = true;
}

void ControlPulseGraph::RedrawControlPulses()
{
    m_redrawRequested = true;
    // Unlike RequestRedraw(), this drops a pending request for new series.
    m_createNewSeries = false;
}

void ControlPulseGraph::Clear() { }

void ControlPulseGraph::ReCreateSeries() { }

void ControlPulseGraph::OnPlotSynchronizationRequest(PlotSynchronizationRequest request)
{
    Q_UNUSED(request)
}

void ControlPulseGraph::OnSeriesDestroyed(QObject* pSeries)
{
    Q_UNUSED(pSeries)
    qDebug().noquote() << "series destroyed!" << "\n";
}

void ControlPulseGraph::OnAnnotationDestroyed(QObject* pAnnotation)
{
    Q_UNUSED(pAnnotation)
    qDebug().noquote() << "annotation destroyed!" << "\n";
}

void ControlPulseGraph::OnPanningStarted() { }

void ControlPulseGraph::OnPanningFinished() { }

void ControlPulseGraph::OnTimer()
{
    if (m_redrawRequested)
        Redraw(m_createNewSeries);
}

void ControlPulseGraph::OnVisualSettingsChanged()
{
    RequestRedraw(true);
}

void ControlPulseGraph::OnUserSettingsChanged()
{
    RequestRedraw(true);
}

void ControlPulseGraph::OnGlobalSettingsChanged()
{
    // Pulse points are stored in millimetres, so a new screen density changes only the axis ranges
    // and needs no redraw.
    RecalculateAxes();
}

void ControlPulseGraph::Redraw(bool createNewSeries)
{
    Q_UNUSED(createNewSeries)
    m_redrawRequested = false;
    // Both flags are cleared before drawing, so a request raised from here on is kept for the next
    // timer tick.
    m_createNewSeries = false;
    const QList<LeadPlotSettings> rows = m_sources.visualSettings
        ? m_sources.visualSettings->currentPlotSettings(true)
        : QList<LeadPlotSettings>();
    // Must run before the lookups below, which find a slot by the channel assigned here. An empty
    // row list hides every slot.
    m_d->CreateSeries(rows);
    const QRectF area = m_d->chart->plotArea();
    qDebug().noquote().nospace() << "Redraw: " << area.width() << " / " << area.height() << " "
                                 << m_plotRect.height() << "\n";
    for (const LeadPlotSettings& row : rows) {
        QtCharts::QLineSeries* series = m_d->GetSeries(row.lsChannel());
        // A channel without a slot has no series, as for a new channel past the thirteenth row.
        if (!series)
            continue;
        // The respiration pulse has a fixed height of 10, and its unit size is shown as a number
        // instead. With y0 = -20 the pulse top is at -10 and the number is anchored at (5, -9).
        // For other leads the unit size is the height itself.
        const bool respiration = row.lsChannel() == ECGChannelNames::Resp;
        const double height = respiration ? kRespirationPulseHeight : row.unitSize();
        const double y0 = row.yOffset();
        series->replace(pulse(y0, height));
        if (SimpleTextAnnotation* label = m_d->GetAnnotation(row.lsChannel()))
            label->setAnchor(QPointF(0.0, y0));
        if (respiration && m_d->extraAnnotation) {
            m_d->extraAnnotation->setAnchor(QPointF(5.0, y0 + height + 1.0));
            m_d->extraAnnotation->setText(QStringLiteral("%1").arg(row.unitSize()));
            m_d->extraAnnotation->setZValue(100);
        }
    }
    qDebug().noquote().nospace() << "chart view size: " << m_d->chart->size().width() << " x "
                                 << m_d->chart->size().height() << "\n";
}

void ControlPulseGraph::RecalculateAxes()
{
    const ScreenResolutionSettings screen = m_sources.globalSettings
        ? m_sources.globalSettings->globalSettings().screenResolutionSettings()
        : ScreenResolutionSettings();
    const papergeometry::PaperScale scale = papergeometry::usableScale(
        screen.pxPerMMX(), screen.pxPerMMY(), papergeometry::kDefaultGlobalScale,
        papergeometry::kDefaultSpeed);
    const QRectF area = m_d->chart->plotArea();
    // Dividing pixels by pixels per millimetre makes one axis unit one millimetre on screen: 250
    // pixels at 5 per mm, from a minimum of 0, give a maximum of 50.
    m_d->axisX->setMax(m_d->axisX->min() + area.width() / scale.pxPerMMX);
    m_d->axisY->setMax(m_d->axisY->min() + area.height() / scale.pxPerMMY);
}

void ControlPulseGraph::OnYRangeChanged(double yMin, double yMax, QRectF mainGraphBounds,
                                        QSize mainGraphSize)
{
    Q_UNUSED(mainGraphSize)
    qDebug().noquote().nospace() << "plot area set to: " << mainGraphBounds.top() << " / "
                                 << mainGraphBounds.bottom() << ", bounds are " << "\n";
    // Bounds that are empty, start above the view or are taller than it are ignored, and the old
    // area and range stay. Written as a negated test, it also rejects NaN, for which every
    // comparison is false.
    if (!(mainGraphBounds.width() > 0 && mainGraphBounds.height() > 0
          && mainGraphBounds.top() >= 0 && mainGraphBounds.bottom() > 0
          && m_d->chartView->height() >= mainGraphBounds.height()))
        return;
    const QRectF own = m_d->chart->plotArea();
    qDebug().noquote().nospace() << "vertical: " << own.top() << "=>" << mainGraphBounds.top()
                                 << " " << own.bottom() << "=>" << mainGraphBounds.bottom() << "\n";
    // Left and right stay this chart's own; only top and bottom are taken from the main graph.
    m_plotRect = own;
    m_plotRect.setTop(mainGraphBounds.top());
    m_plotRect.setBottom(mainGraphBounds.bottom());
    // The strip's rows meet the main graph's only when the rectangle is the
    // chart's plot area.
    m_d->chart->setPlotArea(m_plotRect);
    m_d->chart->update();
    m_d->chartView->update();
    const QRectF after = m_d->chart->plotArea();
    qDebug().noquote().nospace() << "after setting new area : " << after.top() << " / "
                                 << after.bottom() << " chartview: " << m_d->chartView->height()
                                 << " / " << height() << "\n";
    // Set after the plot area, because a range change updates the labels' geometry and that should
    // happen with the new area in place.
    m_d->axisY->setRange(yMin, yMax);
    RequestRedraw(false);
}

void ControlPulseGraph::OnECGGraphBoundsChanged(QRectF mainGraphBounds)
{
    if (!(mainGraphBounds.top() >= 0 && mainGraphBounds.bottom() >= 0))
        return;
    const QRectF own = m_d->chart->plotArea();
    qDebug().noquote() << "===ECG Graph bounds changed===\n";
    qDebug().noquote().nospace() << "top: " << mainGraphBounds.top() << " / " << own.top()
                                 << " bottom: " << mainGraphBounds.bottom() << " / "
                                 << own.bottom() << "\n";
    QMargins margins = m_d->chart->margins();
    // The bottom margin changes by the distance between the two bottoms: with this chart's at 480
    // and the main graph's at 460 it grows by 20. The cast drops fractions of a pixel.
    margins.setBottom(margins.bottom() + static_cast<int>(own.bottom() - mainGraphBounds.bottom()));
    m_d->chart->setMargins(margins);
}

void ControlPulseGraph::OnGraphAreaChanged() { }

void ControlPulseGraph::OnGeometryChanged()
{
    qDebug().noquote() << "===On geometry changed===\n";
    // A new size at an unchanged density shows more or fewer millimetres, so the maxima are
    // computed again.
    RecalculateAxes();
}

void ControlPulseGraph::OnScroll(double dx, double dy)
{
    // Only the vertical part is followed, so the pulses keep their horizontal place while the main
    // graph moves through time.
    Q_UNUSED(dx)
    m_d->chart->scroll(0.0, dy);
}
