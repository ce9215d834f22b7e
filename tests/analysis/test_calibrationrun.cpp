// The driver's handling of lead aVR in calibration mode: analysed with its
// sign inverted, given back at the end, its marks relabelled and measured
// again on the samples as given.

#include "analysisinputstages.h"

#include "analysis/mirvan.h"
#include "analysis/qrsbounds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace k = mirvan::mark_kind;

constexpr unsigned AVR = 3;
constexpr int RATE = 1000; // a working rate of 1000 Hz makes a calibration record
constexpr int SAMPLES = 3000;
constexpr int PADDING = RATE;

TEST(CalibrationRun, AVRIsAnalysedInvertedAndMeasuredAsGiven)
{
    wfdbtest::LibraryLeads sawtooth = sawtoothLeads(SAMPLES, RATE);
    std::vector<std::vector<int>>& samples = sawtooth.leads;
    // aVR's complex as given: a deep wave at 620 and a smaller positive one
    // at 640, which the inverted analysis sees as R and S.
    samples[AVR][620] = -900;
    samples[AVR][640] = 300;
    const std::vector<const int*> leads = sawtooth.pointers();

    // aVR's samples in signal after each step, and its marks and values
    // after step 18.
    std::map<int, std::vector<int>> avr;
    std::map<int, int> marks;
    std::map<std::string, double> values;
    bool calibration = false;
    mirvan::Mirvan pipeline;
    pipeline.configuration().log_level = 0;
    pipeline.set_record_observer([&](int step, mirvan::ECGData& data, mirvan::MeasurementsByChannels& m) {
        const auto& signal = data.signal[AVR];
        avr[step].assign(signal.begin() + PADDING, signal.begin() + PADDING + SAMPLES);
        mirvan::Measurements& lead = m.measurements[AVR];
        if (step == 17) {
            calibration = pipeline.configuration().calibration_mode == 1;
            // One complex as the inverted analysis names it: N, R, S, J.
            lead.PQRST_number = 1;
            for (std::size_t kind = 0; kind < mirvan::Measurements::MARK_KINDS; ++kind)
                lead.mark(kind) = mirvan::utils::create_array<int>(51);
            lead.N[0] = PADDING + 600;
            lead.R[0] = PADDING + 620;
            lead.S[0] = PADDING + 640;
            lead.J[0] = PADDING + 660;
            lead.PQRST_table = mirvan::utils::create_array<mirvan::PQRSTRow>(1);
            lead.PQRST_rows = 1;
            lead.PQRST_allocated = true;
        }
        if (step == 18) {
            for (int kind : { k::N, k::Q, k::R0, k::R, k::S, k::J })
                marks[kind] = lead.mark(static_cast<std::size_t>(kind - 1))[0];
            values = { { "aN", lead.aN[0] }, { "aQ", lead.aQ[0] }, { "aR", lead.aR[0] }, { "aS", lead.aS[0] },
                       { "QRS", lead.QRS[0] } };
        }
    });
    mirvan::MirvanResult result;
    testing::internal::CaptureStdout();
    pipeline.start(result, RATE, 1, 12, SAMPLES, leads.data());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(pipeline.get_state().get_code(), mirvan::StateCode::NO_ERROR) << pipeline.get_state().get_text();
    ASSERT_TRUE(calibration);

    std::vector<int> inverted(samples[AVR]);
    for (int& v : inverted)
        v = -v;
    EXPECT_EQ(avr[6], samples[AVR]);
    for (int step : { 8, 9, 10, 12, 13, 14, 15, 16, 17 })
        EXPECT_EQ(avr[step], inverted) << "step " << step;
    for (int step : { 18, 19, 21 })
        EXPECT_EQ(avr[step], samples[AVR]) << "step " << step;

    // Relabelled: the inverted R is the Q, the inverted S the R.
    EXPECT_EQ(marks[k::N], PADDING + 600);
    EXPECT_EQ(marks[k::Q], PADDING + 620);
    EXPECT_EQ(marks[k::R], PADDING + 640);
    EXPECT_EQ(marks[k::S], 0);
    EXPECT_EQ(marks[k::J], PADDING + 660);
    // Measured on the samples as given, as absolute levels.
    EXPECT_EQ(values["aN"], 0);
    EXPECT_EQ(values["aQ"], -900);
    EXPECT_EQ(values["aR"], 300);
    EXPECT_EQ(values["aS"], 0);
    EXPECT_EQ(values["QRS"], 60);
}

} // namespace
