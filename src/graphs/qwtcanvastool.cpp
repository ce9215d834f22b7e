/*
 * Base for mouse tools on a plot's canvas: while enabled, the tool filters the canvas's events and
 * hands moves, presses and releases to its handlers. The plot is the tool's QObject parent, so it
 * owns the tool and is looked up anew on each use.
 */
#include "graphs/qwtcanvastool.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include <QMouseEvent>

QwtCanvasTool::QwtCanvasTool(QwtPlot* plot)
    : QObject(plot)
{
}

QwtPlot* QwtCanvasTool::plot() const
{
    return qobject_cast<QwtPlot*>(parent());
}

void QwtCanvasTool::setEnabled(bool enabled)
{
    QwtPlot* target = plot();
    if (!target)
        return;
    if (enabled) {
        target->canvas()->installEventFilter(this);
    } else {
        target->canvas()->removeEventFilter(this);
        // Runs on every disabling call, even if the tool was already off, and while m_enabled
        // still has its previous value.
        toolDisabled();
    }
    m_enabled = enabled;
}

void QwtCanvasTool::setXAxis(QwtAxisId axisId)
{
    m_xAxis = axisId;
}

void QwtCanvasTool::setYAxis(QwtAxisId axisId)
{
    m_yAxis = axisId;
}

QPointF QwtCanvasTool::plotPointAt(const QPoint& p) const
{
    const QwtPlot* target = plot();
    if (!target)
        return QPointF(0.0, 0.0);
    return QPointF(target->invTransform(m_xAxis, p.x()), target->invTransform(m_yAxis, p.y()));
}

bool QwtCanvasTool::eventFilter(QObject* obj, QEvent* event)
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
    // Handlers cannot consume an event: it always goes on to the canvas, so several tools can
    // watch the same one.
    event->ignore();
    return false;
}
