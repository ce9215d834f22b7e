/*
 * Checks how a record container saves through a storage and what its caller hears of it. The plain
 * ECGDBStorage refuses a save, ECGFakeDBStorage completes it, and ScriptedDBStorage keeps the
 * requests so that a test settles each response itself. An outcome travels back as posted events,
 * so the tests deliver events or wait before they look at what the callbacks collected. Besides
 * the callbacks they watch two lifetimes: the response has to go once it is settled, and the
 * container may go before that.
 */
#include "database/databasemetatypes.h"
#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorage.h"
#include "database/ecgfakedbstorage.h"
#include "support/logcapture.h"
#include "support/objectthread.h"
#include "support/postedevents.h"
#include "support/qtprinters.h"
#include "support/scripteddbstorage.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// What the callbacks of one save heard.
struct Heard
{
    QList<ECGIndex> done;
    QStringList failed;
};

// Gives every test its own log capture and its own callback context. Both outlive the containers
// and storages made in a test body, because the fixture is destroyed after the body has returned.
class ECGDBDocumentContainerTest : public ::testing::Test
{
protected:
    // Queued calls can carry the database's own types only when these are registered, so this
    // comes before any storage is used. Repeating it for each test does no harm.
    void SetUp() override { registerDatabaseMetaTypes(); }

    // Both callbacks keep a reference to heard, so it has to stay alive until the outcome has been
    // delivered. Taking the base class makes the tests save through the general interface.
    static void save(ECGDocumentContainer& container, const ECGDocument& document, QObject* context,
        Heard& heard)
    {
        container.SaveDocument(
            document, context, [&heard](ECGIndex index) { heard.done.append(index); },
            [&heard](QString message) { heard.failed.append(message); });
    }

    // The patient record is changed as a copy and has to be set back; without that last step the
    // document would keep its unnamed patient.
    static ECGDocument recording(const QString& patientName)
    {
        ECGDocument document;
        PatientRecord patient = document.patientRecord();
        patient.setFamilyName(patientName);
        document.setPatientRecord(patient);
        return document;
    }

    LogCapture m_log;
    QObject m_context;
};

} // namespace

