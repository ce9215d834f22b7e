#include "analysis/axisangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct AngleCase {
    double leadI;
    double aVF;
    double angle;
};

TEST(AxisAngle, QuadrantsAxesAndAnchors)
{
    // Within a quadrant the expected angle follows the share of the magnitudes, not the
    // arctangent: (3, 1) gives 90 * 1 / (3 + 1) = 22.5, where atan would give about 18.4.
    const AngleCase cases[] = {
        { 0, 0, 0 },       { -0.0, 0, 0 },     { 0, -0.0, 0 },     { -0.0, -0.0, 0 },
        { 5, 0, 0 },       { 0, 5, 90 },       { -5, 0, 180 },     { 0, -5, 270 },
        { -0.0, -5, 270 }, { -5, -0.0, 180 },  { 1, 1, 45 },       { -1, 1, 135 },
        { -1, -1, 225 },   { 1, -1, 315 },     { 3, 1, 22.5 },     { 1, 3, 67.5 },
        { -1, 3, 112.5 },  { -3, 1, 157.5 },   { -3, -1, 202.5 },  { -1, -3, 247.5 },
        { 1, -3, 292.5 },  { 3, -1, 337.5 },   { 100, 100, 45 },   { -100, 100, 135 },
        { -100, -100, 225 }, { 100, -100, 315 },
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "I " << c.leadI << ", aVF " << c.aVF);
        EXPECT_DOUBLE_EQ(mirvan::axis_angle(c.leadI, c.aVF), c.angle);
    }
}

TEST(AxisAngle, NearTheAxesStaysOnTheRightSide)
{
    // A tiny positive aVF with a negative lead I lies just below 180, not near 90.
    EXPECT_NEAR(mirvan::axis_angle(-1, 0.001), 179.9101, 1e-4);
    // Just below 360 rounds to 360, which is reported as 0.
    EXPECT_EQ(mirvan::axis_angle(1, -1e-300), 0.0);
    EXPECT_NEAR(mirvan::axis_angle(1, -0.001), 359.9101, 1e-4);
    EXPECT_NEAR(mirvan::axis_angle(0.001, 1), 89.9101, 1e-4);
    EXPECT_NEAR(mirvan::axis_angle(-0.001, -1), 269.9101, 1e-4);
}

TEST(AxisAngle, RisesStrictlyWithTheDirection)
{
    const double pi = std::acos(-1.0);
    // Starts below 0 so that the angle 0 at degree 0 passes the strict comparison.
    double previous = -1;
    for (int degree = 0; degree < 360; ++degree) {
        const double rad = degree * pi / 180.0;
        const double angle = mirvan::axis_angle(std::cos(rad), std::sin(rad));
        SCOPED_TRACE(degree);
        EXPECT_GT(angle, previous);
        EXPECT_GE(angle, 0.0);
        EXPECT_LT(angle, 360.0);
        previous = angle;
    }
}

TEST(AxisAngle, ExtremeInputsStayInRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double big = std::numeric_limits<double>::max();
    // Non-finite input yields 0, the same value as two zero amplitudes, so the result alone cannot
    // tell them apart.
    EXPECT_EQ(mirvan::axis_angle(nan, 1), 0.0);
    EXPECT_EQ(mirvan::axis_angle(1, nan), 0.0);
    EXPECT_EQ(mirvan::axis_angle(inf, 1), 0.0);
    EXPECT_EQ(mirvan::axis_angle(-1, -inf), 0.0);
    // big + big overflows to infinity, so the magnitudes cannot simply be added.
    EXPECT_DOUBLE_EQ(mirvan::axis_angle(big, big), 45.0);
    EXPECT_DOUBLE_EQ(mirvan::axis_angle(-big, -big), 225.0);
    // Halving the smallest denormal rounds to 0, so scaling down must not reach inputs this small.
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_DOUBLE_EQ(mirvan::axis_angle(-tiny, tiny), 135.0);
}

} // namespace
