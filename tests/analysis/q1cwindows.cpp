/*
 * Scores wave bounds found in real recordings against a cardiologist's marks. Beats are read from
 * the .q1c annotations, the leads are converted to RATE and cut into overlapping windows, and each
 * window goes to a callback together with the reference beats it scores. Callers usually enter
 * through forEachRun with a Sweep, run the pipeline on the window and feed a Score. All positions
 * are samples at 500 Hz in the recording's frame, and -1 stands for a bound that was not marked.
 */
#include "q1cwindows.h"

#include "analysisinputstages.h"

#include "support/testdata.h"

#include <QFile>

#include <cstdio>

namespace q1c {

namespace {

constexpr int WFON = 39;
constexpr int WFOFF = 40;
constexpr int PWAVE = 24;
constexpr int TWAVE = 27;

} // namespace

std::vector<ReferenceBeat> referenceBeats(const QString& record)
{
    QFile file(testdata::recordingPath(record + ".q1c"));
    std::vector<wfdbtest::Annotation> annotations;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !wfdbtest::readAnnotations(file.readAll(), annotations, error))
        return {};
    // The recordings are at 250 Hz: positions double at 500 Hz.
    const auto at = [&](std::size_t i, int type) {
        // A neighbour that is missing or of another type gives -1, so one incomplete beat does not
        // spoil the others. An annotation at sample 1000 becomes 2000.
        return i < annotations.size() && annotations[i].type == type ? 2 * annotations[i].time : -1;
    };
    std::vector<ReferenceBeat> out;
    for (std::size_t i = 0; i < annotations.size(); ++i) {
        if (!wfdbtest::isBeat(annotations[i].type))
            continue;
        ReferenceBeat beat;
        beat.beat = 2 * annotations[i].time;
        if (i > 0)
            beat.qrsOnset = at(i - 1, WFON);
        beat.qrsEnd = at(i + 1, WFOFF);
        // The P wave before the QRS onset: "(" "p" ")".
        if (i >= 4 && annotations[i - 3].type == PWAVE) {
            // With the P wave marked, the annotations run "(" p ")" "(" beat, at i - 4 to i. The
            // test i >= 4 comes first because the unsigned index would wrap below zero.
            beat.pOnset = at(i - 4, WFON);
            beat.pEnd = at(i - 2, WFOFF);
        }
        // The T wave after the QRS end: ["("] "t" ")".
        for (std::size_t j = i + 2; j < annotations.size() && j <= i + 4; ++j) {
            // The T peak lies at i + 3 after a "(" and at i + 2 without one. tEnd stays -1 when no
            // end mark follows the peak directly.
            if (annotations[j].type == TWAVE) {
                beat.tEnd = at(j + 1, WFOFF);
                break;
            }
        }
        out.push_back(beat);
    }
    return out;
}

bool forEachWindow(const QString& record, int maxWindows, const std::function<void(const Window&)>& visit,
                   QString& error)
{
    wfdbtest::LibraryLeads leads;
    if (!wfdbtest::loadLibraryLeads(testdata::recordingPath(record + ".hea"), leads, error))
        return false;
    const std::vector<ReferenceBeat> reference = referenceBeats(record);
    if (reference.empty()) {
        error = QStringLiteral("no marked beats");
        return false;
    }
    const wfdbtest::LibraryLeads converted = convertedLeads(leads, RATE);
    const long long first = reference.front().beat - MARGIN;
    for (int w = 0; w < maxWindows; ++w) {
        Window window;
        window.start = first + w * STEP;
        // Stops at the first window that does not fit; fewer windows than maxWindows still count
        // as success.
        if (window.start < 0 || window.start + WINDOW > converted.samples)
            break;
        // With the first beat at 10000, the windows start at 9500 and 13500 and score beats in
        // 10000 to 13999 and 14000 to 17999, so no beat is scored twice. The pointers lead into
        // the local reference list and hold only during visit.
        for (const ReferenceBeat& beat : reference)
            if (beat.beat >= window.start + MARGIN && beat.beat < window.start + MARGIN + STEP)
                window.scored.push_back(&beat);
        if (window.scored.empty())
            break;
        window.leads = windowLessMean(converted, window.start, WINDOW);
        visit(window);
    }
    return true;
}

void Score::add(long long referenceMark, const std::vector<long long>& ours)
{
    // An unmarked bound is not counted as a reference, so it cannot lower the share found. One
    // sample is 2 ms, which makes the tolerance 100 ms.
    if (referenceMark >= 0)
        addNearest(referenceMark, ours, TOLERANCE, 1000.0 / RATE);
}

void Score::addValue(double referenceValue, bool found, double ours)
{
    // Counted even when ours is missing, so that a miss lowers the share but leaves mean and
    // deviation alone.
    ++reference;
    if (found)
        differences.push_back(ours - referenceValue);
}

int runWholeCall(const wfdbtest::LibraryLeads& leads, int gain, const mirvan::Mirvan::RecordObserver& observe)
{
    mirvan::Mirvan pipeline;
    pipeline.configuration().log_level = 0;
    pipeline.set_record_observer(observe);
    mirvan::MirvanResult result;
    const std::vector<const int*> pointers = leads.pointers();
    // GoogleTest allows one stdout capture at a time, so the observer must not start another.
    testing::internal::CaptureStdout();
    pipeline.start(result, leads.rate, gain, 12, leads.samples, pointers.data());
    testing::internal::GetCapturedStdout();
    return static_cast<int>(pipeline.get_state().get_code());
}

Sweep sweep()
{
    if (SANITIZED)
        return { { "sel100" }, { 1, 1000 }, 1 };
    return { { "sel100", "sel103" }, { 1, 1000 }, 4 };
}

void forEachRun(const Sweep& sweep, const std::function<void(const Window&, int gain)>& run)
{
    for (const char* name : sweep.records) {
        QString error;
        const bool read = forEachWindow(QString::fromLatin1(name), sweep.maxWindows, [&](const Window& window) {
            for (const int gain : sweep.gains)
                run(window, gain);
        }, error);
        // Expects rather than asserts, so an unreadable recording is reported and the next one
        // still runs.
        EXPECT_TRUE(read) << name << ": " << error.toStdString();
    }
}

void printFigure(const QString& head, const Score& score, const Runs& runs, int meanWidth, int sdWidth)
{
    std::printf("%s reference %3d found %5.1f %% mean %*.1f ms sd %*.1f ms (%d runs, %d failed)\n",
                head.toLocal8Bit().constData(), score.reference, 100 * score.share(), meanWidth, score.mean(), sdWidth,
                score.sd(), runs.runs, runs.failedRuns);
}

} // namespace q1c
