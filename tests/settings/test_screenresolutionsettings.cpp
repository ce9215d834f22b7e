/*
 * Pins the range check for a screen density: finite values from 1 to 100 pass, both ends included.
 */
#include "settings/screenresolutionsettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ScreenResolutionSettingsTest, UsableDensityIsFiniteFromOneToOneHundred)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // nextafter() gives the neighbouring double on either side of 1 and 100, so a limit that is
    // off by the smallest step, or a < in place of <=, fails a row. NaN compares false with
    // everything, so a check written as "reject if below or above" would let it through.
    const struct
    {
        double density;
        bool usable;
    } cases[] = {
        {0.0, false},
        {-1.0, false},
        {-4.0, false},
        {0.5, false},
        {std::nextafter(1.0, 0.0), false},
        {1.0, true},
        {std::nextafter(1.0, 2.0), true},
        {4.0, true},
        {std::nextafter(100.0, 0.0), true},
        {100.0, true},
        {std::nextafter(100.0, 200.0), false},
        {101.0, false},
        {inf, false},
        {-inf, false},
        {nan, false},
        {std::numeric_limits<double>::denorm_min(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenResolutionSettings::isUsableDensity(c.density), c.usable) << c.density;
}

} // namespace
