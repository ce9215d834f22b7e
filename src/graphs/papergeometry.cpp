/*
 * Turns settings, samples and pointer moves into plot coordinates without holding any widget
 * state. Samples become points either one by one or thinned to pixel columns. The thinning has a
 * sample-by-sample form and one that follows a ColumnPlan; the two must close columns at the same
 * samples and order the extremes alike. The point functions also grow a DataExtent, the type by
 * which wheelOffset, panOffset and magnifierZoom keep the visible window on the data.
 */
#include "graphs/papergeometry.h"

#include "settings/screenresolutionsettings.h"

#include <qwt_scale_map.h>

#include <QDebug>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

namespace papergeometry {

namespace {

// The extremes of the open column: a value strictly beyond one of them
// replaces it and records the index at which it was reached.
struct ColumnExtremes
{
    double low = 0.0;
    double high = 0.0;
    int lowAt = 0;
    int highAt = 0;

    void take(double y, int at)
    {
        if (y < low) {
            low = y;
            lowAt = at;
        }
        if (y > high) {
            high = y;
            highAt = at;
        }
    }
    // The two extremes in the order they were reached.
    QPointF first(double x) const { return QPointF(x, lowAt < highAt ? low : high); }
    // Uses the same test as first(), so the pair holds both extremes even when the indices tie.
    QPointF second(double x) const { return QPointF(x, lowAt < highAt ? high : low); }
};

bool finitePositive(double value)
{
    return std::isfinite(value) && value > 0;
}

} // namespace

PaperScale usableScale(double pxPerMMX, double pxPerMMY, double globalScale, double speed,
                       QString* complaint)
{
    // Starts out with the defaults, so a rejected value needs no assignment, only a mention in the
    // complaint.
    PaperScale scale;
    QStringList replaced;
    if (ScreenResolutionSettings::isUsableDensity(pxPerMMX))
        scale.pxPerMMX = pxPerMMX;
    else
        replaced << QStringLiteral("pixels per mm x %1").arg(pxPerMMX);
    if (ScreenResolutionSettings::isUsableDensity(pxPerMMY))
        scale.pxPerMMY = pxPerMMY;
    else
        replaced << QStringLiteral("pixels per mm y %1").arg(pxPerMMY);
    if (finitePositive(globalScale))
        scale.globalScale = globalScale;
    else
        replaced << QStringLiteral("global scale %1").arg(globalScale);
    if (finitePositive(speed))
        scale.speed = speed;
    else
        replaced << QStringLiteral("paper speed %1").arg(speed);
    if (complaint) {
        *complaint = replaced.isEmpty()
            ? QString()
            : QStringLiteral("unusable %1; the default is drawn instead")
                  .arg(replaced.join(QStringLiteral(", ")));
    }
    return scale;
}

double usableSpeed(double speed)
{
    return finitePositive(speed) ? speed : kDefaultSpeed;
}

void ComplaintOnce::report(const QString& complaint)
{
    // An empty complaint leaves m_last alone, so the same complaint coming back after a good spell
    // is not logged again, while two complaints taking turns are logged at each change.
    if (complaint.isEmpty() || complaint == m_last)
        return;
    m_last = complaint;
    qDebug().noquote() << "paper graph:" << complaint;
}

void DataExtent::extend(const QPointF& point)
{
    // The fields start at 0, so an extent grown from its defaults keeps holding the origin: y
    // values from 2 to 7 leave yMin at 0.
    xMin = std::min(xMin, point.x());
    xMax = std::max(xMax, point.x());
    extendY(point.y());
}

void DataExtent::extendY(double y)
{
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
}

void DataExtent::roundOut()
{
    xMin = 0.0;
    // Rounds away from the data, and a multiple of 5 stays as it is: 12.3 becomes 15, 10 stays 10,
    // and a yMin of -3 becomes -5.
    xMax = std::ceil(xMax / 5.0) * 5.0;
    yMin = std::floor(yMin / 5.0) * 5.0;
    yMax = std::ceil(yMax / 5.0) * 5.0;
}

Ticks paperTicks(double offset, double extent)
{
    Ticks ticks;
    const double end = offset + extent;
    if (!std::isfinite(offset) || !std::isfinite(end))
        return ticks;
    int count = 0;
    // Offset 3.5 and extent 7 give ticks at 4 to 10, with 5 and 10 major. The count also ends the
    // loop for offsets so large that adding 1.0 no longer changes i.
    for (double i = std::ceil(offset); i < end && count < kMaxTicks; i += 1.0, ++count) {
        if (std::fmod(i, 5.0) == 0.0)
            ticks.major.append(i);
        else
            ticks.minor.append(i);
    }
    return ticks;
}

double rowValue(double y, const LeadPlotSettings& row)
{
    if (!finitePositive(row.unitSize()))
        return 0.0;
    return (y - row.yOffset()) / row.unitSize();
}

QVector<QPointF> decimatedPoints(const std::vector<int>& values, const LeadPlotSettings& row,
                                 double timeStep, double pixelAdvance, DataExtent* extent)
{
    QVector<QPointF> points;
    const int step = row.step();
    if (values.empty() || step < 1)
        return points;
    // A column closes at most once a sample and once a pixel of advance.
    const double samples = double(values.size()) * step;
    // An upper estimate: 1000 samples at 0.25 pixels each give at most 252 closes, so 505 points.
    // A negative advance counts as 0.
    const double closes
        = std::min(samples, std::ceil(samples * std::max(pixelAdvance, 0.0)) + 2.0);
    // Tested while still a double, because a value beyond int must not reach the cast below.
    if (!(closes * 2.0 + 1.0 < double(std::numeric_limits<int>::max()))) {
        qDebug() << "papergeometry::decimatedPoints: too many points for" << samples << "samples";
        return points;
    }
    points.resize(static_cast<int>(closes) * 2 + 1);
    QPointF* out = points.data();
    int count = 0;

    double x = 0.0;
    double pixels = 0.0;
    double pixelsAtEmission = 0.0;
    // The indices are not reset when a column closes.
    ColumnExtremes column;
    int k = 0;
    bool first = true;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    const double yOffset = row.yOffset();
    const double unitSize = row.unitSize();
    for (const int v : values) {
        const double y = yOffset + unitSize * rawToValue(v);
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        for (int repeat = 0; repeat < step; ++repeat) {
            if (first) {
                out[count++] = QPointF(x, y);
                column.low = column.high = y;
                first = false;
            } else if (pixels - pixelsAtEmission >= 1.0) {
                // The estimate may fall short of the summed pixels, so room is checked before each
                // pair. Resizing can move the buffer, hence the new out pointer.
                if (count + 2 > points.size())
                    points.resize(points.size() * 2 + 2), out = points.data();
                // Both points take the x of the sample that closes the column. That sample belongs
                // to the next column, which it opens below.
                out[count++] = column.first(x);
                out[count++] = column.second(x);
                // An extreme not passed again keeps an index no later than this column's start, so
                // it still comes out before one reached inside the column. The plan form gets the
                // same order from its -1.
                column.low = column.high = y;
                pixelsAtEmission = pixels;
            }
            column.take(y, k);
            x += timeStep;
            pixels += pixelAdvance;
            ++k;
        }
    }
    // Cuts the estimate down to the points written; the samples of the open column have left no
    // point.
    points.resize(count);
    if (extent) {
        // Every sample's point: x from 0 to the last sample's, y over all.
        extent->extend(QPointF(0.0, lowest));
        extent->extend(QPointF(x - timeStep, highest));
    }
    return points;
}

bool ColumnPlan::fits(int count, double step, double advance) const
{
    // The doubles are compared exactly, since even a tiny change can move a close over the summed
    // steps. A NaN never fits.
    return samples == count && timeStep == step && pixelAdvance == advance;
}

ColumnPlan columnPlan(int samples, double timeStep, double pixelAdvance)
{
    ColumnPlan plan;
    plan.samples = std::max(samples, 0);
    plan.timeStep = timeStep;
    plan.pixelAdvance = pixelAdvance;
    if (samples <= 0)
        return plan;
    // The same sums, in the same order, as thinning one sample at a time: the
    // first sample opens the first column, each later one closes the open
    // column once a pixel has been advanced since the last close.
    double x = timeStep;
    double pixels = pixelAdvance;
    double pixelsAtEmission = 0.0;
    for (int k = 1; k < samples; ++k) {
        // Measured from the last close, not from a fixed pixel grid, so the excess is not carried
        // over. With 8 samples, 0.4 pixels and 0.1 mm each, columns close at samples 3 and 6, at x
        // 0.3 and 0.6, and endX is 0.8.
        if (pixels - pixelsAtEmission >= 1.0) {
            plan.closes.push_back(k);
            plan.xs.push_back(x);
            pixelsAtEmission = pixels;
        }
        x += timeStep;
        pixels += pixelAdvance;
    }
    plan.endX = x;
    return plan;
}

QVector<QPointF> decimatedPoints(const std::vector<int>& values, const LeadPlotSettings& row,
                                 const ColumnPlan& plan, DataExtent* extent)
{
    // The plan counts samples, so its indices fit the values only when each stands for one sample
    // and the counts agree; this also keeps value[] below in range. The last test keeps 1 + 2 *
    // columns within int.
    if (row.step() != 1 || values.size() != static_cast<size_t>(plan.samples)
        || plan.closes.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 2 - 1))
        return decimatedPoints(values, row, plan.timeStep, plan.pixelAdvance, extent);
    QVector<QPointF> points;
    if (values.empty())
        return points;

