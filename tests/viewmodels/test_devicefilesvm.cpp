// The device files view model over a fake device in a device thread, a
// scripted storage in a database thread and an editor of the test's own.

#include "viewmodels/devicefilesvm.h"

#include "database/databasemetatypes.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/devicemetatypes.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "files/ecgdocumentcontainer.h"
#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"
#include "support/fakecompounddevice.h"
#include "support/logcapture.h"
#include "support/objectthread.h"
#include "support/postedevents.h"
#include "support/qtprinters.h"
#include "support/scripteddbstorage.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ios>
#include <memory>

namespace {

// Atomic because a download is made in the test's thread and may be released in another.
std::atomic_int liveDownloads { 0 };

// A downloaded file: a record, its checksum, and a count of the downloads
// not yet released.
class Download : public ECGDocumentContainer
{
public:
    // The mark becomes the record's single interpretation code, by which a test later recognises
    // the record in the editor or in a save request. With `unreadable` set, reading throws
    // instead.
    Download(unsigned short mark, const QString& checksum, bool unreadable = false)
        : m_checksum(checksum)
        , m_unreadable(unreadable)
    {
        m_record.setInterpretaionCodes({ mark });
        ++liveDownloads;
    }
    ~Download() override { --liveDownloads; }

    bool canLoad() override { return true; }
    ECGDocument LoadDocument() override
    {
        // Stands for a file that arrived but breaks off while being read; the view model must turn
        // the exception into a failed open.
        if (m_unreadable)
            throw std::ios_base::failure("truncated record");
        return m_record;
    }
    // An empty checksum stands for a download that cannot be looked up in the database, which is
    // one of the failure rows below.
    QString importedChecksum() override { return m_checksum; }
    // Lets a test alter the record before it hands the container over; afterwards the container
    // may be gone.
    ECGDocument& record() { return m_record; }

private:
    ECGDocument m_record;
    QString m_checksum;
    bool m_unreadable;
};

// Records tell themselves apart by one interpretation code.
constexpr unsigned short Downloaded = 1;
// Differs from Downloaded so that a test can tell whether the editor got the database's record or
// the one from the device.
constexpr unsigned short Stored = 2;

// The expected list for a record with this one code, in the form getInterpretationCodes() is
// compared with.
QList<unsigned short> marked(unsigned short mark)
{
    return { mark };
}

// Builds what the database hands back for a load: a marked record that already has its identity.
ECGDocument storedRecord(unsigned short mark, const ECGIndex& index)
{
    ECGDocument record;
    record.setInterpretaionCodes({ mark });
    record.setECGIndex(index);
    return record;
}

// As the answer to a checksum lookup, an index with an identity means that the file was imported
// before; a default ECGIndex means that it is new.
const ECGIndex StoredIndex(QUuid(QStringLiteral("{5b8e9a52-7f0c-4f43-9d7e-0e6f3e1c2a10}")), "77");

// Plays both partners of the view model. A request waits in the fake device or the scripted
// storage until a helper answers it in that object's own thread, and settle() then carries the
// consequences back to the test. This lets a test stop between two steps of an open and look at,
// or delete, the view model there.
class DeviceFilesVMTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        registerDeviceMetaTypes();
        registerDatabaseMetaTypes();
        // Starts from zero even if an earlier test failed and left a download behind.
        liveDownloads = 0;
        m_vm = std::make_unique<DeviceFilesVM>(
            m_device.get(), nullptr, &m_editor, m_storage.get(), 50);
    }
    void TearDown() override
    {
        // The view model goes first and the threads are drained after it, so late answers and
        // pending releases are done before the count is checked. Each test thereby also checks
        // that no download leaks.
        m_vm.reset();
        settle();
        EXPECT_EQ(liveDownloads.load(), 0);
    }

    // Brings the three threads to rest. An answer can hop from the device to this thread, on to
    // the database and back; a round drains the device, the database and then this thread's
    // events, so a request posted at the end of round one reaches the database in round two. Four
    // rounds leave room for longer chains. Timers are not waited for.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            m_device.run([] {});
            m_storage.run([] {});
            deliverPostedEvents();
        }
    }
    // Null when nothing was requested or when the latest request is of another kind, so it also
    // checks what was asked last.
    template <typename Response> Response* lastDeviceResponse() const
    {
        const auto responses = m_device->responses();
        return responses.isEmpty() ? nullptr : qobject_cast<Response*>(responses.last().data());
    }
    // Counts requests since the start of the test, answered ones included; tests compare it with
    // an earlier value or a running total.
    int deviceRequests() const { return m_device->responses().size(); }

    // Device answers, given in the device thread.
    void listFiles(const QStringList& names)
    {
        // Answers the latest request, which must be a listing. The names go in before the
        // completion, which tells the view model to read them.
        auto* response = lastDeviceResponse<DeviceFileListResponse>();
        ASSERT_NE(response, nullptr);
        m_device.run([response, names] {
            response->addFiles(names);
            response->setComplete();
        });
        settle();
    }
    void failLast(const QString& message)
    {
        // Takes the latest request of whatever kind, so at least one must have been made.
        DeviceResponseBase* response = m_device->responses().last();
        m_device.run([response, message] { response->setError(message); });
        settle();
    }
    void download(ECGDocumentContainer* container)
    {
        // The container is handed over with the response and not deleted here. Null is allowed and
        // stands for a device that gives no record.
        auto* response = lastDeviceResponse<DeviceFileResponse>();
        ASSERT_NE(response, nullptr);
        m_device.run([response, container] {
            response->setDocumentContainer(container);
            response->setComplete();
        });
        settle();
    }
    // Database answers.
    void answer(const QString& operation, const QVariant& data)
    {
        // A QPointer turns null when the response is deleted, so answering a request that no
        // longer exists fails the test instead of using a dead object.
        const QPointer<ECGDBStorageResponse> response = m_storage->last(operation).response;
        ASSERT_FALSE(response.isNull()) << operation.toStdString();
        // The data is passed on unchecked, which lets a test send an answer of the wrong type.
        m_storage.run([response, data] { response->setResponseData(data); });
        settle();
    }
    void refuse(const QString& operation, const QString& message)
    {
        // Like answer(), but ends the request with an error text, which the failure rows expect to
        // see announced.
        const QPointer<ECGDBStorageResponse> response = m_storage->last(operation).response;
        ASSERT_FALSE(response.isNull()) << operation.toStdString();
        m_storage.run([response, message] { response->setError(message); });
        settle();
    }
    // Selects, opens and settles, so that the request has reached the device and can be answered
    // next.
    void startOpen(const QString& name)
    {
        m_vm->selectFile(name);
        m_vm->open();
        settle();
    }

    // The view model is declared after everything it was given pointers to, and so would be
    // destroyed before them even without TearDown.
    ObjectThread<FakeCompoundDevice> m_device { new FakeCompoundDevice };
    ObjectThread<ScriptedDBStorage> m_storage { new ScriptedDBStorage };
    RecordedSampleBuffer m_buffer { 100, nullptr };
    ECGDocumentEditor m_editor { &m_buffer, nullptr };
    std::unique_ptr<DeviceFilesVM> m_vm;
};

