// The whole call on the program's own demo record at the gain the
// recalculation passes: a sinus rhythm at the rate its beats are spaced.

#include "demorecord/demorecord.h"

#include "analysis/mirvanmain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(DemoRecordAnalysis, SinusRhythmAtTheRateOfItsBeats)
{
    const ECGDocument document = demorecord::makeDocument();
    const RecordedSampleArray& samples = document.constSampleArray();
    std::vector<std::vector<int>> leads;
    std::vector<const int*> pointers;
    for (int channel = static_cast<int>(ECGChannelNames::I); channel <= static_cast<int>(ECGChannelNames::V6);
         ++channel)
        leads.push_back(samples.ReadLSChannel(static_cast<ECGChannelNames>(channel)));
    // The pointers borrow the buffers owned by leads, so leads has to stay alive and unchanged
    // until the analysis call returns.
    for (const auto& lead : leads)
        pointers.push_back(lead.data());

    mirvan::MirvanResult result;
    testing::internal::CaptureStdout();
    // One length, that of the first lead, is passed for all the pointers.
    const auto state = mirvan::measure_and_analyze(result, samples.samplingFrequency(), 1000, 12,
                                                   static_cast<int>(leads[0].size()), pointers.data());
    std::fflush(stdout);
    // The capture ends before the first assertion, so a failed ASSERT cannot leave stdout
    // redirected for later tests.
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(state.first, 0) << state.second;
    // Samples per minute divided by samples per beat: at 500 Hz, a spacing of 400 samples would
    // give 75.
    const double beatsPerMinute = 60.0 * demorecord::SamplingFrequency / demorecord::BeatSpacing;
    const std::string marker = "ECGAnalyzer::calculate_heartrate: Heartrate ";
    const std::size_t at = output.find(marker);
    // Has to stop the test here, since the next line uses the position as a pointer offset.
    ASSERT_NE(at, std::string::npos);
    // atof stops at the first character after the number, so the rest of the log does not matter.
    EXPECT_NEAR(std::atof(output.c_str() + at + marker.size()), beatsPerMinute, 2.0);
    using Diagnosis = mirvan::MirvanResult::AnalyzeResult::Diagnosis;
    EXPECT_EQ(std::count(result.diagnoses.begin(), result.diagnoses.end(), Diagnosis::SINUS_RHYTHM), 1);
    // Up to two beats of the record may go uncounted.
    EXPECT_GE(result.KolG_QRS, demorecord::BeatCount - 2);
    EXPECT_EQ(output.find("out of bounds"), std::string::npos);
}

} // namespace
