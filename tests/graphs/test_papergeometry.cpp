/*
 * Pins down the paper arithmetic without any widget: thinning samples to pixel columns, paper
 * ticks, fallback scales, ruler and pulse shapes, and the limits on scrolling, panning and
 * zooming. Most tests are tables of inputs with results worked out by hand. The thinning is also
 * compared with a slow reference that follows the rule sample by sample, both with a column plan
 * and without. DataExtent links the parts: the thinning fills it, and the view window functions
 * keep offsets within it.
 */
#include "graphs/papergeometry.h"
#include "support/logcapture.h"

#include <qwt_scale_map.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace papergeometry;

namespace {

// Raw values are drawn at yOffset + unitSize * raw / 1000; step is the number of time positions a
// value fills.
LeadPlotSettings row(double yOffset, double unitSize, int step = 1)
{
    return LeadPlotSettings(ECGChannelNames::II, ECGChannelNames::II, PlotLineSettings(), yOffset,
                            unitSize, step);
}

// 400 Hz at 25 mm/s on 4 px/mm, scale 1: 0.0625 mm and 0.25 px per sample.
constexpr double kStep = 25.0 / 400.0;
// 0.25 and 0.0625 are exact in binary, so four advances make exactly 1.0 and a column closes at
// samples 4, 8, 12 and so on, with no rounding to allow for.
constexpr double kAdvance = 4.0 * kStep;

// A column closes when the sample after it arrives, so four values alone would give no extremes.
// Repeating the last value up to eight supplies that sample. The column must not be empty, as
// back() needs an element.
std::vector<int> firstColumnThenFlat(std::vector<int> column)
{
    column.resize(8, column.back());
    return column;
}

} // namespace

TEST(DecimationTest, ThousandSamplesGiveTheFirstPointAndTwoPerClosedColumn)
{
    DataExtent extent;
    const QVector<QPointF> points
        = decimatedPoints(std::vector<int>(1000, 0), row(0, 10), kStep, kAdvance, &extent);
    // Columns close at samples 4 to 996, 249 times, so there are 1 + 249 * 2 = 499 points, the
    // last at 996 * 0.0625 = 62.25 mm.
    ASSERT_EQ(points.size(), 499);
    EXPECT_DOUBLE_EQ(points.last().x(), 62.25);
    // The extent covers the samples after the last close too, though they give no point: 999 *
    // 0.0625 = 62.4375 mm, which rounds out to the next multiple of 5.
    EXPECT_DOUBLE_EQ(extent.xMax, 999 * kStep);
    extent.roundOut();
    EXPECT_EQ(extent.xMax, 65.0);
}

