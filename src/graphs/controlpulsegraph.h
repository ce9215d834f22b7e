#pragma once

#include "graphs/graphsources.h"
#include "graphs/plotsynchronizationrequest.h"

#include <QRectF>
#include <QSize>
#include <QWidget>

class ControlPulseGraphPrivate;

// The control-pulse strip on the chart library: beside the main graph, the
// 1 mV pulse of every visible lead at the lead's height with its name, the
// respiration scale beside the respiration pulse; it follows the main
// graph's vertical range and scrolling. Thirteen leads at most.
class ControlPulseGraph : public QWidget
{
    Q_OBJECT
public:
    explicit ControlPulseGraph(QWidget* parent = nullptr);
    ControlPulseGraph(QWidget* parent, const GraphSources& sources);
    ~ControlPulseGraph() override;

    ControlPulseGraphPrivate* d() const { return m_d; }
    bool isRedrawRequested() const { return m_redrawRequested; }
    bool isCreateNewSeriesRequested() const { return m_createNewSeries; }
    QRectF plotRect() const { return m_plotRect; }

public slots:
    void RequestRedraw(bool createNewSeries);
    void Redraw(bool createNewSeries);
    void RedrawControlPulses();
    void Clear();
    void ReCreateSeries();
    void OnPlotSynchronizationRequest(PlotSynchronizationRequest request);
    void OnSeriesDestroyed(QObject* pSeries);
    void OnAnnotationDestroyed(QObject* pAnnotation);
    void OnPanningStarted();
    void OnPanningFinished();
    void OnTimer();
    void OnVisualSettingsChanged();
    void OnUserSettingsChanged();
    void OnGlobalSettingsChanged();
    void RecalculateAxes();
    void OnYRangeChanged(double yMin, double yMax, QRectF mainGraphBounds, QSize mainGraphSize);
    void OnECGGraphBoundsChanged(QRectF mainGraphBounds);
    void OnGraphAreaChanged();
    void OnGeometryChanged();
    void OnScroll(double dx, double dy);

private:
    HeldGraphSources m_sources;
    ControlPulseGraphPrivate* m_d = nullptr;
    bool m_redrawRequested = true;
    bool m_createNewSeries = true;
    QRectF m_plotRect;
};
