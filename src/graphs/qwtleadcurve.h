#pragma once

#include "model/ecgenumerations.h"

#include <qwt_plot_curve.h>

#include <QPointF>
#include <QString>

class QwtPlot;

// A curve of one lead on a paper graph, told apart from the plot's other
// items by its type.
class QwtLeadCurve : public QwtPlotCurve
{
public:
    static constexpr int Rtti_LeadCurve = QwtPlotItem::Rtti_PlotUserItem + 1;

    QwtLeadCurve();
    QwtLeadCurve(const QString& title, ECGChannelNames lead);

    int rtti() const override { return Rtti_LeadCurve; }
    ECGChannelNames lead() const { return m_lead; }

    // The lead curve of `plot` nearest to `point` (plot units): among the
    // curves whose data rectangle holds the point, the one whose closest
    // sample lies nearest to the point in canvas pixels; ties keep the curve
    // attached first. `nearestPointIdx` receives that closest sample's index
    // and `adjacentPointIdx` the first sample right of the point's x (-1 at or
    // past the last). Null, with the indices untouched, when no curve holds
    // the point.
    static QwtLeadCurve* nearest(const QwtPlot* plot, const QPointF& point, int* nearestPointIdx,
                                 int* adjacentPointIdx);
    // The curve of `lead` on `plot`; null when it has none.
    static QwtLeadCurve* ofLead(const QwtPlot* plot, ECGChannelNames lead);

protected:
    // On a plain raster target: only the samples within the canvas's x range,
    // rounded to whole pixels, repeats dropped, as one polyline. A trace holds
    // two points per pixel column across the whole record, so this keeps a
    // redraw bounded by the canvas width.
    void drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override;

private:
    ECGChannelNames m_lead = ECGChannelNames::None;
};
