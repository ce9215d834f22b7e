#pragma once

// The few plot-library calls whose form differs between Qwt 6.1 (what the
// distribution ships) and later versions, in one place.

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

#include <QPointF>

// Axes are plain integers in Qwt 6.1.
using QwtAxisId = int;

namespace qwtcompat {

inline void setAxisVisible(QwtPlot* plot, QwtAxisId axis, bool visible)
{
    plot->enableAxis(axis, visible);
}

// The index of the first sample of `curve` whose x is above `x`; -1 when `x`
// is at or past the last sample's x, or the curve has no samples. The
// samples must be sorted by x.
inline int adjacentPoint(const QwtPlotCurve* curve, double x)
{
    if (!curve || !curve->data() || curve->dataSize() == 0)
        return -1;
    struct XLess {
        bool operator()(double value, const QPointF& sample) const { return value < sample.x(); }
    };
    return qwtUpperSampleIndex<QPointF>(*curve->data(), x, XLess());
}

} // namespace qwtcompat
