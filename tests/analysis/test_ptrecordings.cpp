// Each lead's own P onset, P end and T end, as the per-lead P and T stage
// leaves them, on real recordings against a cardiologist's marks (.q1c of
// the QT database recordings).

#include "q1cwindows.h"

#include "analysis/mirvan.h"

#include "support/testdata.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct LeadFigures
{
    q1c::Score pOnset, pEnd, tEnd;
};

struct GainFigures : q1c::Runs
{
    std::map<unsigned, LeadFigures> leads;
};

// The marks of every present lead right after the stage, in the padded frame.
struct LeadMarks
{
    std::vector<long long> p0, p1, t1;
};

std::map<unsigned, LeadMarks> runWholeCall(const wfdbtest::LibraryLeads& window, int gain, int& code)
{
    std::map<unsigned, LeadMarks> marks;
    code = q1c::runWholeCall(window, gain, [&](int step, mirvan::ECGData& data, mirvan::MeasurementsByChannels& m) {
        if (step != 13)
            return;
        for (unsigned lead = 0; lead < 12; ++lead) {
            if (!data.channel_present.test(lead))
                continue;
            const mirvan::Measurements& record = m.measurements[lead];
            LeadMarks& out = marks[lead];
            for (int c = 0; c < record.PQRST_number; ++c) {
                const auto i = static_cast<std::size_t>(c);
                if (record.P0[i] != 0)
                    out.p0.push_back(record.P0[i]);
                if (record.P1[i] != 0)
                    out.p1.push_back(record.P1[i]);
                if (record.T1[i] != 0)
                    out.t1.push_back(record.T1[i]);
            }
        }
    });
    return marks;
}

std::map<int, GainFigures> scoreRecordings(const q1c::Sweep& sweep)
{
    std::map<int, GainFigures> figures;
    q1c::forEachRun(sweep, [&](const q1c::Window& window, int gain) {
        int code = 0;
        std::map<unsigned, LeadMarks> marks = runWholeCall(window.leads, gain, code);
        GainFigures& g = figures[gain];
        g.count(code);
        for (auto& [lead, m] : marks) {
            // Into the recording's frame (the padding is one second).
            for (auto* list : { &m.p0, &m.p1, &m.t1 })
                for (long long& v : *list)
                    v += window.start - q1c::RATE;
            LeadFigures& f = g.leads[lead];
            for (const q1c::ReferenceBeat* beat : window.scored) {
                f.pOnset.add(beat->pOnset, m.p0);
                f.pEnd.add(beat->pEnd, m.p1);
                f.tEnd.add(beat->tEnd, m.t1);
            }
        }
    });
    return figures;
}

void print(const std::map<int, GainFigures>& figures)
{
    for (const auto& [gain, g] : figures)
        for (const auto& [lead, f] : g.leads)
            for (const auto& [label, s] : { std::make_pair("P onset (P0)", &f.pOnset), std::make_pair("P end (P1)", &f.pEnd),
                                            std::make_pair("T end (T1)", &f.tEnd) })
                q1c::printFigure(QString::asprintf("gain %4d lead %2u %-13s", gain, lead, label), *s, g);
}

TEST(PTRecordings, EachLeadsPAndTBoundsAgainstTheCardiologistsMarks)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    const std::map<int, GainFigures> figures = scoreRecordings(q1c::sweep());
    print(figures);
    if (q1c::SANITIZED) {
        q1c::expectNoFailedRuns(figures);
        return;
    }
    // Guards at the measured level (figures in the issue note). Lead II
    // carries both recordings' first signal, V2 (7) sel103's second and V5
    // (10) sel100's. At gain 1 the detector's thresholds are 0 and its false
    // beats leave few complexes in place, so few marks are found there; mean
    // and spread are guarded where at least half of the marks are found.
    enum Kind { Onset, End, TEnd };
    struct Guard
    {
        int gain;
        unsigned lead;
        Kind kind;
        double share, mean, sd;
    };
    const Guard guards[] = {
        { 1000, 1, Onset, 1.0, 5.7, 8.6 },  { 1000, 1, End, 1.0, 2.4, 7.9 },   { 1000, 1, TEnd, 0.93, -7.8, 16.8 },
        { 1000, 7, Onset, 0.16, 0, 0 },     { 1000, 7, End, 0.16, 0, 0 },      { 1000, 7, TEnd, 1.0, -2.9, 16.9 },
        { 1000, 10, Onset, 0.6, 34.1, 15.4 }, { 1000, 10, End, 0.6, -4.6, 7.9 }, { 1000, 10, TEnd, 1.0, -14.6, 18.2 },
        { 1, 1, Onset, 0.23, 0, 0 },        { 1, 1, End, 0.23, 0, 0 },         { 1, 1, TEnd, 0.03, 0, 0 },
        { 1, 7, TEnd, 0.03, 0, 0 },         { 1, 10, Onset, 0.3, 0, 0 },       { 1, 10, End, 0.3, 0, 0 },
    };
    for (const Guard& g : guards) {
        SCOPED_TRACE(testing::Message() << "gain " << g.gain << " lead " << g.lead << " kind " << g.kind);
        const GainFigures& gf = figures.at(g.gain);
        EXPECT_EQ(gf.runs, 7);
        EXPECT_EQ(gf.failedRuns, 0);
        const LeadFigures& f = gf.leads.at(g.lead);
        const q1c::Score& s = g.kind == Onset ? f.pOnset : (g.kind == End ? f.pEnd : f.tEnd);
        EXPECT_EQ(s.reference, g.lead == 1 ? 60 : 30);
        EXPECT_GE(s.share(), g.share - 0.02);
        if (g.share >= 0.5) {
            EXPECT_NEAR(s.mean(), g.mean, 3);
            EXPECT_LE(s.sd(), g.sd + 2);
        }
    }
}

} // namespace
