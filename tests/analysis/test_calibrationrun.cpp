// The driver's handling of lead aVR in calibration mode: analysed with its
// sign inverted, given back at the end, its marks relabelled and measured
// again on the samples as given.

#include "analysisinputstages.h"

#include "analysis/mirvan.h"
#include "analysis/qrsbounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

namespace k = mirvan::mark_kind;

constexpr unsigned AVR = 3;
constexpr int SAMPLES = 3000;

// A calibration record at 1000 Hz (the working rate makes it one), and one at
// 500 Hz whose lead III is all zero. The inverted analysis of aVR names its
// complex N, R, S, J at 1000 Hz and N, Q, R, J at 500 Hz, where the
// relabelling gives an S wave.
TEST(CalibrationRun, AVRIsAnalysedInvertedAndMeasuredAsGiven)
{
    struct Case {
        int rate;
        bool withQ;
        // Relabelled marks (from the padding's end) and values as given.
        int q, r, s;
        double aQ, aR, aS, qrs;
    };
    const Case cases[] = {
        // The inverted R is the Q, the inverted S the R.
        { 1000, false, 20, 40, 0, -900, 300, 0, 60 },
        // The inverted Q (700 high as given) is the R, the inverted R the S.
        { 500, true, 0, 10, 20, 0, 700, -900, 120 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const int padding = c.rate == 1000 ? 1000 : 500;
        wfdbtest::LibraryLeads sawtooth = sawtoothLeads(SAMPLES, c.rate);
        std::vector<std::vector<int>>& samples = sawtooth.leads;
        if (c.rate != 1000)
            std::fill(samples[2].begin(), samples[2].end(), 0);
        // aVR's complex as given: a deep wave at 620 and a positive one at
        // 640 (1000 Hz), or a positive one at 610 and a deep one at 620.
        if (c.withQ) {
            samples[AVR][610] = 700;
            samples[AVR][620] = -900;
        } else {
            samples[AVR][620] = -900;
            samples[AVR][640] = 300;
        }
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
            avr[step].assign(signal.begin() + padding, signal.begin() + padding + SAMPLES);
            mirvan::Measurements& lead = m.measurements[AVR];
            if (step == 17) {
                calibration = pipeline.configuration().calibration_mode == 1;
                // One complex as the inverted analysis names it.
                lead.PQRST_number = 1;
                for (std::size_t kind = 0; kind < mirvan::Measurements::MARK_KINDS; ++kind)
                    lead.mark(kind) = mirvan::utils::create_array<int>(51);
                lead.N[0] = padding + 600;
                if (c.withQ) {
                    lead.Q[0] = padding + 610;
                    lead.R[0] = padding + 620;
                } else {
                    lead.R[0] = padding + 620;
                    lead.S[0] = padding + 640;
                }
                lead.J[0] = padding + 660;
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
        pipeline.start(result, c.rate, 1, 12, SAMPLES, leads.data());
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

        EXPECT_EQ(marks[k::N], padding + 600);
        EXPECT_EQ(marks[k::Q], c.q == 0 ? 0 : padding + 600 + c.q);
        EXPECT_EQ(marks[k::R], padding + 600 + c.r);
        EXPECT_EQ(marks[k::S], c.s == 0 ? 0 : padding + 600 + c.s);
        EXPECT_EQ(marks[k::J], padding + 660);
        // Measured on the samples as given, as absolute levels.
        EXPECT_EQ(values["aN"], 0);
        EXPECT_EQ(values["aQ"], c.aQ);
        EXPECT_EQ(values["aR"], c.aR);
        EXPECT_EQ(values["aS"], c.aS);
        EXPECT_EQ(values["QRS"], c.qrs);
    }
}

} // namespace
