/*
 * Turns left-button drags into moved() signals. A press records the start pixel, each move reports
 * the step since the last one, and a release or switching the tool off ends the drag.
 */
#include "graphs/qwtdragmover.h"

#include "viewmodels/maingraphvm.h"

#include <QMouseEvent>

QwtDragMover::QwtDragMover(QwtPlot* plot)
    : QwtCanvasTool(plot)
{
}

void QwtDragMover::toolDisabled()
{
    m_dragging = false;
}

void QwtDragMover::setMainGraphVM(MainGraphVM* pMainGraphVM)
{
    m_pMainGraphVM = pMainGraphVM;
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
    // Both pixels are converted with the axes as they are now. A plot point remembered from the
    // last move would be stale if a receiver of moved() had shifted the axes.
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
