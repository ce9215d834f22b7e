/*
 * Runs DeviceFilesDialog with a real DeviceFilesVM and ECGDocumentEditor against a fake device and
 * a scripted storage that live on threads of their own. A test clicks a button, calls settle() so
 * the request gets across, answers the newest response on the thread it belongs to, and then
 * checks the widgets. Nothing is answered by itself: a request stays open until a helper such as
 * answerList(), refuseLast() or answerStorage() completes it. The dialog is bound to a view model
 * held by the fixture, so a test that replaces either must mind the order.
 */
#include "dialogs/devicefilesdialog.h"

#include "database/databasemetatypes.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/devicemetatypes.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "files/inmemorydocumentcontainer.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"
#include "support/fakecompounddevice.h"
#include "support/objectthread.h"
#include "support/offscreenwidgetfixture.h"
#include "support/plaintextlabel.h"
#include "support/postedevents.h"
#include "support/scripteddbstorage.h"
#include "viewmodels/devicefilesvm.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE may not be used inside one. If the
// file cannot be opened the result is empty, which SetUp() turns into a failure.
static QByteArray demoRecordBytes()
{
    Q_INIT_RESOURCE(demorecord);
    QFile file(QStringLiteral(":/files/demo/checker9.iecg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

// The index of a record already in the storage. The default ECGIndex() used further down is the
// opposite answer, a file not yet imported.
const ECGIndex StoredIndex(QUuid(QStringLiteral("{0d7c2f0e-4b7a-4a57-9a3e-51b0f3f6c001}")), "12");

class DeviceFilesDialogTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        // Both registrations come before the dialog opens, because signals queued from one thread
        // to another need their argument types registered.
        registerDeviceMetaTypes();
        registerDatabaseMetaTypes();
        demo = demoRecordBytes();
        ASSERT_FALSE(demo.isEmpty());
        openDialog();
    }

    void TearDown() override
    {
        // The base class tears down while the view model still lives. The last settle() lets the
        // two threads finish what the reset may have left queued.
        OffscreenWidgetFixture::TearDown();
        vm.reset();
        settle();
    }

    // As the program does: bound first, the list read when it is shown.
    void openDialog()
    {
        vm = std::make_unique<DeviceFilesVM>(
            device.get(), nullptr, &editor, storage.get(), 0);
        auto* opened = new DeviceFilesDialog;
        // Counted around setViewModel() to show that binding asks the device for nothing; the
        // first list request comes with showing.
        const int before = requests();
        opened->setViewModel(vm.get());
        EXPECT_EQ(requests(), before);
        dialog = showWidget(opened, QSize(460, 406));
        settle();
    }

    void settle()
    {
        // One round passes through the device's thread, the storage's thread and then this one. An
        // opened file hops several times, from device to view model to storage and back, so a
        // single round is not enough; a longer chain would need more than four.
        for (int round = 0; round < 4; ++round) {
            device.run([] {});
            storage.run([] {});
            deliverPostedEvents();
        }
    }

    int requests() const { return device->responses().size(); }
    template <typename Response> Response* last() const
    {
        // Null when nothing was asked yet or when the newest request is of another kind. A
        // non-null check therefore also proves which request came last.
        const auto responses = device->responses();
        return responses.isEmpty() ? nullptr : qobject_cast<Response*>(responses.last().data());
    }

    void answerList(const QStringList& names)
    {
        auto* response = last<DeviceFileListResponse>();
        // A fatal assertion leaves this helper and not the calling test, which goes on with its
        // next line.
        ASSERT_NE(response, nullptr);
        // Names and completion go in one job on the device's thread, so the list is complete
        // before settle() brings it here.
        device.run([response, names] {
            response->addFiles(names);
            response->setComplete();
        });
        settle();
    }
    void refuseLast(const QString& message)
    {
        // Goes through the base class, so it refuses a list, a download or a removal alike. There
        // must have been a request: last() may not be called on an empty list.
        DeviceResponseBase* response = device->responses().last();
        device.run([response, message] { response->setError(message); });
        settle();
    }
    void completeLast()
    {
        DeviceResponseBase* response = device->responses().last();
        device.run([response] { response->setComplete(); });
        settle();
    }
    // Takes the response as an argument and not the newest one, so a test can keep a download and
    // answer it after the view model is gone. It must not be null.
    void downloadDemo(DeviceFileResponse* response)
    {
        auto* file = new InMemoryDocumentContainer(demo, NelvoFileFormat::instance());
        device.run([response, file] {
            response->setDocumentContainer(file);
            response->setComplete();
        });
        settle();
    }
    void answerStorage(const QString& operation, const QVariant& data)
    {
        // Finds the newest request of that name. The QPointer shows whether the response still
        // exists before another thread is given it.
        const QPointer<ECGDBStorageResponse> response = storage->last(operation).response;
        ASSERT_FALSE(response.isNull()) << operation.toStdString();
        storage.run([response, data] { response->setResponseData(data); });
        settle();
    }

    QListWidget* list() const { return dialog->findChild<QListWidget*>(QStringLiteral("lwFileList")); }
    QPushButton* button(const char* name) const
    {
        return dialog->findChild<QPushButton*>(QLatin1String(name));
    }
    QString message() const
    {
        return dialog->findChild<QLabel*>(QStringLiteral("lblOpenError"))->text();
    }
    QStringList rows() const
    {
        QStringList names;
        // Role 256 is Qt::UserRole: these names come from the data behind the items, while
        // selectedRows() reads the text on show.
        for (int row = 0; row < list()->count(); ++row)
            names << list()->item(row)->data(256).toString();
        return names;
    }
    QStringList selectedRows() const
    {
        QStringList names;
        for (QListWidgetItem* item : list()->selectedItems())
            names << item->text();
        return names;
    }
    void selectRow(const QString& name)
    {
        const auto found = list()->findItems(name, Qt::MatchExactly);
        // Exactly one match is required, so a missing or doubled name stops here before first() is
        // used.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list()->setCurrentItem(found.first());
    }

    // Members are destroyed from the last to the first: the view model goes before the editor, the
    // editor before its buffer, and the device and the storage outlive them all.
    ObjectThread<FakeCompoundDevice> device { new FakeCompoundDevice };
    ObjectThread<ScriptedDBStorage> storage { new ScriptedDBStorage };
    RecordedSampleBuffer buffer { 100, nullptr };
    ECGDocumentEditor editor { &buffer, nullptr };
    std::unique_ptr<DeviceFilesVM> vm;
    // Tests that delete the dialog themselves must set this again, since it is a plain pointer and
    // does not notice.
    DeviceFilesDialog* dialog = nullptr;
    QByteArray demo;
};

} // namespace

