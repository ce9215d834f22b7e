#pragma once

// Ten-second windows of the QT database recordings at 500 Hz around the beats
// a cardiologist marked (.q1c), and the score of a mark kind of ours against
// the cardiologist's: the suites that check the whole call's wave bounds on
// real recordings share them.

#include "markscore.h"

#include "analysis/mirvan.h"

#include "support/wfdbtestreader.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace q1c {

constexpr int RATE = 500;
constexpr long long WINDOW = 10 * RATE;
// Each reference beat is scored in the window in which it lies at least a
// second from both ends; windows start a second before the first beat.
constexpr long long STEP = 8 * RATE;
constexpr long long MARGIN = RATE;
constexpr long long TOLERANCE = 50; // samples: a mark farther off is not found

// A cardiologist's marks of one beat at 500 Hz in the recording's frame; -1
// where a bound is not marked.
struct ReferenceBeat
{
    long long beat = -1;
    long long pOnset = -1, pEnd = -1;
    long long qrsOnset = -1, qrsEnd = -1;
    long long tEnd = -1;
};

// The marked beats of a recording (empty when its .q1c cannot be read).
std::vector<ReferenceBeat> referenceBeats(const QString& record);

// One window: its first sample in the recording at 500 Hz, its leads (each
// less its window mean: the recordings carry offsets of several millivolts
// that the input check refuses) and the reference beats scored in it.
struct Window
{
    long long start = 0;
    wfdbtest::LibraryLeads leads;
    std::vector<const ReferenceBeat*> scored;
};

// Calls visit for at most maxWindows windows of the record; false with a
// reason when the recording or its marks cannot be read.
bool forEachWindow(const QString& record, int maxWindows, const std::function<void(const Window&)>& visit,
                   QString& error);

// Differences in ms of our marks from the reference marks of one kind.
struct Score : MarkScore
{
    // The nearest of ours within TOLERANCE of a reference mark (ignored
    // when it is -1); positions at 500 Hz.
    void add(long long referenceMark, const std::vector<long long>& ours);
    // A reference value (ms) with ours when found.
    void addValue(double referenceValue, bool found, double ours);
};

// The whole call on a window at a gain, its printing captured; observe sees
// the records after each step. Returns the run's state code.
int runWholeCall(const wfdbtest::LibraryLeads& leads, int gain, const mirvan::Mirvan::RecordObserver& observe);

// The recordings, gains and windows a suite scores: four windows each of
// sel100 and sel103 at gains 1 and 1000; under the sanitizers (ten times
// slower) one window of sel100 at each gain, where only failed runs are
// checked.
struct Sweep
{
    std::vector<const char*> records;
    std::vector<int> gains;
    int maxWindows = 0;
};
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
Sweep sweep();

// Calls run for every window of the sweep at every gain; expects every
// recording and its marks readable.
void forEachRun(const Sweep& sweep, const std::function<void(const Window&, int gain)>& run);

// How often the whole call ran at a gain and how often it failed.
struct Runs
{
    int runs = 0;
    int failedRuns = 0;

    void count(int code)
    {
        ++runs;
        failedRuns += code != 0 ? 1 : 0;
    }
};

// Prints one figure line: head, then "reference … found … % mean … ms sd
// … ms (… runs, … failed)" with the mean and sd in the widths given.
void printFigure(const QString& head, const Score& score, const Runs& runs, int meanWidth = 6, int sdWidth = 5);

// Figures is a suite's per-gain figures, derived from Runs.
template <typename Figures>
void expectNoFailedRuns(const std::map<int, Figures>& figures)
{
    for (const auto& [gain, f] : figures)
        EXPECT_EQ(f.failedRuns, 0) << "gain " << gain;
}

} // namespace q1c
