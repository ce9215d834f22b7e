/*
 * Runs the recalculation of an ECG record against a live document editor and checks what it leaves
 * in the document, which editor signals it sends and which message boxes it shows. The fixture
 * loads a record into the editor, runs the recalculation with scripted prompts, and the tests then
 * read the findings back through the editor. Expected values come from three places: the demo
 * record's own beat marks, a separate direct run of the analysis pipeline, and beat annotations of
 * real recordings. A signal log has to be created after the record is loaded and edited, because
 * it notes whatever the editor emits from then on.
 */
#include "app/recordrecalculation.h"

#include "analysis/allocation.h"
#include "analysis/mirvan.h"
#include "analysis/qt/mirvanlibutilities.h"
#include "analysis/rateconverter.h"
#include "demorecord/demorecord.h"
#include "session/ecgdocumenteditor.h"

#include "support/heldrecord.h"
#include "scriptedprompts.h"

#include "support/beatscorer.h"
#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

using C = ECGChannelNames;
using S = ECGParameterSource;

// The editor's change signals in the order they arrive; every specific
// signal is followed by documentModified, which is counted apart.
struct SignalLog
{
    // The connected lambdas keep a pointer to this log. The context member is the receiver of the
    // connections, so they end when the log goes out of scope, before the editor it listens to.
    explicit SignalLog(ECGDocumentEditor& editor)
    {
        // Makes one slot per signal name. The slot ignores its arguments and appends the name, so
        // parts holds the order of arrival, repeats included.
        auto note = [this](const char* name) { return [this, name](ECGDocumentEditor*, ECGDocument*) { parts << name; }; };
        QObject::connect(&editor, &ECGDocumentEditor::complexDataLoaded, &context, note("complex"));
        QObject::connect(&editor, &ECGDocumentEditor::globalComplexParametersChanged, &context, note("global"));
        QObject::connect(&editor, &ECGDocumentEditor::localComplexArrayChanged, &context, note("local"));
        QObject::connect(&editor, &ECGDocumentEditor::globalComplexArrayChanged, &context, note("globalArray"));
        QObject::connect(&editor, &ECGDocumentEditor::localComplexParametersChanged, &context, note("localParams"));
        QObject::connect(&editor, &ECGDocumentEditor::documentModified, &context,
                         [this](ECGDocumentEditor*, ECGDocument*) { ++modified; });
    }
    QObject context;
    QStringList parts;
    int modified = 0;
};

// The zeros cover the whole length of the record, so lead III is present but flat. The sample
// array is a copy and changes the record only once it is set back.
ECGDocument demoWithZeroLeadIII()
{
    ECGDocument record = demorecord::makeDocument();
    RecordedSampleArray samples = record.sampleArray();
    samples.WriteRawChannel(C::III, std::vector<short>(static_cast<std::size_t>(samples.numECGSamples()), 0));
    record.setSampleArray(samples);
    return record;
}

// Counts flagged samples, not groups of them, so a beat adds one only if its flag stands on a
// single sample.
int hardwareBeats(const ECGDocument& record)
{
    int beats = 0;
    for (const RecordedSample& sample : record.constSampleArray().samples())
        beats += sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat) ? 1 : 0;
    return beats;
}

// What the analysis gives for a record when each lead goes in less its own
// mean at 1000 units per millivolt, computed here without the recalculation:
// the automatic global marks and whether the run took the record for a
// calibration record.
struct DirectAnalysis
{
    // Stays -1 until the pipeline has finished, which keeps a run that never got there apart from
    // code 0, the value the comparing test requires.
    int code = -1;
    bool calibration = false;
    std::vector<std::pair<int, int>> globalMarks; // (type, sample)
};

// Keeps only type and sample, in list order. Two lists compare equal when the same marks stand in
// the same order, whatever source they carry, which lets automatic marks be compared with user
// ones.
std::vector<std::pair<int, int>> positions(const QList<ECGGlobalMarkEntry>& entries)
{
    std::vector<std::pair<int, int>> out;
    for (const ECGGlobalMarkEntry& entry : entries)
        out.emplace_back(static_cast<int>(entry.markType()), entry.sample());
    return out;
}

