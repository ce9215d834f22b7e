#pragma once

#include "graphs/qwtcanvastool.h"
#include "model/ecgenumerations.h"

#include <QPointer>

class LeadPlotSettings;
class MainGraphVM;
class PlotVisualizationSettingsManager;
class QwtLeadCurve;

// Measures time and value between two samples of one lead: point A follows
// the pointer along the nearest lead until a left click fixes it, then B
// follows the pointer along A's lead until a second click completes the
// measurement. Points snap to the sample at the pointer's time and are held as
// (seconds, raw / 1000).
//
// The ruler keeps only the lead of A: the graph replaces its curves whenever
// the data change, so the lead's current curve is taken from the plot at each
// use. It is a QwtCanvasTool.
class QwtRuler : public QwtCanvasTool
{
    Q_OBJECT
public:
    enum State { Idle = 0, PointASet = 1, Complete = 2 };

    QwtRuler(PlotVisualizationSettingsManager* manager, QwtPlot* plot);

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

signals:
    void changed();

public slots:
    void setVM(MainGraphVM* pMainVM);
    void onMouseMove(QMouseEvent* event) override;
    void onMouseButtonPress(QMouseEvent* event) override;
    void onMouseButtonRelease(QMouseEvent* event) override;
    void onMouseLClick(const QPoint& clickPoint);

protected:
    // Forgets the lead and both points.
    void toolDisabled() override;

private:
    // The drawn row of the ruler's lead; false when it has none.
    bool leadRow(LeadPlotSettings* row) const;
    // The current curve of the ruler's lead on the plot.
    QwtLeadCurve* leadCurve() const;
    void reset();

    QPointer<PlotVisualizationSettingsManager> m_manager;
    QPointer<MainGraphVM> m_pMainVM;
    QPointF m_pointA;
    QPointF m_pointB;
    bool m_leftPressed = false;
    int m_state = Idle;
    ECGChannelNames m_lead = ECGChannelNames::None;
};