// "b.ecg" is listed before "a.ecg", so a view model that sorted the names would fail.
TEST_F(DeviceFilesVMTest, ListsKeepTheDevicesOrderAndAFailedListingKeepsTheNames)
{
    LogCapture log;
    QSignalSpy modified(m_vm.get(), &DeviceFilesVM::fileNamesModified);
    m_vm->activate();
    listFiles({ QStringLiteral("b.ecg"), QStringLiteral("a.ecg") });
    EXPECT_EQ(m_vm->currentFileNames(), (QList<QString> { "b.ecg", "a.ecg" }));
    EXPECT_EQ(modified.count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("****** file list started in 0x")));
    EXPECT_TRUE(log.contains(QStringLiteral("****** file list finished in 0x")));

    m_vm->refresh();
    failLast(QStringLiteral("timeout"));
    // The failed refresh neither clears the names nor announces a change: the signal count stays
    // at 1.
    EXPECT_EQ(m_vm->currentFileNames(), (QList<QString> { "b.ecg", "a.ecg" }));
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(log.count(QStringLiteral("error occurred: timeout\n")), 1);
}

// Mixes both ways of selecting four files; the removal and the open must both act on the last,
// "d.ecg".
TEST_F(DeviceFilesVMTest, NothingSelectedSendsNothingAndTheLastSelectedFileIsTheOneActedOn)
{
    m_vm->open();
    m_vm->remove();
    EXPECT_EQ(deviceRequests(), 0);

    m_vm->addSelectedFile(QStringLiteral("a.ecg"));
    m_vm->addSelectedFile(QStringLiteral("b.ecg"));
    m_vm->selectFile(QStringLiteral("c.ecg"));
    m_vm->selectFile(QStringLiteral("d.ecg"));
    m_vm->remove();
    auto* removal = lastDeviceResponse<DeviceRemoveFileResponse>();
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->fileName(), QStringLiteral("d.ecg"));
    m_vm->open();
    auto* file = lastDeviceResponse<DeviceFileResponse>();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName(), QStringLiteral("d.ecg"));
    EXPECT_EQ(deviceRequests(), 2);
    // Ends the download, the later of the two requests; the removal, which is the first, is ended
    // right after it so that neither stays pending.
    failLast(QStringLiteral("no"));
    DeviceResponseBase* first = m_device->responses().first();
    m_device.run([first] { first->setError(QStringLiteral("no")); });
    settle();
}