    const double yOffset = row.yOffset();
    const double unitSize = row.unitSize();
    const int* const value = values.data();
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    const int columns = static_cast<int>(plan.closes.size());
    // The size is exact here: the first sample's point and two for each closed column, so two
    // closes make 5 points and nothing is trimmed later.
    points.resize(1 + 2 * columns);
    QPointF* out = points.data();
    *out++ = QPointF(0.0, yOffset + unitSize * rawToValue(value[0]));
    int start = 0;
    // Closes at 3 and 6 of 8 samples give the ranges 0-2, 3-5 and 6-7. Closes lie below the sample
    // count, so the open range at the end has at least one sample.
    for (int column = 0; column <= columns; ++column) {
        // The last column is still open: its samples only extend the extent.
        const bool closed = column < columns;
        const int end = closed ? plan.closes[static_cast<size_t>(column)] : plan.samples;
        // The column's first sample counts as reached at its start: an
        // extreme never passed stays at index -1, before any other.
        const double opening = yOffset + unitSize * rawToValue(value[start]);
        ColumnExtremes extremes { opening, opening, -1, -1 };
        lowest = std::min(lowest, opening);
        highest = std::max(highest, opening);
        for (int i = start + 1; i < end; ++i) {
            const double y = yOffset + unitSize * rawToValue(value[i]);
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
            extremes.take(y, i);
        }
        if (closed) {
            const double x = plan.xs[static_cast<size_t>(column)];
            *out++ = extremes.first(x);
            *out++ = extremes.second(x);
        }
        start = end;
    }
    if (extent) {
        extent->extend(QPointF(0.0, lowest));
        // endX lies one step past the last sample, so a step is taken off.
        extent->extend(QPointF(plan.endX - plan.timeStep, highest));
    }
    return points;
}

