#pragma once

#include "graphs/qwtcompat.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

class MainGraphVM;
class QMouseEvent;
class QwtPlot;

// Panning by dragging with the left button on a plot's canvas: reports each
// move as the distance in plot units between the last and the current
// position. Its parent is the plot; without a plot parent it does nothing.
// It watches the canvas only while enabled and never takes its events away.
class QwtDragMover : public QObject
{
    Q_OBJECT
public:
    explicit QwtDragMover(QwtPlot* plot);

    bool isEnabled() const { return m_enabled; }
    QwtAxisId xAxis() const { return m_xAxis; }
    QwtAxisId yAxis() const { return m_yAxis; }
    // Plot coordinates of canvas pixel `p`; (0, 0) without a plot.
    QPointF getRealPointerPosition(const QPoint& p) const;

    bool eventFilter(QObject* obj, QEvent* event) override;

signals:
    void moved(QPointF delta);

public slots:
    void setEnabled(bool enabled);
    void setXAxis(QwtAxisId axisId);
    void setYAxis(QwtAxisId axisId);
    void setMainGraphVM(MainGraphVM* pMainGraphVM);
    void onMouseMove(QMouseEvent* event);
    void onMouseButtonPress(QMouseEvent* event);
    void onMouseButtonRelease(QMouseEvent* event);

private:
    QwtPlot* plot() const;

    bool m_enabled = false;
    bool m_dragging = false;
    QwtAxisId m_xAxis = QwtPlot::xBottom;
    QwtAxisId m_yAxis = QwtPlot::yLeft;
    QPoint m_lastPosition;
    QPointer<MainGraphVM> m_pMainGraphVM;
};
