/*
 * Turns mouse and drop events on a chart into panning, pointer reports and opened records. A press
 * stores the start position, moves made while panning go to pan(), which shifts the chart by one
 * step and stores the new position, and a release ends it. The limits from setScrollBounds() and
 * the axes' present range together clamp each step. The editor and the settings object are guarded
 * pointers, checked before use.
 */
#include "graphs/mainecgchartview.h"

#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"

#include <QChart>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QValueAxis>

#include <algorithm>
#include <exception>
#include <memory>

MainECGChartView::MainECGChartView(QWidget* parent)
    : QtCharts::QChartView(parent)
{
    setAcceptDrops(true);
}

MainECGChartView::MainECGChartView(QtCharts::QChart* chart, QWidget* parent)
    : QtCharts::QChartView(chart, parent)
{
    setAcceptDrops(true);
    setRenderHint(QPainter::Antialiasing, false);
}

MainECGChartView::~MainECGChartView() = default;

void MainECGChartView::setEditor(ECGDocumentEditor* editor)
{
    m_editor = editor;
}

void MainECGChartView::setVisualSettings(PlotVisualizationSettingsManager* visual)
{
    m_visual = visual;
}

QPointF MainECGChartView::ScreenToReal(const QPointF& point)
{
    return chart() ? chart()->mapToValue(point) : QPointF();
}

QPointF MainECGChartView::RealToScreen(const QPointF& point)
{
    Q_UNUSED(point)
    return QPointF(0.0, 0.0);
}

// Both minima come before both maxima. Until this is called the bounds are zero, so a chart
// showing 0 to 2.5 cannot be panned sideways: the joined range equals the visible one.
void MainECGChartView::setScrollBounds(double xMin, double yMin, double xMax, double yMax)
{
    m_xMin = xMin;
    m_yMin = yMin;
    m_xMax = xMax;
    m_yMax = yMax;
}

void MainECGChartView::mousePressEvent(QMouseEvent* event)
{
    m_panning = true;
    m_lastPos = event->localPos().toPoint();
    m_lastPosF = QPointF(m_lastPos);
    emit panningStarted();
    QtCharts::QChartView::mousePressEvent(event);
}

void MainECGChartView::mouseReleaseEvent(QMouseEvent* event)
{
    m_panning = false;
    emit panningFinished();
    QtCharts::QChartView::mouseReleaseEvent(event);
}

// The pointer is reported with or without a pressed button, and before pan() moves the axes, so
// the coordinates belong to the range shown when the event came.
void MainECGChartView::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerCoordsChanged(ScreenToReal(event->localPos()));
    if (!m_panning)
        return;
    pan(event->localPos().toPoint());
    QtCharts::QChartView::mouseMoveEvent(event);
}

void MainECGChartView::pan(const QPoint& position)
{
    QtCharts::QChart* c = chart();
    const QList<QtCharts::QAbstractAxis*> horizontal = c ? c->axes(Qt::Horizontal)
                                                         : QList<QtCharts::QAbstractAxis*>();
    const QList<QtCharts::QAbstractAxis*> vertical = c ? c->axes(Qt::Vertical)
                                                       : QList<QtCharts::QAbstractAxis*>();
    auto* xAxis = horizontal.isEmpty() ? nullptr
                                       : qobject_cast<QtCharts::QValueAxis*>(horizontal.first());
    auto* yAxis = vertical.isEmpty() ? nullptr
                                     : qobject_cast<QtCharts::QValueAxis*>(vertical.first());
    // Without two value axes nothing can be clamped; the position is still stored so that the next
    // step doesn't jump.
    if (!xAxis || !yAxis) {
        m_lastPos = position;
        m_lastPosF = QPointF(position);
        return;
    }
    // A view already outside the bounds is not pulled back: its own edge becomes the limit.
    const double xLow = std::min(m_xMin, xAxis->min());
    const double xHigh = std::max(m_xMax, xAxis->max());
    const double yLow = std::min(m_yMin, yAxis->min());
    const double yHigh = std::max(m_yMax, yAxis->max());

    const QPointF last = c->mapToValue(m_lastPosF);
    const QPointF now = c->mapToValue(QPointF(position));
    double dx = now.x() - last.x();
    double dy = now.y() - last.y();
    // The content follows the pointer, so the range moves against it. With the axis at 10 to 20
    // and a low limit of 0, a drag of 15 would give -5, so dx is cut to 10.
    if (xAxis->min() - dx < xLow)
        dx = xAxis->min() - xLow;
    if (xAxis->max() - dx > xHigh)
        dx = xAxis->max() - xHigh;
    if (yAxis->min() - dy < yLow)
        dy = yAxis->min() - yLow;
    if (yAxis->max() - dy > yHigh)
        dy = yAxis->max() - yHigh;

    // scroll() takes pixels, so the clamped step is mapped back to the screen. x is negated
    // because the range moves against the drag; y is not, as screen y grows downwards while values
    // grow upwards.
    const QPointF shifted = c->mapToPosition(last + QPointF(dx, dy));
    const double sx = shifted.x() - m_lastPosF.x();
    const double sy = shifted.y() - m_lastPosF.y();
    c->scroll(-sx, sy);
    if (m_visual)
        emit m_visual->viewScroll(-sx, sy);
    m_lastPos = position;
    m_lastPosF = QPointF(position);
}

void MainECGChartView::keyPressEvent(QKeyEvent* event)
{
    QGraphicsView::keyPressEvent(event);
}

bool MainECGChartView::viewportEvent(QEvent* event)
{
    return QGraphicsView::viewportEvent(event);
}

void MainECGChartView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainECGChartView::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void MainECGChartView::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasUrls()) {
        event->ignore();
        return;
    }
    // Only the first file that loads is opened; those that fail or aren't local are passed over,
    // and the drop is ignored if none is left.
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        std::unique_ptr<ECGDocumentContainer> container(
            FSContainerProvider::Instance()->GetDocumentContainer(path));
        if (!container || !container->canLoad() || !m_editor)
            continue;
        try {
            m_editor->LoadDocument(container.get());
        } catch (const std::exception& error) {
            // The editor leaves a container that failed to load with us.
            qDebug().noquote() << "dropped file could not be opened:" << path << error.what();
            continue;
        }
        // Ownership is given up only after LoadDocument() has returned; until then the unique_ptr
        // deletes the container on every way out.
        container.release();
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}