TEST_F(ECGDBDocumentContainerTest, HoldsItsRecordAndSavesOnlyIntoAWritableStorage)
{
    // The base storage is read-only, which is what makes canSave false while canLoad stays true.
    ECGDBStorage readOnly;
    ECGDBDocumentContainer empty(&readOnly);
    EXPECT_TRUE(empty.canLoad());
    EXPECT_FALSE(empty.canSave());
    // A default record (its study is stamped with the time it was made).
    const ECGDocument loaded = empty.LoadDocument();
    ECGDocument expected;
    expected.setStudy(loaded.study());
    EXPECT_TRUE(loaded == expected);
    EXPECT_TRUE(empty.index().isEmpty());
    EXPECT_TRUE(empty.importedChecksum().isEmpty());

    ScriptedDBStorage writable;
    ECGDocument document = recording(QStringLiteral("Петров"));
    document.setImportedFileChecksum(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    const ECGIndex index = ECGIndex::generateRandom();
    ECGDBDocumentContainer held(document, index, &writable);
    EXPECT_TRUE(held.canSave());
    EXPECT_TRUE(held.LoadDocument() == document);
    EXPECT_EQ(held.index(), index);
    EXPECT_EQ(held.importedChecksum(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));

    // Copies hold records of their own.
    ECGDBDocumentContainer copy(held);
    // Starts on the read-only storage so that the later check of storage() proves that assignment
    // takes over the storage as well as the record.
    ECGDBDocumentContainer assigned(&readOnly);
    assigned = held;
    // No events are delivered before the checks, so the copy hands out the new record without
    // waiting for the storage to answer. The other two must still hold the old one.
    copy.SaveDocument(recording(QStringLiteral("Сидоров")));
    EXPECT_TRUE(held.LoadDocument() == document);
    EXPECT_TRUE(assigned.LoadDocument() == document);
    EXPECT_EQ(assigned.storage(), &writable);
    EXPECT_EQ(copy.LoadDocument().patientRecord().familyName(), QStringLiteral("Сидоров"));
}

// A new recording gets its index once; saving it again under the same index
// calls nobody.
TEST_F(ECGDBDocumentContainerTest, ANewIndexIsReportedOnce)
{
    ECGFakeDBStorage storage;
    std::unique_ptr<ECGDocumentContainer> container(new ECGDBDocumentContainer(&storage));
    Heard heard;
    m_log.clear();
    save(*container, recording(QStringLiteral("Иванов")), &m_context, heard);
    // Read before any event is delivered, so the line has to be written by SaveDocument itself. A
    // recording never saved has an empty index: the null id, and nothing after the slash.
    ASSERT_TRUE(m_log.lines().contains(
        QStringLiteral("saving ECG to database with {00000000-0000-0000-0000-000000000000} / ")));
    deliverPostedEvents();
    ASSERT_EQ(heard.done.size(), 1);
    EXPECT_TRUE(heard.failed.isEmpty());
    const ECGIndex saved = heard.done.first();
    EXPECT_FALSE(saved.isEmpty());
    // The container writes the index it was given into its own record; the next save relies on
    // finding it there.
    EXPECT_EQ(container->LoadDocument().ecgIndex(), saved);

    // A fresh Heard keeps the two saves apart: anything in it could only come from the second one.
    Heard again;
    save(*container, container->LoadDocument(), &m_context, again);
    deliverPostedEvents();
    EXPECT_TRUE(again.done.isEmpty());
    EXPECT_TRUE(again.failed.isEmpty());
    EXPECT_EQ(container->LoadDocument().ecgIndex(), saved);
}

TEST_F(ECGDBDocumentContainerTest, ARefusedSaveIsHeardOnceAndKeepsTheIndex)
{
    ECGDBStorage storage;
    ECGDocument document = recording(QStringLiteral("Иванов"));
    // Both parts of the index are filled in, so a refused save that cleared or replaced either of
    // them would show in the comparison below.
    const ECGIndex before(QUuid::createUuid(), QStringLiteral("C021234567000001"));
    document.setECGIndex(before);
    std::unique_ptr<ECGDocumentContainer> container(new ECGDBDocumentContainer(&storage));
    Heard heard;
    save(*container, document, &m_context, heard);
    deliverPostedEvents();
    // Comparing the whole list checks the count too: a message heard twice would fail.
    EXPECT_EQ(heard.failed, QStringList { QStringLiteral("Невозможно вызвать метод абстрактного класса") });
    EXPECT_TRUE(heard.done.isEmpty());
    EXPECT_EQ(container->LoadDocument().ecgIndex(), before);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Невозможно вызвать метод абстрактного класса")));
}

// Whoever does not ask to hear the outcome still leaves no response behind,
// completed or refused.
TEST_F(ECGDBDocumentContainerTest, ResponsesAreReleasedWithoutCallbacks)
{
    ScriptedDBStorage storage;
    ECGDBDocumentContainer container(&storage);
    // Three ways of not listening to everything: no context and no callbacks, a context with only
    // the success callback, and a success callback with a null context.
    container.SaveDocument(recording(QStringLiteral("А")));
    container.SaveDocument(recording(QStringLiteral("Б")), &m_context, [](ECGIndex) { });
    container.SaveDocument(recording(QStringLiteral("В")), nullptr, [](ECGIndex) { });
    deliverPostedEvents();
    ASSERT_EQ(storage.count(QStringLiteral("save")), 3);

    // The request list keeps guarded pointers, which turn null when a response is deleted. That
    // lets the test look at them after the release.
    const QList<ScriptedDBStorage::Request> saves = storage.requests(QStringLiteral("save"));
    saves[0].response->setError(QStringLiteral("refused"));
    saves[1].response->setError(QStringLiteral("refused"));
    saves[2].response->setResponseData(QVariant::fromValue(ECGIndex::generateRandom()));
    deliverPostedEvents();
    EXPECT_TRUE(saves[0].response.isNull());
    EXPECT_TRUE(saves[1].response.isNull());
    EXPECT_TRUE(saves[2].response.isNull());
}

// The container goes while its save waits in the database thread: the
// answer only releases the response, whichever way it comes.
TEST_F(ECGDBDocumentContainerTest, DeletedWhileItsSaveIsPending)
{
    ObjectThread<ScriptedDBStorage> storage(new ScriptedDBStorage);
    for (const bool complete : { true, false }) {
        SCOPED_TRACE(complete);
        // One storage serves both rounds, so the wait is relative: the first round goes from 0 to
        // 1 save, the second from 1 to 2.
        const int before = storage->count(QStringLiteral("save"));
        auto* container = new ECGDBDocumentContainer(storage.get());
        Heard heard;
        save(*container, recording(QStringLiteral("Иванов")), &m_context, heard);
        // Without this wait the container could be deleted before the storage had the request, and
        // there would be no pending response to settle.
        ASSERT_TRUE(QTest::qWaitFor(
            [&]() { return storage->count(QStringLiteral("save")) == before + 1; }, 5000));
        // The context stays alive, so the silence checked below comes from the container being
        // gone and not from a lost receiver.
        delete container;

        QPointer<ECGDBStorageResponse> response = storage->last(QStringLiteral("save")).response;
        // The response lives in the storage's thread and is settled there, as a real storage would
        // do it.
        storage.run([&]() {
            if (complete)
                response->setResponseData(QVariant::fromValue(ECGIndex::generateRandom()));
            else
                response->setError(QStringLiteral("refused"));
        });
        bool gone = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&]() {
                // The response is deleted in the storage's thread, so the guarded pointer is read
                // there too and cannot change during the look. The next line relies on run having
                // finished its work when it returns.
                storage.run([&]() { gone = response.isNull(); });
                return gone;
            },
            5000));
        EXPECT_TRUE(heard.done.isEmpty());
        EXPECT_TRUE(heard.failed.isEmpty());
    }
}
