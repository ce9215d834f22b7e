#include "interpretationrig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lead sums built from one complex each: a positive sum as aR, a negative
// one as aS.
void setQrsSum(InterpretationRig& rig, unsigned lead, double sum)
{
    auto& m = rig.setComplexes(lead, 1);
    if (sum > 0)
        InterpretationRig::fill(m.aR, { sum }, 51);
    else if (sum < 0)
        InterpretationRig::fill(m.aS, { -sum }, 51);
}

TEST(AxisAngles, QrsAngleFromTheLeadSums)
{
    struct Case {
        double I, aVF, angle;
    };
    const Case cases[] = {
        { 100, 100, 45 }, { -100, 100, 135 }, { -100, -100, 225 }, { 100, -100, 315 },
        { 0, 100, 90 },   { 100, 0, 0 },      { 0, 0, 0 },         { 300, 100, 22.5 },
    };
    for (const Case& c : cases) {
        InterpretationRig rig;
        setQrsSum(rig, 0, c.I);
        setQrsSum(rig, 5, c.aVF);
        setQrsSum(rig, 1, 7);
        rig.measurer.calculate_axes_angles(*rig.data, *rig.measurements);
        EXPECT_DOUBLE_EQ(rig.measurements->qrs_sum_I, c.I);
        EXPECT_DOUBLE_EQ(rig.measurements->qrs_sum_aVF, c.aVF);
        EXPECT_DOUBLE_EQ(rig.measurements->qrs_sum_II, 7);
        EXPECT_NEAR(rig.measurements->angle_QRS, c.angle, 1e-9) << c.I << " " << c.aVF;
    }
}

TEST(AxisAngles, MeansLeaveOutZeroEntries)
{
    InterpretationRig rig;
    auto& leadI = rig.setComplexes(0, 4);
    // aR 100 in two of four complexes, aS 40 and aQ 10 in one: 100 - 40 - 10.
    InterpretationRig::fill(leadI.aR, { 0, 100, 0, 100 }, 54);
    InterpretationRig::fill(leadI.aS, { 0, 0, 40, 0 }, 54);
    InterpretationRig::fill(leadI.aQ, { 10, 0, 0, 0 }, 54);
    // P and T only in lead I (aVF without P or T waves).
    InterpretationRig::fill(leadI.aP, { 0, 80, 0, 0 }, 54);
    InterpretationRig::fill(leadI.aT, { -50, -50, 0, 0 }, 54);
    rig.setComplexes(5, 4);
    rig.measurer.calculate_axes_angles(*rig.data, *rig.measurements);
    EXPECT_DOUBLE_EQ(rig.measurements->qrs_sum_I, 50);
    EXPECT_DOUBLE_EQ(rig.measurements->angle_QRS, 0);
    EXPECT_DOUBLE_EQ(rig.measurements->angle_P, 0);
    EXPECT_DOUBLE_EQ(rig.measurements->angle_T, 180);

    // No P waves at all.
    InterpretationRig none;
    none.measurer.calculate_axes_angles(*none.data, *none.measurements);
    EXPECT_DOUBLE_EQ(none.measurements->angle_P, 0);
    EXPECT_DOUBLE_EQ(none.measurements->angle_QRS, 0);
    EXPECT_DOUBLE_EQ(none.measurements->angle_T, 0);
}

TEST(AxisAngles, AngleRuleTakesAVFFirst)
{
    EXPECT_DOUBLE_EQ(mirvan::Measurer::calculate_angle_based_on_aVF(100, 0), 90);
    EXPECT_DOUBLE_EQ(mirvan::Measurer::calculate_angle_based_on_aVF(0, 100), 0);
    EXPECT_DOUBLE_EQ(mirvan::Measurer::calculate_angle_based_on_aVF(-100, 100), 315);
}

} // namespace
