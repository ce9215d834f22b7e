// The all-lead QRS onset and end of the whole call on real recordings against
// a cardiologist's QRS bounds (.q1c of the QT database recordings).

#include "q1cwindows.h"

#include "analysis/mirvan.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using q1c::Score;

struct Figures
{
    Score onset;
    Score end;
    int runs = 0;
    int failed_runs = 0;
};

// The all-lead QRS bounds of the last all-lead step a run reached, in the
// padded frame.
struct AllLeadBounds
{
    std::vector<long long> onsets;
    std::vector<long long> ends;
};

AllLeadBounds run_whole_call(const wfdbtest::LibraryLeads& window, int gain, int& code)
{
    AllLeadBounds bounds;
    mirvan::Mirvan pipeline;
    pipeline.configuration().log_level = 0;
    // The result record carries as many all-lead complexes as lead I has
    // complexes, and these recordings have no lead I: read the block itself,
    // as far as the present leads' complexes go.
    pipeline.set_record_observer([&](int step, mirvan::ECGData& data, mirvan::MeasurementsByChannels& m) {
        if (step < 10)
            return;
        const mirvan::Measurements& all = m.measurements[0];
        std::size_t complexes = 0;
        for (unsigned lead = 0; lead < 12; ++lead)
            if (data.channel_present.test(lead) && m.measurements[lead].PQRST_number > 0)
                complexes = std::max(complexes, static_cast<std::size_t>(m.measurements[lead].PQRST_number));
        bounds = {};
        for (std::size_t k = 0; k < complexes && k < all.nQRS.size(); ++k)
            if (all.nQRS[k] != 0)
                bounds.onsets.push_back(all.nQRS[k]);
        for (std::size_t k = 0; k < complexes && k < all.eQRS.size(); ++k)
            if (all.eQRS[k] != 0)
                bounds.ends.push_back(all.eQRS[k]);
    });
    mirvan::MirvanResult result;
    const std::vector<const int*> pointers = window.pointers();
    testing::internal::CaptureStdout();
    pipeline.start(result, window.rate, gain, 12, window.samples, pointers.data());
    testing::internal::GetCapturedStdout();
    code = static_cast<int>(pipeline.get_state().get_code());
    return bounds;
}

std::map<int, Figures> score_recordings(const std::vector<const char*>& records, const std::vector<int>& gains,
                                        int max_windows)
{
    std::map<int, Figures> figures;
    for (const char* name : records) {
        QString error;
        const bool read = q1c::forEachWindow(QString::fromLatin1(name), max_windows, [&](const q1c::Window& w) {
            for (const int gain : gains) {
                int code = 0;
                AllLeadBounds bounds = run_whole_call(w.leads, gain, code);
                Figures& f = figures[gain];
                ++f.runs;
                f.failed_runs += code != 0 ? 1 : 0;
                // Into the recording's frame (the padding is one second).
                for (long long& v : bounds.onsets)
                    v += w.start - q1c::RATE;
                for (long long& v : bounds.ends)
                    v += w.start - q1c::RATE;
                for (const q1c::ReferenceBeat* beat : w.scored) {
                    f.onset.add(beat->qrsOnset, bounds.onsets);
                    f.end.add(beat->qrsEnd, bounds.ends);
                }
            }
        }, error);
        EXPECT_TRUE(read) << name << ": " << error.toStdString();
    }
    return figures;
}

void print(const std::map<int, Figures>& figures)
{
    for (const auto& [gain, f] : figures) {
        for (const auto& [label, s] : { std::make_pair("QRS onset (nQRS)", &f.onset), std::make_pair("QRS end (eQRS)", &f.end) })
            std::printf("gain %4d %-16s reference %3d found %5.1f %% mean %6.1f ms sd %5.1f ms (%d runs, %d failed)\n",
                        gain, label, s->reference, 100 * s->share(), s->mean(), s->sd(), f.runs, f.failed_runs);
    }
}

TEST(AllLeadRecordings, QrsBoundsAgainstTheCardiologistsMarks)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers (ten times slower) one window at each gain.
    const std::map<int, Figures> figures = score_recordings({ "sel100" }, { 1, 1000 }, 1);
    print(figures);
    for (const auto& [gain, f] : figures)
        EXPECT_EQ(f.failed_runs, 0) << "gain " << gain;
#else
    const std::map<int, Figures> figures = score_recordings({ "sel100", "sel103" }, { 1, 1000 }, 4);
    print(figures);
    // Guards at the measured level (figures in the issue note). At gain 1
    // the detector's thresholds are 0 and its false beats pull the leads'
    // complexes onto the first beats of the window, so only the marks of its
    // first half are found.
    struct Guard
    {
        int gain;
        bool onset;
        double share, mean, sd;
    };
    const Guard guards[] = {
        { 1000, true, 0.98, 5.3, 9.1 }, { 1000, false, 0.98, 4.1, 8.6 },
        { 1, true, 0.45, 7.9, 12.2 },   { 1, false, 0.45, 3.2, 9.0 },
    };
    for (const Guard& g : guards) {
        SCOPED_TRACE(std::string(g.onset ? "onset" : "end") + " at gain " + std::to_string(g.gain));
        const Figures& f = figures.at(g.gain);
        const Score& s = g.onset ? f.onset : f.end;
        EXPECT_EQ(f.runs, 7);
        EXPECT_EQ(f.failed_runs, 0);
        EXPECT_EQ(s.reference, 60);
        EXPECT_GE(s.share(), g.share);
        EXPECT_NEAR(s.mean(), g.mean, 3);
        EXPECT_LE(s.sd(), g.sd + 2);
    }
#endif
}

} // namespace
