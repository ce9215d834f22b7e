// The whole call on real recordings: the outcome of ten-second windows is
// printed and kept as a regression baseline. The baseline holds what the
// stages on main gave when it was taken; whenever a stage lands or changes,
// the figures change and this table is updated from the printed lines (the
// change is then reviewed like any other change of results).

#include "analysisinputstages.h"

#include "analysis/mirvanmain.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using mirvan::MirvanResult;

struct Outcome {
    int code = -1;
    double heartRate = 0;
    int qrsCount = 0; // KolG_QRS
    double pq = 0, qrs = 0, qt = 0, rr = 0; // means of the non-zero all-lead values, ms
    double angleP = 0, angleQRS = 0, angleT = 0;
    int axisClass = 0;
    std::string codes; // diagnosis codes, space-separated
};

double nonZeroMean(const std::vector<double>& values)
{
    double sum = 0;
    int count = 0;
    for (const double v : values) {
        if (v != 0) {
            sum += v;
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / count;
}

Outcome runWholeCall(const wfdbtest::LibraryLeads& leads, int gain)
{
    Outcome outcome;
    MirvanResult result;
    const std::vector<const int*> pointers = leads.pointers();
    testing::internal::CaptureStdout();
    const auto state = mirvan::measure_and_analyze(result, leads.rate, gain, 12, leads.samples, pointers.data());
    std::fflush(stdout);
    const std::string output = testing::internal::GetCapturedStdout();
    outcome.code = state.first;
    // The rate is printed by every finished interpretation.
    const std::string marker = "ECGAnalyzer::calculate_heartrate: Heartrate ";
    const std::size_t at = output.find(marker);
    if (at != std::string::npos)
        outcome.heartRate = std::atof(output.c_str() + at + marker.size());
    outcome.qrsCount = result.KolG_QRS;
    outcome.pq = nonZeroMean(result.GdPQ);
    outcome.qrs = nonZeroMean(result.GdQRS);
    outcome.qt = nonZeroMean(result.GdQT);
    outcome.rr = nonZeroMean(result.GRR);
    outcome.angleP = result.angle_P;
    outcome.angleQRS = result.angle_QRS;
    outcome.angleT = result.angle_T;
    outcome.axisClass = static_cast<int>(result.eah_state);
    for (const auto code : result.diagnoses)
        outcome.codes += (outcome.codes.empty() ? "" : " ") + std::to_string(static_cast<int>(code));
    return outcome;
}

struct Baseline {
    const char* record;
    int rate;
    int gain;
    Outcome expected;
};

// Taken on main with every stage built. Every run ends in code 0: a lead is
// present unless all its samples are zero, whatever the gain, and an absent
// lead is never searched (so the absent slots of sel100, sel103 and 100 cost
// nothing). Where lead I is absent (sel100, sel103, 100) the all-lead values
// come from the first lead with complexes; their axis angles stay 0, since
// leads I and aVF are absent.
const std::vector<Baseline> kBaseline = {
#include "wholecallbaseline.inc"
};

std::string describe(const Outcome& o)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "{ %d, %.4f, %d, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %d, \"%s\" }", o.code, o.heartRate,
                  o.qrsCount, o.pq, o.qrs, o.qt, o.rr, o.angleP, o.angleQRS, o.angleT, o.axisClass, o.codes.c_str());
    return line;
}

TEST(WholeCallBaseline, RecordingsAgreeWithTheBaseline)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    struct Run {
        const char* record;
        int rate;
        bool lessMean;
    };
    std::vector<Run> runs = {
        { "s0010_re", 1000, false }, { "s0010_re", 800, false }, { "s0010_re", 500, false },
        { "s0010_re", 250, false },  { "sel100", 250, true },    { "sel103", 250, true },
        { "100", 500, true },
    };
    std::vector<int> gains = { 1, 1000 };
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers (ten times slower) two runs at the application's gain.
    runs = { { "s0010_re", 500, false }, { "sel100", 250, true } };
    gains = { 1 };
#endif
    for (const Run& run : runs) {
        wfdbtest::LibraryLeads leads;
        QString error;
        ASSERT_TRUE(recordingWindow(testdata::recordingPath(QString::fromLatin1(run.record) + ".hea"), run.rate, run.lessMean,
                           leads, error))
            << run.record << ": " << error.toStdString();
        for (const int gain : gains) {
            const Outcome got = runWholeCall(leads, gain);
            const std::string printed = describe(got);
            std::printf("{ \"%s\", %d, %d, %s },\n", run.record, run.rate, gain, printed.c_str());
            const Baseline* expected = nullptr;
            for (const Baseline& b : kBaseline)
                if (run.record == std::string(b.record) && b.rate == run.rate && b.gain == gain)
                    expected = &b;
            if (expected == nullptr) {
                ADD_FAILURE() << "no baseline for " << run.record << " " << run.rate << " " << gain;
                continue;
            }
            const Outcome& e = expected->expected;
            const std::string label = std::string(run.record) + " " + std::to_string(run.rate) + " Hz gain " +
                std::to_string(gain) + ": " + printed;
            EXPECT_EQ(got.code, e.code) << label;
            EXPECT_NEAR(got.heartRate, e.heartRate, 1e-3) << label;
            EXPECT_EQ(got.qrsCount, e.qrsCount) << label;
            EXPECT_NEAR(got.pq, e.pq, 1e-3) << label;
            EXPECT_NEAR(got.qrs, e.qrs, 1e-3) << label;
            EXPECT_NEAR(got.qt, e.qt, 1e-3) << label;
            EXPECT_NEAR(got.rr, e.rr, 1e-3) << label;
            EXPECT_NEAR(got.angleP, e.angleP, 1e-3) << label;
            EXPECT_NEAR(got.angleQRS, e.angleQRS, 1e-3) << label;
            EXPECT_NEAR(got.angleT, e.angleT, 1e-3) << label;
            EXPECT_EQ(got.axisClass, e.axisClass) << label;
            EXPECT_EQ(got.codes, e.codes) << label;
        }
    }
}

