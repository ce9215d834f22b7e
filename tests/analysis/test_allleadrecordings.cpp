// The all-lead QRS onset and end of the whole call on real recordings against
// a cardiologist's QRS bounds (.q1c of the QT database recordings).

#include "analysisinputstages.h"

#include "analysis/mirvan.h"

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

constexpr int WFON = 39;
constexpr int WFOFF = 40;
constexpr int RATE = 500;
constexpr long long WINDOW = 10 * RATE;
// Each reference beat is scored in the window in which it lies at least a
// second from both ends; windows start a second before the first beat.
constexpr long long STEP = 8 * RATE;
constexpr long long MARGIN = RATE;
constexpr long long TOLERANCE = 50; // samples: a mark farther off is not found

// A cardiologist's QRS bounds at 500 Hz: "(" beat ")" around each marked beat.
struct ReferenceQrs
{
    long long beat;
    long long onset; // -1 when not marked
    long long end;
};

std::vector<ReferenceQrs> reference_qrs(const QString& record)
{
    QFile file(testdata::recordingPath(record + ".q1c"));
    std::vector<wfdbtest::Annotation> annotations;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !wfdbtest::readAnnotations(file.readAll(), annotations, error))
        return {};
    std::vector<ReferenceQrs> out;
    for (std::size_t i = 0; i < annotations.size(); ++i) {
        if (!wfdbtest::isBeat(annotations[i].type))
            continue;
        ReferenceQrs qrs { 2 * annotations[i].time, -1, -1 };
        if (i > 0 && annotations[i - 1].type == WFON)
            qrs.onset = 2 * annotations[i - 1].time;
        if (i + 1 < annotations.size() && annotations[i + 1].type == WFOFF)
            qrs.end = 2 * annotations[i + 1].time;
        out.push_back(qrs);
    }
    return out;
}

struct Score
{
    int reference = 0;
    std::vector<double> differences; // ms

    double share() const { return reference > 0 ? static_cast<double>(differences.size()) / reference : 0; }
    double mean() const
    {
        double sum = 0;
        for (double d : differences)
            sum += d;
        return differences.empty() ? 0 : sum / static_cast<double>(differences.size());
    }
    double sd() const
    {
        if (differences.size() < 2)
            return 0;
        const double m = mean();
        double sum = 0;
        for (double d : differences)
            sum += (d - m) * (d - m);
        return std::sqrt(sum / static_cast<double>(differences.size() - 1));
    }
    void add(long long reference_mark, const std::vector<long long>& ours)
    {
        if (reference_mark < 0)
            return;
        ++reference;
        long long best = -1;
        for (long long o : ours)
            if (best < 0 || std::llabs(o - reference_mark) < std::llabs(best - reference_mark))
                best = o;
        if (best >= 0 && std::llabs(best - reference_mark) <= TOLERANCE)
            differences.push_back(static_cast<double>(best - reference_mark) * 1000.0 / RATE);
    }
};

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
        wfdbtest::LibraryLeads leads;
        QString error;
        EXPECT_TRUE(wfdbtest::loadLibraryLeads(testdata::recordingPath(QString(name) + ".hea"), leads, error))
            << error.toStdString();
        const std::vector<ReferenceQrs> reference = reference_qrs(name);
        EXPECT_FALSE(reference.empty()) << name;
        if (leads.samples == 0 || reference.empty())
            continue;
        const wfdbtest::LibraryLeads converted = convertedLeads(leads, RATE);
        const long long first = reference.front().beat - MARGIN;
        for (int w = 0; w < max_windows; ++w) {
            const long long start = first + w * STEP;
            if (start < 0 || start + WINDOW > converted.samples)
                break;
            std::vector<const ReferenceQrs*> scored;
            for (const ReferenceQrs& qrs : reference)
                if (qrs.beat >= start + MARGIN && qrs.beat < start + MARGIN + STEP)
                    scored.push_back(&qrs);
            if (scored.empty())
                break;
            // Each lead less its window mean: the recordings carry offsets of
            // several millivolts that the input check refuses.
            wfdbtest::LibraryLeads window;
            window.rate = RATE;
            window.samples = static_cast<int>(WINDOW);
            window.present = converted.present;
            for (const auto& lead : converted.leads) {
                window.leads.emplace_back(lead.begin() + start, lead.begin() + start + WINDOW);
                double sum = 0;
                for (int v : window.leads.back())
                    sum += v;
                const int mean = static_cast<int>(std::lround(sum / static_cast<double>(WINDOW)));
                for (int& v : window.leads.back())
                    v -= mean;
            }
            for (const int gain : gains) {
                int code = 0;
                AllLeadBounds bounds = run_whole_call(window, gain, code);
                Figures& f = figures[gain];
                ++f.runs;
                f.failed_runs += code != 0 ? 1 : 0;
                // Into the recording's frame (the padding is one second).
                for (long long& v : bounds.onsets)
                    v += start - RATE;
                for (long long& v : bounds.ends)
                    v += start - RATE;
                for (const ReferenceQrs* qrs : scored) {
                    f.onset.add(qrs->onset, bounds.onsets);
                    f.end.add(qrs->end, bounds.ends);
                }
            }
        }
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
