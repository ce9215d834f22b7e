#pragma once

#include "graphs/ecggraphbase.h"
#include "graphs/graphsources.h"
#include "graphs/papergeometry.h"
#include "model/ecgenumerations.h"
#include "model/recordedsamplearray.h"
#include "settings/leadplotsettings.h"

#include <qwt_scale_div.h>

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRect>
#include <QRectF>

class PaperGrid;
class PlotGraphicItem;
class QTimer;
class QVBoxLayout;
class QwtDragMover;
class QwtEcgPlot;
class QwtPlotCurve;

// The current record of the editor drawn on ECG paper: the live graph's
// plot, grid, redraw timer, thinning and panning, but over the record's whole
// sample array, at the calibrated size whatever the global scale, and with
// no ruler, magnifier or pointer. A new or loaded record rebuilds the curves
// on the next tick, an edit redraws them, a closed record removes them at
// once.
class QWTMainECGGraph : public EcgGraphBase
{
    Q_OBJECT
public:
    explicit QWTMainECGGraph(QWidget* parent = nullptr);
    QWTMainECGGraph(QWidget* parent, const GraphSources& sources);
    ~QWTMainECGGraph() override;

    // The visible paper: left and bottom at the offsets, the canvas's size in
    // millimetres at the calibrated density (no global scale).
    QRectF getRealCanvasBounds() const;
    void drawTestFigure();

    QwtEcgPlot* plot() const { return m_plot; }
    QwtDragMover* dragMover() const { return m_dragMover; }
    PaperGrid* grid() const { return m_grid; }
    QMap<ECGChannelNames, QwtPlotCurve*> curves() const { return m_curves; }
    double xOffset() const { return m_xOffset; }
    double yOffset() const { return m_yOffset; }
    papergeometry::DataExtent dataExtent() const { return m_extent; }
    bool isRedrawRequested() const { return m_redrawRequested; }
    bool isRecreateRequested() const { return m_recreateSeries; }
    // The scales in force: the stored ones, unusable ones replaced.
    papergeometry::PaperScale paperScale() const;

public slots:
    void Redraw(bool createNewSeries);
    void RequestRedraw(bool reCreateSeries);
    void Clear();
    void ReCreateSeries();
    QList<QPointF> ComputeChannelGraphPoints(const RecordedSampleArray& sampleArray,
                                             const LeadPlotSettings& channelVisualSettings,
                                             double timeStep);
    QList<QPointF> ComputeDecimatedGraphPoints(const RecordedSampleArray& sampleArray,
                                               const LeadPlotSettings& channelVisualSettings,
                                               double timeStep);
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
    void onGraphVMChanged(MainGraphVM* pMainGraphVM) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QList<LeadPlotSettings> drawnRows() const;
    void deleteCurves();
    void bringViewBack();

    HeldGraphSources m_sources;
    mutable papergeometry::ComplaintOnce m_complaint;
    QTimer* m_timer = nullptr;
    QwtEcgPlot* m_plot = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QMap<ECGChannelNames, QwtPlotCurve*> m_curves;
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
};