QVector<QPointF> channelPoints(const std::vector<int>& values, const LeadPlotSettings& row,
                               double timeStep, DataExtent* extent)
{
    QVector<QPointF> points;
    if (row.step() < 1)
        return points;
    points.reserve(static_cast<int>(values.size()) * row.step());
    double x = 0.0;
    for (const int v : values) {
        const double y = row.yOffset() + row.unitSize() * rawToValue(v);
        // A step of 2 makes two points of equal y, timeStep apart, so that a value sampled more
        // slowly covers its full time.
        for (int repeat = 0; repeat < row.step(); ++repeat) {
            points.append(QPointF(x, y));
            if (extent)
                extent->extend(points.last());
            x += timeStep;
        }
    }
    return points;
}

QRectF rulerLabelRect(const QPointF& p1, const QPointF& p2)
{
    const double x = (p1.x() + p2.x()) / 2.0 - kRulerLabelWidth / 2.0;
    // With y at 200 and 180 the box spans 143 to 175, above the upper point. With 200 and 300 it
    // spans 213 to 245, above the middle at 250.
    const double m = std::fabs(p1.y() - p2.y()) > 2.0 * kRulerLabelHeight
        ? (p1.y() + p2.y()) / 2.0
        : std::min(p1.y(), p2.y());
    return QRectF(x, m - (5.0 + kRulerLabelHeight), kRulerLabelWidth, kRulerLabelHeight);
}

