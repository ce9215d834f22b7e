#pragma once

#include "graphs/qwtcompat.h"

#include <QObject>
#include <QPoint>
#include <QPointF>

class QMouseEvent;
class QwtPlot;

// A mouse tool on a plot's canvas (the drag mover, the ruler): its parent is
// the plot, and without a plot parent it does nothing. It watches the
// canvas's mouse presses, moves and releases only while enabled and never
// takes the events away.
class QwtCanvasTool : public QObject
{
    Q_OBJECT
public:
    bool isEnabled() const { return m_enabled; }
    QwtPlot* plot() const;
    QwtAxisId xAxis() const { return m_xAxis; }
    QwtAxisId yAxis() const { return m_yAxis; }

    bool eventFilter(QObject* obj, QEvent* event) override;

public slots:
    void setEnabled(bool enabled);
    void setXAxis(QwtAxisId axisId);
    void setYAxis(QwtAxisId axisId);
    virtual void onMouseMove(QMouseEvent* event) = 0;
    virtual void onMouseButtonPress(QMouseEvent* event) = 0;
    virtual void onMouseButtonRelease(QMouseEvent* event) = 0;

protected:
    explicit QwtCanvasTool(QwtPlot* plot);

    // Plot coordinates, on the tool's axes, of canvas pixel `p`; (0, 0)
    // without a plot.
    QPointF plotPointAt(const QPoint& p) const;
    // Drops what the tool was doing when it is switched off.
    virtual void toolDisabled() { }

private:
    bool m_enabled = false;
    QwtAxisId m_xAxis = QwtPlot::xBottom;
    QwtAxisId m_yAxis = QwtPlot::yLeft;
};
