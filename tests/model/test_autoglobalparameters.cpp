/*
 * Checks that the small value classes for automatic measurements start at zero or false, return
 * constructor arguments unchanged and compare by value. Nothing is computed or clamped on the way,
 * so the tests pass in values that would expose it.
 */
#include "model/autoglobalecgparameters.h"
#include "model/autoglobalfeatures.h"
#include "model/autoglobalrheoparameters.h"
#include "model/autoglobalrrstatistics.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Built with no arguments, each object must still have defined contents, so a reader can be called
// before anything is measured.
TEST(AutoGlobalParameters, DefaultsAreZeroAndFalse)
{
    const AutoGlobalEcgParameters angles;
    EXPECT_EQ(angles.angleP(), 0);
    EXPECT_EQ(angles.angleQRS(), 0);
    EXPECT_EQ(angles.angleT(), 0);

    const AutoGlobalRRStatistics rr;
    EXPECT_EQ(rr.HR(), 0);
    EXPECT_EQ(rr.rrMin(), 0);
    EXPECT_EQ(rr.rrMax(), 0);
    EXPECT_EQ(rr.rrAvg(), 0);
    EXPECT_EQ(rr.rrDelta(), 0);
    EXPECT_EQ(rr.rrMinMax(), 0.0);

    EXPECT_EQ(AutoGlobalRheoParameters().respRate(), 0);
    const AutoGlobalFeatures features;
    EXPECT_FALSE(features.hasPacemaker());
    EXPECT_FALSE(features.hasLeadBreaks());
    EXPECT_FALSE(features.hasArrhythmia());
}

TEST(AutoGlobalParameters, FieldConstructorsStoreValuesAsGiven)
{
    const AutoGlobalEcgParameters angles(-45, 120, -180);
    EXPECT_EQ(angles.angleP(), -45);
    EXPECT_EQ(angles.angleQRS(), 120);
    EXPECT_EQ(angles.angleT(), -180);
    // The ends of the qint16 range must come back without clamping or wrapping.
    const AutoGlobalEcgParameters extremes(
        std::numeric_limits<qint16>::min(), 0, std::numeric_limits<qint16>::max());
    EXPECT_EQ(extremes.angleP(), -32768);
    EXPECT_EQ(extremes.angleT(), 32767);

    // Delta and ratio are kept as passed, not derived from min and max.
    const AutoGlobalRRStatistics rr(72, 600, 1000, 830, 17, 0.25);
    // The last two arguments deliberately disagree with the others: max minus min would be 400,
    // not 17, and 600 / 1000 would be 0.6, not 0.25.
    EXPECT_EQ(rr.HR(), 72);
    EXPECT_EQ(rr.rrMin(), 600);
    EXPECT_EQ(rr.rrMax(), 1000);
    EXPECT_EQ(rr.rrAvg(), 830);
    EXPECT_EQ(rr.rrDelta(), 17);
    EXPECT_EQ(rr.rrMinMax(), 0.25);

    EXPECT_EQ(AutoGlobalRheoParameters(-3).respRate(), -3);

    // Each flag of the features lands in its own reader.
    const AutoGlobalFeatures onlyBreaks(false, true, false);
    EXPECT_FALSE(onlyBreaks.hasPacemaker());
    EXPECT_TRUE(onlyBreaks.hasLeadBreaks());
    EXPECT_FALSE(onlyBreaks.hasArrhythmia());
    // The complement of the object above, so each reader is seen returning both true and false.
    const AutoGlobalFeatures pacemakerAndArrhythmia(true, false, true);
    EXPECT_TRUE(pacemakerAndArrhythmia.hasPacemaker());
    EXPECT_FALSE(pacemakerAndArrhythmia.hasLeadBreaks());
    EXPECT_TRUE(pacemakerAndArrhythmia.hasArrhythmia());

    AutoGlobalRRStatistics assigned;
    assigned = rr;
    EXPECT_EQ(assigned, rr);
    // Differs from rr in the ratio alone, so equality has to include that last field.
    EXPECT_NE(assigned, AutoGlobalRRStatistics(72, 600, 1000, 830, 17, 0.5));
}

} // namespace