TEST_F(DeviceFilesDialogTest, TheListFillsWhenTheDevicesListArrivesAfterShowing)
{
    ASSERT_EQ(requests(), 1);
    ASSERT_NE(last<DeviceFileListResponse>(), nullptr);
    EXPECT_EQ(list()->count(), 0);
    answerList({ QStringLiteral("b.ecg"), QStringLiteral("a.ecg") });
    // The names come unsorted on purpose: the list keeps the order in which the device sent them.
    EXPECT_EQ(rows(), (QStringList { "b.ecg", "a.ecg" }));
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("b.ecg"));
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_FALSE(button("btnOpen")->isEnabled());
    EXPECT_FALSE(button("btnDelete")->isEnabled());
    EXPECT_TRUE(button("btnRefresh")->isEnabled());

    selectRow(QStringLiteral("a.ecg"));
    EXPECT_TRUE(button("btnOpen")->isEnabled());
    EXPECT_TRUE(button("btnDelete")->isEnabled());
    EXPECT_EQ(vm->selectedFileName(), QStringLiteral("a.ecg"));
}

TEST_F(DeviceFilesDialogTest, ARefreshSelectsTheSameFileAgainAndOpenActsOnIt)
{
    answerList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    selectRow(QStringLiteral("b"));
    button("btnRefresh")->click();
    settle();
    ASSERT_EQ(requests(), 2);
    // "b" moves from row 1 to row 0, so keeping the row number would select "c". The selection has
    // to be found again by name.
    answerList({ QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") });
    EXPECT_EQ(selectedRows(), QStringList { "b" });
    EXPECT_TRUE(button("btnOpen")->isEnabled());

    button("btnOpen")->click();
    settle();
    auto* download = last<DeviceFileResponse>();
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->fileName(), QStringLiteral("b"));
    // Ends the download just started, so no open request is left when the test is over.
    refuseLast(QStringLiteral("нет связи"));
}

TEST_F(DeviceFilesDialogTest, RemovingTheSelectedFileRefillsTheListWithoutASelection)
{
    answerList({ QStringLiteral("a"), QStringLiteral("b") });
    selectRow(QStringLiteral("a"));
    button("btnDelete")->click();
    settle();
    auto* removal = last<DeviceRemoveFileResponse>();
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->fileName(), QStringLiteral("a"));
    // The list was request 1 and this removal request 2, so the wait below looks for a third that
    // is a list request again.
    completeLast();
    // The list is read again once the view model's delay has passed.
    QTRY_VERIFY_WITH_TIMEOUT(last<DeviceFileListResponse>() != nullptr && requests() == 3, 2000);
    answerList({ QStringLiteral("b") });
    EXPECT_EQ(rows(), QStringList { "b" });
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_FALSE(button("btnOpen")->isEnabled());
    EXPECT_FALSE(button("btnDelete")->isEnabled());
}