// Needs leads of equal, non-zero length: the mean divides by the sample count, and the length of
// the first lead is passed to the pipeline for all twelve.
DirectAnalysis analyseDirectly(const ECGDocument& record)
{
    const RecordedSampleArray& samples = record.constSampleArray();
    std::vector<std::vector<int>> leads;
    std::vector<const int*> pointers;
    for (int lead = 1; lead <= 12; ++lead) {
        const std::vector<short> raw = samples.ReadECGRawChannel(static_cast<C>(lead));
        double sum = 0;
        for (short v : raw)
            sum += v;
        // The mean is rounded to a whole unit, halves away from zero. Samples 3 and 4 have the
        // mean 3.5, which becomes 4, so they go in as -1 and 0.
        const long mean = std::lround(sum / static_cast<double>(raw.size()));
        leads.emplace_back();
        for (short v : raw)
            leads.back().push_back(static_cast<int>(v - mean));
    }
    // The pointers are taken only after every lead is filled, since appending samples may move a
    // lead's buffer and leave an earlier pointer dangling.
    for (const std::vector<int>& lead : leads)
        pointers.push_back(lead.data());

    DirectAnalysis direct;
    mirvan::Mirvan pipeline;
    // The observer runs inside start() and writes to direct by reference. The mode is read from
    // step 6 on, and the last such call decides.
    pipeline.set_record_observer([&](int step, mirvan::ECGData&, mirvan::MeasurementsByChannels&) {
        if (step >= 6)
            direct.calibration = pipeline.configuration().calibration_mode == 1;
    });
    mirvan::MirvanResult result;
    testing::internal::CaptureStdout();
    pipeline.start(result, samples.samplingFrequency(), 1000, 12, static_cast<int>(leads.front().size()),
                   pointers.data());
    // Text still in the C output buffer has to reach the capture before it is closed, or it would
    // show up in the test's own output.
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    direct.code = static_cast<int>(pipeline.get_state().get_code());
    direct.globalMarks = positions(mirvanlibutilities::getGlobalMarks(result, true, false));
    return direct;
}

// Works on its own copy of the record, so the caller's stays as it was. The callback is called
// once for each of the leads 1 to 12 and edits the values in place.
ECGDocument withLeads(ECGDocument record, const std::function<void(C, std::vector<short>&)>& change)
{
    RecordedSampleArray samples = record.sampleArray();
    for (int lead = 1; lead <= 12; ++lead) {
        std::vector<short> values = samples.ReadECGRawChannel(static_cast<C>(lead));
        change(static_cast<C>(lead), values);
        samples.WriteRawChannel(static_cast<C>(lead), values);
    }
    record.setSampleArray(samples);
    return record;
}

class RecordRecalculationTest : public ::testing::Test
{
protected:
    // May be called again within a test. Every call hands the editor a new holder, which the test
    // itself never deletes.
    void load(const ECGDocument& record) { editor.LoadDocument(new HeldRecord(record)); }
    // The recalculation as the window runs it. The analysis writes its
    // progress to the standard output.
    RecordRecalculation::Outcome run()
    {
        testing::internal::CaptureStdout();
        const RecordRecalculation::Outcome outcome = RecordRecalculation::recalculate(editor, prompts, &window);
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        return outcome;
    }

    // GoogleTest builds a new fixture for each test, so the list of recorded boxes starts empty
    // and no record carries over from one test to the next.
    ECGDocumentEditor editor { nullptr };
    ScriptedPrompts prompts;
    QWidget window;
};

