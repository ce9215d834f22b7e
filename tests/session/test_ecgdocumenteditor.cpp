/*
 * Checks how the document editor loads, saves, edits and closes a record, and what it announces on
 * the way. A fake container stands in for storage and reports its deletion and its saves through a
 * shared event log, while a signal log notes the order of the editor's signals. Most tests load a
 * random record, drop the signals so far, act, and then compare the signals, the record, the
 * sample buffer and the unsaved mark. The later tests use a scripted database and real files in
 * place of the fake.
 */
#include "session/ecgdocumenteditor.h"
#include "database/ecgdbtablemodel.h"

#include "devices/devicemetatypes.h"
#include "database/ecgdbdocumentcontainer.h"
#include "devices/recordedsamplebuffer.h"
#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "files/nelvofileformat.h"
#include "session/sessionmetatypes.h"
#include "support/logcapture.h"
#include "support/oneleadrecord.h"
#include "support/randomecgdocument.h"
#include "support/scripteddbstorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <memory>
#include <system_error>
#include <vector>

namespace {

using C = ECGChannelNames;
using S = ECGParameterSource;
using Editor = ECGDocumentEditor;

// What happened to the fake containers of one test.
struct ContainerEvents
{
    // Counts destroyed containers. It lives outside them because the editor deletes the containers
    // it owns, and a test has to read the count afterwards.
    int deleted = 0;
    int saves = 0;
    // One callback for each save made through the overload that takes one, in the order of the
    // saves. A test may run one late, even after the record has changed.
    std::vector<std::function<void(ECGIndex)>> pendingIndexes;
};

// A container that hands out a given record, remembers what it saved and
// keeps the identity callbacks of its saves for the test to run later, as
// the database container does. A failing one throws as a file container
// does.
class FakeContainer : public ECGDocumentContainer
{
public:
    // Both switches act on the whole life of the container: failing makes loading and saving
    // throw, and saving is merely what canSave() answers.
    FakeContainer(std::shared_ptr<ContainerEvents> events, const ECGDocument& record = ECGDocument(),
        bool failing = false, bool saving = true)
        : m_events(std::move(events))
        , m_record(record)
        , m_failing(failing)
        , m_saving(saving)
    { }
    ~FakeContainer() override { ++m_events->deleted; }

    bool canLoad() override { return true; }
    bool canSave() override { return m_saving; }
    ECGDocument LoadDocument() override
    {
        // Thrown before anything is returned, so the editor has no new record to work with when
        // the load fails.
        if (m_failing)
            throw std::ios_base::failure("Cannot open file for loading", std::io_errc::stream);
        return m_record;
    }
    void SaveDocument(const ECGDocument& document) override
    {
        // The check comes before the assignment, so a refused save leaves both m_record and the
        // save count as they were.
        if (m_failing)
            throw std::ios_base::failure("Cannot write file for saving", std::io_errc::stream);
        m_record = document;
        ++m_events->saves;
    }
    void SaveDocument(const ECGDocument& document, QObject*, std::function<void(ECGIndex)>&& done) override
    {
        // The record is stored at once and only the identity is left pending. If the plain
        // overload throws, no callback is queued. The QObject is ignored, so the callback runs
        // whenever the test calls it, and guarding against a late one is left to the editor.
        SaveDocument(document);
        m_events->pendingIndexes.push_back(std::move(done));
    }

    ECGDocument saved() const { return m_record; }

private:
    std::shared_ptr<ContainerEvents> m_events;
    ECGDocument m_record;
    bool m_failing;
    bool m_saving;
};

// The names of the editor's signals in the order they came; every signal
// must carry the editor and its current record.
class SignalLog
{
public:
    // The lambdas are connected without a receiver object, so they run directly inside the emit
    // and the names land in the order of emission. They keep pointers to this log and to the
    // editor, so neither may be moved.
    explicit SignalLog(Editor& editor)
    {
        const auto add = [&](void (Editor::*signal)(Editor*, ECGDocument*), const char* name) {
            QObject::connect(&editor, signal, [this, &editor, name](Editor* pEditor, ECGDocument* pDocument) {
                EXPECT_EQ(pEditor, &editor) << name;
                // Compared at the moment of the signal, so it also shows that the editor already
                // points to the record it announces.
                EXPECT_EQ(pDocument, editor.currentDocument()) << name;
                m_names.append(QString::fromLatin1(name));
            });
        };
        add(&Editor::documentCreated, "documentCreated");
        add(&Editor::documentLoaded, "documentLoaded");
        add(&Editor::documentModified, "documentModified");
        add(&Editor::identityChanged, "identityChanged");
        add(&Editor::documentSaved, "documentSaved");
        add(&Editor::documentClosed, "documentClosed");
        add(&Editor::complexDataLoaded, "complexDataLoaded");
        add(&Editor::globalComplexArrayChanged, "globalComplexArrayChanged");
        add(&Editor::localComplexArrayChanged, "localComplexArrayChanged");
        add(&Editor::localComplexParametersChanged, "localComplexParametersChanged");
        add(&Editor::globalComplexParametersChanged, "globalComplexParametersChanged");
    }

