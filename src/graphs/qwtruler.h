#pragma once

#include "graphs/qwtcompat.h"
#include "model/ecgenumerations.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

class LeadPlotSettings;
class MainGraphVM;
class PlotVisualizationSettingsManager;
class QMouseEvent;
class QwtLeadCurve;
class QwtPlot;

// Measures time and value between two samples of one lead: point A follows
// the pointer along the nearest lead until a left click fixes it, then B
// follows the pointer along A's lead until a second click completes the
// measurement. Points snap to the sample at the pointer's time and are held as
// (seconds, raw / 1000).
//
// The ruler keeps only the lead of A: the graph replaces its curves whenever
// the data change, so the lead's current curve is taken from the plot at each
// use. Its parent is the plot; without a plot parent it does nothing.
class QwtRuler : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, PointASet = 1, Complete = 2 };

    QwtRuler(PlotVisualizationSettingsManager* manager, QwtPlot* plot);

    bool isEnabled() const { return m_enabled; }
    QwtPlot* plot() const;
    QwtAxisId xAxis() const { return m_xAxis; }
    QwtAxisId yAxis() const { return m_yAxis; }
    QPointF pointA() const { return m_pointA; }
    QPointF pointB() const { return m_pointB; }
    int currentState() const { return m_state; }
    ECGChannelNames currentLead() const { return m_lead; }
    double dt() const;
    double dV() const;
    bool isComplete() const { return m_state == Complete; }

    // The plot point (mm) of value point `p` on the ruler's lead, and back;
    // (0, 0) when the lead has no drawn row.
    QPointF toPlotPoint(const QPointF& valuePoint) const;
    QPointF toValuePoint(const QPointF& plotPoint) const;

    bool eventFilter(QObject* obj, QEvent* event) override;

signals:
    void changed();

public slots:
    void setEnabled(bool enabled);
    void setXAxis(QwtAxisId axisId);
    void setYAxis(QwtAxisId axisId);
    void setVM(MainGraphVM* pMainVM);
    void onMouseMove(QMouseEvent* event);
    void onMouseButtonPress(QMouseEvent* event);
    void onMouseButtonRelease(QMouseEvent* event);
    void onMouseLClick(const QPoint& clickPoint);

private:
    QPointF plotPointAt(const QPoint& pixel) const;
    // The drawn row of the ruler's lead; false when it has none.
    bool leadRow(LeadPlotSettings* row) const;
    // The current curve of the ruler's lead on the plot.
    QwtLeadCurve* leadCurve() const;
    void reset();

    QPointer<PlotVisualizationSettingsManager> m_manager;
    QPointer<MainGraphVM> m_pMainVM;
    bool m_enabled = false;
    QwtAxisId m_xAxis = QwtPlot::xBottom;
    QwtAxisId m_yAxis = QwtPlot::yLeft;
    QPointF m_pointA;
    QPointF m_pointB;
    bool m_leftPressed = false;
    int m_state = Idle;
    ECGChannelNames m_lead = ECGChannelNames::None;
};
