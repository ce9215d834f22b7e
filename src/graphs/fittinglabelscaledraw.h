#pragma once

#include <qwt_scale_draw.h>

#include <QList>

class QFont;

// A scale that labels only what fits: of its major ticks, in order, it labels
// the first and every k-th after it, with the smallest k for which no two
// labelled neighbours come closer than kLabelGap pixels (with k past the last
// tick only the first stays). Ticks are drawn as usual. A narrow axis (the
// control-pulse strip's) thus shows a few evenly spaced, readable labels
// instead of numbers printed over each other.
class FittingLabelScaleDraw : public QwtScaleDraw
{
public:
    // Pixels kept free between two labels drawn.
    static constexpr int kLabelGap = 4;

    FittingLabelScaleDraw() = default;

    // The major tick values labelled with `font` at the scale's current
    // position, length and division.
    QList<double> fittingLabels(const QFont& font) const;

protected:
    void drawLabel(QPainter* painter, double value) const override;
};
