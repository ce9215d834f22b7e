/*
 * Finds and paints the lead curves of a plot. The curves carry their own item type, so itemList()
 * can filter for them and the casts to QwtLeadCurve hold. nearest() and ofLead() search the
 * attached curves, while drawLines() replaces the stock line drawing by a cheaper one where
 * whole-pixel output is good enough. Both adjacentPoint() and drawLines() search by bisection, so
 * samples must be sorted by x.
 */
#include "graphs/qwtleadcurve.h"

#include "graphs/qwtcompat.h"

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

#include <cmath>
#include <limits>

QwtLeadCurve::QwtLeadCurve()
    : QwtLeadCurve(QString(), ECGChannelNames::None)
{
}

QwtLeadCurve::QwtLeadCurve(const QString& title, ECGChannelNames lead)
    : QwtPlotCurve(title)
    , m_lead(lead)
{
}

QwtLeadCurve* QwtLeadCurve::nearest(const QwtPlot* plot, const QPointF& point,
                                    int* nearestPointIdx, int* adjacentPointIdx)
{
    if (!plot)
        return nullptr;
    QwtLeadCurve* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    int bestNearest = -1;
    int bestAdjacent = -1;
    for (QwtPlotItem* item : plot->itemList(Rtti_LeadCurve)) {
        auto* curve = static_cast<QwtLeadCurve*>(item);
        const QRectF box = curve->boundingRect();
        // The bounds are compared by hand, edges included, because QRectF::contains() rejects a
        // rectangle of zero height, which is what a flat trace has.
        if (curve->dataSize() == 0 || !(box.left() <= point.x() && point.x() <= box.right()
                                        && box.top() <= point.y() && point.y() <= box.bottom()))
            continue;
        const double px = plot->transform(curve->xAxis(), point.x());
        const double py = plot->transform(curve->yAxis(), point.y());
        // Rounding a non-finite value to int is undefined, so such a curve is skipped.
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        double distance = 0.0;
        const int index
            = curve->closestPoint(QPoint(qRound(px), qRound(py)), &distance);
        // Written as a negated "less than" so that a NaN distance is rejected too; an equal
        // distance keeps the curve found earlier.
        if (index < 0 || !(distance < bestDistance))
            continue;
        best = curve;
        bestDistance = distance;
        bestNearest = index;
        // With samples at x = 0, 1 and 2, a point at 1.0 gives index 2 and a point at 2.0 gives
        // -1.
        bestAdjacent = qwtcompat::adjacentPoint(curve, point.x());
    }
    if (best) {
        if (nearestPointIdx)
            *nearestPointIdx = bestNearest;
        if (adjacentPointIdx)
            *adjacentPointIdx = bestAdjacent;
    }
    return best;
}

QwtLeadCurve* QwtLeadCurve::ofLead(const QwtPlot* plot, ECGChannelNames lead)
{
    // None is the lead of default-made curves, so it identifies no particular one.
    if (!plot || lead == ECGChannelNames::None)
        return nullptr;
    for (QwtPlotItem* item : plot->itemList(Rtti_LeadCurve)) {
        auto* curve = static_cast<QwtLeadCurve*>(item);
        if (curve->lead() == lead)
            return curve;
    }
    return nullptr;
}

void QwtLeadCurve::drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                             const QRectF& canvasRect, int from, int to) const
{
    // Whole-pixel rounding would show in antialiased or vector output, so those go to the base
    // class, as do fitted, filled and non-line curves.
    const bool raster = painter->paintEngine()
        && painter->paintEngine()->type() == QPaintEngine::Raster
        && !painter->renderHints().testFlag(QPainter::Antialiasing);
    const QwtSeriesData<QPointF>* series = data();
    if (!raster || !series || from > to || style() != Lines || testCurveAttribute(Fitted)
        || brush().style() != Qt::NoBrush) {
        QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
        return;
    }

    // The samples are in time order: start one before the canvas's left edge
    // and end one after its right edge.
    const double left = std::min(xMap.invTransform(canvasRect.left()),
                                 xMap.invTransform(canvasRect.right()));
    const double right = std::max(xMap.invTransform(canvasRect.left()),
                                  xMap.invTransform(canvasRect.right()));
    struct XLess {
        bool operator()(double value, const QPointF& sample) const { return value < sample.x(); }
    };
    int first = qwtUpperSampleIndex<QPointF>(*series, left, XLess());
    // The search gives the first sample right of the edge, and one less is the last at or before
    // it. With samples at x = 0 to 9 and a canvas from 3.5 to 6.2, first is 3 and last is 7, so
    // the line runs on past both edges. A result of -1 means that no sample lies beyond the edge.
    first = first < 0 ? to : std::max(from, first - 1);
    int last = qwtUpperSampleIndex<QPointF>(*series, right, XLess());
    last = last < 0 ? to : std::min(to, last);

    // Far outside the canvas every value draws the same as the canvas edge
    // plus a margin; this also keeps the rounding within int.
    const double top = canvasRect.top() - canvasRect.height() - 16.0;
    const double bottom = canvasRect.bottom() + canvasRect.height() + 16.0;
    const double leftLimit = canvasRect.left() - canvasRect.width() - 16.0;
    const double rightLimit = canvasRect.right() + canvasRect.width() + 16.0;
    // At least two places, since a lone point is doubled below.
    QPolygon polyline(std::max(last - first + 1, 2));
    QPoint* out = polyline.data();
    int count = 0;
    // The samples a curve is given as a vector are read straight from it,
    // others copied first.
    QVector<QPointF> samples;
    if (const auto* array = dynamic_cast<const QwtArraySeriesData<QPointF>*>(series)) {
        samples = array->samples();
    } else {
        // Sized for the whole series so that indices match the source, though only the visible
        // range is filled.
        samples.resize(static_cast<int>(series->size()));
        for (int i = first; i <= last; ++i)
            samples[i] = series->sample(static_cast<size_t>(i));
    }
    const QPointF* const data = samples.constData();
    for (int i = first; i <= last; ++i) {
        const QPoint point(qRound(qBound(leftLimit, xMap.transform(data[i].x()), rightLimit)),
                           qRound(qBound(top, yMap.transform(data[i].y()), bottom)));
        // Only consecutive repeats are dropped, so a line that returns to an earlier pixel is
        // kept.
        if (count == 0 || out[count - 1] != point)
            out[count++] = point;
    }
    if (count == 0)
        return;
    // A polyline needs two points, so a single one is repeated to leave a mark.
    if (count == 1)
        out[count++] = out[0];
    polyline.resize(count);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(polyline);
}
