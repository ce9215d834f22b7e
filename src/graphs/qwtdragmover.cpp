#include "graphs/qwtdragmover.h"

#include "viewmodels/maingraphvm.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include <QMouseEvent>

QwtDragMover::QwtDragMover(QwtPlot* plot)
    : QObject(plot)
{
}

QwtPlot* QwtDragMover::plot() const
{
    return qobject_cast<QwtPlot*>(parent());
}

void QwtDragMover::setEnabled(bool enabled)
{
    QwtPlot* target = plot();
    if (!target)
        return;
    if (enabled)
        target->canvas()->installEventFilter(this);
    else
        target->canvas()->removeEventFilter(this);
    m_enabled = enabled;
    if (!enabled)
        m_dragging = false;
}

void QwtDragMover::setXAxis(QwtAxisId axisId)
{
    m_xAxis = axisId;
}

void QwtDragMover::setYAxis(QwtAxisId axisId)
{
    m_yAxis = axisId;
}

void QwtDragMover::setMainGraphVM(MainGraphVM* pMainGraphVM)
{
    m_pMainGraphVM = pMainGraphVM;
}

QPointF QwtDragMover::getRealPointerPosition(const QPoint& p) const
{
    const QwtPlot* target = plot();
    if (!target)
        return QPointF(0.0, 0.0);
    return QPointF(target->invTransform(m_xAxis, p.x()), target->invTransform(m_yAxis, p.y()));
}

void QwtDragMover::onMouseButtonPress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_lastPosition = event->localPos().toPoint();
}

void QwtDragMover::onMouseMove(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint position = event->localPos().toPoint();
    const QPointF previous = getRealPointerPosition(m_lastPosition);
    const QPointF current = getRealPointerPosition(position);
    m_lastPosition = position;
    emit moved(current - previous);
}

void QwtDragMover::onMouseButtonRelease(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

bool QwtDragMover::eventFilter(QObject* obj, QEvent* event)
{
    QwtPlot* target = plot();
    if (!target || obj != target->canvas())
        return QObject::eventFilter(obj, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        onMouseMove(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
        onMouseButtonPress(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        onMouseButtonRelease(static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    event->ignore();
    return false;
}