TEST(DecimationTest, EachClosedColumnGivesItsExtremesInTheOrderReached)
{
    struct Case {
        const char* name;
        std::vector<int> column;
        double first;
        double second;
    };
    // Unit size 10: raw 100 is 1 mm.
    const Case cases[] = {
        { "minimum came first", { 0, 100, 300, 200 }, 0.0, 3.0 },
        { "falls then rises above its start", { 0, -100, 200, 100 }, -1.0, 2.0 },
        { "rises then falls below its start", { 0, 200, -100, 100 }, 2.0, -1.0 },
        { "flat", { 50, 50, 50, 50 }, 0.5, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<QPointF> points
            = decimatedPoints(firstColumnThenFlat(c.column), row(0, 10), kStep, kAdvance, nullptr);
        ASSERT_GE(points.size(), 3);
        EXPECT_EQ(points[0], QPointF(0.0, c.column[0] / 100.0));
        // The extremes are drawn at the x of the sample that closes the column, the fifth: 4 *
        // 0.0625 = 0.25.
        EXPECT_DOUBLE_EQ(points[1].x(), 0.25);
        EXPECT_DOUBLE_EQ(points[1].y(), c.first);
        EXPECT_DOUBLE_EQ(points[2].x(), 0.25);
        EXPECT_DOUBLE_EQ(points[2].y(), c.second);
    }
}

TEST(DecimationTest, AccumulatedAdvanceOfATenthClosesTheFirstColumnOneSampleLate)
{
    // Ten additions of 0.1 stay just below 1.0.
    const QVector<QPointF> points
        = decimatedPoints(std::vector<int>(40, 0), row(0, 10), 1.0, 0.1, nullptr);
    ASSERT_GE(points.size(), 2);
    // The advance is summed up, not multiplied: 10 * 0.1 would reach 1.0 and close at sample 10,
    // while the sum gets there at 11. Changing the way it is computed would shift the drawn
    // columns.
    EXPECT_EQ(points[1].x(), 11.0);
}

TEST(DecimationTest, StepRepeatsEachValueAndAStepBelowOneDrawsNothing)
{
    const std::vector<int> respiration { 1000, 2000, -500 };
    std::vector<int> expanded;
    for (int v : respiration)
        expanded.insert(expanded.end(), 4, v);
    DataExtent stepped;
    DataExtent plain;
    // Three values at step 4 must match twelve values at step 1, in points as well as in extent.
    EXPECT_EQ(decimatedPoints(respiration, row(5, 2, 4), 1.0, 1.0, &stepped),
              decimatedPoints(expanded, row(5, 2, 1), 1.0, 1.0, &plain));
    EXPECT_EQ(stepped.xMax, plain.xMax);
    EXPECT_EQ(channelPoints(respiration, row(5, 2, 4), 1.0, nullptr),
              channelPoints(expanded, row(5, 2, 1), 1.0, nullptr));

    DataExtent untouched;
    // A step below one or an empty record returns before the extent is touched, so its zeros
    // remain.
    EXPECT_TRUE(decimatedPoints(respiration, row(5, 2, 0), 1.0, 1.0, &untouched).isEmpty());
    EXPECT_TRUE(decimatedPoints(respiration, row(5, 2, -3), 1.0, 1.0, &untouched).isEmpty());
    EXPECT_TRUE(decimatedPoints({}, row(5, 2, 1), 1.0, 1.0, &untouched).isEmpty());
    EXPECT_EQ(untouched.xMax, 0.0);
    EXPECT_EQ(untouched.yMax, 0.0);
}

TEST(DecimationTest, EveryQrsPeakOfADenseRecordSurvivesInOrder)
{
    // 10 s at 1000 Hz, 25 mm/s, 3.78 px/mm: about ten samples a column. A
    // one-sample spike every 731 samples, alternately up and down.
    std::vector<int> values(10000, 0);
    std::vector<int> spikes;
    // The last index is 100 + 13 * 731 = 9603, so there are 14 spikes, too far apart for two to
    // share a column.
    for (int i = 100, sign = 1; i < 9900; i += 731, sign = -sign) {
        values[static_cast<size_t>(i)] = sign * 1500;
        spikes.push_back(sign * 1500);
    }
    const double step = 25.0 / 1000.0;
    const QVector<QPointF> points
        = decimatedPoints(values, row(0, 10), step, 3.78 * step, nullptr);
    std::vector<int> seen;
    for (const QPointF& p : points) {
        // A spike is drawn at 15 or -15 and the rest at 0, so one point for each spike passes the
        // threshold.
        if (std::fabs(p.y()) > 1.0)
            seen.push_back(p.y() > 0 ? 1500 : -1500);
    }
    EXPECT_EQ(seen, spikes);
    // A column is at least one pixel wide and the record is 945 px long, which limits the points
    // to two for each of those pixels and the first one.
    EXPECT_LT(points.size(), 2 * 10000 * 3.78 * step + 3);
}

TEST(DecimationTest, AgreesWithTheColumnRuleTakenSampleBySample)
{
    // The rule written out one repeated sample at a time, as plainly as it
    // reads: a close when a pixel has been advanced since the last one, the
    // extremes in the order of their indices, which are not reset at a close.
    const auto byTheRule = [](const std::vector<int>& values, const LeadPlotSettings& r,
                              double timeStep, double pixelAdvance, DataExtent* extent) {
        QVector<QPointF> points;
        double x = 0.0;
        double pixels = 0.0;
        double emitted = 0.0;
        double low = 0.0;
        double high = 0.0;
        int lowAt = 0;
        int highAt = 0;
        int k = 0;
        for (const int v : values) {
            const double y = r.yOffset() + r.unitSize() * (v / 1000.0);
            for (int repeat = 0; repeat < r.step(); ++repeat) {
                if (k == 0) {
                    // The first sample gives a point of its own and opens the first column.
                    points.append(QPointF(x, y));
                    low = high = y;
                } else if (pixels - emitted >= 1.0) {
                    // The indices may be left over from earlier columns, yet the order holds. If a
                    // column only rises, its new highAt exceeds the old lowAt and the low comes
                    // first; if it only falls, the reverse. If it is flat both values are equal.
                    points.append(QPointF(x, lowAt < highAt ? low : high));
                    points.append(QPointF(x, lowAt < highAt ? high : low));
                    low = high = y;
                    // Counting restarts from the position reached, not from the pixel boundary: a
                    // column that closes at 1.0395 px is followed by one measured from there.
                    emitted = pixels;
                }
                // Samples that are never drawn count as well, including those after the last
                // close.
                extent->extend(QPointF(x, y));
                if (y < low) {
                    low = y;
                    lowAt = k;
                }
                if (y > high) {
                    high = y;
                    highAt = k;
                }
                // Added up rather than computed as k * timeStep: the extents are compared exactly
                // below, so the rounding has to agree.
                x += timeStep;
                pixels += pixelAdvance;
                ++k;
            }
        }
        return points;
    };

    // A fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(20261217);
    struct Case
    {
        const char* name;
        int frequency;
        double pxPerMM;
        double speed;
        int step;
        int noise;
    };
    const Case cases[] = {
        { "500 Hz on a wide screen", 500, 3.78, 25.0, 1, 300 },
        { "1000 Hz, several samples a column", 1000, 3.78, 25.0, 1, 2000 },
        { "a zoomed view, under one sample a column", 250, 3.78 * 7, 50.0, 1, 300 },
        { "respiration repeated four times", 500, 4.0, 12.5, 4, 800 },
        { "flat runs of equal values", 500, 3.78, 25.0, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_int_distribution<int> jitter(-c.noise, c.noise);
        std::vector<int> values(7000);
        int level = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            // A spike of 1800 every 600 samples halves away (900, 450, ...) under the noise. With
            // a noise of 2 the level hardly moves, which makes long runs of equal values.
            level = i % 600 == 300 ? 1800 : level / 2 + jitter(random);
            values[i] = level;
        }
        const double timeStep = c.speed / c.frequency;
        const double advance = c.pxPerMM * timeStep;
        // One plan serves both rows, as it serves every lead of a redraw.
        const ColumnPlan plan = columnPlan(static_cast<int>(values.size()), timeStep, advance);
        // A negative unit size turns the trace over: the highest raw value is then the lowest
        // drawn one, so the order has to follow the drawn values.
        for (const double unitSize : { 10.0, -7.5 }) {
            const LeadPlotSettings r = row(42.0, unitSize, c.step);
            DataExtent plain;
            const QVector<QPointF> expected = byTheRule(values, r, timeStep, advance, &plain);
            DataExtent fast;
            EXPECT_EQ(decimatedPoints(values, r, timeStep, advance, &fast), expected);
            DataExtent planned;
            EXPECT_EQ(decimatedPoints(values, r, plan, &planned), expected);
            // A plan made for another count is not followed.
            const ColumnPlan shorter
                = columnPlan(static_cast<int>(values.size()) - 1, timeStep, advance);
            // With a plan one value short the points must still match, so the function has to
            // notice the count and work without that plan.
            EXPECT_EQ(decimatedPoints(values, r, shorter, nullptr), expected);
            for (const DataExtent& e : { fast, planned }) {
                EXPECT_EQ(e.xMin, plain.xMin);
                EXPECT_EQ(e.xMax, plain.xMax);
                EXPECT_EQ(e.yMin, plain.yMin);
                EXPECT_EQ(e.yMax, plain.yMax);
            }
        }
    }
}

TEST(PaperTicksTest, WholeMillimetresFromTheOffsetWithMultiplesOfFiveMajor)
{
    struct Case {
        double offset;
        double extent;
        QList<double> major;
        QList<double> minor;
    };
    // The range takes in its start but not its end: 0 to 5 gives no tick at 5. From 2.3 to 12.3
    // the first whole millimetre is 3 and the last 12.
    const Case cases[] = {
        { -7.5, 10.0, { -5, 0 }, { -7, -6, -4, -3, -2, -1, 1, 2 } },
        { 2.3, 10.0, { 5, 10 }, { 3, 4, 6, 7, 8, 9, 11, 12 } },
        { 0.0, 5.0, { 0 }, { 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const Ticks ticks = paperTicks(c.offset, c.extent);
        EXPECT_EQ(ticks.major, c.major);
        EXPECT_EQ(ticks.minor, c.minor);
    }
}

TEST(PaperTicksTest, HugeOrNonFiniteRangesStayBounded)
{
    // Without a limit this range would ask for about a trillion ticks. Major and minor ticks share
    // one limit.
    const Ticks huge = paperTicks(0.0, 1e12);
    EXPECT_EQ(huge.major.size() + huge.minor.size(), kMaxTicks);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& range : { std::make_pair(0.0, inf), std::make_pair(nan, 5.0),
                                std::make_pair(-inf, 5.0), std::make_pair(0.0, nan) }) {
        const Ticks none = paperTicks(range.first, range.second);
        // A range with an infinite or NaN part gives no ticks at all, not a shortened list.
        EXPECT_TRUE(none.major.isEmpty() && none.minor.isEmpty());
    }
}

TEST(PaperScaleTest, UnusableValuesTakeTheirDefaultsAndAreReportedOnce)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double density;
        double expectedDensity;
        double speed;
        double expectedSpeed;
        double scale;
        double expectedScale;
    };
    // The density is accepted from 1 to 100, both ends included, as 0.99 and 100.5 fall back to 4.
    // The defaults are 12.5 for speed and 1 for scale. The values are judged one by one: in the
    // fifth row the density is replaced while speed and scale stay.
    const Case cases[] = {
        { 0.0, 4.0, 0.0, 12.5, 0.0, 1.0 },
        { -1.0, 4.0, -25.0, 12.5, -2.0, 1.0 },
        { inf, 4.0, inf, 12.5, inf, 1.0 },
        { nan, 4.0, nan, 12.5, nan, 1.0 },
        { 0.99, 4.0, 50.0, 50.0, 0.01, 0.01 },
        { 1.0, 1.0, 25.0, 25.0, 2.0, 2.0 },
        { 100.0, 100.0, 5.0, 5.0, 100.0, 100.0 },
        { 100.5, 4.0, 5.0, 5.0, 1.0, 1.0 },
        { 3.78, 3.78, 12.5, 12.5, 1.0, 1.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        QString complaint;
        // The scale comes before the speed in this call, the other way round than in the table.
        const PaperScale s = usableScale(c.density, c.density, c.scale, c.speed, &complaint);
        EXPECT_EQ(s.pxPerMMX, c.expectedDensity);
        EXPECT_EQ(s.pxPerMMY, c.expectedDensity);
        EXPECT_EQ(s.speed, c.expectedSpeed);
        EXPECT_EQ(s.globalScale, c.expectedScale);
        // NaN equals nothing, itself included, so a row with NaN counts as unusable without a
        // special case.
        const bool allUsable = s.pxPerMMX == c.density && s.speed == c.speed
            && s.globalScale == c.scale;
        EXPECT_EQ(complaint.isEmpty(), allUsable);
    }

    LogCapture log;
    ComplaintOnce once;
    QString complaint;
    usableScale(0.0, 4.0, 1.0, 25.0, &complaint);
    // The same complaint a second time and an empty one add nothing, which leaves one line in the
    // log.
    once.report(complaint);
    once.report(complaint);
    once.report(QString());
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("pixels per mm x 0")));
}