// Every ten-second window of each recording, one after the other, at the
// rates the application and the recordings use: a lead in which the
// delineator finds no complex is left out of the run like a weak lead, so no
// window ends in code 8 for it. The codes per recording, and every window
// that fails, are printed.
TEST(WholeCallBaseline, NoWindowStopsForALeadWithoutComplexes)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "hundreds of whole calls: left to the unsanitized builds";
#endif
    struct Run
    {
        const char* record;
        int rate;
        bool lessMean;
        std::vector<int> gains;
    };
    // At 250 Hz also the units of the three-lead device's records (645 per
    // millivolt), where the delineator's flat rule differs from the reader's.
    const Run runs[] = {
        { "s0010_re", 1000, false, { 1, 1000 } },
        { "s0010_re", 500, false, { 1, 1000 } },
        { "sel100", 250, true, { 1, 645, 1000 } },
        { "sel103", 250, true, { 1, 645, 1000 } },
        { "100", 500, true, { 1, 1000 } },
    };
    constexpr int kSeconds = 10;
    for (const Run& run : runs) {
        wfdbtest::LibraryLeads whole;
        QString error;
        ASSERT_TRUE(wfdbtest::loadLibraryLeads(
            testdata::recordingPath(QString::fromLatin1(run.record) + ".hea"), whole, error, -1))
            << run.record << ": " << error.toStdString();
        const int length = kSeconds * whole.rate;
        for (const int gain : run.gains) {
            std::map<int, int> codes;
            std::vector<std::string> stopped;
            for (int start = 0; start + length <= whole.samples; start += length) {
                wfdbtest::LibraryLeads part = whole;
                for (auto& lead : part.leads) {
                    lead.assign(lead.begin() + start, lead.begin() + start + length);
                    if (run.lessMean)
                        subtractMean(lead);
                }
                part.samples = length;
                const wfdbtest::LibraryLeads leads
                    = run.rate == part.rate ? part : convertedLeads(part, run.rate);
                const std::vector<const int*> pointers = leads.pointers();
                MirvanResult result;
                testing::internal::CaptureStdout();
                const auto state = mirvan::measure_and_analyze(
                    result, leads.rate, gain, 12, leads.samples, pointers.data());
                std::fflush(stdout);
                testing::internal::GetCapturedStdout();
                ++codes[state.first];
                if (state.first != 0)
                    std::printf("%s %d Hz gain %d, window at %d s: code %d %s\n", run.record, run.rate, gain,
                        start / whole.rate, state.first, state.second.c_str());
                if (state.second.find("no P-QRS-T complexes") != std::string::npos)
                    stopped.push_back(std::to_string(start / whole.rate) + " s: " + state.second);
            }
            std::string line;
            for (const auto& code : codes)
                line += " code " + std::to_string(code.first) + ": " + std::to_string(code.second);
            std::printf(
                "%s %d Hz gain %d, windows by code:%s\n", run.record, run.rate, gain, line.c_str());
            EXPECT_TRUE(stopped.empty())
                << run.record << " " << run.rate << " Hz: " << stopped.size()
                << " windows stopped, the first at " << stopped.front();
        }
    }
}

// No array is read out of its bounds: twenty or thirty seconds of each
// recording at the rates the application and the recordings use (a P search
// of a beat at the block's start once read before it).
TEST(WholeCallBaseline, NoBoundsMessageOnTheRecordings)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    struct Run {
        const char* record;
        int rate;
        bool lessMean;
        int seconds;
        std::vector<int> gains;
    };
    std::vector<Run> runs = {
        { "s0010_re", 500, false, 30, { 1, 1000 } }, { "s0010_re", 1000, false, 20, { 1000 } },
        { "100", 500, true, 20, { 1000 } },          { "sel100", 250, true, 20, { 1000 } },
        { "sel103", 250, true, 20, { 1000 } },
    };
#if defined(__SANITIZE_ADDRESS__)
    // The messages come from the arrays' own bounds check, the same in every
    // build: the sanitizer tree (ten times slower) leaves them to the others.
    GTEST_SKIP() << "bounds messages are checked in the unsanitized builds";
#endif
    for (const Run& run : runs) {
        wfdbtest::LibraryLeads leads;
        QString error;
        ASSERT_TRUE(recordingWindow(testdata::recordingPath(QString::fromLatin1(run.record) + ".hea"), run.rate, run.lessMean,
                           leads, error, run.seconds))
            << run.record << ": " << error.toStdString();
        const std::vector<const int*> pointers = leads.pointers();
        for (const int gain : run.gains) {
            MirvanResult result;
            testing::internal::CaptureStdout();
            const auto state = mirvan::measure_and_analyze(result, leads.rate, gain, 12, leads.samples, pointers.data());
            std::fflush(stdout);
            const std::string output = testing::internal::GetCapturedStdout();
            std::size_t messages = 0;
            std::string first;
            for (std::size_t at = output.find("out of bounds"); at != std::string::npos;
                 at = output.find("out of bounds", at + 1)) {
                if (messages++ == 0)
                    first = output.substr(at, output.find('\n', at) - at);
            }
            EXPECT_EQ(messages, 0u) << run.record << " " << run.rate << " Hz gain " << gain << " (code " << state.first
                                    << "): " << first;
        }
    }
}

} // namespace