// The list is read again by a timer after a successful removal, so the second request is absent
// after settle() and has to be waited for.
TEST_F(DeviceFilesVMTest, ARemovalReadsTheListAgainAfterTheDelayAndAFailedOneDoesNot)
{
    LogCapture log;
    m_vm->selectFile(QStringLiteral("a.ecg"));
    m_vm->remove();
    auto* removal = lastDeviceResponse<DeviceRemoveFileResponse>();
    m_device.run([removal] { removal->setComplete(); });
    settle();
    EXPECT_EQ(log.count(QStringLiteral("file was successfully removed!\n")), 1);
    EXPECT_EQ(deviceRequests(), 1); // not at once
    QTRY_COMPARE_WITH_TIMEOUT(deviceRequests(), 2, 2000);
    ASSERT_NE(lastDeviceResponse<DeviceFileListResponse>(), nullptr);
    // Answers the listing, the second request, so that the next removal becomes the third.
    listFiles({});

    // Works without a new selection, because a removal leaves the selected name in place.
    m_vm->remove();
    failLast(QStringLiteral("busy"));
    EXPECT_EQ(log.count(QStringLiteral("error have occurred when removing file: busy\n")), 1);
    // Gives a listing that must not come time to appear; the total stays at three: removal,
    // listing, removal.
    QTest::qWait(150);
    EXPECT_EQ(deviceRequests(), 3);
    EXPECT_EQ(m_vm->selectedFileName(), QStringLiteral("a.ecg"));
}

// The path for a known file: the checksum finds an index, the index is loaded, and the editor gets
// the database's record.
TEST_F(DeviceFilesVMTest, AFileImportedBeforeOpensTheStoredRecord)
{
    QSignalSpy loaded(m_vm.get(), &DeviceFilesVM::fileLoaded);
    startOpen(QStringLiteral("a.ecg"));
    download(new Download(Downloaded, QStringLiteral("c0ffee")));
    ASSERT_EQ(m_storage->count(QStringLiteral("importedFileIndex")), 1);
    EXPECT_EQ(m_storage->last(QStringLiteral("importedFileIndex")).argument.toString(),
        QStringLiteral("c0ffee"));
    // This answer alone must send the view model to the stored copy; nothing is announced as
    // loaded until that copy arrives.
    answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(StoredIndex));
    // The download is released once the stored record is asked for.
    EXPECT_EQ(liveDownloads.load(), 0);
    ASSERT_EQ(m_storage->count(QStringLiteral("load")), 1);
    EXPECT_EQ(loaded.count(), 0);

    answer(QStringLiteral("load"), QVariant::fromValue(storedRecord(Stored, StoredIndex)));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(m_storage->count(QStringLiteral("save")), 0);
    // The mark proves that the editor shows the stored record and not the download, which was
    // merely used for its checksum.
    EXPECT_EQ(m_editor.currentDocument()->getInterpretationCodes(), marked(Stored));
    EXPECT_TRUE(m_editor.hasContainer());
}

