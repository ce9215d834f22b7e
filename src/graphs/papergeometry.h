#pragma once

// The arithmetic of the ECG paper graphs, kept apart from the widgets so that
// it can be checked on its own: the usable scales, the grid ticks, the
// thinning of samples to the pixel columns, the ruler's label and mask, the
// calibration pulse, and the windows the wheel, panning and the magnifier
// move to. Plot units are millimetres of paper.

#include "settings/leadplotsettings.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <vector>

class QwtScaleMap;

namespace papergeometry {

// Defaults in force when a stored value is unusable.
constexpr double kDefaultPxPerMM = 4.0;
constexpr double kDefaultSpeed = 12.5;
constexpr double kDefaultGlobalScale = 1.0;
// No axis gets more ticks than this, whatever its extent.
constexpr int kMaxTicks = 20000;

// Pixels per millimetre, the user's zoom and the paper speed as the graphs
// use them.
struct PaperScale
{
    double pxPerMMX = kDefaultPxPerMM;
    double pxPerMMY = kDefaultPxPerMM;
    double globalScale = kDefaultGlobalScale;
    double speed = kDefaultSpeed;
};

// The stored values with every unusable one replaced by its default: a density
// failing ScreenResolutionSettings::isUsableDensity, a scale or speed that is
// not a finite positive number. `complaint` (when given) receives one English
// line naming what was replaced, or nothing when all were usable.
PaperScale usableScale(double pxPerMMX, double pxPerMMY, double globalScale, double speed,
                       QString* complaint = nullptr);
double usableSpeed(double speed);

// Remembers the last complaint so that a graph logs each bad setting once,
// not on every redraw.
class ComplaintOnce
{
public:
    // Logs `complaint` unless it is empty or equal to the last one logged.
    void report(const QString& complaint);

private:
    QString m_last;
};

// The extent of drawn data in plot units.
struct DataExtent
{
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;

    void extend(const QPointF& point);
    void extendY(double y);
    // x min 0, the others out to the next multiple of 5 mm.
    void roundOut();
};

// A tick at every whole millimetre from ceil(offset) while below
// offset + extent: major at multiples of 5 (negative ones too), else minor.
// Nothing for a non-finite range; at most kMaxTicks ticks.
struct Ticks
{
    QList<double> major;
    QList<double> minor;
};
Ticks paperTicks(double offset, double extent);

// raw sample -> millivolts (ohms for respiration).
inline double rawToValue(int raw)
{
    return raw / 1000.0;
}
// The value of plot height `y` on a row: (y - yOffset) / unitSize; 0 when the
// unit size is not a positive number.
double rowValue(double y, const LeadPlotSettings& row);

// The newest values of one lead thinned to two points per pixel column: each
// closed column gives its lowest and highest point, in the order reached, at
// the x of the sample after it; the last, unclosed column gives nothing. Each
// value stands for row.step() samples (none for a step below 1). timeStep is
// millimetres per sample, pixelAdvance pixels per sample. `extent` (when
// given) is extended with every sample's point.
QVector<QPointF> decimatedPoints(const std::vector<int>& values, const LeadPlotSettings& row,
                                 double timeStep, double pixelAdvance, DataExtent* extent);
// Where the columns of `samples` samples close, at `timeStep` millimetres
// and `pixelAdvance` pixels a sample: the index of each sample that closes a
// column and its x, and the x after the last sample. They do not depend on
// the values, so one plan serves every lead of a redraw, and every redraw
// while the three stay the same.
struct ColumnPlan
{
    int samples = 0;
    double timeStep = 0.0;
    double pixelAdvance = 0.0;
    std::vector<int> closes;
    std::vector<double> xs;
    double endX = 0.0;

    // Whether the plan was made for exactly these.
    bool fits(int samples, double timeStep, double pixelAdvance) const;
};
ColumnPlan columnPlan(int samples, double timeStep, double pixelAdvance);
// decimatedPoints of a row of step 1 along a plan made for values.size()
// samples; a row of another step, or values of another count, are thinned
// without it.
QVector<QPointF> decimatedPoints(const std::vector<int>& values, const LeadPlotSettings& row,
                                 const ColumnPlan& plan, DataExtent* extent);
// Every value as a point, each repeated row.step() times.
QVector<QPointF> channelPoints(const std::vector<int>& values, const LeadPlotSettings& row,
                               double timeStep, DataExtent* extent);

// The ruler's label box (pixels) for the pixel points p1 and p2: 96 by 32,
// centred above the upper point with its bottom 5 px above it, or above the
// middle when the points are more than 64 px apart vertically.
QRectF rulerLabelRect(const QPointF& p1, const QPointF& p2);
constexpr double kRulerLabelWidth = 96.0;
constexpr double kRulerLabelHeight = 32.0;
constexpr double kRulerTickLength = 48.0;
// The region the ruler overlay may paint for its two pixel points.
QRegion rulerMask(const QPoint& a, const QPoint& b);

// The six points of a calibration pulse: a baseline of one step at yOffset,
// a top of one step at yOffset + height, a baseline of one step.
QVector<QPointF> pulsePoints(double step, double yOffset, double height);

// The x offset after a wheel turn: one notch (120) moves 5 mm, toward earlier
// data for a turn away from the user; kept within xMin and xMax - visible
// width (which may be negative when the data are narrower).
double wheelOffset(double xOffset, const QPoint& angleDelta, double visibleWidth,
                   const DataExtent& extent);
// The offsets after a drag by `delta` (plot units), the paper following the
// pointer, kept within the extent; x is never below 0 when the data are
// narrower than the canvas.
QPointF panOffset(const QPointF& offset, const QPointF& delta, const QSizeF& canvas,
                  const DataExtent& extent);

// The result of a magnifier selection.
struct MagnifierZoom
{
    bool accepted = false;
    int scale = 0;
    double xOffset = 0.0;
    double yOffset = 0.0;
};
// A rubber band from c0 to c1 (canvas map pixels) on the maps of the current
// scale: refused for a band of 2 px or less either way, or a resulting scale
// above 100; otherwise the whole-number scale and the offsets of a window
// centred on the band, kept within the extent. `canvas` is the current
// visible size in plot units.
MagnifierZoom magnifierZoom(const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QPoint& c0,
                            const QPoint& c1, double globalScale, const QSizeF& canvas,
                            const DataExtent& extent);

} // namespace papergeometry
