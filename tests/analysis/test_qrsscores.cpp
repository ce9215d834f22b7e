// The QRS detector and the beat filter on real recordings, scored against the
// reference beat annotations.

#include "analysis/measurer.h"

#include "analysisinputstages.h"

#include "support/beatscorer.h"
#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 500;
constexpr int kWindow = 10 * kRate;    // 10 s windows
constexpr int kEdge = kRate / 2;       // reference beats in the first and last half second are not scored
constexpr int kTolerance = kRate * 150 / 1000; // 150 ms

struct RecordingScore {
    wfdbtest::BeatScore detected; // after find_qrs
    wfdbtest::BeatScore filtered; // after filter_N
};

// A recording at 500 Hz with its reference beats in 500 Hz samples.
struct Recording {
    wfdbtest::LibraryLeads leads;
    std::vector<std::int64_t> reference;
};

bool loadRecording(const QString& name, Recording& recording)
{
    wfdbtest::LibraryLeads source;
    QString error;
    if (!wfdbtest::loadLibraryLeads(testdata::recordingPath(name + ".hea"), source, error)) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    QFile file(testdata::recordingPath(name + ".atr"));
    std::vector<wfdbtest::Annotation> annotations;
    if (!file.open(QIODevice::ReadOnly) || !wfdbtest::readAnnotations(file.readAll(), annotations, error)) {
        ADD_FAILURE() << "cannot read " << name.toStdString() << ".atr " << error.toStdString();
        return false;
    }
    for (const auto& annotation : annotations) {
        if (wfdbtest::isBeat(annotation.type))
            recording.reference.push_back(std::llround(static_cast<double>(annotation.time) * kRate / source.rate));
    }
    recording.leads = convertedLeads(source, kRate);
    return true;
}

// One 10-second window through reader, preparer, FIR, find_qrs and filter_N,
// scored before and after the beat filter.
void scoreWindow(const Recording& recording, int start, int gain, RecordingScore& score)
{
    wfdbtest::LibraryLeads window;
    window.rate = kRate;
    window.samples = kWindow;
    window.present = recording.leads.present;
    for (const auto& lead : recording.leads.leads) {
        // The recordings keep the DC offset of their amplifier (several
        // millivolts in the QT database), which the library's amplitude
        // limit refuses; a device passes AC-coupled leads, so each window is
        // taken about its own mean.
        window.leads.emplace_back(lead.begin() + start, lead.begin() + start + kWindow);
        long long sum = 0;
        for (int v : window.leads.back())
            sum += v;
        const int mean = static_cast<int>(std::llround(static_cast<double>(sum) / kWindow));
        for (int& v : window.leads.back())
            v -= mean;
    }

    // The slots up to the last one that holds a lead (V5 is slot 10, V2 slot 7).
    unsigned char leadCount = 0;
    for (std::size_t slot = 0; slot < window.present.size(); ++slot) {
        if (window.present[slot])
            leadCount = static_cast<unsigned char>(slot + 1);
    }
    InputStages stages;
    stages.keepInput = false;
    stages.run(window, kRate, gain, leadCount);
    mirvan::Measurer measurer { stages.configuration, stages.state, stages.log, stages.preparer };
    mirvan::MeasurementsByChannels measurements;
    EXPECT_FALSE(stages.state.is_not_default_state()) << stages.state.get_text();
    EXPECT_EQ(stages.configuration.calibration_mode, 0);
    const auto windowBeats = [&] {
        std::vector<std::int64_t> times;
        for (int k = 0; k < stages.data.fiducial_points_number; ++k)
            times.push_back(start + stages.data.fiducial_points_time[static_cast<std::size_t>(k)]
                            - stages.data.front_ecg_offset);
        return times;
    };
    // Driver steps 8 and 9.
    measurer.find_qrs(stages.data, measurements);
    score.detected.add(wfdbtest::scoreBeats(recording.reference, windowBeats(), kTolerance, start + kEdge,
                                            start + kWindow - kEdge));
    stages.filter.filter_N(stages.data, measurements);
    stages.preparer.reallocate_annotation_structs(stages.data);
    EXPECT_FALSE(stages.state.is_not_default_state()) << stages.state.get_text();
    score.filtered.add(wfdbtest::scoreBeats(recording.reference, windowBeats(), kTolerance, start + kEdge,
                                            start + kWindow - kEdge));
}

