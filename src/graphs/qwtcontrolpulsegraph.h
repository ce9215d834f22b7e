#pragma once

#include "graphs/ecggraphbase.h"
#include "graphs/graphsources.h"
#include "graphs/papergeometry.h"
#include "graphs/papergrid.h"
#include "graphs/qwtcontrolpulseentry.h"


#include <QMap>
#include <QRect>
#include <QRectF>
#include <QSize>

class QTimer;
class QVBoxLayout;
class QwtEcgPlot;

class QwtPlotGrid;
class QwtPlotMarker;

// The narrow strip left of the live graph: a 1 mV calibration pulse with the
// lead's name on the baseline of every drawn lead row (for respiration a pulse
// 10 mm high labelled with the row's ohms), on the same paper. It follows the
// live graph's vertical offset so that each pulse stays level with its lead.
class QwtControlPulseGraph : public EcgGraphBase
{
    Q_OBJECT
public:
    explicit QwtControlPulseGraph(QWidget* parent = nullptr);
    QwtControlPulseGraph(QWidget* parent, const GraphSources& sources);
    ~QwtControlPulseGraph() override;

    // The canvas in paper millimetres, left and bottom at the offsets.
    QRectF getRealCanvasBounds() const;

    QwtEcgPlot* plot() const { return m_plot; }
    QwtPlotMarker* respirationLabel() const { return m_respLabel; }
    const QMap<ECGChannelNames, QwtControlPulseEntry>& entries() const { return m_entries; }
    double xOffset() const { return m_xOffset; }
    double yOffset() const { return m_yOffset; }
    bool isRedrawRequested() const { return m_redrawRequested; }
    bool isCreateNewSeriesRequested() const { return m_createNewSeries; }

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
    void OnGlobalSettingsChanged();
    void OnUserSettingsChanged();
    void RecalculateAxes();
    void OnYRangeChanged(double yMin, double yMax, QRectF mainGraphBounds, QSize mainGraphSize);
    void OnECGGraphBoundsChanged(QRectF mainGraphBounds);
    void OnCanvasBoundsChanged(QRect rect);
    void OnGraphAreaChanged();
    void OnGeometryChanged();
    void OnScroll(double dx, double dy);
    void OnOffsetChanged(double x, double y);

private:
    papergeometry::PaperScale paperScale() const;

    HeldGraphSources m_sources;
    mutable papergeometry::ComplaintOnce m_complaint;
    QwtEcgPlot* m_plot = nullptr;
    QVBoxLayout* m_layout = nullptr;
    PaperGrid* m_grid = nullptr;
    QwtPlotMarker* m_respLabel = nullptr;
    QMap<ECGChannelNames, QwtControlPulseEntry> m_entries;
    double m_xOffset = 0.0;
    double m_yOffset = 0.0;
    bool m_redrawRequested = false;
    bool m_createNewSeries = false;
    QTimer* m_timer = nullptr;
};