TEST(PaperScaleTest, RowValuesAndRawValues)
{
    EXPECT_DOUBLE_EQ(rawToValue(1500), 1.5);
    EXPECT_DOUBLE_EQ(rawToValue(-250), -0.25);
    // Undoes the drawing formula: (195 - 180) / 10 = 1.5. A unit size of zero, below zero or NaN
    // gives 0 instead of a division.
    EXPECT_DOUBLE_EQ(rowValue(195.0, row(180, 10)), 1.5);
    EXPECT_EQ(rowValue(195.0, row(180, 0)), 0.0);
    EXPECT_EQ(rowValue(195.0, row(180, -10)), 0.0);
    EXPECT_EQ(rowValue(195.0, row(180, std::numeric_limits<double>::quiet_NaN())), 0.0);
}

TEST(RulerGeometryTest, LabelSitsAboveTheUpperPointOrAboveTheMiddleOfFarPoints)
{
    // 100 px apart: bottom 5 px above the middle (y 150).
    EXPECT_EQ(rulerLabelRect(QPointF(100, 100), QPointF(300, 200)),
              QRectF(152, 150 - 5 - 32, 96, 32));
    // 60 px apart: bottom 5 px above the upper point, whichever is given first.
    EXPECT_EQ(rulerLabelRect(QPointF(300, 160), QPointF(100, 100)),
              QRectF(152, 100 - 5 - 32, 96, 32));
    // Exactly 64 apart still counts as close.
    EXPECT_EQ(rulerLabelRect(QPointF(0, 100), QPointF(0, 164)).bottom(), 95.0);
}