    // The names so far; forgets them.
    QStringList take()
    {
        // Emptying the log on reading lets a test split its signals into steps: each call gives
        // just what came since the one before.
        QStringList names;
        names.swap(m_names);
        return names;
    }

private:
    QStringList m_names;
};

// The user value aP of one local complex.
double userV(const Editor& editor, C lead, int id)
{
    return editor.getComplexParameters(S::USER, lead, id).getParameter(ECGComplexLocalParameterTypes::aP);
}

// The order matters, as the tests compare whole lists. Here complexDataLoaded comes before the two
// array signals, while after a load it comes last.
const QStringList ClosingSignals { "documentClosed", "complexDataLoaded", "globalComplexArrayChanged",
    "localComplexArrayChanged" };
const QStringList LoadingSignals { "documentLoaded", "globalComplexArrayChanged", "localComplexArrayChanged",
    "complexDataLoaded" };

// Shared setup: an empty editor on a buffer of 1000 samples, with both logs attached from the
// start. A container passed to the editor belongs to it once the load or save succeeds. One that
// is meant to fail stays with the test, which has to free it.
class DocumentEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Queued signals carry their arguments as registered meta types, so this has to precede
        // any queued delivery.
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
    }

    static ECGDocument record(quint32 seed, int samples = 160)
    {
        // The seed picks the record, so calls with the same seed and length can be compared
        // between runs. The default of 160 samples fits well within the buffer of 1000.
        return randomrecord::makeDocument(seed, LeadSystemConversion(), samples);
    }
    FakeContainer* container(const ECGDocument& record = ECGDocument(), bool failing = false, bool saving = true)
    {
        // Returns a bare pointer on purpose: wrap it in a unique_ptr if the editor is expected to
        // refuse it, otherwise hand it over and do not delete it.
        return new FakeContainer(events, record, failing, saving);
    }

    // The declaration order counts. The buffer must exist before the editor that takes its pointer
    // and must go after it, and the signal log needs a finished editor to connect to.
    std::shared_ptr<ContainerEvents> events = std::make_shared<ContainerEvents>();
    RecordedSampleBuffer buffer { 1000, nullptr };
    Editor editor { &buffer, nullptr };
    SignalLog signalLog { editor };
};

TEST_F(DocumentEditorTest, StartsEmptyWithoutAContainer)
{
    EXPECT_TRUE(editor.isEmpty());
    EXPECT_FALSE(editor.hasContainer());
    EXPECT_EQ(editor.currentContainer(), nullptr);
    EXPECT_FALSE(editor.canSaveToDefault());
    EXPECT_FALSE(editor.hasUnsavedChanged());
    // Callers may use the current document without a null check, even when no record is open.
    EXPECT_NE(editor.currentDocument(), nullptr);
    // Repeated calls give the same object, and it has no parent that could delete it.
    EXPECT_EQ(ECGDocumentEditor::Instance(), ECGDocumentEditor::Instance());
    EXPECT_EQ(ECGDocumentEditor::Instance()->parent(), nullptr);
}

TEST_F(DocumentEditorTest, LoadingTakesTheContainerAndFillsTheBuffer)
{
    const ECGDocument loaded = record(1);
    FakeContainer* first = container(loaded);
    editor.LoadDocument(first);

    EXPECT_EQ(signalLog.take(), LoadingSignals);
    EXPECT_EQ(*editor.currentDocument(), loaded);
    EXPECT_EQ(editor.currentContainer(), first);
    EXPECT_TRUE(editor.canSaveToDefault());
    EXPECT_FALSE(editor.hasUnsavedChanged());
    EXPECT_EQ(editor.documentSamplingFrequency(), loaded.samplingFrequency());
    EXPECT_EQ(editor.documentRheographyStep(), loaded.rheographyStep());
    EXPECT_EQ(editor.documentLeadSystem(), loaded.leadSystem());
    // The buffer is checked apart from the document, because loading has to fill both with the
    // same samples.
    EXPECT_EQ(buffer.sampleArray().samples(), loaded.sampleArray().samples());
    EXPECT_EQ(buffer.samplingFrequency(), loaded.samplingFrequency());

    // Reloading the current container keeps it.
    editor.LoadDocument(editor.currentContainer());
    // The container passed in is the one the editor already owns. Deleting the old one without
    // comparing the pointers would destroy the container still in use.
    EXPECT_EQ(events->deleted, 0);
    EXPECT_EQ(editor.currentContainer(), first);
    EXPECT_EQ(signalLog.take(), LoadingSignals);

    // Another container replaces it.
    const ECGDocument other = record(2, 50);
    FakeContainer* second = container(other);
    editor.LoadDocument(second);
    EXPECT_EQ(events->deleted, 1);
    EXPECT_EQ(editor.currentContainer(), second);
    EXPECT_EQ(*editor.currentDocument(), other);
    // The buffer held 160 samples before; 50 now shows that the load replaced them and did not
    // append, which would give 210.
    EXPECT_EQ(buffer.numECGSamples(), 50);
}

TEST_F(DocumentEditorTest, AFailedLoadChangesNothing)
{
    const ECGDocument loaded = record(3);
    FakeContainer* current = container(loaded);
    editor.LoadDocument(current);
    signalLog.take();

    // The load throws, so the editor must not take this container. The unique_ptr frees it, and an
    // editor that also owned it would cause a double delete.
    std::unique_ptr<FakeContainer> failing(container(record(4), true));
    EXPECT_THROW(editor.LoadDocument(failing.get()), std::ios_base::failure);
    EXPECT_EQ(*editor.currentDocument(), loaded);
    EXPECT_EQ(editor.currentContainer(), current);
    EXPECT_EQ(buffer.sampleArray().samples(), loaded.sampleArray().samples());
    // Neither container is gone: the editor still holds the current one and the failing one is
    // still held by this test.
    EXPECT_EQ(events->deleted, 0);
    EXPECT_TRUE(signalLog.take().isEmpty());

    // No container at all is refused with a debug line.
    LogCapture log;
    editor.LoadDocument(nullptr);
    EXPECT_EQ(editor.currentContainer(), current);
    EXPECT_EQ(*editor.currentDocument(), loaded);
    EXPECT_TRUE(signalLog.take().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("no container")));
}

