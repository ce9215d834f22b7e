/*
 * Draws the leads of a sample buffer as curves on millimetre paper and ties the pointer, the ruler
 * and the magnifier to its canvas. The buffer's change signal asks for a redraw; drawCurves() then
 * reads each drawn row, thins it to pixel columns and hands the points to the lead's curve. Mouse
 * moves come in through the event filter, snap to a sample of the nearest curve and reach the view
 * model as time and value. A magnifier selection becomes offsets and a scale, worked out with the
 * m_extent that the drawing code also fills.
 */
#include "graphs/qwtbufferedecggraph.h"

#include "devices/recordedsamplebuffer.h"
#include "graphs/qwtdragmover.h"
#include "graphs/qwtecgplot.h"
#include "graphs/qwtleadcurve.h"
#include "graphs/qwtruler.h"
#include "graphs/qwtruleroverlay.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "viewmodels/maingraphvm.h"

#include <qwt_picker.h>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <QMouseEvent>

#include <cmath>
#include <limits>

namespace {

// Samples that fit `width` mm at `fs` Hz and `speed` mm/s, as an int.
int samplesAcross(double width, double fs, double speed)
{
    // Rounds up, so a sample only partly inside the width still counts: 100.01 mm at 500 Hz and 25
    // mm/s is 2000.2, hence 2001 samples.
    const double samples = std::ceil(width * fs / speed);
    // The negated comparison also catches NaN, which 0 / 0 gives and which `samples <= 0` would
    // let through.
    if (!(samples > 0))
        return 0;
    // Converting a double beyond int's range is undefined, so large values and the infinity from a
    // zero speed are clamped first.
    if (samples >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(samples);
}

QList<QPointF> toList(const QVector<QPointF>& points)
{
    return QList<QPointF>(points.begin(), points.end());
}

} // namespace

QWTBufferedECGGraph::QWTBufferedECGGraph(QWidget* parent)
    : QWTBufferedECGGraph(parent, GraphSources())
{
}

QWTBufferedECGGraph::QWTBufferedECGGraph(QWidget* parent, const GraphSources& sources)
    : QwtPaperGraph(parent, sources,
                    HeldGraphSources::Buffer | HeldGraphSources::Recorder
                        | HeldGraphSources::GlobalSettings | HeldGraphSources::UserSettings
                        | HeldGraphSources::VisualSettings | HeldGraphSources::PlotObjectSettings,
                    true)
{
    m_ruler = new QwtRuler(m_sources.visualSettings, plot());
    m_rulerOverlay = new QwtRulerOverlay(m_ruler, m_sources.visualSettings, plot()->canvas());

    if (m_sources.buffer) {
        // With `this` as the context object, Qt drops the connection when the graph dies, so the
        // lambda cannot run on a deleted graph.
        connect(m_sources.buffer, &RecordedSampleBuffer::dataModified, this,
                [this] { RequestRedraw(true); });
    }
    connect(m_ruler, &QwtRuler::changed, m_rulerOverlay, &QwtRulerOverlay::updateOverlay);

    QWidget* canvas = plot()->canvas();
    // Without tracking, Qt sends move events only while a button is held, and the marker has to
    // follow a hovering pointer too.
    canvas->setMouseTracking(true);
    canvas->installEventFilter(this);

    m_ruler->setXAxis(QwtPlot::xTop);
    m_ruler->setYAxis(QwtPlot::yLeft);
    m_ruler->setEnabled(false);

    m_pointerMarker = new QwtPlotMarker();
    m_pointerMarker->setSymbol(new QwtSymbol(QwtSymbol::VLine, QBrush(QColor(0, 128, 0)),
                                             QPen(QBrush(QColor(0, 128, 0)), 1, Qt::DashLine),
                                             QSize(8, 64)));
    m_pointerMarker->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    // Shown once the pointer is over a lead.
    m_pointerMarker->setVisible(false);
    m_pointerMarker->attach(plot());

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
    plot()->canvas()->removeEventFilter(this);
}

QMap<ECGChannelNames, QwtLeadCurve*> QWTBufferedECGGraph::curves() const
{
    // Every curve of this graph is a lead curve (makeCurve).
    QMap<ECGChannelNames, QwtLeadCurve*> leadCurves;
    for (auto it = m_curves.cbegin(); it != m_curves.cend(); ++it)
        leadCurves.insert(it.key(), static_cast<QwtLeadCurve*>(it.value()));
    return leadCurves;
}

// curves() casts every curve to QwtLeadCurve without a check, so this must not return another
// type.
QwtPlotCurve* QWTBufferedECGGraph::makeCurve(ECGChannelNames lead) const
{
    return new QwtLeadCurve(QString(), lead);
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

// Redraws every row from the buffer. A row without a curve is skipped altogether; without a buffer
// or a sampling frequency the curves are emptied, so no old trace stays on the paper.
void QWTBufferedECGGraph::drawCurves()
{
    RecordedSampleBuffer* buffer = m_sources.buffer;
    const int fs = buffer ? buffer->samplingFrequency() : 0;
    const papergeometry::PaperScale scale = paperScale();
    const QRectF bounds = getRealCanvasBounds();
    const int visibleSamples = fs > 0 ? samplesAcross(bounds.width(), fs, scale.speed) : 0;
    const bool streaming = m_sources.recorder
        && (m_sources.recorder->isMonitoring() || m_sources.recorder->isRecording());
    // While streaming, reading is limited to what fits the canvas, so the cost of a redraw does
    // not grow with the length of the recording.
    const int limit = streaming ? visibleSamples : (buffer ? buffer->numECGSamples() : 0);

    // Paper millimetres per sample: 25 mm/s at 500 Hz gives 0.05 mm. At 4 px per mm and a global
    // scale of 1 that advances 0.2 px, so five samples share a pixel column.
    const double timeStep = fs > 0 ? (1.0 / fs) * scale.speed : 0.0;
    const double pixelAdvance = scale.pxPerMMX * scale.globalScale * timeStep;
    for (const LeadPlotSettings& row : drawnRows()) {
        QwtPlotCurve* curve = m_curves.value(row.lsChannel());
        if (!curve)
            continue;
        // Both ends of the row's band count towards the extent, even if the lead turns out to have
        // no samples.
        m_extent.extendY(row.yOffset());
        m_extent.extendY(row.yOffset() + row.unitSize());
        if (fs <= 0 || !buffer) {
            curve->setSamples(QVector<QPointF>());
            continue;
        }
        const std::vector<int> values = buffer->readLSChannel(row.lsChannel(), limit);
        // The shared column plan is built from an int count and knows nothing of a row's step, so
        // rows with another step or too many samples take the overload that works without it.
        if (row.step() != 1 || values.size() > size_t(std::numeric_limits<int>::max())) {
            curve->setSamples(
                papergeometry::decimatedPoints(values, row, timeStep, pixelAdvance, &m_extent));
            continue;
        }
        const int count = static_cast<int>(values.size());
        // Leads with the same number of samples share one plan, also across redraws. It is rebuilt
        // only when the count, the time step or the pixel advance no longer fits.
        if (!m_columnPlan.fits(count, timeStep, pixelAdvance))
            m_columnPlan = papergeometry::columnPlan(count, timeStep, pixelAdvance);
        curve->setSamples(papergeometry::decimatedPoints(values, row, m_columnPlan, &m_extent));
    }
}

void QWTBufferedECGGraph::refreshOverlays()
{
    if (m_rulerOverlay)
        m_rulerOverlay->updateOverlay();
}

// Copies the view model's tool state to the tools. Without a view model they keep the state they
// have.
void QWTBufferedECGGraph::toolSettingsChanged()
{
    if (!m_pMainGraphVM)
        return;
    dragMover()->setEnabled(m_pMainGraphVM->dragActive());
    m_ruler->setEnabled(m_pMainGraphVM->rulerActive());
    m_rulerOverlay->setVisible(m_pMainGraphVM->rulerActive());
    m_magnifier->setEnabled(m_pMainGraphVM->magnifierActive());
}

// The ruler and its overlay are given the view model separately, so a new one has to be passed on
// to both as well as to the base class.
void QWTBufferedECGGraph::onGraphVMChanged(MainGraphVM* pMainGraphVM)
{
    QwtPaperGraph::onGraphVMChanged(pMainGraphVM);
    m_ruler->setVM(pMainGraphVM);
    m_rulerOverlay->setVM(pMainGraphVM);
}

void QWTBufferedECGGraph::onMagnifierSelection(const QPolygon& polygon)
{
    // The drag machine gives the two corners of the rectangle; with fewer points there is no area
    // to zoom to.
    if (polygon.size() < 2)
        return;
    const papergeometry::PaperScale scale = paperScale();
    // The corners are pixels of the current view, so the zoom must be worked out before the
    // offsets below change the axes.
    const papergeometry::MagnifierZoom zoom = papergeometry::magnifierZoom(
        plot()->canvasMap(QwtPlot::xTop), plot()->canvasMap(QwtPlot::yLeft), polygon.at(0),
        polygon.at(1), scale.globalScale, getRealCanvasBounds().size(), m_extent);
    if (!zoom.accepted)
        return;
    setOffsets(QPointF(zoom.xOffset, zoom.yOffset));
    RecalculateAxes();
    if (m_sources.visualSettings) {
        // The offsets are read back from the graph after the recalculation, so that the settings
        // store what the graph holds and not the raw zoom result.
        m_sources.visualSettings->setOffset(xOffset(), yOffset());
        m_sources.visualSettings->setGlobalScale(zoom.scale);
    }
    // The magnifier works once per activation; a rejected selection returned above and leaves it
    // on.
    if (m_pMainGraphVM)
        m_pMainGraphVM->setMagnifierActive(false);
}

bool QWTBufferedECGGraph::eventFilter(QObject* obj, QEvent* event)
{
    if (plot() && obj == plot()->canvas() && event->type() == QEvent::MouseMove) {
        onCanvasMouseMove(static_cast<QMouseEvent*>(event));
        // The move is only observed: returning false lets the canvas and its other event filters
        // have it as well.
        event->ignore();
        return false;
    }
    return EcgGraphBase::eventFilter(obj, event);
}

void QWTBufferedECGGraph::onCanvasMouseMove(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    const QPointF point(plot()->invTransform(QwtPlot::xTop, p.x()),
                        plot()->invTransform(QwtPlot::yLeft, p.y()));
    int nearest = -1;
    int adjacent = -1;
    QwtLeadCurve* curve = nearestCurve(point, &nearest, &adjacent);
    // Away from any lead only the marker is hidden; the view model keeps the channel and values it
    // was last given.
    if (!curve || adjacent < 0) {
        m_pointerMarker->setVisible(false);
        return;
    }
    m_pointerMarker->setVisible(true);
    const QPointF s = curve->dataSize() > 0 ? curve->sample(static_cast<size_t>(adjacent))
                                            : QPointF(0.0, 0.0);
    // The curve holds paper coordinates, so the sample is converted back before it is reported,
    // while the marker below stays in paper coordinates.
    const QPointF real = visToRealPoint(curve->lead(), s);
    if (m_pMainGraphVM) {
        m_pMainGraphVM->setCurrentChannel(curve->lead());
        m_pMainGraphVM->setCurrentX(real.x());
        m_pMainGraphVM->setCurrentY(real.y());
    }
    m_pointerMarker->setValue(s.x(), s.y());
}

QwtLeadCurve* QWTBufferedECGGraph::nearestCurve(const QPointF& transformedPoint,
                                                int* nearestPointIdx, int* adjacentPointIdx)
{
    return QwtLeadCurve::nearest(plot(), transformedPoint, nearestPointIdx, adjacentPointIdx);
}

// Undoes the drawing's scaling: at 25 mm/s a point at x = 50 mm lies at 2 s, and y goes back
// through the settings of the lead's row. An unknown lead, a lead that is not drawn or missing
// settings give (0, 0), which a caller cannot tell from a real sample there.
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