// The path for an unknown file: the record is saved first, and the same record is shown once the
// save has returned its identity.
TEST_F(DeviceFilesVMTest, ANewFileIsStoredThenLoadedAfterTheSaveAnswers)
{
    QSignalSpy loaded(m_vm.get(), &DeviceFilesVM::fileLoaded);
    startOpen(QStringLiteral("a.ecg"));
    auto* file = new Download(Downloaded, QStringLiteral("c0ffee"));
    // An identity from elsewhere is not kept, neither its UUID nor its
    // ident (the storage would overwrite the row of that ident): the record
    // is new here.
    file->record().setECGIndex(StoredIndex);
    download(file);
    // A default index is a valid answer that means "not imported yet", unlike an answer of another
    // type, which fails the open.
    answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(ECGIndex()));
    EXPECT_EQ(liveDownloads.load(), 0);
    ASSERT_EQ(m_storage->count(QStringLiteral("save")), 1);
    const ECGDocument saving
        = m_storage->last(QStringLiteral("save")).argument.value<ECGDocument>();
    EXPECT_EQ(saving.getInterpretationCodes(), marked(Downloaded));
    EXPECT_TRUE(saving.ecgIndex().ecgId().isNull());
    EXPECT_TRUE(saving.ecgIndex().ecgIdent().isEmpty());
    // Nothing is shown while the save is pending, so a refused save cannot leave an unsaved record
    // in the editor.
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_FALSE(m_editor.hasContainer());

    const ECGIndex saved(QUuid::createUuid(), QStringLiteral("78"));
    answer(QStringLiteral("save"), QVariant::fromValue(saved));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(m_editor.hasContainer());
    EXPECT_EQ(m_editor.currentDocument()->getInterpretationCodes(), marked(Downloaded));
    // The open document carries the identity the storage gave it, which differs from the one the
    // file brought along.
    EXPECT_EQ(m_editor.currentDocument()->ecgIndex(), saved);
    // The downloaded record is shown as it is, without reading it back from the database.
    EXPECT_EQ(m_storage->count(QStringLiteral("load")), 0);
}

TEST_F(DeviceFilesVMTest, EveryFailedOpenIsAnnouncedReleasesTheDownloadAndLeavesTheEditor)
{
    // The view model's own text, expected in the five rows where the failing side supplies none;
    // the other four expect the partner's message unchanged.
    const QString generic = QStringLiteral("Невозможно прочитать файл a.ecg");
    // Makes a new download per call, because a container handed to the device is used up by that
    // open.
    const auto fresh = [] { return new Download(Downloaded, QStringLiteral("c0ffee")); };
    using Script = std::function<void(DeviceFilesVMTest&)>;
    // One way for an open to fail: a label for the output, the answers that lead there, and the
    // message to be announced.
    const struct
    {
        const char* name;
        Script script;
        QString message;
    } rows[] = {
        { "the device refuses",
            [](DeviceFilesVMTest& t) { t.failLast(QStringLiteral("нет связи")); },
            QStringLiteral("нет связи") },
        { "the device gives no record", [](DeviceFilesVMTest& t) { t.download(nullptr); },
            generic },
        { "the download has no checksum",
            [](DeviceFilesVMTest& t) { t.download(new Download(Downloaded, QString())); },
            generic },
        { "the check fails",
            [&](DeviceFilesVMTest& t) {
                t.download(fresh());
                t.refuse(QStringLiteral("importedFileIndex"), QStringLiteral("база недоступна"));
            },
            QStringLiteral("база недоступна") },
        { "the check answers no index",
            [&](DeviceFilesVMTest& t) {
                t.download(fresh());
                // A number is not an index. It must count as a failure and not as "not imported",
                // which would lead to a save.
                t.answer(QStringLiteral("importedFileIndex"), QVariant(42));
            },
            generic },
        { "the stored record cannot be loaded",
            [&](DeviceFilesVMTest& t) {
                t.download(fresh());
                t.answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(StoredIndex));
                t.refuse(QStringLiteral("load"), QStringLiteral("файл записи не найден"));
            },
            QStringLiteral("файл записи не найден") },
        { "the load answers no record",
            [&](DeviceFilesVMTest& t) {
                t.download(fresh());
                t.answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(StoredIndex));
                // An index where a record is expected: the type of the load's answer is checked as
                // well.
                t.answer(QStringLiteral("load"), QVariant::fromValue(StoredIndex));
            },
            generic },
        { "the download cannot be read", // refused before the database is asked
            [](DeviceFilesVMTest& t) { t.download(new Download(Downloaded, QStringLiteral("c0ffee"), true)); },
            generic },
        { "the save is refused",
            [&](DeviceFilesVMTest& t) {
                t.download(fresh());
                // Answers "not imported", as only a new file gets as far as a save.
                t.answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(ECGIndex()));
                t.refuse(QStringLiteral("save"), QStringLiteral("Невозможно сохранить файл!"));
            },
            QStringLiteral("Невозможно сохранить файл!") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so the counts below belong to that row, whereas the request
        // counts of device and storage run on through the table.
        QSignalSpy failed(m_vm.get(), &DeviceFilesVM::fileOpenFailed);
        QSignalSpy loaded(m_vm.get(), &DeviceFilesVM::fileLoaded);
        QSignalSpy editorLoaded(&m_editor, &ECGDocumentEditor::documentLoaded);
        QSignalSpy unreadable(m_vm.get(), &DeviceFilesVM::fileUnreadable);
        const int requests = deviceRequests();
        const int checks = m_storage->count(QStringLiteral("importedFileIndex"));
        startOpen(QStringLiteral("a.ecg"));
        // Also shows that the failure in the row before has freed the view model for another open.
        ASSERT_EQ(deviceRequests(), requests + 1);
        row.script(*this);
        // The row is recognised by its label, so renaming it means changing the text here too. It
        // is the one row that must also raise fileUnreadable.
        const bool damaged = QString::fromLatin1(row.name).startsWith(QStringLiteral("the download cannot be read"));
        EXPECT_EQ(unreadable.count(), damaged ? 1 : 0);
        if (damaged) {
            // A damaged file is turned away before its checksum is looked up, so the number of
            // checks stays as it was.
            EXPECT_EQ(m_storage->count(QStringLiteral("importedFileIndex")), checks);
        }

        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), row.message);
        EXPECT_EQ(loaded.count(), 0);
        EXPECT_EQ(editorLoaded.count(), 0);
        EXPECT_FALSE(m_editor.hasContainer());
        EXPECT_EQ(liveDownloads.load(), 0);
        // Saves add up over the rows, so this holds only while the row that saves stays last; a
        // row added after it would see that save as well.
        EXPECT_EQ(m_storage->count(QStringLiteral("save")) > 0,
            QString::fromLatin1(row.name) == QStringLiteral("the save is refused"));
    }
    // The open that failed last no longer blocks the next one.
    startOpen(QStringLiteral("a.ecg"));
    // Nine rows made one request each, so this open is the tenth.
    EXPECT_EQ(deviceRequests(), static_cast<int>(std::size(rows)) + 1);
    failLast(QStringLiteral("done"));
}