TEST_F(DocumentEditorTest, ClosingAndNewRecords)
{
    editor.LoadDocument(container(record(5)));
    signalLog.take();

    editor.CloseDocument();
    // Closing announces the emptied complex data as well as the closing, so listeners of either
    // kind are told.
    EXPECT_EQ(signalLog.take(), ClosingSignals);
    EXPECT_EQ(events->deleted, 1);
    EXPECT_FALSE(editor.hasContainer());
    EXPECT_TRUE(editor.isEmpty());
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_FALSE(editor.hasUnsavedChanged());

    editor.LoadDocument(container(record(6)));
    signalLog.take();
    editor.NewDocument();
    // A new record first closes the old one, with all the closing signals, and documentCreated
    // follows last. A listener that clears itself on closing is therefore ready for the new
    // record.
    EXPECT_EQ(signalLog.take(), ClosingSignals + QStringList { "documentCreated" });
    EXPECT_EQ(events->deleted, 2);
    EXPECT_FALSE(editor.hasContainer());
    EXPECT_TRUE(editor.isEmpty());
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_FALSE(editor.hasUnsavedChanged());

    // A record made of samples: the buffer takes them, no container.
    editor.LoadDocument(container(record(7)));
    signalLog.take();
    // The samples have 120 entries and come from a full record, but only they and the device are
    // passed on. The patient, index and session number must not come along, which the checks below
    // confirm.
    const RecordedSampleArray samples = record(8, 120).sampleArray();
    const DeviceRecord device(QStringLiteral("0042"), QStringLiteral("Pask"), QStringLiteral("1.2"), DeviceFilterState());
    editor.NewDocument(samples, device);
    EXPECT_EQ(signalLog.take(), ClosingSignals + QStringList { "documentCreated" });
    EXPECT_EQ(events->deleted, 3);
    EXPECT_FALSE(editor.hasContainer());
    EXPECT_EQ(editor.currentDocument()->sampleArray(), samples);
    EXPECT_EQ(editor.currentDocument()->deviceRecord(), device);
    EXPECT_TRUE(editor.currentDocument()->ecgIndex().isEmpty());
    EXPECT_TRUE(editor.currentDocument()->identCode().isEmpty());
    EXPECT_EQ(editor.patientRecord(), PatientRecord());
    EXPECT_EQ(buffer.sampleArray().samples(), samples.samples());
    // A record made of samples does not count as edited, although it has no container and has not
    // been stored.
    EXPECT_FALSE(editor.hasUnsavedChanged());
}

TEST_F(DocumentEditorTest, SavingToAnotherContainer)
{
    const ECGDocument loaded = record(9);
    FakeContainer* first = container(loaded);
    editor.LoadDocument(first);
    signalLog.take();

    // It starts with an empty record, so what saved() returns later can only have come from the
    // save.
    FakeContainer* second = container();
    editor.SaveDocument(second);
    EXPECT_EQ(signalLog.take(), QStringList { "documentSaved" });
    EXPECT_EQ(second->saved(), loaded);
    // The one deletion is the first container: the editor moves to the new one after a successful
    // save and gives up the old.
    EXPECT_EQ(events->deleted, 1);
    EXPECT_EQ(editor.currentContainer(), second);
    EXPECT_FALSE(editor.hasUnsavedChanged());

    // Its identity, when it comes, is the record's, without the log line;
    // the new session number is announced on its own, as no edit.
    LogCapture log;
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(events->pendingIndexes.size(), 1u);
    events->pendingIndexes.front()(ECGIndex::createFromIdent(QStringLiteral("1234-5678")));
    EXPECT_EQ(editor.currentDocument()->ecgIndex().ecgIdent(), QStringLiteral("1234-5678"));
    EXPECT_EQ(editor.currentDocument()->identCode(), QStringLiteral("1234-5678"));
    EXPECT_FALSE(log.contains(QStringLiteral("document index changed to")));
    // Only identityChanged, without documentModified: the number comes from storage, so taking it
    // over must not mark the record as unsaved.
    EXPECT_EQ(signalLog.take(), QStringList { "identityChanged" });
    EXPECT_FALSE(editor.hasUnsavedChanged());

    // A failing save keeps the current container; the caller keeps the new.
    std::unique_ptr<FakeContainer> failing(container(ECGDocument(), true));
    EXPECT_THROW(editor.SaveDocument(failing.get()), std::ios_base::failure);
    EXPECT_EQ(editor.currentContainer(), second);
    // Still 1, as the second container was kept and the failing one is left to the unique_ptr.
    EXPECT_EQ(events->deleted, 1);
    EXPECT_TRUE(signalLog.take().isEmpty());

    // Saving into the current container again keeps it.
    editor.SaveDocument(second);
    // The same pointer again, so nothing may be deleted; a count of 2 would mean that the editor
    // had destroyed the container it goes on using.
    EXPECT_EQ(events->deleted, 1);
    EXPECT_EQ(editor.currentContainer(), second);

    // No container at all is refused with a debug line.
    editor.SaveDocument(static_cast<ECGDocumentContainer*>(nullptr));
    EXPECT_EQ(editor.currentContainer(), second);
    // The log was last emptied before the repeated save. The single documentSaved belongs to that
    // save, and the refused null save adds none.
    EXPECT_EQ(signalLog.take(), QStringList { "documentSaved" });
    EXPECT_TRUE(log.contains(QStringLiteral("no container to save to")));
}