TEST_F(DeviceFilesDialogTest, ARefusingDeviceLeavesTheDialogOpenWithItsListAndShowsAFailedOpen)
{
    answerList({ QStringLiteral("a") });
    selectRow(QStringLiteral("a"));
    const QString refusal = QStringLiteral("Загрузка файлов не поддерживается");

    button("btnOpen")->click();
    settle();
    refuseLast(refusal);
    EXPECT_EQ(message(), refusal);
    const QRect place = dialog->findChild<QLabel*>(QStringLiteral("lblOpenError"))->geometry();
    EXPECT_EQ(place, QRect(10, 326, 441, 18));

    // The old message must be gone right after the click, before the device has had any chance to
    // answer.
    button("btnRefresh")->click();
    EXPECT_TRUE(message().isEmpty());
    settle();
    // Refusing the second list must not empty the first: the row "a" and its selection are checked
    // below, after the refused removal as well.
    refuseLast(QStringLiteral("Ошибка"));
    button("btnDelete")->click();
    settle();
    refuseLast(QStringLiteral("Удаление файлов не поддерживается"));

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(rows(), QStringList { "a" });
    EXPECT_EQ(selectedRows(), QStringList { "a" });
    EXPECT_TRUE(message().isEmpty()); // only failed opens are shown
    EXPECT_FALSE(editor.hasContainer());
}

// The device's refusal and the file's name come from outside: a message
// that looks like markup is shown as it stands.
TEST_F(DeviceFilesDialogTest, AFailedOpenThatLooksLikeMarkupIsShownAsItStands)
{
    answerList({ QStringLiteral("<b>a</b>.ecg") });
    selectRow(QStringLiteral("<b>a</b>.ecg"));
    const QString refusal = QStringLiteral("<b>Отказ</b> устройства");
    button("btnOpen")->click();
    settle();
    refuseLast(refusal);
    // text() gives back the string however the label draws it, so this alone would also pass for a
    // label that renders the tags; the next check looks at how it is shown.
    EXPECT_EQ(message(), refusal);
    EXPECT_TRUE(showsTextAsItStands(*dialog->findChild<QLabel*>(QStringLiteral("lblOpenError"))));
}