// The window's guard: a refusal before the download sends nothing to the
// device; the window's load takes the stored record, and when it refuses
// the open ends without a message of the view model's own.
TEST_F(DeviceFilesVMTest, TheWindowsRoadGuardsAndLoads)
{
    bool mayOpen = false;
    bool takes = false;
    QStringList handed;
    // The first function is asked before the download, the second is given the record to load. The
    // second gets ownership of the container, so it must pass it on or delete it, and its result
    // says whether the record was taken.
    m_vm->setLoadRoad([&] { return mayOpen; },
        [&](ECGDocumentContainer* container, const QString& name) {
            handed << name;
            if (takes)
                m_editor.LoadDocument(container);
            else
                delete container;
            return takes;
        });
    QSignalSpy failed(m_vm.get(), &DeviceFilesVM::fileOpenFailed);
    QSignalSpy loaded(m_vm.get(), &DeviceFilesVM::fileLoaded);
    const int requests = deviceRequests();
    startOpen(QStringLiteral("a.ecg"));
    // With the guard refusing, the open ends before a request is made.
    EXPECT_EQ(deviceRequests(), requests);

    mayOpen = true;
    // Refusal comes first, so the totals read directly: no load and an empty editor after round
    // one, one load and a filled editor after round two.
    for (const bool take : { false, true }) {
        SCOPED_TRACE(take);
        takes = take;
        startOpen(QStringLiteral("a.ecg"));
        download(new Download(Downloaded, QStringLiteral("c0ffee")));
        answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(ECGIndex()));
        answer(QStringLiteral("save"), QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("79"))));
        // The spy has been running since before the guarded attempt, so this covers that refusal
        // too.
        EXPECT_EQ(failed.count(), 0);
        EXPECT_EQ(loaded.count(), take ? 1 : 0);
        EXPECT_EQ(m_editor.hasContainer(), take);
    }
    // Two entries for three opens: the guarded attempt never reached the load function.
    EXPECT_EQ(handed, (QStringList { QStringLiteral("a.ecg"), QStringLiteral("a.ecg") }));
    EXPECT_EQ(liveDownloads.load(), 0);
}