TEST_F(DocumentEditorTest, SavingToTheCurrentContainer)
{
    // Without a container nothing is saved and nothing announced.
    {
        // The inner block ends this capture before the next one starts, so the lines of the
        // refused save do not mix with those compared exactly further down.
        LogCapture log;
        editor.SaveDocument();
        EXPECT_TRUE(signalLog.take().isEmpty());
        EXPECT_FALSE(editor.canSaveToDefault());
        EXPECT_FALSE(log.contains(QStringLiteral("current document index is")));
        EXPECT_TRUE(log.contains(QStringLiteral("no current container")));
    }

    ECGDocument loaded = record(10);
    // A fixed number in place of the random one, since the expected log line quotes it.
    loaded.setIdentCode(QStringLiteral("ident-1"));
    FakeContainer* current = container(loaded);
    editor.LoadDocument(current);
    signalLog.take();

    LogCapture log;
    editor.SaveDocument();
    EXPECT_EQ(signalLog.take(), QStringList { "documentSaved" });
    EXPECT_EQ(events->saves, 1);
    EXPECT_EQ(current->saved(), loaded);
    EXPECT_FALSE(editor.hasUnsavedChanged());
    ASSERT_EQ(events->pendingIndexes.size(), 1u);
    events->pendingIndexes.front()(ECGIndex::createFromIdent(QStringLiteral("2001-3002")));
    EXPECT_EQ(editor.currentDocument()->identCode(), QStringLiteral("2001-3002"));
    EXPECT_EQ(signalLog.take(), QStringList { "identityChanged" });
    EXPECT_FALSE(editor.hasUnsavedChanged());
    // The whole log is compared: one line with the old number when the save starts and one with
    // the new number when the callback runs. Saving to another container, as tested above, does
    // not log the change.
    EXPECT_EQ(log.lines(),
        (QStringList { "current document index is: ident-1", "document index changed to: 2001-3002" }));

    // A failing save passes its exception and announces nothing.
    FakeContainer* failing = container(loaded, false);
    editor.LoadDocument(failing);
    signalLog.take();
    std::unique_ptr<FakeContainer> broken(container(ECGDocument(), true));
    EXPECT_THROW(editor.SaveDocument(broken.get()), std::ios_base::failure);
    EXPECT_TRUE(signalLog.take().isEmpty());
}

