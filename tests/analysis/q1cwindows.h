#pragma once

// Ten-second windows of the QT database recordings at 500 Hz around the beats
// a cardiologist marked (.q1c), and the score of a mark kind of ours against
// the cardiologist's: the suites that check the whole call's wave bounds on
// real recordings share them.

#include "support/wfdbtestreader.h"

#include <QString>

#include <functional>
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
struct Score
{
    int reference = 0;
    std::vector<double> differences; // ms

    double share() const;
    double mean() const;
    double sd() const;
    // The nearest of ours within TOLERANCE of a reference mark (ignored
    // when it is -1); positions at 500 Hz.
    void add(long long referenceMark, const std::vector<long long>& ours);
    // A reference value (ms) with ours when found.
    void addValue(double referenceValue, bool found, double ours);
};

} // namespace q1c