TEST(RulerGeometryTest, MaskCoversBothPointsWithRoomForTheLabelAndTheTicks)
{
    const QRect box = rulerMask(QPoint(300, 200), QPoint(100, 150)).boundingRect();
    EXPECT_EQ(box.topLeft(), QPoint(100 - 112, 150 - 48));
    // The margins are 112 and 48 px on both sides. QRect::bottomRight() lies one pixel inside left
    // + width and top + height, hence 111 and 47.
    EXPECT_EQ(box.bottomRight(), QPoint(300 + 111, 200 + 47));
}

TEST(PulseGeometryTest, SixPointsOfBaselineRiseTopFallBaseline)
{
    // Three stretches of 2.5 mm each; the x values 2.5 and 5 appear twice, which makes the edges
    // vertical.
    EXPECT_EQ(pulsePoints(2.5, 30, 10),
              QVector<QPointF>({ { 0, 30 }, { 2.5, 30 }, { 2.5, 40 }, { 5, 40 }, { 5, 30 },
                                 { 7.5, 30 } }));
}

TEST(ViewWindowTest, WheelScrollsFiveMillimetresANotchWithinTheData)
{
    DataExtent extent;
    extent.xMax = 100.0;
    struct Case {
        double offset;
        QPoint delta;
        double visible;
        double expected;
    };
    // A delta of 120 is one notch. At 48, two notches lead to 58 and the limit 100 - 50 brings
    // that back to 50. In the last row the same limit is 100 - 150 = -50 and wins over x min, so
    // narrow data end at the canvas edge.
    const Case cases[] = {
        { 3.0, { 0, 120 }, 50.0, 0.0 },    // toward earlier data, stops at x min
        { 20.0, { 0, 120 }, 50.0, 15.0 },
        { 20.0, { 0, -120 }, 50.0, 25.0 }, // toward later data
        { 48.0, { 0, -240 }, 50.0, 50.0 }, // stops where the data end meets the edge
        { 20.0, { -240, 120 }, 50.0, 30.0 }, // the larger of x and y counts
        { 20.0, { 120, 120 }, 50.0, 15.0 },  // equal magnitudes take y
        { 0.0, { 0, -120 }, 150.0, -50.0 },  // data narrower than the canvas
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_DOUBLE_EQ(wheelOffset(c.offset, c.delta, c.visible, extent), c.expected);
    }
}