TEST_F(DocumentEditorTest, ALateSaveIdentityIsNotAppliedToAnotherRecord)
{
    // Four ways to make another record current between a save and its answer. Each must cut the
    // tie between the pending callback and the editor, or a number would end up on the wrong
    // record.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        { "new record", [&] { editor.NewDocument(); } },
        { "closed", [&] { editor.CloseDocument(); } },
        { "other record loaded", [&] { editor.LoadDocument(container(record(12))); } },
        { "record of samples", [&] { editor.NewDocument(record(13).sampleArray(), DeviceRecord()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.LoadDocument(container(record(11)));
        // Drops the callback left over from the round before, so the one counted below belongs to
        // this round's save.
        events->pendingIndexes.clear();
        editor.SaveDocument();
        ASSERT_EQ(events->pendingIndexes.size(), 1u);
        c.change();
        // A full copy, so that a late answer that touched any compared part of the record would
        // show up, not just one that changed the number.
        const ECGDocument before = *editor.currentDocument();

        LogCapture log;
        // Runs the answer for a record that has gone. The editor has to drop it and say so in the
        // log.
        events->pendingIndexes.front()(ECGIndex::createFromIdent(QStringLiteral("9999-9999")));
        EXPECT_EQ(*editor.currentDocument(), before);
        EXPECT_NE(editor.currentDocument()->identCode(), QStringLiteral("9999-9999"));
        EXPECT_TRUE(log.contains(QStringLiteral("no longer current")));
    }
    // After NewDocument the record's index stays empty.
    editor.LoadDocument(container(record(14)));
    editor.SaveDocument();
    editor.NewDocument();
    // The callback of the last round is still in the list, so there are two by now and back() is
    // the one for this save.
    events->pendingIndexes.back()(ECGIndex::createFromIdent(QStringLiteral("1000-1000")));
    EXPECT_TRUE(editor.currentDocument()->ecgIndex().isEmpty());
}

TEST_F(DocumentEditorTest, EveryEditAnnouncesItsPartThenTheChange)
{
    editor.LoadDocument(container(record(15)));
    signalLog.take();

    // The values 120 and 96 become the automatic measurements below. User values are later set to
    // others, so a revert can be recognised by 120 or 96 coming back.
    ECGComplexLocalParameters local;
    local.setParameter(ECGComplexLocalParameterTypes::aP, 120.0);
    ECGComplexGlobalParameters global;
    global.setParameter(ECGComplexGlobalParameterTypes::GdQRS, 96.0);

    const QString modified = QStringLiteral("documentModified");
    const QString globalArray = QStringLiteral("globalComplexArrayChanged");
    const QString localArray = QStringLiteral("localComplexArrayChanged");
    const QString globalParameters = QStringLiteral("globalComplexParametersChanged");
    const QString localParameters = QStringLiteral("localComplexParametersChanged");
    const QString complexData = QStringLiteral("complexDataLoaded");

    const struct
    {
        const char* slot;
        std::function<void(Editor&)> edit;
        QStringList signalNames;
        std::function<bool(const Editor&)> applied;
    } cases[] = {
        { "setEcgStudy", [](Editor& e) { e.setEcgStudy(ECGStudy(QDateTime(QDate(2020, 1, 2), QTime(3, 4)), "Норма")); },
            { modified }, [](const Editor& e) { return e.ecgStudy().conclusion() == QStringLiteral("Норма"); } },
        { "setPatientRecord",
            [](Editor& e) {
                PatientRecord patient;
                patient.setFamilyName(QStringLiteral("Иванов"));
                e.setPatientRecord(patient);
            },
            { modified }, [](const Editor& e) { return e.patientRecord().familyName() == QStringLiteral("Иванов"); } },
        { "setAutoGlobalEcgParameters", [](Editor& e) { e.setAutoGlobalEcgParameters(AutoGlobalEcgParameters(10, 20, 30)); },
            { globalParameters, modified },
            [](const Editor& e) { return e.autoGlobalEcgParameters() == AutoGlobalEcgParameters(10, 20, 30); } },
        { "setAutoGlobalRheoParameters", [](Editor& e) { e.setAutoGlobalRheoParameters(AutoGlobalRheoParameters(17)); },
            { globalParameters, modified },
            [](const Editor& e) { return e.autoGlobalRheoParameters() == AutoGlobalRheoParameters(17); } },
        { "setComplexParameters(all)", [](Editor& e) { e.setComplexParameters(ECGComplexParameters()); },
            { complexData, modified }, [](const Editor& e) { return e.complexCount(S::AUTO) == 0; } },
        { "setAutoComplexParameters(globals)",
            [&](Editor& e) { e.setAutoComplexParameters(ECGComplexGlobalList { global, global }); },
            { complexData, modified }, [](const Editor& e) { return e.complexCount(S::AUTO) == 2; } },
        { "setAutoComplexParameters(locals)",
            [&](Editor& e) { e.setAutoComplexParameters(ECGComplexLocalMap { { C::V2, { local } } }); },
            { complexData, modified }, [](const Editor& e) { return e.complexCount(S::AUTO, C::V2) == 1; } },
        { "setUserComplexParameters(globals)",
            [&](Editor& e) { e.setUserComplexParameters(ECGComplexGlobalList { global }); },
            { complexData, modified }, [](const Editor& e) { return e.complexCount(S::USER) == 1; } },
        { "setUserComplexParameters(locals)",
            [&](Editor& e) {
                ECGComplexLocalParameters other = local;
                other.setParameter(ECGComplexLocalParameterTypes::aP, 5.0);
                e.setUserComplexParameters(ECGComplexLocalMap { { C::I, { local, local } }, { C::V2, { other } } });
            },
            { complexData, modified }, [](const Editor& e) { return e.complexCount(S::USER, C::I) == 2; } },
        { "insertComplex(local)", [&](Editor& e) { e.insertComplex(S::USER, C::I, 0, local); },
            { localArray, modified }, [](const Editor& e) { return e.complexCount(S::USER, C::I) == 3; } },
        { "setComplexPrameters(local)",
            [&](Editor& e) {
                // Index 1 is one of the complexes already there, as the insertion before went in
                // at 0. Replacing a whole local complex gives documentModified alone, unlike
                // setting one of its parameters.
                ECGComplexLocalParameters changed = local;
                changed.setParameter(ECGComplexLocalParameterTypes::aP, 7.0);
                e.setComplexPrameters(S::USER, C::I, 1, changed);
            },
            { modified }, [](const Editor& e) { return userV(e, C::I, 1) == 7.0; } },
        { "setComplexParameter(local, one)",
            [](Editor& e) { e.setComplexParameter(S::USER, C::V2, 0, ECGComplexLocalParameterTypes::aP, 8.0); },
            { localParameters, modified }, [](const Editor& e) { return userV(e, C::V2, 0) == 8.0; } },
        { "revertComplexToAuto(lead, id)", [](Editor& e) { e.revertComplexToAuto(C::V2, 0); },
            { localParameters, modified }, [](const Editor& e) { return userV(e, C::V2, 0) == 120.0; } },
        { "setComplexParameter(local, list)",
            [](Editor& e) {
                // The list overload has to announce the same pair of signals as the overload for
                // one parameter. It also moves the value away from 120 again, so that the revert
                // of the whole lead has something to undo.
                e.setComplexParameter(S::USER, C::V2, 0,
                    QList<ECGComplexLocalParameterTypes> { ECGComplexLocalParameterTypes::aP }, 9.0);
            },
            { localParameters, modified }, [](const Editor& e) { return userV(e, C::V2, 0) == 9.0; } },
        { "revertComplexToAuto(lead)", [](Editor& e) { e.revertComplexToAuto(C::V2); },
            { localArray, modified }, [](const Editor& e) { return userV(e, C::V2, 0) == 120.0; } },
        { "removeComplex(local, id)", [](Editor& e) { e.removeComplex(S::USER, C::I, 0); },
            { localArray, modified }, [](const Editor& e) { return e.complexCount(S::USER, C::I) == 2; } },
        { "removeComplex(local, lead)", [](Editor& e) { e.removeComplex(S::USER, C::I); },
            { localArray, modified }, [](const Editor& e) { return e.complexCount(S::USER, C::I) == 0; } },
        { "revertLocalComplexesToAuto", [](Editor& e) { e.revertLocalComplexesToAuto(); },
            { localArray, modified },
            [](const Editor& e) { return e.getComplexChannelList(S::USER) == e.getComplexChannelList(S::AUTO); } },
        { "removeAllLocalComplexes", [](Editor& e) { e.removeAllLocalComplexes(S::USER); },
            { localArray, modified }, [](const Editor& e) { return e.getComplexChannelList(S::USER).isEmpty(); } },
        { "insertComplex(global)", [&](Editor& e) { e.insertComplex(S::USER, 0, global); },
            { globalArray, modified }, [](const Editor& e) { return e.complexCount(S::USER) == 2; } },
        { "setComplexParameters(global)",
            [&](Editor& e) { e.setComplexParameters(S::USER, 1, ECGComplexGlobalParameters()); },
            { modified },
            [](const Editor& e) {
                // An empty parameter set replaces the one at index 1, so its former 96 reads as 0.
                // The revert further down brings the 96 back.
                return e.getComplexParameters(S::USER, 1).getParameter(ECGComplexGlobalParameterTypes::GdQRS) == 0.0;
            } },
        { "setComplexParameter(global, one)",
            [](Editor& e) { e.setComplexParameter(S::USER, 1, ECGComplexGlobalParameterTypes::GdP, 88.0); },
            { globalParameters, modified },
            [](const Editor& e) {
                return e.getComplexParameters(S::USER, 1).getParameter(ECGComplexGlobalParameterTypes::GdP) == 88.0;
            } },
        { "setComplexParameter(global, list)",
            [](Editor& e) {
                // Sets two parameters in one call and still expects one pair of signals, not a
                // pair for each parameter. GdQT is the one read back, as GdP was already set by
                // the row before.
                e.setComplexParameter(S::USER, 1,
                    QList<ECGComplexGlobalParameterTypes> { ECGComplexGlobalParameterTypes::GdP,
                        ECGComplexGlobalParameterTypes::GdQT },
                    99.0);
            },
            { globalParameters, modified },
            [](const Editor& e) {
                return e.getComplexParameters(S::USER, 1).getParameter(ECGComplexGlobalParameterTypes::GdQT) == 99.0;
            } },
        { "revertComplexToAuto(id)", [](Editor& e) { e.revertComplexToAuto(1); }, { modified },
            [](const Editor& e) {
                // The value comes from the automatic complex with the same index, which is why two
                // automatic complexes were set up earlier: with one, index 1 would have no
                // counterpart.
                return e.getComplexParameters(S::USER, 1).getParameter(ECGComplexGlobalParameterTypes::GdQRS) == 96.0;
            } },
        { "removeComplex(global)", [](Editor& e) { e.removeComplex(S::USER, 0); }, { globalArray, modified },
            [](const Editor& e) { return e.complexCount(S::USER) == 1; } },
        { "revertGlobalComlexesToAuto", [](Editor& e) { e.revertGlobalComlexesToAuto(); },
            { globalArray, modified }, [](const Editor& e) { return e.complexCount(S::USER) == 2; } },
        { "removeAllGlobalComplexes", [](Editor& e) { e.removeAllGlobalComplexes(S::USER); },
            { globalArray, modified }, [](const Editor& e) { return e.complexCount(S::USER) == 0; } },
        { "setNumR", [](Editor& e) { e.setNumR(S::USER, C::V5, 11); }, { localArray, modified },
            [](const Editor& e) { return e.getNumR(S::USER, C::V5) == 11; } },
        { "setGlobalNumQRS(AUTO) sets both counts", [](Editor& e) { e.setGlobalNumQRS(S::AUTO, 12); },
            { globalParameters, modified },
            [](const Editor& e) { return e.getGlobalNumQRS(S::AUTO) == 12 && e.getGlobalNumQRS(S::USER) == 12; } },
        { "setGlobalMarkEntries",
            [](Editor& e) {
                // The same two flags are used for writing and for reading back, so the check looks
                // at the very entries that were set.
                e.setGlobalMarkEntries({ ECGGlobalMarkEntry(40, S::USER, ECGGlobalMarks::nQRS) }, false, true);
            },
            { globalParameters, modified },
            [](const Editor& e) {
                return e.getGlobalMarkEntries(false, true)
                    == QList<ECGGlobalMarkEntry> { ECGGlobalMarkEntry(40, S::USER, ECGGlobalMarks::nQRS) };
            } },
        { "setLocalMarkEntries",
            [](Editor& e) {
                // Local marks are announced through the array signal, while global marks go
                // through the parameter signal.
                e.setLocalMarkEntries({ ECGLocalMarkEntry(41, S::USER, C::V1, ECGLocalMarks::R) }, false, true);
            },
            { localArray, modified },
            [](const Editor& e) {
                return e.getLocalMarkEntries(false, true)
                    == QList<ECGLocalMarkEntry> { ECGLocalMarkEntry(41, S::USER, C::V1, ECGLocalMarks::R) };
            } },
        { "setInterpretationCodes", [](Editor& e) { e.setInterpretationCodes({ 3, 1001 }); },
            { globalParameters, modified },
            [](const Editor& e) { return e.getInterpretationCodes() == QList<unsigned short> { 3, 1001 }; } },
    };
    for (const auto& c : cases) {
        // Saved before each edit, so each edit alone has to mark the record.
        editor.SaveDocument();
        // Throws away the documentSaved of the save just made, which would otherwise head the list
        // compared below.
        signalLog.take();
        ASSERT_FALSE(editor.hasUnsavedChanged()) << c.slot;
        c.edit(editor);
        // Compares the full list, so a missing signal, an extra one or documentModified coming
        // before its part all fail.
        EXPECT_EQ(signalLog.take(), c.signalNames) << c.slot;
        EXPECT_TRUE(c.applied(editor)) << c.slot;
        EXPECT_TRUE(editor.hasUnsavedChanged()) << c.slot;
    }
}

TEST_F(DocumentEditorTest, LoadCloseNewAndAStoredSaveClearTheEditMark)
{
    // Any edit would do; this one only serves to set the mark.
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Петров"));
    const struct
    {
        const char* name;
        std::function<void()> clear;
    } cases[] = {
        { "load", [&] { editor.LoadDocument(container(record(30))); } },
        { "close", [&] { editor.CloseDocument(); } },
        { "new record", [&] { editor.NewDocument(); } },
        { "record of samples", [&] { editor.NewDocument(record(31).sampleArray(), DeviceRecord()); } },
        { "save", [&] { editor.SaveDocument(); } },
        { "save into another", [&] { editor.SaveDocument(container()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.LoadDocument(container(record(32)));
        editor.setPatientRecord(patient);
        // Without this check a record that was not marked in the first place would pass the test
        // below.
        ASSERT_TRUE(editor.hasUnsavedChanged());
        c.clear();
        EXPECT_FALSE(editor.hasUnsavedChanged());
    }

    // A failed load and a thrown save keep the mark.
    editor.LoadDocument(container(record(33)));
    editor.setPatientRecord(patient);
    // One container serves both failing calls. That works only because the editor takes it over in
    // neither, and the unique_ptr frees it at the end.
    std::unique_ptr<FakeContainer> broken(container(ECGDocument(), true));
    EXPECT_THROW(editor.LoadDocument(broken.get()), std::ios_base::failure);
    EXPECT_THROW(editor.SaveDocument(broken.get()), std::ios_base::failure);
    EXPECT_TRUE(editor.hasUnsavedChanged());
}

// A stored record saves through the database: the save is announced when
// the storage has stored it, and a refusal is announced instead, with the
// record's name and the storage's message, leaving the record marked.
TEST_F(DocumentEditorTest, ADatabaseSaveIsAnnouncedOnlyWhenStored)
{
    // Keeps the requests it receives and answers none by itself, so the test can look at the
    // editor between the request and the reply.
    ScriptedDBStorage storage;
    ECGDocument stored = record(40);
    const ECGIndex index(QUuid::createUuid(), QStringLiteral("C021234567000001"));
    stored.setECGIndex(index);
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Сидоров"));
    patient.setGivenName(QStringLiteral("Пётр"));
    stored.setPatientRecord(patient);
    editor.LoadDocument(new ECGDBDocumentContainer(stored, index, &storage));
    ASSERT_TRUE(editor.canSaveToDefault());
    // Kept apart from the signal log, which does not listen to documentSaveFailed. Each entry
    // holds the record's name and then the message.
    QList<QStringList> failures;
    QObject::connect(&editor, &Editor::documentSaveFailed, [&](Editor* pEditor, QString name, QString message) {
        EXPECT_EQ(pEditor, &editor);
        failures.append({ name, message });
    });

    enum class Answer { Stored, Refused };
    // The refusal comes first, so the second round shows that a record can still be saved after a
    // failed attempt.
    for (Answer answer : { Answer::Refused, Answer::Stored }) {
        SCOPED_TRACE(answer == Answer::Stored ? "stored" : "refused");
        editor.setEcgStudy(ECGStudy(QDateTime(QDate(2026, 1, 2), QTime(3, 4)), QStringLiteral("Норма")));
        signalLog.take();
        // Saves add up over the rounds, so the check below looks for one more than before and not
        // for a fixed number.
        const int saves = storage.count(QStringLiteral("save"));
        editor.SaveDocument();
        // Lets the event loop run, so that the request has reached the storage before it is
        // counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(storage.count(QStringLiteral("save")), saves + 1);
        EXPECT_TRUE(signalLog.take().isEmpty()) << "nothing announced before the answer";
        EXPECT_TRUE(editor.hasUnsavedChanged());
        // Fetched after the count was checked, so it is the reply to this round's save and not to
        // an earlier one.
        ECGDBStorageResponse* response = storage.last(QStringLiteral("save")).response;
        if (answer == Answer::Refused)
            response->setError(QStringLiteral("база только для чтения"));
        else
            response->setResponseData(QVariant::fromValue(index));
        // The editor gets to know the reply through the event loop, so nothing may be checked
        // before it has run.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        if (answer == Answer::Refused) {
            EXPECT_TRUE(signalLog.take().isEmpty());
            EXPECT_TRUE(editor.hasUnsavedChanged());
            // An ASSERT, since first() on an empty list is not allowed.
            ASSERT_EQ(failures.size(), 1);
            // Named as the browser lists it: the patient and the date.
            EXPECT_EQ(failures.first(),
                (QStringList { QStringLiteral("Сидоров Пётр, ")
                        + QLocale().toString(QDateTime(QDate(2026, 1, 2), QTime(3, 4)),
                            ECGDBTableModel::dateTimeFormat()),
                    QStringLiteral("база только для чтения") }));
        } else {
            EXPECT_EQ(signalLog.take(), QStringList { "documentSaved" });
            EXPECT_FALSE(editor.hasUnsavedChanged());
            // Still the one failure of the refused round; a stored save must not add another.
            EXPECT_EQ(failures.size(), 1);
        }
    }

    // An edit made while the save was on its way keeps the mark.
    editor.setEcgStudy(ECGStudy(QDateTime(QDate(2026, 1, 3), QTime(3, 4)), QStringLiteral("Норма")));
    editor.SaveDocument();
    QCoreApplication::processEvents();
    // The patient equals the one the record already has. The mark depends on the call having been
    // made after the request, not on the values being different.
    editor.setPatientRecord(patient);
    storage.last(QStringLiteral("save")).response->setResponseData(QVariant::fromValue(index));
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.hasUnsavedChanged());

    // A file's name is its path; any other record is named as the browser
    // lists it: patient and date, else its session number, else the date.
    const QString third = QLocale().toString(
        QDateTime(QDate(2026, 1, 3), QTime(3, 4)), ECGDBTableModel::dateTimeFormat());
    // This record comes from the database, so it is named by patient and date: the family name,
    // the given name, a comma and the date of the last study set above.
    EXPECT_EQ(editor.recordName(), QStringLiteral("Сидоров Пётр, ") + third);
    QTemporaryDir dir;
    NelvoFileFormat format;
    const QString path = dir.filePath(QStringLiteral("a.iecg"));
    // After this save the file container is the current one, which is what switches the name to
    // the path.
    editor.SaveDocument(new FileDocumentContainer(path, &format));
    EXPECT_EQ(editor.recordName(), path);
    ECGDocument anonymous = record(41);
    anonymous.setIdentCode(QStringLiteral("ident-7"));
    // Without a patient the number decides, although the study still has a date. Removing the
    // number and then the date below walks through the remaining steps one at a time.
    anonymous.setPatientRecord(PatientRecord());
    anonymous.setStudy(ECGStudy(QDateTime(QDate(2026, 1, 3), QTime(3, 4)), QString()));
    editor.LoadDocument(container(anonymous));
    EXPECT_EQ(editor.recordName(), QStringLiteral("сессия № ident-7"));
    anonymous.setIdentCode(QString());
    EXPECT_EQ(Editor::listedName(anonymous), third);
    anonymous.setStudy(ECGStudy(QDateTime(), QString()));
    // With patient, number and date all missing, the exact text is left open; it only has to be
    // something a user can see.
    EXPECT_FALSE(Editor::listedName(anonymous).isEmpty()) << "a record is never named by nothing";
}

TEST_F(DocumentEditorTest, UndoAndRedoDoNothing)
{
    const ECGDocument loaded = record(16);
    editor.LoadDocument(container(loaded));
    // A real edit first, so that an undo which did work would change the record and be noticed.
    editor.setGlobalNumQRS(S::USER, 3);
    signalLog.take();
    const ECGDocument edited = *editor.currentDocument();
    editor.UndoChanges();
    editor.RedoChanges();
    EXPECT_EQ(*editor.currentDocument(), edited);
    EXPECT_TRUE(signalLog.take().isEmpty());
}

TEST_F(DocumentEditorTest, QueuedListenersAreReached)
{
    // The recorder listens to the record signals through queued connections.
    int delivered = 0;
    // The context object of both connections. Queued delivery goes through the event loop of the
    // receiver's thread, and the connections end when it is destroyed.
    QObject receiver;
    QObject::connect(&editor, &Editor::documentModified, &receiver,
        [&](Editor* pEditor, ECGDocument* pDocument) {
            EXPECT_EQ(pEditor, &editor);
            EXPECT_EQ(pDocument, editor.currentDocument());
            ++delivered;
        },
        Qt::QueuedConnection);
    // The old string form matches the signal by its written signature at run time, so a renamed
    // parameter type would show up only here. Do not load a record in this test: the receiver is
    // on the stack and must not be deleted by deleteLater().
    const bool connected = QObject::connect(&editor, SIGNAL(documentLoaded(ECGDocumentEditor*, ECGDocument*)),
        &receiver, SLOT(deleteLater()), Qt::QueuedConnection);
    EXPECT_TRUE(connected);

    editor.setEcgStudy(ECGStudy());
    // Nothing may arrive during the edit itself; the listener runs once the event loop does.
    EXPECT_EQ(delivered, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1);
}

TEST_F(DocumentEditorTest, RecordFilesThroughTheEditor)
{
    LogCapture quiet;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("record.iecg"));

    // A record of samples saved under a name comes back alike.
    const ECGDocument original = record(17, 400);
    // The record is put together from its parts through the editor's own calls, so index and
    // number are not taken from the random record. Samples go first, because making a new record
    // drops whatever was set before.
    editor.NewDocument(original.sampleArray(), original.deviceRecord());
    editor.setPatientRecord(original.patientRecord());
    editor.setEcgStudy(original.study());
    editor.setComplexParameters(original.complexParameters());
    editor.SaveDocument(new FileDocumentContainer(path, NelvoFileFormat::instance()));
    ASSERT_TRUE(editor.canSaveToDefault());
    // Copied after the save, so the comparison uses what the editor holds at that point and not
    // the random record it was built from.
    const ECGDocument saved = *editor.currentDocument();

    RecordedSampleBuffer otherBuffer(1000, nullptr);
    // A second editor with its own buffer shares no state with the first, so whatever it shows
    // must have come from the file.
    Editor reader(&otherBuffer, nullptr);
    reader.LoadDocument(new FileDocumentContainer(path, NelvoFileFormat::instance()));
    EXPECT_TRUE(reader.currentDocument()->checkCompare(saved).isOK());
    for (const C lead : saved.leadSystem().channelTypes()) {
        // Compared lead by lead in addition to checkCompare(), so that a difference is reported
        // with the name of the lead.
        EXPECT_EQ(reader.currentDocument()->constSampleArray().ReadLSChannel(lead),
            saved.constSampleArray().ReadLSChannel(lead))
            << LeadSystemConversion::GetChannelName(lead).toStdString();
    }
    EXPECT_EQ(reader.patientRecord(), saved.patientRecord());
    EXPECT_EQ(otherBuffer.numECGSamples(), 400);

    // A missing file passes the container's failure and changes nothing.
    FileDocumentContainer missing(dir.filePath(QStringLiteral("missing.iecg")), NelvoFileFormat::instance());
    EXPECT_THROW(reader.LoadDocument(&missing), std::ios_base::failure);
    EXPECT_EQ(otherBuffer.numECGSamples(), 400);
}

TEST_F(DocumentEditorTest, RecordsLongerThanTheBufferAreRefusedAndTheLargestLoadsWhole)
{
    LogCapture quiet;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a record file of the given sample count and returns its path. It uses EXPECT because
    // a failed ASSERT returns without a value, which a function returning a string cannot do.
    const auto write = [&](const QString& name, int count) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = oneleadrecord::bytes(count);
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    };
    // The two files lie on either side of the limit: one sample too many, and exactly as many as
    // allowed.
    const QString tooLong = write(QStringLiteral("too-long.iecg"), RecordedSampleArray::MaxSamples + 1);
    const QString largest = write(QStringLiteral("largest.iecg"), RecordedSampleArray::MaxSamples);

    // The buffer is as large as the longest permitted record. The 1000 samples of the fixture's
    // buffer would not hold the largest file.
    RecordedSampleBuffer full(RecordedSampleArray::MaxSamples, nullptr);
    Editor large(&full, nullptr);
    // A record is loaded first, so the refusal has something it could damage.
    const ECGDocument current = record(18);
    large.LoadDocument(container(current));

    FileDocumentContainer refused(tooLong, NelvoFileFormat::instance());
    EXPECT_THROW(large.LoadDocument(&refused), std::ios_base::failure);
    EXPECT_EQ(*large.currentDocument(), current);
    EXPECT_EQ(full.numECGSamples(), current.sampleArray().numECGSamples());
    // The refused load must not cost the editor its current container.
    EXPECT_EQ(events->deleted, 0);

    // This one is on the heap, since the load succeeds and the editor then owns it. The container
    // of the earlier record is deleted in exchange.
    large.LoadDocument(new FileDocumentContainer(largest, NelvoFileFormat::instance()));
    EXPECT_EQ(events->deleted, 1);
    ASSERT_EQ(large.currentDocument()->constSampleArray().numECGSamples(), RecordedSampleArray::MaxSamples);
    EXPECT_EQ(full.numECGSamples(), RecordedSampleArray::MaxSamples);
    // Reads the two newest samples of lead I, oldest first. The expected value is the sample's
    // position modulo 1000, so a record of 1500 samples would end in 498 and 499. This shows that
    // the end of the record was kept as well as the count.
    const std::vector<int> newest = full.readLSChannel(C::I, 2);
    EXPECT_EQ(newest, (std::vector<int> { (RecordedSampleArray::MaxSamples - 2) % 1000,
                          (RecordedSampleArray::MaxSamples - 1) % 1000 }));
}

} // namespace
