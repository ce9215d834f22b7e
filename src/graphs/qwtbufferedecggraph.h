#pragma once

#include "graphs/ecggraphbase.h"
#include "graphs/graphsources.h"
#include "graphs/papergeometry.h"
#include "graphs/papergrid.h"
#include "model/ecgenumerations.h"
#include "settings/leadplotsettings.h"

#include <qwt_scale_div.h>

#include <QList>
#include <QMap>
#include <QPointF>
#include <QPolygon>
#include <QRect>
#include <QRectF>

class PlotGraphicItem;
class QTimer;
class QVBoxLayout;
class QwtDragMover;
class QwtEcgPlot;
class QwtLeadCurve;
class QwtPicker;

class QwtPlotGrid;
class QwtPlotMarker;
class QwtRuler;
class QwtRulerOverlay;
class RecordedSampleBuffer;

// The main ECG graph: every visible lead of the live sample buffer on a plot
// drawn like ECG paper, in millimetres of paper on hidden axes (xTop, yLeft),
// a grid line every millimetre and a bold one every 5 mm, seconds on the
// bottom axis. One millimetre takes the screen calibration's pixels times the
// global scale. Redraws are asked for by the data and the settings and done
// by a 100 ms timer, at most one per tick; each thins the samples to two
// points per pixel column. While the recorder streams, the newest samples
// that fit the canvas are drawn from x = 0; otherwise all of them, scrolled
// by the wheel and by panning. The pointer reports the lead sample under the
// mouse to the view model; the ruler and the magnifier follow its tool state.
class QWTBufferedECGGraph : public EcgGraphBase
{
    Q_OBJECT
public:
    explicit QWTBufferedECGGraph(QWidget* parent = nullptr);
    QWTBufferedECGGraph(QWidget* parent, const GraphSources& sources);
    ~QWTBufferedECGGraph() override;

    // The visible paper: left and bottom at the offsets, the canvas's size in
    // millimetres.
    QRectF getRealCanvasBounds() const;
    // A cross of two 200 mm lines in a 200 mm square at (10, 10).
    void drawTestFigure();

    QwtEcgPlot* plot() const { return m_plot; }
    QwtRuler* ruler() const { return m_ruler; }
    QwtRulerOverlay* rulerOverlay() const { return m_rulerOverlay; }
    QwtDragMover* dragMover() const { return m_dragMover; }
    QwtPicker* magnifier() const { return m_magnifier; }
    QwtPlotMarker* pointerMarker() const { return m_pointerMarker; }
    QwtPlotGrid* grid() const { return m_grid; }
    PlotGraphicItem* graphicItem() const { return m_graphicItem; }
    // The curves by lead.
    QMap<ECGChannelNames, QwtLeadCurve*> curves() const { return m_curves; }
    double xOffset() const { return m_xOffset; }
    double yOffset() const { return m_yOffset; }
    // The extent of the drawn data, rounded after each redraw.
    papergeometry::DataExtent dataExtent() const { return m_extent; }
    bool isRedrawRequested() const { return m_redrawRequested; }
    // The scales in force: the stored ones, unusable ones replaced.
    papergeometry::PaperScale paperScale() const;

    bool eventFilter(QObject* obj, QEvent* event) override;

public slots:
    void Redraw(bool createNewSeries);
    void RequestRedraw(bool reCreateSeries);
    void Clear();
    void ReCreateSeries();
    QList<QPointF> ComputeChannelGraphPoints(RecordedSampleBuffer* pBuffer,
                                             const LeadPlotSettings& channelVisualSettings,
                                             double timeStep);
    QList<QPointF> ComputeDecimatedGraphPoints(RecordedSampleBuffer* pBuffer,
                                               const LeadPlotSettings& channelVisualSettings,
                                               int maxECGSamples, double timeStep);
    void OnTimer();
    void OnAreaChanged(QRectF plotArea);
    void OnCanvasBoundsChanged(QRect rect);
    void OnGlobalSettingsChanged();
    void OnUserSettingsChanged();
    void OnVisualSettingsChanged();
    void OnPlotObjectSettingsChanged();
    void OnXRangeChanged(double xMin, double xMax);
    void OnYRangeChanged(double yMin, double yMax);
    void OnGeometryChanged();
    void RecalculateAxes();
    void OnPanningStarted();
    void OnPanningFinished();
    void OnDragMove(const QPointF& delta);
    void onCanvasMouseMove(QMouseEvent* event);
    void onMagnifierSelection(const QPolygon& polygon);
    void onGraphVMChanged(MainGraphVM* pMainGraphVM) override;
    QwtLeadCurve* nearestCurve(const QPointF& transformedPoint, int* nearestPointIdx,
                               int* adjacentPointIdx);
    QPointF visToRealPoint(ECGChannelNames lead, const QPointF& visPoint);

protected:
    void toolSettingsChanged() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The drawn rows (visible leads, top first).
    QList<LeadPlotSettings> drawnRows() const;
    void deleteCurves();
    // The x offset after a redraw that drew data ending left of the view.
    void bringViewBack();

    HeldGraphSources m_sources;
    mutable papergeometry::ComplaintOnce m_complaint;
    QTimer* m_timer = nullptr;
    QwtEcgPlot* m_plot = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QMap<ECGChannelNames, QwtLeadCurve*> m_curves;
    PaperGrid* m_grid = nullptr;
    bool m_redrawRequested = false;
    bool m_recreateSeries = false;
    papergeometry::DataExtent m_extent;
    double m_xOffset = 0.0;
    double m_yOffset = 0.0;
    QwtScaleDiv m_xGridDiv;
    QwtScaleDiv m_yGridDiv;
    QwtDragMover* m_dragMover = nullptr;
    PlotGraphicItem* m_graphicItem = nullptr;
    QwtRuler* m_ruler = nullptr;
    QwtRulerOverlay* m_rulerOverlay = nullptr;
    QwtPlotMarker* m_pointerMarker = nullptr;
    QwtPicker* m_magnifier = nullptr;
};