QRegion rulerMask(const QPoint& a, const QPoint& b)
{
    const int w = static_cast<int>(kRulerLabelWidth);
    const int h = static_cast<int>(kRulerLabelHeight);
    const QPoint topLeft(std::min(a.x(), b.x()) - w - 16, std::min(a.y(), b.y()) - h - 16);
    // QRect includes its bottom right pixel, so 15 here matches the 16 on the other sides. The 48
    // pixels above the upper point cover the label, which reaches 37 above it.
    const QPoint bottomRight(std::max(a.x(), b.x()) + w + 15, std::max(a.y(), b.y()) + h + 15);
    return QRegion(QRect(topLeft, bottomRight));
}

QVector<QPointF> pulsePoints(double step, double yOffset, double height)
{
    // Two points share x = step and two share x = 2 * step, which makes the pulse's edges
    // vertical.
    return { QPointF(0.0, yOffset), QPointF(step, yOffset), QPointF(step, yOffset + height),
             QPointF(2.0 * step, yOffset + height), QPointF(2.0 * step, yOffset),
             QPointF(3.0 * step, yOffset) };
}

double wheelOffset(double xOffset, const QPoint& angleDelta, double visibleWidth,
                   const DataExtent& extent)
{
    // The axis turned further decides, the vertical one on a tie.
    const int delta
        = std::abs(angleDelta.x()) > std::abs(angleDelta.y()) ? angleDelta.x() : angleDelta.y();
    // Part notches scale down: a delta of 60 moves 2.5 mm.
    const double offset = xOffset - delta / 120.0 * 5.0;
    if (offset < extent.xMin)
        return extent.xMin;
    if (offset + visibleWidth > extent.xMax)
        return extent.xMax - visibleWidth;
    return offset;
}

QPointF panOffset(const QPointF& offset, const QPointF& delta, const QSizeF& canvas,
                  const DataExtent& extent)
{
    // A drag to the right lowers the offset and brings in earlier data: from 10, a delta of 4
    // gives 6.
    const double newX = offset.x() - delta.x();
    const double newY = offset.y() - delta.y();
    double x = newX;
    if (newX < extent.xMin)
        x = extent.xMin;
    else if (newX + canvas.width() > extent.xMax)
        x = std::max(extent.xMax - canvas.width(), 0.0);
    double y = newY;
    if (newY < extent.yMin)
        y = extent.yMin;
    else if (newY + canvas.height() > extent.yMax)
        y = extent.yMax - canvas.height();
    return QPointF(x, y);
}

MagnifierZoom magnifierZoom(const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QPoint& c0,
                            const QPoint& c1, double globalScale, const QSizeF& canvas,
                            const DataExtent& extent)
{
    MagnifierZoom zoom;
    const double width = std::fabs(xMap.p2() - xMap.p1());
    const double height = std::fabs(yMap.p2() - yMap.p1());
    const double sw = std::abs(c0.x() - c1.x());
    const double sh = std::abs(c0.y() - c1.y());
    // Refusing thin bands here also keeps zero out of the divisions below.
    if (sw <= 2 || sh <= 2)
        return zoom;
    // The smaller ratio keeps the whole band visible: a 200 by 50 band on 800 by 400 pixels gives
    // 4, not 8.
    const double ratio = std::min(width / sw, height / sh);
    const double scale = std::floor(globalScale * ratio);
    // Written as a negation so that a NaN is refused too, before the cast to int.
    if (!(scale <= 100.0))
        return zoom;
    // The left edge is half a new window left of the band's middle: 800 pixels at ratio 4 show
    // 200, so 100 to the left.
    double x = xMap.invTransform((c0.x() + c1.x()) / 2.0 - (width / ratio) / 2.0);
    // Added rather than subtracted, because pixel y grows downwards and the offset is the window's
    // lower edge.
    double y = yMap.invTransform((c0.y() + c1.y()) / 2.0 + (height / ratio) / 2.0);
    const double w = canvas.width() / ratio;
    const double h = canvas.height() / ratio;
    if (x + w > extent.xMax)
        x = extent.xMax - w;
    if (y + h > extent.yMax)
        y = extent.yMax - h;
    zoom.accepted = true;
    zoom.scale = static_cast<int>(scale);
    // The lower bound is applied last and so wins when the data are narrower than the window: xMax
    // 30 and w 50 give -20 above, then 0 for an xMin of 0.
    zoom.xOffset = std::max(extent.xMin, x);
    zoom.yOffset = std::max(extent.yMin, y);
    return zoom;
}

} // namespace papergeometry
