/*
 * Thins out a scale's labels at paint time: drawLabel() skips a value unless fittingLabels(),
 * recomputed for each label with the painter's font, lists it.
 */
#include "graphs/fittinglabelscaledraw.h"

#include <qwt_scale_div.h>

#include <QPainter>
#include <QRect>
#include <QVector>

#include <algorithm>

QList<double> FittingLabelScaleDraw::fittingLabels(const QFont& font) const
{
    QList<double> ticks = scaleDiv().ticks(QwtScaleDiv::MajorTick);
    std::sort(ticks.begin(), ticks.end());
    QVector<QRect> rects;
    rects.reserve(ticks.size());
    for (const double value : qAsConst(ticks))
        rects.append(boundingLabelRect(font, value));

    // With five ticks, step 2 tests ticks 0, 2 and 4; at step 5 the inner loop has no pair to
    // test, so the first label stays.
    for (int step = 1; step <= ticks.size(); ++step) {
        bool fits = true;
        for (int i = step; i < ticks.size() && fits; i += step) {
            const QRect spaced = rects[i].adjusted(-kLabelGap, 0, kLabelGap, 0);
            fits = !spaced.intersects(rects[i - step]);
        }
        if (!fits)
            continue;
        QList<double> labelled;
        for (int i = 0; i < ticks.size(); i += step)
            labelled.append(ticks[i]);
        return labelled;
    }
    return {};
}

void FittingLabelScaleDraw::drawLabel(QPainter* painter, double value) const
{
    // The exact comparison of doubles holds when the value comes from the same major tick list.
    if (!fittingLabels(painter->font()).contains(value))
        return;
    QwtScaleDraw::drawLabel(painter, value);
}
