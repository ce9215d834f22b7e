// The wave delineator on real recordings against the reference delineation
// of the QT database (.pu0 on signal 0, .pu1 on signal 1). The beats come from
// the recordings' .atr annotations.

#include "analysis/ecgpuwave.h"
#include "analysis/measurer.h"
#include "analysisinputstages.h"
#include "markscore.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using mirvan::ecgpures;

#define SKIP_WITHOUT_RECORDINGS()                                                                  \
    if (testdata::recordingsDir().isEmpty())                                                       \
    GTEST_SKIP() << "ECG recordings folder not found"

QByteArray fileBytes(const QString& name)
{
    QFile file(testdata::recordingPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr int WFON = 39;
constexpr int WFOFF = 40;
constexpr int PWAVE = 24;
constexpr int TWAVE = 27;

// Mark kinds compared.
enum Kind { P_ON, P_PEAK, P_END, QRS_ON, QRS_END, T_PEAK, T_END, KIND_COUNT };
const char* const kKindNames[KIND_COUNT] = { "P onset", "P peak", "P end", "QRS onset", "QRS end", "T peak", "T end" };
const std::size_t kListOfKind[KIND_COUNT] = { ecgpures::P_ON,   ecgpures::P_PEAK, ecgpures::P_END, ecgpures::QRS_ON,
                                              ecgpures::QRS_END, ecgpures::T_PEAK, ecgpures::T_END };

// A reference mark (sample at 250 Hz) with the beat it belongs to.
struct ReferenceMark
{
    long long time;
    long long beat; // QRS peak of its beat
};

// Reference marks per kind: "(" peak ")" triples, the peak's type telling
// the wave; P waves belong to the next QRS, T waves to the previous one.
void read_reference(const QString& file, std::vector<ReferenceMark> (&marks)[KIND_COUNT])
{
    for (auto& list : marks)
        list.clear();
    std::vector<wfdbtest::Annotation> annotations;
    QString error;
    ASSERT_TRUE(wfdbtest::readAnnotations(fileBytes(file), annotations, error)) << error.toStdString();
    std::vector<long long> qrs;
    for (const auto& a : annotations)
        if (wfdbtest::isBeat(a.type))
            qrs.push_back(a.time);
    auto next_qrs = [&](long long t) {
        auto it = std::lower_bound(qrs.begin(), qrs.end(), t);
        return it == qrs.end() ? -1LL : *it;
    };
    auto previous_qrs = [&](long long t) {
        auto it = std::upper_bound(qrs.begin(), qrs.end(), t);
        return it == qrs.begin() ? -1LL : *(it - 1);
    };
    long long onset = -1;
    int wave = 0; // 1 P, 2 QRS, 3 T
    long long peak = -1;
    for (const auto& a : annotations) {
        if (a.type == WFON) {
            onset = a.time;
            wave = 0;
        } else if (a.type == PWAVE || a.type == TWAVE || wfdbtest::isBeat(a.type)) {
            if (a.type == TWAVE && wave == 3 && onset < 0)
                continue; // the second peak of a two-peak T wave
            peak = a.time;
            wave = a.type == PWAVE ? 1 : a.type == TWAVE ? 3 : 2;
            const long long beat = wave == 1 ? next_qrs(peak) : wave == 3 ? previous_qrs(peak) : peak;
            if (wave == 1) {
                marks[P_PEAK].push_back({ peak, beat });
                if (onset >= 0)
                    marks[P_ON].push_back({ onset, beat });
            } else if (wave == 2) {
                if (onset >= 0)
                    marks[QRS_ON].push_back({ onset, beat });
            } else if (onset >= 0 || marks[T_PEAK].empty() || marks[T_PEAK].back().beat != beat) {
                // A second T peak of the same wave is not a new wave.
                marks[T_PEAK].push_back({ peak, beat });
            }
            onset = -1;
        } else if (a.type == WFOFF && wave != 0) {
            const long long beat = wave == 1 ? next_qrs(peak) : wave == 3 ? previous_qrs(peak) : peak;
            marks[wave == 1 ? P_END : wave == 2 ? QRS_END : T_END].push_back({ a.time, beat });
            wave = 0;
        }
    }
}

using Score = MarkScore;

struct RecordingCase
{
    const char* name;
    unsigned second_lead; // library slot of signal 1
};
const RecordingCase kRecordings[] = { { "sel100", 10 }, { "sel103", 7 } };

constexpr int kWindowSeconds = 10;
constexpr int kWindows = 15;        // one window a minute
constexpr int kWindowStep = 60 * 500; // samples at 500 Hz

struct Delineation
{
    // Scores per gain, kind.
    std::map<int, std::array<Score, KIND_COUNT>> totals;
    // Scores per recording and signal, gain, kind.
    std::map<std::string, std::array<Score, KIND_COUNT>> parts;
    // Windows where the skipped integral was checked.
    int identity_runs = 0;
    int identity_mismatches = 0;
};

void delineate_recordings(Delineation& out, bool check_identity, bool detected_beats, std::vector<int> gains)
{
    for (const RecordingCase& rc : kRecordings) {
        wfdbtest::LibraryLeads leads;
        QString error;
        ASSERT_TRUE(wfdbtest::loadLibraryLeads(testdata::recordingPath(QString(rc.name) + ".hea"), leads, error))
            << error.toStdString();
        const wfdbtest::LibraryLeads converted = convertedLeads(leads, 500);
        std::vector<wfdbtest::Annotation> annotations;
        ASSERT_TRUE(wfdbtest::readAnnotations(fileBytes(QString(rc.name) + ".atr"), annotations, error));
        std::vector<long long> beats; // 500 Hz
        for (const auto& a : annotations)
            if (wfdbtest::isBeat(a.type))
                beats.push_back(2 * a.time);
        std::vector<ReferenceMark> refs[2][KIND_COUNT];
        read_reference(QString(rc.name) + ".pu0", refs[0]);
        read_reference(QString(rc.name) + ".pu1", refs[1]);
        const unsigned leadSlots[2] = { 1, rc.second_lead };

        for (int w = 0; w < kWindows; ++w) {
            const long long start = static_cast<long long>(w) * kWindowStep;
            const long long length = kWindowSeconds * 500;
            if (start + length > converted.samples)
                break;
            const wfdbtest::LibraryLeads window = windowLessMean(converted, start, length);
            std::vector<int> times;
            for (long long b : beats)
                if (b >= start && b < start + length)
                    times.push_back(static_cast<int>(b - start + 500));

            for (const int gain : gains) {
                InputStages stages;
                stages.run(window, 500, gain);
                ASSERT_EQ(stages.state.get_code(), mirvan::StateCode::NO_ERROR) << stages.state.get_text();
                mirvan::ECGData& data = stages.data;
                if (detected_beats) {
                    // The pipeline's own beats: detector and beat filter.
                    mirvan::MeasurementsByChannels measurements;
                    mirvan::Measurer measurer { stages.configuration, stages.state, stages.log, stages.preparer };
                    measurer.find_qrs(data, measurements);
                    stages.filter.filter_N(data, measurements);
                    stages.preparer.reallocate_annotation_structs(data);
                    ASSERT_EQ(stages.state.get_code(), mirvan::StateCode::NO_ERROR) << stages.state.get_text();
                    times.clear();
                }
                const std::size_t n = times.size();
                if (!detected_beats) {
                    data.fiducial_points_time = mirvan::utils::create_array<int>(n + 1);
                    data.fiducial_points_anntyp = mirvan::utils::create_array<int>(n + 1);
                    data.fiducial_points_channel = mirvan::utils::create_array<std::uint8_t>(n + 1);
                    data.fiducial_points_num = mirvan::utils::create_array<int>(n + 1);
                    for (std::size_t k = 0; k < n; ++k) {
                        data.fiducial_points_time[k] = times[k];
                        data.fiducial_points_anntyp[k] = 1;
                    }
                    data.fiducial_points_number = static_cast<int>(n);
                }

                for (int signal = 0; signal < 2; ++signal) {
                    const ecgpures result = mirvan::ecgpuwave(rc.name, true, static_cast<int>(leadSlots[signal]), false, data);
                    if (check_identity && w % 7 == 0) {
                        const ecgpures full =
                            mirvan::ecgpuwave(rc.name, true, static_cast<int>(leadSlots[signal]), false, data, true);
                        ++out.identity_runs;
                        bool same = full.number == result.number;
                        for (std::size_t m = 0; m < ecgpures::LIST_COUNT && same; ++m)
                            for (int k = 0; k < ecgpures::CAPACITY && same; ++k)
                                same = full.lists[m][static_cast<std::size_t>(k)]
                                    == result.lists[m][static_cast<std::size_t>(k)];
                        out.identity_mismatches += same ? 0 : 1;
                    }
                    // Our positions in 500 Hz samples of the whole recording.
                    for (int kind = 0; kind < KIND_COUNT; ++kind) {
                        std::vector<long long> ours;
                        for (int k = 0; k < result.number; ++k) {
                            const int v = result.lists[kListOfKind[kind]][static_cast<std::size_t>(k)];
                            if (v > 0)
                                ours.push_back(v - 500 + start);
                        }
                        const long long tolerance = kind == QRS_ON || kind == QRS_END ? 50 : 75; // samples
                        Score score;
                        for (const ReferenceMark& ref : refs[signal][kind]) {
                            const long long beat = 2 * ref.beat;
                            // Beats the block is meant to delineate: not in its
                            // first 250 ms, nor in its last 550 ms.
                            if (ref.beat < 0 || beat < start + 125 || beat > start + length - 275)
                                continue;
                            score.addNearest(2 * ref.time, ours, tolerance, 2.0);
                        }
                        out.totals[gain][static_cast<std::size_t>(kind)].add(score);
                        out.parts[std::string(rc.name) + ".pu" + std::to_string(signal) + " gain "
                                  + std::to_string(gain)][static_cast<std::size_t>(kind)]
                            .add(score);
                    }
                }
            }
        }
    }
}

void print(const Delineation& d, const std::vector<int>& kinds)
{
    for (const auto& [name, scores] : d.parts) {
        for (int kind : kinds) {
            const Score& s = scores[static_cast<std::size_t>(kind)];
            std::printf("%-22s %-9s reference %4d found %5.1f %% mean %6.1f ms sd %5.1f ms median %6.1f ms\n",
                        name.c_str(), kKindNames[kind], s.reference, 100 * s.share(), s.mean(), s.sd(), s.median());
        }
    }
    for (const auto& [gain, scores] : d.totals) {
        for (int kind : kinds) {
            const Score& s = scores[static_cast<std::size_t>(kind)];
            std::printf("gain %4d %-9s reference %4d found %5.1f %% mean %6.1f ms sd %5.1f ms median %6.1f ms\n", gain,
                        kKindNames[kind], s.reference, 100 * s.share(), s.mean(), s.sd(), s.median());
        }
    }
}

// One delineation of the windows serves every test of this file.
const Delineation& recordings_delineated()
{
    static Delineation d = [] {
        Delineation run;
        delineate_recordings(run, true, false, { 1, 1000 });
        return run;
    }();
    return d;
}

TEST(DelineatorRecordings, QrsBoundsAgainstTheReferenceDelineation)
{
    SKIP_WITHOUT_RECORDINGS();
    const Delineation& d = recordings_delineated();
    print(d, { QRS_ON, QRS_END });

    // Guards at the measured level (closing figures in the issue note). At gain
    // 1 the microvolt samples are limited to +-10 before filtering, so fewer
    // complexes get bounds. At gain 1000 the onsets of sel100 lie about 16 ms
    // after the reference ones: the band-passed derivative that places them
    // trails the raw signal by the low pass's 7 samples.
    struct Guard
    {
        int gain;
        int kind;
        double share, mean_low, mean_high, sd;
    };
    const Guard guards[] = {
        { 1000, QRS_ON, 0.99, 4, 11, 13 }, { 1000, QRS_END, 0.99, -6, 1, 11 },
        { 1, QRS_ON, 0.93, 19, 27, 24 },   { 1, QRS_END, 0.84, -3, 5, 15 },
    };
    for (const Guard& g : guards) {
        const Score& s = d.totals.at(g.gain)[static_cast<std::size_t>(g.kind)];
        SCOPED_TRACE(std::string(kKindNames[g.kind]) + " at gain " + std::to_string(g.gain));
        EXPECT_GT(s.reference, 600);
        EXPECT_GE(s.share(), g.share);
        EXPECT_GE(s.mean(), g.mean_low);
        EXPECT_LE(s.mean(), g.mean_high);
        EXPECT_LE(s.sd(), g.sd);
    }
    EXPECT_GT(d.identity_runs, 0);
    EXPECT_EQ(d.identity_mismatches, 0) << "skipping the integral changed a result";
}


TEST(DelineatorRecordings, PAndTWavesAgainstTheReferenceDelineation)
{
    SKIP_WITHOUT_RECORDINGS();
    const Delineation& d = recordings_delineated();
    print(d, { P_ON, P_PEAK, P_END, T_PEAK, T_END });

    // Guards at the measured level (figures in the issue note). The P search
    // walks to the P end from the earlier of the window's two extremes, so an
    // upright P with the window's minimum after it ends at its own start and
    // is refused; the P waves it keeps lie about 70 ms before the reference.
    // At gain 1 the +-10 limit leaves no P wave at all. T waves of sel100's
    // lead II are small: the height test of the dominance step (0.075)
    // refuses many of them.
    struct Guard
    {
        int gain;
        int kind;
        double share, mean, sd;
    };
    const Guard guards[] = {
        { 1000, P_ON, 0.33, -66.0, 32.7 },  { 1000, P_PEAK, 0.33, -73.1, 24.1 }, { 1000, P_END, 0.31, -83.8, 29.6 },
        { 1000, T_PEAK, 0.74, 28.1, 45.3 }, { 1000, T_END, 0.83, 6.4, 32.2 },    { 1, T_PEAK, 0.54, 70.4, 37.9 },
        { 1, T_END, 0.70, 22.3, 61.0 },
    };
    for (const Guard& g : guards) {
        const Score& s = d.totals.at(g.gain)[static_cast<std::size_t>(g.kind)];
        SCOPED_TRACE(std::string(kKindNames[g.kind]) + " at gain " + std::to_string(g.gain));
        EXPECT_GT(s.reference, 500);
        EXPECT_GE(s.share(), g.share);
        EXPECT_NEAR(s.mean(), g.mean, 8);
        EXPECT_LE(s.sd(), g.sd + 6);
    }
    for (int kind : { P_ON, P_PEAK, P_END })
        EXPECT_GT(d.totals.at(1)[static_cast<std::size_t>(kind)].reference, 500);
}

TEST(DelineatorRecordings, QrsBoundsWithTheDetectedBeats)
{
    SKIP_WITHOUT_RECORDINGS();
    Delineation d;
    delineate_recordings(d, false, true, { 1000 });
    print(d, { QRS_ON, QRS_END, P_ON, P_END, T_PEAK, T_END });
    // With the pipeline's own detector and beat filter the bounds agree as
    // with the reference beats; about 5 % fewer are found (figures in the
    // issue note).
    const Score& on = d.totals.at(1000)[QRS_ON];
    const Score& end = d.totals.at(1000)[QRS_END];
    EXPECT_GT(on.reference, 600);
    EXPECT_GE(on.share(), 0.93);
    EXPECT_GE(end.share(), 0.93);
    EXPECT_NEAR(on.mean(), 7.7, 4);
    EXPECT_NEAR(end.mean(), -2.5, 4);
    EXPECT_LE(on.sd(), 14);
    EXPECT_LE(end.sd(), 12);
}

} // namespace
