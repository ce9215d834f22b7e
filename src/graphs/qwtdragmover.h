#pragma once

#include "graphs/qwtcanvastool.h"

#include <QPointer>

class MainGraphVM;

// Panning by dragging with the left button on a plot's canvas: reports each
// move as the distance in plot units between the last and the current
// position (a QwtCanvasTool).
class QwtDragMover : public QwtCanvasTool
{
    Q_OBJECT
public:
    explicit QwtDragMover(QwtPlot* plot);

    // Plot coordinates of canvas pixel `p`; (0, 0) without a plot.
    QPointF getRealPointerPosition(const QPoint& p) const { return plotPointAt(p); }

signals:
    void moved(QPointF delta);

public slots:
    void setMainGraphVM(MainGraphVM* pMainGraphVM);
    void onMouseMove(QMouseEvent* event) override;
    void onMouseButtonPress(QMouseEvent* event) override;
    void onMouseButtonRelease(QMouseEvent* event) override;

protected:
    void toolDisabled() override;

private:
    bool m_dragging = false;
    QPoint m_lastPosition;
    QPointer<MainGraphVM> m_pMainGraphVM;
};
