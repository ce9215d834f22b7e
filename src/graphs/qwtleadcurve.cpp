#include "graphs/qwtleadcurve.h"

#include "graphs/qwtcompat.h"

#include <qwt_plot.h>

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
        if (curve->dataSize() == 0 || !(box.left() <= point.x() && point.x() <= box.right()
                                        && box.top() <= point.y() && point.y() <= box.bottom()))
            continue;
        const double px = plot->transform(curve->xAxis(), point.x());
        const double py = plot->transform(curve->yAxis(), point.y());
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        double distance = 0.0;
        const int index
            = curve->closestPoint(QPoint(qRound(px), qRound(py)), &distance);
        if (index < 0 || !(distance < bestDistance))
            continue;
        best = curve;
        bestDistance = distance;
        bestNearest = index;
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
    if (!plot || lead == ECGChannelNames::None)
        return nullptr;
    for (QwtPlotItem* item : plot->itemList(Rtti_LeadCurve)) {
        auto* curve = static_cast<QwtLeadCurve*>(item);
        if (curve->lead() == lead)
            return curve;
    }
    return nullptr;
}
