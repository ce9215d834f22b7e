#include "analysisinputstages.h"
#include "interpretationrig.h"

#include "analysis/mirvan.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lead sums built from one complex each, with the amplitudes signed as the
// per-complex measurements store them: R up, S and Q down (negative). A
// positive sum is an R with a smaller S; a negative one an S deeper than the
// R and a Q.
void setQrsSum(InterpretationRig& rig, unsigned lead, double sum)
{
    auto& m = rig.setComplexes(lead, 1);
    if (sum > 0) {
        InterpretationRig::fill(m.aR, { sum + 50 }, 51);
        InterpretationRig::fill(m.aS, { -50 }, 51);
    } else if (sum < 0) {
        InterpretationRig::fill(m.aR, { 40 }, 51);
        InterpretationRig::fill(m.aS, { sum - 20 }, 51);
        InterpretationRig::fill(m.aQ, { -20 }, 51);
    }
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
    // aR 100 in two of four complexes, aS -40 and aQ -10 in one: 100 - 40 - 10.
    InterpretationRig::fill(leadI.aR, { 0, 100, 0, 100 }, 54);
    InterpretationRig::fill(leadI.aS, { 0, 0, -40, 0 }, 54);
    InterpretationRig::fill(leadI.aQ, { -10, 0, 0, 0 }, 54);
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

// s0010_re's aVF has no R wave (a deep S and Q): its net QRS is negative, so
// the axis leaves the normal class and the QRS angle the first quadrant.
TEST(AxisAngles, DownwardQrsOfARecordingGivesANegativeSum)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    wfdbtest::LibraryLeads source;
    QString error;
    ASSERT_TRUE(wfdbtest::loadLibraryLeads(testdata::recordingPath("s0010_re.hea"), source, error, 10000))
        << error.toStdString();
    const wfdbtest::LibraryLeads leads = convertedLeads(source, 250);
    const std::vector<const int*> pointers = leads.pointers();
    double sumI = 0, sumAVF = 0, meanR = 0;
    mirvan::Mirvan pipeline;
    pipeline.configuration().log_level = 0;
    pipeline.set_record_observer([&](int step, mirvan::ECGData&, mirvan::MeasurementsByChannels& m) {
        if (step != 19)
            return;
        sumI = m.qrs_sum_I;
        sumAVF = m.qrs_sum_aVF;
        const auto& aR = m.measurements[5].aR;
        int n = 0;
        for (const double r : aR)
            if (r != 0) {
                meanR += r;
                ++n;
            }
        meanR = n == 0 ? 0 : meanR / n;
    });
    mirvan::MirvanResult result;
    testing::internal::CaptureStdout();
    pipeline.start(result, 250, 1000, 12, leads.samples, pointers.data());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(pipeline.get_state().get_code(), mirvan::StateCode::NO_ERROR) << pipeline.get_state().get_text();
    EXPECT_GT(sumI, 0);
    EXPECT_LT(sumAVF, -500);
    EXPECT_LT(meanR, 100);
    EXPECT_NE(result.eah_state, mirvan::MirvanResult::AnalyzeResult::EAH_state::NORMAL);
    EXPECT_GT(result.angle_QRS, 270);
    EXPECT_LT(result.angle_QRS, 360);
}

TEST(AxisAngles, AngleRuleTakesAVFFirst)
{
    EXPECT_DOUBLE_EQ(mirvan::Measurer::calculate_angle_based_on_aVF(100, 0), 90);
    EXPECT_DOUBLE_EQ(mirvan::Measurer::calculate_angle_based_on_aVF(0, 100), 0);
    EXPECT_DOUBLE_EQ(mirvan::Measurer::calculate_angle_based_on_aVF(-100, 100), 315);
}

} // namespace