// Consecutive windows over the first 15 minutes of the recording (all of a
// QT database record, half of an MIT-BIH one, which keeps the sanitizer run
// short).
RecordingScore scoreRecording(const Recording& recording, int gain)
{
    constexpr int kLength = 15 * 60 * kRate;
    RecordingScore score;
    for (int start = 0; start + kWindow <= std::min(recording.leads.samples, kLength); start += kWindow)
        scoreWindow(recording, start, gain, score);
    return score;
}

void print(const char* record, int gain, const char* stage, const wfdbtest::BeatScore& s)
{
    std::printf("%-7s gain %4d %-8s TP %5lld FN %4lld FP %4lld  Se %6.2f %%  +P %6.2f %%  "
                "detected - reference: mean %+6.2f sd %5.2f median %+5.1f samples at 500 Hz\n",
                record, gain, stage, s.truePositives, s.falseNegatives, s.falsePositives, s.sensitivity(),
                s.positivePredictivity(), s.meanDifference(), s.differenceDeviation(), s.medianDifference());
}

// Sensitivity and positive predictivity in percent, before and after the
// beat filter, as measured and rounded down to a tenth of a percent. At gain 1
// every detector threshold is 0, so every primary filter peak at least
// rr_minimum after the previous beat (T waves included) is a beat; at gain
// 1000 (the recordings' microvolts per millivolt) the thresholds hold, and
// the misses are the last beat of each window, which stays the detector's
// newest peak.
struct Guard {
    int gain;
    double detectedSe, detectedPP, filteredSe, filteredPP;
};

void checkRecording(const char* record, std::initializer_list<Guard> guards)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    Recording recording;
    if (!loadRecording(QString::fromLatin1(record), recording))
        return;
    for (const Guard& guard : guards) {
        SCOPED_TRACE(testing::Message() << record << " at gain " << guard.gain);
        const RecordingScore s = scoreRecording(recording, guard.gain);
        print(record, guard.gain, "detected", s.detected);
        print(record, guard.gain, "filtered", s.filtered);
        EXPECT_GE(s.detected.sensitivity(), guard.detectedSe);
        EXPECT_GE(s.detected.positivePredictivity(), guard.detectedPP);
        EXPECT_GE(s.filtered.sensitivity(), guard.filteredSe);
        EXPECT_GE(s.filtered.positivePredictivity(), guard.filteredPP);
    }
}

TEST(QrsScores, Sel100)
{
    checkRecording("sel100", { { 1, 95.0, 47.4, 94.9, 48.4 }, { 1000, 96.3, 100.0, 96.3, 100.0 } });
}

TEST(QrsScores, Sel103)
{
    checkRecording("sel103", { { 1, 100.0, 42.9, 100.0, 43.2 }, { 1000, 95.0, 100.0, 95.0, 100.0 } });
}

TEST(QrsScores, Mitbih100)
{
    checkRecording("100", { { 1, 94.1, 47.2, 94.1, 47.9 }, { 1000, 96.6, 100.0, 96.6, 100.0 } });
}

TEST(BeatScorer, PairsClosestFirstWithinTheToleranceAndCountsOnlyTheScoredSpan)
{
    // Reference 100 and 130, detections 128 and 160: 128 pairs with 130 (the
    // closer), 100 is then missed; 160 pairs nothing within 20.
    wfdbtest::BeatScore s = wfdbtest::scoreBeats({ 100, 130 }, { 160, 128 }, 20, 0, 1000);
    EXPECT_EQ(s.truePositives, 1);
    EXPECT_EQ(s.falseNegatives, 1);
    EXPECT_EQ(s.falsePositives, 1);
    EXPECT_EQ(s.pairs, (std::vector<std::pair<std::int64_t, std::int64_t>> { { 130, 128 } }));
    EXPECT_DOUBLE_EQ(s.sensitivity(), 50.0);

    // Only [50, 150) counts: the reference at 10 and its partner are left
    // out, a lone detection at 200 is no false one, a miss at 140 counts.
    s = wfdbtest::scoreBeats({ 10, 100, 140 }, { 12, 104, 200 }, 20, 50, 150);
    EXPECT_EQ(s.truePositives, 1);
    EXPECT_EQ(s.falseNegatives, 1);
    EXPECT_EQ(s.falsePositives, 0);
    EXPECT_DOUBLE_EQ(s.positivePredictivity(), 100.0);
    EXPECT_DOUBLE_EQ(s.meanDifference(), 4.0);

    // Empty lists give no division by zero.
    s = wfdbtest::scoreBeats({}, {}, 20, 0, 100);
    EXPECT_EQ(s.sensitivity(), 0.0);
    EXPECT_EQ(s.positivePredictivity(), 0.0);
}

} // namespace
