#pragma once

#include "graphs/ecggraphbase.h"
#include "graphs/graphsources.h"
#include "graphs/papergeometry.h"
#include "graphs/papergrid.h"
#include "model/ecgenumerations.h"
#include "settings/leadplotsettings.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRect>
#include <QRectF>

class PlotGraphicItem;
class QTimer;
class QVBoxLayout;
class QwtDragMover;
class QwtEcgPlot;
class QwtPlotCurve;

// What the chart-library ECG graphs share: a plot drawn like ECG paper, in
// millimetres of paper on hidden axes (xTop, yLeft), a grid line every
// millimetre and a bold one every 5 mm, seconds on the bottom axis; one curve
// for each drawn lead row; redraws asked for by the data and the settings and
// done by a 100 ms timer, at most one per tick; scrolling by the wheel and by
// panning within the drawn data. A graph says where its samples come from
// (drawCurves) and what its curves are (makeCurve).
//
// The first view puts the top row (lead I in a standard record), up to its
// 1 mV level, at the top edge of the canvas, and keeps it there through
// resizes, redraws and changes of the rows until the user first moves the
// paper (panning, the magnifier); the wheel and panning are not changed by it.
class QwtPaperGraph : public EcgGraphBase
{
    Q_OBJECT
public:
    ~QwtPaperGraph() override;

    // The visible paper: left and bottom at the offsets, the canvas's size in
    // millimetres.
    QRectF getRealCanvasBounds() const;
    // A cross of two 200 mm lines in a 200 mm square at (10, 10).
    void drawTestFigure();

    QwtEcgPlot* plot() const { return m_plot; }
    QwtDragMover* dragMover() const { return m_dragMover; }
    PaperGrid* grid() const { return m_grid; }
    PlotGraphicItem* graphicItem() const { return m_graphicItem; }
    double xOffset() const { return m_xOffset; }
    double yOffset() const { return m_yOffset; }
    // The extent of the drawn data, rounded after each redraw.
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
    // `uses` names the sources the graph holds (HeldGraphSources), the
    // settings managers among them; with `zoomed` the visual settings' global
    // scale multiplies the calibrated density, without it the paper keeps the
    // calibrated size.
    QwtPaperGraph(QWidget* parent, const GraphSources& sources, int uses, bool zoomed);

    // A new curve for `lead`, not yet attached.
    virtual QwtPlotCurve* makeCurve(ECGChannelNames lead) const = 0;
    // Sets the samples of every curve, extending m_extent by what it draws;
    // the redraw has rebuilt the curves when asked and reset the extent.
    virtual void drawCurves() = 0;
    // The offsets after panning by `delta` within the visible `bounds`.
    virtual QPointF panTo(const QPointF& delta, const QRectF& bounds) const;
    // Called after each redraw and each change of the canvas's size, for what
    // the graph draws over its curves.
    virtual void refreshOverlays() { }

    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The drawn rows (visible leads, top first).
    QList<LeadPlotSettings> drawnRows() const;
    // Moves the view's left and bottom edges, as the user's tools do; the
    // axes follow on RecalculateAxes.
    void setOffsets(const QPointF& offset);

    HeldGraphSources m_sources;
    QMap<ECGChannelNames, QwtPlotCurve*> m_curves;
    papergeometry::DataExtent m_extent;

private:
    void deleteCurves();
    // The x offset after a redraw that drew data ending left of the view.
    void bringViewBack();
    // Puts the view at the first view (above) while it is held and the graph
    // is shown with rows to draw.
    void showFirstView();

    const bool m_zoomed;
    mutable papergeometry::ComplaintOnce m_complaint;
    QTimer* m_timer = nullptr;
    QwtEcgPlot* m_plot = nullptr;
    QVBoxLayout* m_layout = nullptr;
    PaperGrid* m_grid = nullptr;
    bool m_redrawRequested = false;
    bool m_recreateSeries = false;
    double m_xOffset = 0.0;
    double m_yOffset = 0.0;
    bool m_firstViewHeld = true;
    // The seconds axis' range as last laid out.
    double m_secondsFrom = 0.0;
    double m_secondsTo = 0.0;
    QwtDragMover* m_dragMover = nullptr;
    PlotGraphicItem* m_graphicItem = nullptr;
};
