// The all-lead QRS onset and end of the whole call on real recordings against
// a cardiologist's QRS bounds (.q1c of the QT database recordings).

#include "q1cwindows.h"

#include "analysis/mirvan.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using q1c::Score;

struct Figures : q1c::Runs
{
    Score onset;
    Score end;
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
    // The result record carries as many all-lead complexes as lead I has
    // complexes, and these recordings have no lead I: read the block itself,
    // as far as the present leads' complexes go.
    code = q1c::runWholeCall(window, gain, [&](int step, mirvan::ECGData& data, mirvan::MeasurementsByChannels& m) {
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
    return bounds;
}

std::map<int, Figures> score_recordings(const q1c::Sweep& sweep)
{
    std::map<int, Figures> figures;
    q1c::forEachRun(sweep, [&](const q1c::Window& w, int gain) {
        int code = 0;
        AllLeadBounds bounds = run_whole_call(w.leads, gain, code);
        Figures& f = figures[gain];
        f.count(code);
        // Into the recording's frame (the padding is one second).
        for (long long& v : bounds.onsets)
            v += w.start - q1c::RATE;
        for (long long& v : bounds.ends)
            v += w.start - q1c::RATE;
        for (const q1c::ReferenceBeat* beat : w.scored) {
            f.onset.add(beat->qrsOnset, bounds.onsets);
            f.end.add(beat->qrsEnd, bounds.ends);
        }
    });
    return figures;
}

void print(const std::map<int, Figures>& figures)
{
    for (const auto& [gain, f] : figures) {
        for (const auto& [label, s] : { std::make_pair("QRS onset (nQRS)", &f.onset), std::make_pair("QRS end (eQRS)", &f.end) })
            q1c::printFigure(QString::asprintf("gain %4d %-16s", gain, label), *s, f);
    }
}

TEST(AllLeadRecordings, QrsBoundsAgainstTheCardiologistsMarks)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    const std::map<int, Figures> figures = score_recordings(q1c::sweep());
    print(figures);
    if (q1c::SANITIZED) {
        q1c::expectNoFailedRuns(figures);
        return;
    }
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
        { 1, true, 0.5, 7.0, 9.3 },     { 1, false, 0.5, -1.4, 10.2 },
    };
    for (const Guard& g : guards) {
        SCOPED_TRACE(std::string(g.onset ? "onset" : "end") + " at gain " + std::to_string(g.gain));
        const Figures& f = figures.at(g.gain);
        const Score& s = g.onset ? f.onset : f.end;
        EXPECT_EQ(f.runs, 7);
        EXPECT_EQ(f.failedRuns, 0);
        EXPECT_EQ(s.reference, 60);
        EXPECT_GE(s.share(), g.share);
        EXPECT_NEAR(s.mean(), g.mean, 3);
        EXPECT_LE(s.sd(), g.sd + 2);
    }
}

} // namespace