TEST(ViewWindowTest, PanningFollowsThePointerWithinTheRoundedExtent)
{
    DataExtent extent;
    extent.xMax = 100.0;
    extent.yMin = -10.0;
    extent.yMax = 60.0;
    const QSizeF canvas(50.0, 40.0);
    // The pointer's movement is subtracted: (10 - 4, 0 + 3). Next, x = -2 is held at 0 and y = -12
    // at y min. In the third line the upper limits are 100 - 50 = 50 and 60 - 40 = 20.
    EXPECT_EQ(panOffset({ 10, 0 }, { 4, -3 }, canvas, extent), QPointF(6, 3));
    EXPECT_EQ(panOffset({ 2, 0 }, { 4, 12 }, canvas, extent), QPointF(0, -10));
    EXPECT_EQ(panOffset({ 45, 15 }, { -20, -20 }, canvas, extent), QPointF(50, 20));
    // Data narrower than the canvas: x stays at 0, y has no such floor.
    DataExtent narrow;
    narrow.xMax = 20.0;
    narrow.yMax = 20.0;
    // The upper limit for y is 20 - 40 = -20 and applies although it lies below y min; for x the
    // floor of 0 wins.
    EXPECT_EQ(panOffset({ 0, 0 }, { -5, -5 }, canvas, narrow), QPointF(0, -20));
}

