// The all-lead P onset and end, T end, PQ and QT of the whole call on real
// recordings against a cardiologist's marks (.q1c of the QT database).

#include "q1cwindows.h"

#include "analysis/mirvan.h"

#include "support/testdata.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using q1c::Score;

enum Kind { P_ONSET, P_END, T_END, PQ, QT, KINDS };
const char* const kKindNames[KINDS] = { "P onset (nP)", "P end (eP)", "T end (eT)", "PQ", "QT" };

struct Figures : q1c::Runs
{
    Score scores[KINDS];
};

// The all-lead block as the run left it, per all-lead complex, positions in
// the padded frame.
struct AllLead
{
    std::vector<long long> nP, eP, eT, nQRS;
    std::vector<double> pq, qt;
};

AllLead runWholeCall(const wfdbtest::LibraryLeads& window, int gain, int& code)
{
    AllLead out;
    // The result record carries the all-lead block only with lead I's
    // complexes, and these recordings have no lead I: read the block itself.
    code = q1c::runWholeCall(window, gain, [&](int step, mirvan::ECGData&, mirvan::MeasurementsByChannels& m) {
        if (step < 10)
            return;
        const mirvan::Measurements& all = m.measurements[0];
        out = {};
        const auto count = static_cast<std::size_t>(all.KolQRS > 0 ? all.KolQRS : 0);
        for (std::size_t c = 0; c < count && c < all.nQRS.size(); ++c) {
            out.nP.push_back(all.nP[c]);
            out.eP.push_back(all.eP[c]);
            out.eT.push_back(all.eT[c]);
            out.nQRS.push_back(all.nQRS[c]);
            out.pq.push_back(all.GdPQ[c]);
            out.qt.push_back(all.GdQT[c]);
        }
    });
    return out;
}

// The non-zero entries of a list, moved into the recording's frame.
std::vector<long long> present(const std::vector<long long>& marks, long long shift)
{
    std::vector<long long> out;
    for (long long m : marks)
        if (m != 0)
            out.push_back(m + shift);
    return out;
}

std::map<int, Figures> scoreRecordings(const q1c::Sweep& sweep)
{
    std::map<int, Figures> figures;
    q1c::forEachRun(sweep, [&](const q1c::Window& w, int gain) {
        int code = 0;
        const AllLead all = runWholeCall(w.leads, gain, code);
        Figures& f = figures[gain];
        f.count(code);
        const long long shift = w.start - q1c::RATE; // the padding is one second
        const std::vector<long long> nP = present(all.nP, shift), eP = present(all.eP, shift),
                                     eT = present(all.eT, shift);
        for (const q1c::ReferenceBeat* beat : w.scored) {
            f.scores[P_ONSET].add(beat->pOnset, nP);
            f.scores[P_END].add(beat->pEnd, eP);
            f.scores[T_END].add(beat->tEnd, eT);
            // The all-lead complex of the beat: the nearest QRS onset.
            long long best = -1;
            for (std::size_t c = 0; c < all.nQRS.size(); ++c) {
                if (all.nQRS[c] == 0)
                    continue;
                const long long d = std::llabs(all.nQRS[c] + shift - beat->qrsOnset);
                if (d <= q1c::TOLERANCE
                    && (best < 0 || d < std::llabs(all.nQRS[static_cast<std::size_t>(best)] + shift - beat->qrsOnset)))
                    best = static_cast<long long>(c);
            }
            const auto c = static_cast<std::size_t>(best < 0 ? 0 : best);
            const double ms = 1000.0 / q1c::RATE;
            if (beat->qrsOnset >= 0 && beat->pOnset >= 0)
                f.scores[PQ].addValue((beat->qrsOnset - beat->pOnset) * ms, best >= 0 && all.pq[c] != 0,
                                      best >= 0 ? all.pq[c] : 0);
            if (beat->qrsOnset >= 0 && beat->tEnd >= 0)
                f.scores[QT].addValue((beat->tEnd - beat->qrsOnset) * ms, best >= 0 && all.qt[c] != 0,
                                      best >= 0 ? all.qt[c] : 0);
        }
    });
    return figures;
}

void print(const std::map<int, Figures>& figures)
{
    for (const auto& [gain, f] : figures)
        for (int k = 0; k < KINDS; ++k)
            q1c::printFigure(QString::asprintf("gain %4d %-13s", gain, kKindNames[k]), f.scores[k], f, 7, 6);
}

TEST(PqtRecordings, PAndTBoundsAgainstTheCardiologistsMarks)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    const std::map<int, Figures> figures = scoreRecordings(q1c::sweep());
    print(figures);
    if (q1c::SANITIZED) {
        q1c::expectNoFailedRuns(figures);
        return;
    }
    // Guards at the measured level (figures in the issue note). At gain 1
    // the detector's thresholds are 0: its false beats between the true ones
    // leave diastolic intervals too short for a P wave, so no lead keeps
    // more than three and most P waves go; the T ends of the few true
    // complexes are found. Only the shares are guarded there. (Since the
    // delineator takes only marks closer than 150 ms for one beat, the false
    // beats keep more complexes: a few P waves are found, fewer T ends.)
    struct Guard
    {
        int gain;
        Kind kind;
        double share, mean, sd;
    };
    const Guard guards[] = {
        { 1000, P_ONSET, 1.0, 5.7, 8.6 }, { 1000, P_END, 1.0, 2.4, 7.9 }, { 1000, T_END, 1.0, -5.1, 16.6 },
        { 1000, PQ, 1.0, -0.3, 11.4 },    { 1000, QT, 1.0, -10.4, 19.4 }, { 1, P_ONSET, 0.06, 0, 0 },
        { 1, P_END, 0.06, 0, 0 },         { 1, T_END, 0.04, 0, 0 },       { 1, PQ, 0.06, 0, 0 },
        { 1, QT, 0.08, 0, 0 },
    };
    for (const auto& [gain, f] : figures) {
        EXPECT_EQ(f.runs, 7) << "gain " << gain;
        EXPECT_EQ(f.failedRuns, 0) << "gain " << gain;
        for (const Score& s : f.scores)
            EXPECT_EQ(s.reference, 60) << "gain " << gain;
    }
    for (const Guard& g : guards) {
        SCOPED_TRACE(std::string(kKindNames[g.kind]) + " at gain " + std::to_string(g.gain));
        const Score& s = figures.at(g.gain).scores[g.kind];
        EXPECT_GE(s.share(), g.share);
        if (g.gain == 1)
            continue;
        EXPECT_NEAR(s.mean(), g.mean, 3);
        EXPECT_LE(s.sd(), g.sd + 2);
    }
}

} // namespace
