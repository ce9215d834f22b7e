#include "app/recordrecalculation.h"

#include "analysis/allocation.h"
#include "demorecord/demorecord.h"
#include "files/ecgdocumentcontainer.h"
#include "session/ecgdocumenteditor.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using C = ECGChannelNames;
using S = ECGParameterSource;

// Hands the editor a given record.
class HeldRecord : public ECGDocumentContainer
{
public:
    explicit HeldRecord(const ECGDocument& record)
        : m_record(record)
    { }
    bool canLoad() override { return true; }
    ECGDocument LoadDocument() override { return m_record; }

private:
    ECGDocument m_record;
};

// The editor's change signals in the order they arrive; every specific
// signal is followed by documentModified, which is counted apart.
struct SignalLog
{
    explicit SignalLog(ECGDocumentEditor& editor)
    {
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

ECGDocument demoWithZeroLeadIII()
{
    ECGDocument record = demorecord::makeDocument();
    RecordedSampleArray samples = record.sampleArray();
    samples.WriteRawChannel(C::III, std::vector<short>(static_cast<std::size_t>(samples.numECGSamples()), 0));
    record.setSampleArray(samples);
    return record;
}

int hardwareBeats(const ECGDocument& record)
{
    int beats = 0;
    for (const RecordedSample& sample : record.constSampleArray().samples())
        beats += sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat) ? 1 : 0;
    return beats;
}

class RecordRecalculationTest : public ::testing::Test
{
protected:
    void load(const ECGDocument& record) { editor.LoadDocument(new HeldRecord(record)); }
    // The analysis writes its progress to the standard output.
    RecordRecalculation::Outcome run()
    {
        testing::internal::CaptureStdout();
        const RecordRecalculation::Outcome outcome = RecordRecalculation::run(editor);
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        return outcome;
    }

    ECGDocumentEditor editor { nullptr };
};

TEST_F(RecordRecalculationTest, DemoRecordIsAppliedInOrderWithUserValuesEqualToAutomatic)
{
    const ECGDocument demo = demorecord::makeDocument();
    load(demo);
    // Edits of the user source that the recalculation must overwrite.
    editor.setGlobalNumQRS(S::USER, 99);
    editor.setNumR(S::USER, C::V2, 42);
    editor.setGlobalMarkEntries({ ECGGlobalMarkEntry(17, S::USER, ECGGlobalMarks::nP) }, false, true);

    SignalLog log(editor);
    const RecordRecalculation::Outcome outcome = run();
    ASSERT_TRUE(outcome.applied()) << outcome.code << " " << outcome.text.toStdString();

    QStringList expected { "complex", "global", "local", "global", "global", "global", "global" };
    for (int lead = 0; lead < 2 * RecordRecalculation::LeadCount; ++lead)
        expected << "local";
    EXPECT_EQ(log.parts, expected);
    EXPECT_EQ(log.modified, expected.size());

    const int beats = hardwareBeats(demo);
    ASSERT_EQ(beats, demorecord::BeatCount);
    EXPECT_NEAR(editor.getGlobalNumQRS(S::AUTO), beats, 2);
    EXPECT_EQ(editor.getGlobalNumQRS(S::USER), editor.getGlobalNumQRS(S::AUTO));
    for (int lead = 1; lead <= RecordRecalculation::LeadCount; ++lead) {
        SCOPED_TRACE(lead);
        EXPECT_GT(editor.getNumR(S::AUTO, static_cast<C>(lead)), 0);
        EXPECT_EQ(editor.getNumR(S::USER, static_cast<C>(lead)), editor.getNumR(S::AUTO, static_cast<C>(lead)));
    }

    auto positions = [](const auto& entries) {
        std::vector<std::pair<int, int>> out;
        for (const auto& entry : entries)
            out.emplace_back(static_cast<int>(entry.markType()), entry.sample());
        return out;
    };
    const auto autoGlobal = editor.getGlobalMarkEntries(true, false);
    EXPECT_FALSE(autoGlobal.isEmpty());
    EXPECT_EQ(positions(editor.getGlobalMarkEntries(false, true)), positions(autoGlobal));
    const auto autoLocal = editor.getLocalMarkEntries(true, false);
    EXPECT_FALSE(autoLocal.isEmpty());
    EXPECT_EQ(positions(editor.getLocalMarkEntries(false, true)), positions(autoLocal));
    EXPECT_TRUE(editor.currentDocument()->getInterpretationCodes().contains(1)); // sinus rhythm
}

TEST_F(RecordRecalculationTest, EmptyRecordChangesNothing)
{
    editor.NewDocument();
    SignalLog log(editor);
    const RecordRecalculation::Outcome outcome = run();
    EXPECT_FALSE(outcome.analysed);
    EXPECT_FALSE(outcome.applied());
    EXPECT_TRUE(log.parts.isEmpty());
    EXPECT_EQ(log.modified, 0);
}

TEST_F(RecordRecalculationTest, FailedAnalysisKeepsTheRecordAndAnswersItsText)
{
    // A record with findings of its own, which a failed run must not erase.
    load(demorecord::makeDocument());
    ASSERT_TRUE(run().applied());
    const ECGDocument before = *editor.currentDocument();
    ASSERT_GT(before.getGlobalNumQRS(S::AUTO), 0);

    SignalLog log(editor);
    RecordRecalculation::Outcome outcome;
    {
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
    EXPECT_TRUE(check.isOK()) << (check.isOK() ? "" : check.errors().first().message().toStdString());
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

} // namespace