TEST(ViewWindowTest, MagnifierScalesByWholeNumbersUpToAHundred)
{
    // An 800 x 400 px canvas at 4 px/mm: 200 x 100 mm showing 0..200, 0..100.
    QwtScaleMap xMap;
    xMap.setPaintInterval(0, 800);
    xMap.setScaleInterval(0, 200);
    QwtScaleMap yMap;
    // The paint interval runs backwards because pixels count downward while the scale counts
    // upward.
    yMap.setPaintInterval(400, 0);
    yMap.setScaleInterval(0, 100);
    DataExtent extent;
    extent.xMax = 300.0;
    extent.yMax = 200.0;
    const QSizeF canvas(200, 100);

    // A quarter of the width and half the height: ratio 2, scale 2, a window
    // of 100 x 50 mm centred on the band's centre (300, 200) px = (75, 50) mm.
    const MagnifierZoom zoom
        = magnifierZoom(xMap, yMap, QPoint(200, 100), QPoint(400, 300), 1.0, canvas, extent);
    ASSERT_TRUE(zoom.accepted);
    EXPECT_EQ(zoom.scale, 2);
    // The window is centred on the band: 75 - 100 / 2 = 25 and 50 - 50 / 2 = 25.
    EXPECT_DOUBLE_EQ(zoom.xOffset, 25.0);
    EXPECT_DOUBLE_EQ(zoom.yOffset, 25.0);

    // The ratio of 2 multiplies the current scale: 60 would become 120 and is refused as a whole,
    // not cut down to 100, while 50 reaches exactly 100 and is accepted.
    EXPECT_FALSE(magnifierZoom(xMap, yMap, QPoint(200, 100), QPoint(400, 300), 60.0, canvas, extent)
                     .accepted);
    EXPECT_EQ(magnifierZoom(xMap, yMap, QPoint(200, 100), QPoint(400, 300), 50.0, canvas, extent)
                  .scale,
              100);
    // A band of 2 px in either direction is refused, whatever its other side.
    EXPECT_FALSE(magnifierZoom(xMap, yMap, QPoint(10, 10), QPoint(12, 300), 1.0, canvas, extent)
                     .accepted);
    EXPECT_FALSE(magnifierZoom(xMap, yMap, QPoint(10, 10), QPoint(300, 12), 1.0, canvas, extent)
                     .accepted);

    // Near the data's end the window moves back to end there, but never
    // before x min / y min.
    DataExtent small;
    small.xMax = 60.0;
    small.yMax = 30.0;
    const MagnifierZoom back
        = magnifierZoom(xMap, yMap, QPoint(600, 20), QPoint(760, 100), 1.0, canvas, small);
    ASSERT_TRUE(back.accepted);
    // A 160 x 80 px band: ratio 5, a window of 40 x 20 mm.
    EXPECT_EQ(back.scale, 5);
    // The band's centre (680, 60) px is (170, 85) mm, which would start the window at (150, 75),
    // far beyond the data; it moves back until its end meets theirs.
    EXPECT_DOUBLE_EQ(back.xOffset, 60.0 - 40.0);
    EXPECT_DOUBLE_EQ(back.yOffset, 30.0 - 20.0);
    DataExtent tiny;
    tiny.xMax = 10.0;
    tiny.yMax = 5.0;
    const MagnifierZoom floor
        = magnifierZoom(xMap, yMap, QPoint(600, 20), QPoint(760, 100), 1.0, canvas, tiny);
    // Here the data are smaller than the window and moving back would give 10 - 40 = -30, so the
    // floor at x min and y min has the last word.
    EXPECT_EQ(floor.xOffset, 0.0);
    EXPECT_EQ(floor.yOffset, 0.0);
}