TEST_F(RecordRecalculationTest, DemoRecordIsAppliedInOrderWithUserValuesEqualToAutomatic)
{
    const ECGDocument demo = demorecord::makeDocument();
    load(demo);
    // Edits of the user source that the recalculation must overwrite.
    editor.setGlobalNumQRS(S::USER, 99);
    editor.setNumR(S::USER, C::V2, 42);
    editor.setGlobalMarkEntries({ ECGGlobalMarkEntry(17, S::USER, ECGGlobalMarks::nP) }, false, true);

    // Created after the edits above, so their signals are not counted among those of the
    // recalculation.
    SignalLog log(editor);
    const RecordRecalculation::Outcome outcome = run();
    ASSERT_TRUE(outcome.applied()) << outcome.code << " " << outcome.text.toStdString();

    QStringList expected { "complex", "global", "local", "global", "global", "global", "global" };
    // Two more local signals are expected per lead, after the seven fixed ones. With twelve leads
    // that makes 7 + 24 = 31, and documentModified must have come equally often.
    for (int lead = 0; lead < 2 * RecordRecalculation::LeadCount; ++lead)
        expected << "local";
    EXPECT_EQ(log.parts, expected);
    EXPECT_EQ(log.modified, expected.size());

    const int beats = hardwareBeats(demo);
    // Ties the marks in the record to the constant, which other tests use alone as the expected
    // number of beats.
    ASSERT_EQ(beats, demorecord::BeatCount);
    EXPECT_NEAR(editor.getGlobalNumQRS(S::AUTO), beats, 2);
    // The automatic count may differ from the marked beats by up to two, but the user count must
    // match the automatic one exactly. The 99 set above would show here if it had survived.
    EXPECT_EQ(editor.getGlobalNumQRS(S::USER), editor.getGlobalNumQRS(S::AUTO));
    for (int lead = 1; lead <= RecordRecalculation::LeadCount; ++lead) {
        SCOPED_TRACE(lead);
        // Without this check the comparison below would also pass with zero on both sides. For V2
        // it further shows that the 42 was replaced.
        EXPECT_GT(editor.getNumR(S::AUTO, static_cast<C>(lead)), 0);
        EXPECT_EQ(editor.getNumR(S::USER, static_cast<C>(lead)), editor.getNumR(S::AUTO, static_cast<C>(lead)));
    }

    // Hides the function of the same name inside this test. The generic parameter lets one lambda
    // take both the global and the local mark lists.
    auto positions = [](const auto& entries) {
        std::vector<std::pair<int, int>> out;
        for (const auto& entry : entries)
            out.emplace_back(static_cast<int>(entry.markType()), entry.sample());
        return out;
    };
    const auto autoGlobal = editor.getGlobalMarkEntries(true, false);
    // Two empty lists would compare equal, so the automatic marks must exist before the user marks
    // are held against them.
    EXPECT_FALSE(autoGlobal.isEmpty());
    EXPECT_EQ(positions(editor.getGlobalMarkEntries(false, true)), positions(autoGlobal));
    const auto autoLocal = editor.getLocalMarkEntries(true, false);
    EXPECT_FALSE(autoLocal.isEmpty());
    EXPECT_EQ(positions(editor.getLocalMarkEntries(false, true)), positions(autoLocal));
    EXPECT_TRUE(editor.currentDocument()->getInterpretationCodes().contains(1)); // sinus rhythm
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(RecordRecalculationTest, EmptyRecordChangesNothing)
{
    editor.NewDocument();
    // The log starts after NewDocument, so only signals of the recalculation could appear in it.
    // The outcome must say that no analysis took place, which differs from one that ran and
    // failed.
    SignalLog log(editor);
    const RecordRecalculation::Outcome outcome = run();
    EXPECT_FALSE(outcome.analysed);
    EXPECT_FALSE(outcome.applied());
    EXPECT_TRUE(log.parts.isEmpty());
    EXPECT_EQ(log.modified, 0);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(RecordRecalculationTest, FailedAnalysisKeepsTheRecordAndAnswersItsText)
{
    // A record with findings of its own, which a failed run must not erase.
    load(demorecord::makeDocument());
    ASSERT_TRUE(run().applied());
    // A copy by value, since the editor's document may be changed in place by the next run and
    // could not then serve as its own reference.
    const ECGDocument before = *editor.currentDocument();
    ASSERT_GT(before.getGlobalNumQRS(S::AUTO), 0);

    SignalLog log(editor);
    RecordRecalculation::Outcome outcome;
    {
        // The failure is armed only within this block, so the first run above and the checks below
        // allocate normally. triggered() proves that the failure really struck during the run.
        mirvan::utils::ScopedAllocationFailure failure(1);
        outcome = run();
        EXPECT_TRUE(failure.triggered());
    }
    EXPECT_TRUE(outcome.analysed);
    EXPECT_EQ(outcome.code, 6);
    EXPECT_FALSE(outcome.text.isEmpty());
    EXPECT_FALSE(outcome.applied());
    EXPECT_TRUE(log.parts.isEmpty());
    EXPECT_EQ(log.modified, 0);
    const DocumentCheckResult check = editor.currentDocument()->checkCompare(before);
    // first() needs a non-empty error list, so it is reached only when the comparison found a
    // difference.
    EXPECT_TRUE(check.isOK()) << (check.isOK() ? "" : check.errors().first().message().toStdString());
    // Exactly one box is expected, recorded as title and text with a bar between them. It carries
    // the same code and text as the outcome.
    EXPECT_EQ(prompts.boxes,
              QStringList { QStringLiteral("Ошибка|Анализ не выполнен (код 6): %1").arg(outcome.text) });
}

TEST_F(RecordRecalculationTest, AllZeroLeadIIIIsAnalysedAsAbsent)
{
    load(demoWithZeroLeadIII());
    const RecordRecalculation::Outcome outcome = run();
    ASSERT_TRUE(outcome.applied()) << outcome.code << " " << outcome.text.toStdString();
    EXPECT_EQ(editor.getNumR(S::AUTO, C::III), 0);
    EXPECT_GT(editor.getNumR(S::AUTO, C::II), 0);
    EXPECT_NEAR(editor.getGlobalNumQRS(S::AUTO), demorecord::BeatCount, 2);
}

TEST_F(RecordRecalculationTest, EachLeadGoesInLessItsMean)
{
    // An offset of 6 mV on every lead: beyond the analysis's plausibility
    // limit unless each lead is centred first.
    ECGDocument record = demorecord::makeDocument();
    RecordedSampleArray samples = record.sampleArray();
    for (int lead = 1; lead <= RecordRecalculation::LeadCount; ++lead) {
        std::vector<short> values = samples.ReadECGRawChannel(static_cast<C>(lead));
        // The shifted values must still fit a short, so the demo samples may not exceed 32767 -
        // 6000 = 26767.
        for (short& value : values)
            value = static_cast<short>(value + 6000);
        samples.WriteRawChannel(static_cast<C>(lead), values);
    }
    record.setSampleArray(samples);
    load(record);
    const RecordRecalculation::Outcome outcome = run();
    ASSERT_TRUE(outcome.applied()) << outcome.code << " " << outcome.text.toStdString();
    EXPECT_NEAR(editor.getGlobalNumQRS(S::AUTO), demorecord::BeatCount, 2);
}

TEST_F(RecordRecalculationTest, AnalysisSeesEachLeadLessItsMeanAtTheRecordsGain)
{
    struct Case {
        const char* name;
        ECGDocument record;
        bool calibration;
    };
    const Case cases[] = {
        { "demo", demorecord::makeDocument(), false },
        // An all-zero III makes the run a calibration record's, offsets or not.
        { "zero III", demoWithZeroLeadIII(), true },
        { "zero III, others offset",
          withLeads(demorecord::makeDocument(),
                    [](C lead, std::vector<short>& values) {
                        // Lead III is set to exact zeros instead of being shifted, because this
                        // case needs it flat while the other leads sit 2.5 mV low.
                        for (short& v : values)
                            v = lead == C::III ? 0 : static_cast<short>(v - 2500);
                    }),
          true },
        // Every lead 3 mV off: the shape alone reaches the analysis.
        { "offset",
          withLeads(demorecord::makeDocument(),
                    [](C, std::vector<short>& values) {
                        // A constant offset moves the mean by the same amount and cancels out.
                        // Samples 100 and 300 go in as -100 and 100, and so do 3100 and 3300,
                        // whose mean is 3200.
                        for (short& v : values)
                            v = static_cast<short>(v + 3000);
                    }),
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DirectAnalysis direct = analyseDirectly(c.record);
        // Marks from a failed direct run would be no reference, so the case stops here unless the
        // code is 0.
        ASSERT_EQ(direct.code, 0);
        EXPECT_EQ(direct.calibration, c.calibration);
        load(c.record);
        ASSERT_TRUE(run().applied());
        EXPECT_FALSE(direct.globalMarks.empty());
        // Type, sample and order must all agree, with no tolerance, because both runs should have
        // been given the same input.
        EXPECT_EQ(positions(editor.getGlobalMarkEntries(true, false)), direct.globalMarks);
    }
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// Ten-second windows of real recordings (two leads each, the other ten
// zero) made into records of 1000 units per millivolt at 500 Hz, with the
// recordings' own offsets: the recalculation's beats against the reference
// beat annotations. At one unit per millivolt (the analysis told the wrong
// gain) T waves count as beats and no P wave is found.
TEST_F(RecordRecalculationTest, RealRecordingsAreAnalysedAtTheirScale)
{
    if (testdata::recordingsDir().isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    constexpr int Rate = 500;
    constexpr int Window = 10 * Rate;
#if defined(__SANITIZE_ADDRESS__)
    constexpr int Windows = 1;
#else
    constexpr int Windows = 4;
#endif
    // The analysis's marks stand one second (its front padding) after the
    // record's samples; beats in the first and last half second are not
    // scored.
    constexpr int Padding = Rate;
    constexpr int Edge = Rate / 2;
    // Multiplied before dividing to stay in whole numbers: 500 * 150 / 1000 = 75 samples, which is
    // 150 ms.
    constexpr int Tolerance = Rate * 150 / 1000;

    // Summed over all windows of all recordings. The limits at the end apply to these totals, so a
    // single weak window does not fail the test by itself.
    wfdbtest::BeatScore total;
    int beatsWithP = 0;
    for (const char* name : { "sel100", "sel103", "100" }) {
        SCOPED_TRACE(name);
        wfdbtest::LibraryLeads source;
        QString error;
        ASSERT_TRUE(wfdbtest::loadLibraryLeads(testdata::recordingPath(QString::fromLatin1(name) + ".hea"), source,
                                               error))
            << error.toStdString();
        QFile atr(testdata::recordingPath(QString::fromLatin1(name) + ".atr"));
        std::vector<wfdbtest::Annotation> annotations;
        ASSERT_TRUE(atr.open(QIODevice::ReadOnly) && wfdbtest::readAnnotations(atr.readAll(), annotations, error));
        std::vector<std::int64_t> reference;
        // Annotations that are not beats are dropped, and the times are moved to the 500 Hz scale.
        // Sample 1000 of a 250 Hz recording becomes 2000.
        for (const wfdbtest::Annotation& a : annotations)
            if (wfdbtest::isBeat(a.type))
                reference.push_back(std::llround(static_cast<double>(a.time) * Rate / source.rate));

        const std::size_t length = mirvan::converted_length(static_cast<std::size_t>(source.samples), source.rate, Rate);
        // convert_rate writes through a bare pointer, so each buffer must already have the
        // converted length. Slots without a lead keep their zeros.
        std::vector<std::vector<int>> leads(12, std::vector<int>(length, 0));
        for (std::size_t slot = 0; slot < 12; ++slot)
            if (source.present[slot])
                mirvan::convert_rate(source.leads[slot].data(), source.leads[slot].size(), source.rate, Rate,
                                     leads[slot].data());

        for (int w = 0; w < Windows; ++w) {
            // Windows start at 30 s and then every 120 s: at samples 15000, 75000, 135000 and
            // 195000. The last ends at 200000, so a recording must last at least 400 s, or the
            // check below stops the test before it reads past the end.
            const int start = 30 * Rate + w * 12 * Window;
            ASSERT_LE(static_cast<std::size_t>(start + Window), length);
            QVector<RecordedSample> samples(Window);
            // Slots count from 0 while the channel names count from 1, hence the slot + 1.
            for (int i = 0; i < Window; ++i)
                for (int slot = 0; slot < 12; ++slot)
                    samples[i].ecgSample.setValue(static_cast<C>(slot + 1),
                                                  static_cast<short>(leads[static_cast<std::size_t>(slot)]
                                                                          [static_cast<std::size_t>(start + i)]));
            ECGDocument record;
            record.setSampleArray(
                RecordedSampleArray(LeadSystemConversion(ECGLeadSystems::Standard, true), samples, Rate, 8));
            load(record);
            const RecordRecalculation::Outcome outcome = run();
            ASSERT_TRUE(outcome.applied()) << "window " << w << ": " << outcome.code << " " << outcome.text.toStdString();

            std::vector<std::int64_t> onsets;
            std::vector<std::int64_t> pOnsets;
            for (const ECGGlobalMarkEntry& mark : editor.getGlobalMarkEntries(true, false)) {
                // Brings a mark onto the time scale of the reference beats. In the first window, a
                // mark at sample 1500 gives 15000 + 1500 - 500 = 16000, two seconds into the
                // window.
                const std::int64_t at = start + mark.sample() - Padding;
                if (mark.markType() == ECGGlobalMarks::nQRS)
                    onsets.push_back(at);
                else if (mark.markType() == ECGGlobalMarks::nP)
                    pOnsets.push_back(at);
            }
            const wfdbtest::BeatScore score
                = wfdbtest::scoreBeats(reference, onsets, Tolerance, start + Edge, start + Window - Edge);
            total.add(score);
            // A found beat has its P wave when a P onset lies within 300 ms
            // before its QRS onset.
            for (const auto& pair : score.pairs) {
                const std::int64_t onset = pair.second;
                // The limit is 500 * 300 / 1000 = 150 samples. For a QRS onset at 16000 a P onset
                // at 15920 counts, while one at 15840 or at 16000 itself does not. The break keeps
                // a beat with several P onsets from being counted twice.
                for (std::int64_t p : pOnsets)
                    if (p < onset && onset - p <= Rate * 300 / 1000) {
                        ++beatsWithP;
                        break;
                    }
            }
        }
    }
    // The divisor is at least 1, so the share of P waves prints as 0 instead of dividing by zero
    // when no beat was found.
    std::printf("recalculated beats: Se %.1f %%, +P %.1f %%, P wave %.1f %% of %lld found\n", total.sensitivity(),
                total.positivePredictivity(), 100.0 * beatsWithP / std::max<long long>(1, total.truePositives),
                total.truePositives);
    EXPECT_GE(total.sensitivity(), 90.0);
    EXPECT_GE(total.positivePredictivity(), 97.0);
    // Whole-number arithmetic rounds the limit down: with 101 beats found, 808 / 10 asks for 80
    // with a P wave.
    EXPECT_GE(beatsWithP, total.truePositives * 8 / 10);
}

} // namespace