TEST_F(DeviceFilesDialogTest, AnOpenedFileClosesTheDialogAcceptedAndIsStoredOnlyOnce)
{
    // A file already imported loads the stored record; a new one is saved.
    const struct
    {
        const char* name;
        bool stored;
    } cases[] = { { "stored before", true }, { "new", false } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The first round uses the dialog from SetUp(). The second needs a new one, and
        // openDialog() makes a new view model with it.
        if (!dialog)
            openDialog();
        answerList({ QStringLiteral("a.ecg") });
        selectRow(QStringLiteral("a.ecg"));
        button("btnOpen")->click();
        settle();
        // The storage is shared by both rounds and keeps counting, so saves and loads are compared
        // with their numbers just before the download. The lookups are 1 after the first round and
        // 2 after the second for the same reason.
        const int saves = storage->count(QStringLiteral("save"));
        const int loads = storage->count(QStringLiteral("load"));
        downloadDemo(last<DeviceFileResponse>());
        ASSERT_EQ(storage->count(QStringLiteral("importedFileIndex")), row.stored ? 1 : 2);
        // The file is looked up by the MD5 of its raw bytes in hex, not by its name, which is the
        // same in both rounds.
        EXPECT_EQ(storage->last(QStringLiteral("importedFileIndex")).argument.toString(),
            QString::fromLatin1(
                QCryptographicHash::hash(demo, QCryptographicHash::Md5).toHex()));
        if (row.stored) {
            answerStorage(QStringLiteral("importedFileIndex"), QVariant::fromValue(StoredIndex));
            // Builds what the storage would return: the same recording read from the same bytes,
            // but carrying the stored index.
            ECGDocument record = NelvoFileFormat::instance()->DeserializeDocument(demo);
            record.setECGIndex(StoredIndex);
            answerStorage(QStringLiteral("load"), QVariant::fromValue(record));
            EXPECT_EQ(storage->count(QStringLiteral("save")), saves);
        } else {
            // An empty index means that the file is unknown, so the record has to be saved and
            // nothing loaded.
            answerStorage(QStringLiteral("importedFileIndex"), QVariant::fromValue(ECGIndex()));
            answerStorage(QStringLiteral("save"),
                QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("13"))));
            EXPECT_EQ(storage->count(QStringLiteral("save")), saves + 1);
            EXPECT_EQ(storage->count(QStringLiteral("load")), loads);
        }
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(editor.hasContainer());
        delete dialog;
        dialog = nullptr;
    }
}

TEST_F(DeviceFilesDialogTest, CancelDuringADownloadRejectsAndALateDownloadLoadsNothing)
{
    QSignalSpy loaded(&editor, &ECGDocumentEditor::documentLoaded);
    answerList({ QStringLiteral("a.ecg") });
    selectRow(QStringLiteral("a.ecg"));
    button("btnOpen")->click();
    settle();
    // Kept in a local because the response has to be answered after the view model that asked for
    // it has been deleted.
    auto* download = last<DeviceFileResponse>();
    ASSERT_NE(download, nullptr);
    button("btnCancel")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    // The program deletes the view model later; the download arrives after.
    vm.release()->deleteLater();
    deliverPostedEvents();
    downloadDemo(download);
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_FALSE(editor.hasContainer());
    // The late file does not even reach the lookup by checksum.
    EXPECT_EQ(storage->requests().size(), 0);
}

// While the recorder monitors, the device keeps its file list to itself: the
// empty list says why from the moment the dialog shows. A list that comes all
// the same, or no monitoring, shows no note.
TEST_F(DeviceFilesDialogTest, AnEmptyListWhileTheRecorderMonitorsSaysWhy)
{
    QLabel* note = dialog->findChild<QLabel*>(QStringLiteral("lblListNote"));
    ASSERT_NE(note, nullptr);
    answerList({});
    EXPECT_FALSE(note->isVisible()) << "an empty list without monitoring";

    bool monitoring = true;
    // The dialog goes before its view model is replaced in the next line, since it is still bound
    // to the old one.
    delete dialog;
    vm = std::make_unique<DeviceFilesVM>(device.get(), nullptr, &editor, storage.get(), 0);
    // The reason for not using openDialog() here: the check has to be in place before the dialog
    // is bound and shown.
    vm->setMonitoringCheck([&monitoring] { return monitoring; });
    auto* opened = new DeviceFilesDialog;
    opened->setViewModel(vm.get());
    dialog = showWidget(opened, QSize(460, 406));
    settle();
    note = dialog->findChild<QLabel*>(QStringLiteral("lblListNote"));
    EXPECT_TRUE(note->isVisible()) << "before the device answers";
    EXPECT_EQ(note->text(),
        QStringLiteral("Во время мониторинга устройство не передаёт список файлов. "
                       "Остановите мониторинг и откройте это окно снова."));
    EXPECT_TRUE(list()->geometry().contains(note->geometry())) << "over the list";

    answerList({ QStringLiteral("a.ecg") });
    EXPECT_FALSE(note->isVisible()) << "a list that came all the same";
    EXPECT_EQ(rows(), QStringList { "a.ecg" });

    // The check reads this variable by reference, so the refresh below sees the change without
    // being bound again.
    monitoring = false;
    button("btnRefresh")->click();
    settle();
    answerList({});
    EXPECT_FALSE(note->isVisible());
}