// The device's text appears once in the log, under one error banner, besides being announced as
// the other test checks.
TEST_F(DeviceFilesVMTest, ADeviceErrorIsLogged)
{
    LogCapture log;
    startOpen(QStringLiteral("a.ecg"));
    failLast(QStringLiteral("нет связи"));
    EXPECT_EQ(log.count(QStringLiteral("error occurred when loading file: нет связи\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("======= ERROR ========\n")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("***** file response started in 0x")));
}

// Tries to open again while the download is pending, with the same file and with another one, and
// once more while the checksum is being looked up.
TEST_F(DeviceFilesVMTest, ASecondOpenDuringAnOpenDownloadsNothing)
{
    startOpen(QStringLiteral("a.ecg"));
    m_vm->open();
    m_vm->selectFile(QStringLiteral("b.ecg"));
    m_vm->open();
    settle();
    // Still the first request: the attempts were dropped, not queued for later.
    EXPECT_EQ(deviceRequests(), 1);
    download(new Download(Downloaded, QStringLiteral("c0ffee")));
    m_vm->open();
    EXPECT_EQ(deviceRequests(), 1);
    answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(ECGIndex()));
    answer(QStringLiteral("save"), QVariant::fromValue(StoredIndex));
    // One check and one save for the whole test, so the extra calls did not start a second run
    // further along either.
    EXPECT_EQ(m_storage->count(QStringLiteral("importedFileIndex")), 1);
    EXPECT_EQ(m_storage->count(QStringLiteral("save")), 1);
}

// Deletes the view model at three points of an open and answers afterwards, when nobody is left to
// receive the answer.
TEST_F(DeviceFilesVMTest, AViewModelDeletedFirstRunsNothingLaterAndLeavesNothingBehind)
{
    QSignalSpy editorLoaded(&m_editor, &ECGDocumentEditor::documentLoaded);
    // Deleted while the save is pending: the record is stored once, and the
    // answer loads nothing.
    startOpen(QStringLiteral("a.ecg"));
    download(new Download(Downloaded, QStringLiteral("c0ffee")));
    answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(ECGIndex()));
    ASSERT_EQ(m_storage->count(QStringLiteral("save")), 1);
    m_vm.reset();
    // The request outlives the view model, as answer() insists on a response that still exists;
    // its result must reach nobody.
    answer(QStringLiteral("save"), QVariant::fromValue(StoredIndex));
    EXPECT_EQ(editorLoaded.count(), 0);
    EXPECT_FALSE(m_editor.hasContainer());
    EXPECT_EQ(m_storage->count(QStringLiteral("save")), 1);

    // Deleted while the download and a listing are pending: both are
    // released when they arrive.
    m_vm = std::make_unique<DeviceFilesVM>(m_device.get(), nullptr, &m_editor, m_storage.get(), 50);
    // The listing is requested before the download, which makes the download the latest request
    // and the listing the one before it.
    m_vm->refresh();
    startOpen(QStringLiteral("a.ecg"));
    m_vm.reset();
    download(new Download(Downloaded, QStringLiteral("c0ffee")));
    EXPECT_EQ(liveDownloads.load(), 0);
    // With the download last in the list, the listing sits at size - 2.
    DeviceResponseBase* listing = m_device->responses().at(m_device->responses().size() - 2);
    m_device.run([listing] { listing->setComplete(); });
    settle();
    // The one check comes from the first part of the test: the late download was released without
    // a lookup.
    EXPECT_EQ(m_storage->count(QStringLiteral("importedFileIndex")), 1);

    // Deleted while the check is pending.
    m_vm = std::make_unique<DeviceFilesVM>(m_device.get(), nullptr, &m_editor, m_storage.get(), 50);
    startOpen(QStringLiteral("a.ecg"));
    download(new Download(Downloaded, QStringLiteral("c0ffee")));
    m_vm.reset();
    // Looked at without settle() in between, so the release must not depend on a later event.
    EXPECT_EQ(liveDownloads.load(), 0);
    // A known index would normally be followed by a load; without the view model none is
    // requested.
    answer(QStringLiteral("importedFileIndex"), QVariant::fromValue(StoredIndex));
    EXPECT_EQ(m_storage->count(QStringLiteral("load")), 0);
    EXPECT_EQ(editorLoaded.count(), 0);
}

} // namespace
