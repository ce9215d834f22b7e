// The main window's device commands over a device manager in a device
// thread (a fake device of the test, or the demo device found by its
// searcher), the real sample recorder and editor, a launcher of the test's
// own and scripted prompts; the synchronisation stores into the real local
// storage, and a scripted storage fails on command.

#include "app/mainwindowdevices.h"

#include "app/mainwindowprompts.h"
#include "database/databasemetatypes.h"
#include "devices/defaultdevicemanager.h"
#include "devices/democompounddevice.h"
#include "devices/demodevicesearcher.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/devicemetatypes.h"
#include "devices/devicesamplingresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "dialogs/devicefilesdialog.h"
#include "dialogs/devicesearchdialog.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/inmemorydocumentcontainer.h"
#include "files/nelvofileformat.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "settings/privilegedprocesslauncher.h"
#include "settings/usersettingsmanager.h"
#include "viewmodels/connectionbasedsearchvm.h"
#include "viewmodels/maindevicesearchvm.h"

#include "support/damagedrecordfile.h"
#include "support/fakecompounddevice.h"
#include "support/localstoragefakes.h"
#include "support/localstoragefixture.h"
#include "support/logcapture.h"
#include "support/objectthread.h"
#include "support/postedevents.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"
#include "support/scripteddbstorage.h"
#include "support/usersettingsfixture.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

// The demo record is a resource of a static library. Outside any namespace,
// as the resource macro's declaration needs.
static void useDemoRecord()
{
    // Nothing refers to the resource by symbol, so a linker may leave its initialiser out of a
    // static library's user. The macro makes that reference and registers the data, after which
    // ":/" paths into it resolve.
    Q_INIT_RESOURCE(demorecord);
}

static void useTranslations()
{
    // Kept outside the namespace for the same reason as the demo record. The language test calls
    // it before it loads ":/viewer_en.qm".
    Q_INIT_RESOURCE(viewer);
}

namespace {

void registerFormats()
{
    // The provider is one object for the whole process and every rig comes through here, so the
    // flag keeps the format from being registered again for each test.
    static bool registered = false;
    if (!registered) {
        FSContainerProvider::Instance()->RegisterProvider(NelvoFileFormat::instance());
        useDemoRecord();
        registered = true;
    }
}

bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    // qWaitFor runs the event loop between its looks at the condition, so queued signals and
    // answers from the device and database threads reach this thread meanwhile; a plain sleep
    // would hold them up. False means the time ran out.
    return QTest::qWaitFor(done, ms);
}

bool waitCursorShown()
{
    // overrideCursor() is null when no cursor is pushed, so it is tested before its shape is read.
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// This text and the administrator one are in the form runModal() keeps, "text|informative text",
// while the completion and synchronisation texts are in the form of information() and warning(),
// "title|text".
const QString NotConfiguredBox = QStringLiteral(
    "Устройство не настроено|Возникли проблемы с настрокой данного устройства\nОно может работать некорректно");
const QString AdministratorBox = QStringLiteral(
    "Требуется запуск с правами администратора|Для корректной работы устройства\nтребуется применение настроек\n"
    "с правами администратора\nПосле перезапуска повторите попытку подключения");
const QString CompletionBox = QStringLiteral("Синхронизация|Синхронизация файлов завершена");

QString syncWarning(const QString& message)
{
    // The title is the same for every synchronisation warning; only the message tells a failed
    // listing, download, check or store apart.
    return QStringLiteral("Ошибка синхронизации|") + message;
}

// Scripted answers. Message boxes, shown or run, are kept as "title|text"
// (run ones as "text|informative text"), each with whether the wait cursor
// was up when it came; other dialogs go to `modal`.
class ScriptedPrompts : public MainWindowPrompts
{
public:
    QStringList boxes;
    QList<bool> cursorAtBox;
    QMessageBox::StandardButton administratorAnswer = QMessageBox::Cancel;
    // A test that scripts nothing has its dialogs rejected at once, so no real modal loop can hang
    // the run.
    std::function<int(QDialog&)> modal = [](QDialog&) { return int(QDialog::Rejected); };
    int dialogs = 0;

    QMessageBox::StandardButton information(QWidget*, const QString& title, const QString& text,
        QMessageBox::StandardButtons) override
    {
        keep(title + QLatin1Char('|') + text);
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton warning(QWidget*, const QString& title, const QString& text,
        QMessageBox::StandardButtons) override
    {
        keep(title + QLatin1Char('|') + text);
        return QMessageBox::Ok;
    }
    int runModal(QDialog& dialog) override
    {
        // Message boxes that are run modally are answered here and do not count in `dialogs`, so a
        // test can expect zero dialogs even though configuration boxes came up.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            keep(box->text() + QLatin1Char('|') + box->informativeText());
            // A box with Cancel is taken for the offer to launch with administrator rights and
            // gets the scripted answer; a box without it is a plain notice that can only be
            // accepted. Any other set of buttons fails the test.
            const bool offersCancel = box->standardButtons().testFlag(QMessageBox::Cancel);
            EXPECT_EQ(box->standardButtons(),
                offersCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
            return offersCancel ? administratorAnswer : QMessageBox::Ok;
        }
        ++dialogs;
        return modal(dialog);
    }

private:
    // Both lists grow together, so cursorAtBox[i] belongs to boxes[i]. A test that compares the
    // cursors after a second run has to clear both lists first.
    void keep(const QString& box)
    {
        boxes << box;
        cursorAtBox << waitCursorShown();
    }
};

// Privileged or not as the test says; each launch is recorded as
// "command|directory" and may change the answers.
class TestLauncher : public PrivilegedProcessLauncher
{
public:
    bool privileged = false;
    bool launchResult = true;
    std::function<void()> onLaunch;
    QStringList launches;

    bool isPrivileged() override { return privileged; }
    bool launchProcess(const QString& command, const QString& directory) override
    {
        // Recorded before the callback and the result, so a failed launch is counted as an attempt
        // too.
        launches << command + QLatin1Char('|') + directory;
        // The callback runs before the result is returned, so a caller that asks again after the
        // launch already sees the changed privileges.
        if (onLaunch)
            onLaunch();
        return launchResult;
    }
};

// Downloads are created in the device thread while the tests read the count in this one, hence the
// atomic.
std::atomic_int liveDownloads { 0 };

// A downloaded record file, counted while it lives; an unreadable one throws
// when loaded.
class Download : public InMemoryDocumentContainer
{
public:
    Download(const QByteArray& bytes, bool unreadable)
        : InMemoryDocumentContainer(bytes, NelvoFileFormat::instance())
        , m_unreadable(unreadable)
    {
        ++liveDownloads;
    }
    ~Download() override { --liveDownloads; }

    ECGDocument LoadDocument() override
    {
        // The bytes themselves stay readable, so a checksum can still be taken; only loading the
        // document fails. The text thrown here must not turn up in any box, as the unreadable file
        // test checks.
        if (m_unreadable)
            throw std::runtime_error("truncated record");
        return InMemoryDocumentContainer::LoadDocument();
    }

private:
    bool m_unreadable;
};

// The bytes of a record file of the main format, a different record for
// every seed.
QByteArray recordFileBytes(quint32 seed)
{
    // The seed decides the contents, so two seeds give two checksums and the storage takes the
    // files for different records.
    ECGDocument document = randomrecord::makeDocument(seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 16);
    // The index and the checksum are emptied before saving, so the file does not pose as a record
    // that was stored or imported earlier. A test later expects the record handed to the storage
    // to have a null id.
    document.setECGIndex(ECGIndex());
    document.setImportedFileChecksum(QString());
    document.setDeviceRecord(
        DeviceRecord(QStringLiteral("S7"), QStringLiteral("Модель-12"), QStringLiteral("v2"), DeviceFilterState()));
    // The format writes to a path, so the record takes a detour through a temporary file. The
    // directory is removed on return, which is why the bytes are read in full here.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.iecg"));
    NelvoFileFormat format;
    FileDocumentContainer(path, &format).SaveDocument(document);
    QFile file(path);
    // A file that cannot be opened gives empty bytes rather than a failure at this point.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString md5(const QByteArray& bytes)
{
    // Lower-case hexadecimal, the form in which the tests find the checksum in the database column
    // and in the storage's requests.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

DefaultDeviceManager* managerWith(AbstractDeviceSearcher* searcher)
{
    // The searcher is added before the caller hands the manager to its thread, so the manager is
    // still used by one thread alone here.
    auto* manager = new DefaultDeviceManager;
    if (searcher)
        manager->addSearcher(searcher);
    return manager;
}

// The program's device side around one MainWindowDevices: the manager in its
// thread with a fake device there, the recorder, editor and live buffer here.
class DeviceRig
{
public:
    // Makes the searcher the manager starts with, if any.
    using SearcherMaker = std::function<AbstractDeviceSearcher*(DeviceRig&)>;

    // Members are built in the order of their declaration, and the searcher maker runs while
    // `manager` is being built. At that moment only the accounts, the launcher and the settings
    // exist, so a maker may use those and nothing declared after them.
    DeviceRig(ECGDBStorage* storage, std::function<void()> syncStorage, const SearcherMaker& makeSearcher = {},
        int syncPauseMs = 0)
        : settings(std::make_unique<UserSettingsManager>(&accounts))
        , manager(managerWith(makeSearcher ? makeSearcher(*this) : nullptr))
        , m_syncStorage(std::move(syncStorage))
    {
        // Signals that cross threads are queued, and Qt can only copy arguments of registered
        // types into a queue, so this comes before the first connection.
        registerDeviceMetaTypes();
        registerDatabaseMetaTypes();
        registerSessionMetaTypes();
        registerFormats();
        // The window is the context object, so the list is filled in this thread although the
        // manager emits from its own.
        QObject::connect(manager.get(), &DefaultDeviceManager::deviceFound, &window,
            [this](CompoundDevice* found) { foundDevices << found; });
        // Made without a parent, since an object with a parent cannot be moved to another thread.
        // From the move on it is deleted in the device thread, as the destructor does.
        device = new FakeCompoundDevice;
        device->setName(QStringLiteral("Fake-1"));
        device->moveToThread(manager.thread());
        // The recorder comes before the handlers because the host carries a plain pointer to it,
        // which also sets the order in which the two are released.
        recorder = std::make_unique<SampleRecorder>(&editor, manager.get(), settings.get(), &buffer, storage);
        MainWindowDevices::Host host;
        host.window = &window;
        host.prompts = [this] { return &prompts; };
        host.devices = manager.get();
        host.recorder = recorder.get();
        host.editor = &editor;
        host.storage = [storage] { return storage; };
        host.launcher = &launcher;
        // Zero by default, so that the tests do not wait between files; the test of the pause
        // passes 200.
        host.syncPauseMs = syncPauseMs;
        // The handlers are built last, when everything the host points to exists.
        devices = std::make_unique<MainWindowDevices>(host);
        // As the window connects it.
        QObject::connect(manager.get(), &DefaultDeviceManager::deviceConnected, devices.get(),
            &MainWindowDevices::onDeviceConnected, Qt::QueuedConnection);
        // The counter is global to the program, so a download leaked by one test must not fail the
        // next.
        liveDownloads = 0;
    }
    ~DeviceRig()
    {
        // The handlers go first because they point to the recorder, and both go before the manager
        // and the storage they talk to. A test may have reset the handlers already; a second reset
        // does nothing.
        devices.reset();
        recorder.reset();
        // Answers still on their way and deletions posted by the two destructors are worked off
        // before the leftovers are collected.
        settle();
        // What nobody will settle any more goes with the devices.
        manager.run([this] {
            // A response that was released already has left a null guard in the list, and deleting
            // null does nothing. What is still there is deleted in the thread it lives in.
            for (const QPointer<DeviceResponseBase>& response : device->responses())
                delete response.data();
            device->closeDevice();
            delete device;
            for (const QPointer<CompoundDevice>& found : qAsConst(foundDevices)) {
                // The guard is null when a found device was deleted by someone else before the rig
                // went.
                if (found) {
                    found->closeDevice();
                    delete found.data();
                }
            }
        });
        // Takes in what the clean-up above posted to this thread, so that the two checks below see
        // the final state.
        deliverPostedEvents();
        EXPECT_EQ(liveDownloads.load(), 0) << "every download is released";
        // An override cursor left behind would stay on the application's stack and mislead the
        // cursor checks of later tests.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // Lets the device thread, the database thread and this one each take
    // their turns a few times.
    void settle()
    {
        // One round carries work from the device to the database and on to this thread. An answer
        // handled here may ask the device or the database for something more, and that needs
        // another round, so one is not enough.
        for (int round = 0; round < 4; ++round) {
            manager.run([] {});
            m_syncStorage();
            deliverPostedEvents();
        }
    }

    // Connects the fake device through the manager and lets the connection
    // reach the window.
    void connectFake()
    {
        // A failed assertion in this helper leaves only the helper and the test goes on, so later
        // checks may fail as a consequence of this one.
        manager->connectDevice(device);
        // The manager's state and the recorder's readiness are awaited together, because the
        // recorder learns of the connection by a signal that may arrive after the manager has
        // changed.
        ASSERT_TRUE(waitFor([&] { return manager->connectedDevice() == device && recorder->canMonitor(); }));
        // The window's handler is connected through a queue, so the configuration boxes come up
        // during this call and not before it.
        settle();
    }
    void disconnect()
    {
        manager->disconnectDevice();
        ASSERT_TRUE(waitFor([&] { return !manager->isDeviceConnected(); }));
        settle();
    }

    // The open responses of one kind, oldest first.
    template <typename Response>
    QList<Response*> open() const
    {
        // The device's list keeps null guards for released responses; the cast turns those, and
        // responses of other kinds, into null, so what remains has neither completed nor failed.
        QList<Response*> found;
        for (const QPointer<DeviceResponseBase>& response : device->responses()) {
            auto* typed = qobject_cast<Response*>(response.data());
            if (typed && !typed->isComplete() && !typed->isError())
                found << typed;
        }
        return found;
    }

    // Device answers, in the device thread.
    void listFiles(const QStringList& names)
    {
        // The request may still be on its way from the window to the device, so it is awaited
        // before it is picked.
        ASSERT_TRUE(waitFor([&] { return !open<DeviceFileListResponse>().isEmpty(); }));
        DeviceFileListResponse* response = open<DeviceFileListResponse>().first();
        // The names go in before the completion, because whoever waits for the completion reads
        // them then and may release the response afterwards.
        manager.run([response, names] {
            response->addFiles(names);
            response->setComplete();
        });
    }
    DeviceFileResponse* awaitDownload(const QString& name)
    {
        // Null after five seconds without such a request, with a failure noted. Callers have to
        // check the result before they use it.
        DeviceFileResponse* found = nullptr;
        waitFor([&] {
            for (DeviceFileResponse* response : open<DeviceFileResponse>()) {
                if (response->fileName() == name)
                    found = response;
            }
            // The result of waitFor is not needed, since `found` itself tells whether the request
            // came.
            return found != nullptr;
        });
        EXPECT_NE(found, nullptr) << "no download of " << name.toStdString();
        return found;
    }
    void download(const QString& name, const QByteArray& bytes, bool unreadable = false)
    {
        // The handlers ask for one file after the other, so waiting for the name also waits until
        // the file before it has been dealt with.
        DeviceFileResponse* response = awaitDownload(name);
        if (!response)
            return;
        manager.run([response, bytes, unreadable] {
            // The container is set before the completion, so it is there when the completion is
            // heard.
            response->setDocumentContainer(new Download(bytes, unreadable));
            response->setComplete();
        });
    }
    void failDownload(const QString& name, const QString& message)
    {
        DeviceFileResponse* response = awaitDownload(name);
        if (response)
            manager.run([response, message] { response->setError(message); });
    }
    // False means the run did not end within five seconds. It is also true when no run was ever
    // started, so the tests compare the boxes as well.
    bool syncEnded() { return waitFor([&] { return !devices->isSynchronising(); }); }

    // The order of the members matters: the searcher maker relies on the first three, the editor
    // takes the buffer, and the recorder takes the editor, the manager, the settings and the
    // buffer. Destruction runs the other way round.
    TestAccounts accounts;
    TestLauncher launcher;
    std::unique_ptr<UserSettingsManager> settings;
    ObjectThread<DefaultDeviceManager> manager;
    FakeCompoundDevice* device = nullptr;
    // Devices the manager's searches reported, deleted with the rig.
    QList<QPointer<CompoundDevice>> foundDevices;
    RecordedSampleBuffer buffer { 100000, nullptr };
    ECGDocumentEditor editor { &buffer, nullptr };
    std::unique_ptr<SampleRecorder> recorder;
    ScriptedPrompts prompts;
    QWidget window;
    std::unique_ptr<MainWindowDevices> devices;

private:
    // An empty job for the database thread, passed in because the two fixtures keep their storage
    // threads in different ways.
    std::function<void()> m_syncStorage;
};

// The commands over the real local storage.
class MainWindowDevicesTest : public LocalStorageFixture<MemoryFileStorage, AbsentAccountSource>
{
protected:
    void SetUp() override
    {
        LocalStorageFixture::SetUp();
        openService();
        // File contents are kept in memory while the records go through a real database, so the
        // tests can count rows and also make a file save fail on command.
        createStorage(new MemoryFileStorage(), new AbsentAccountSource());
        // The rig gets the storage that was created just before, so this has to stay the last
        // step.
        rig = std::make_unique<DeviceRig>(m_storage, [this] { call([] {}); });
    }
    void TearDown() override
    {
        // The recorder and the handlers hold the storage, so the rig goes before the base fixture
        // takes the storage down.
        rig.reset();
        LocalStorageFixture::TearDown();
    }

    int storedRecords() { return sql(QStringLiteral("SELECT COUNT(*) FROM ecg")).toInt(); }
    QStringList storedChecksums()
    {
        // A Qt database connection may be used only in the thread that opened it, so the query
        // runs there and only the list of strings comes back.
        return call([] {
            QStringList checksums;
            QSqlQuery query(connection());
            // Ordered by checksum, since the order of rows is not fixed; a test that expects
            // several has to sort its own list too.
            query.exec(QStringLiteral("SELECT ImportedFileChecksum FROM ecg ORDER BY ImportedFileChecksum"));
            while (query.next())
                checksums << query.value(0).toString();
            return checksums;
        });
    }

    std::unique_ptr<DeviceRig> rig;
};

TEST_F(MainWindowDevicesTest, ConfigurationBoxesFollowTheDeviceAndTheLaunch)
{
    // The form in which TestLauncher records a launch, "command|directory". The script's path is
    // relative, so the directory is a necessary part of what is expected.
    const QString launch = MainWindowDevices::configurationCommand() + QLatin1Char('|')
        + QCoreApplication::applicationDirPath();
    EXPECT_EQ(MainWindowDevices::configurationCommand(), QStringLiteral("/bin/sh ./launchcmd.sh"));
    // What changes while the launch runs: nothing, the rights of this process, or the demand of
    // the device.
    enum After { Unchanged, ProcessPrivileged, DeviceNeedsNoPrivileges };
    struct Case {
        const char* name;
        bool configured;
        bool requiresPrivileges;
        bool privileged;
        QMessageBox::StandardButton answer;
        bool launched;
        After after;
        QStringList boxes;
        int launches;
    };
    // A configured device gives no box. One that is not gives the plain notice, unless it needs
    // rights the process lacks; then the offer comes first. The notice follows the offer when it
    // was cancelled, when the launch failed or when rights are no longer what is missing. In
    // "launched, still needed" nothing has changed, so the offer stands alone with one launch.
    const Case cases[] = {
        { "configured", true, true, false, QMessageBox::Ok, true, Unchanged, {}, 0 },
        { "no privileges needed", false, false, false, QMessageBox::Ok, true, Unchanged, { NotConfiguredBox }, 0 },
        { "privileged process", false, true, true, QMessageBox::Ok, true, Unchanged, { NotConfiguredBox }, 0 },
        { "launched, still needed", false, true, false, QMessageBox::Ok, true, Unchanged, { AdministratorBox }, 1 },
        { "launch failed", false, true, false, QMessageBox::Ok, false, Unchanged,
            { AdministratorBox, NotConfiguredBox }, 1 },
        { "cancelled", false, true, false, QMessageBox::Cancel, true, Unchanged,
            { AdministratorBox, NotConfiguredBox }, 0 },
        { "launched, now privileged", false, true, false, QMessageBox::Ok, true, ProcessPrivileged,
            { AdministratorBox, NotConfiguredBox }, 1 },
        { "launched, no longer needed", false, true, false, QMessageBox::Ok, true, DeviceNeedsNoPrivileges,
            { AdministratorBox, NotConfiguredBox }, 1 },
    };
    // All cases share one rig, so everything a case depends on is set again before the device
    // connects; the check happens at the connection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig->prompts.boxes.clear();
        rig->launcher.launches.clear();
        rig->device->setConfigured(c.configured);
        rig->device->setRequiresPrivileges(c.requiresPrivileges);
        rig->launcher.privileged = c.privileged;
        rig->launcher.launchResult = c.launched;
        rig->prompts.administratorAnswer = c.answer;
        // Set anew each round because it refers to the case of the loop.
        rig->launcher.onLaunch = [&] {
            if (c.after == ProcessPrivileged)
                rig->launcher.privileged = true;
            if (c.after == DeviceNeedsNoPrivileges)
                rig->device->setRequiresPrivileges(false);
        };
        rig->connectFake();
        EXPECT_EQ(rig->prompts.boxes, c.boxes);
        // The vector repeats the expected launch as often as the case says: 0 gives an empty list,
        // 1 a single entry.
        EXPECT_EQ(rig->launcher.launches, QStringList(QVector<QString>(c.launches, launch).toList()));
        rig->disconnect();
        EXPECT_EQ(rig->prompts.boxes, c.boxes) << "nothing more when the device goes";
    }
}

TEST_F(MainWindowDevicesTest, MonitoringTogglesStopsAndRecords)
{
    rig->connectFake();
    SampleRecorder& recorder = *rig->recorder;
    rig->devices->onStartMonitoring();
    EXPECT_TRUE(recorder.isMonitoring());
    // The same command given while monitoring stops it. The stop goes through the device thread,
    // so its effect is awaited.
    rig->devices->onStartMonitoring();
    EXPECT_TRUE(waitFor([&] { return !recorder.isMonitoring(); }));
    EXPECT_EQ(rig->device->stopSamplingCalls(), 1);

    rig->devices->onStartMonitoring();
    ASSERT_TRUE(recorder.isMonitoring());
    rig->devices->onStopMonitoring();
    EXPECT_TRUE(waitFor([&] { return !recorder.isMonitoring(); }));
    // Nothing is sampling any more, so the count of stop requests stays at 2: one from the toggle
    // above and one from the explicit stop.
    rig->devices->onStopMonitoring();
    EXPECT_EQ(rig->device->stopSamplingCalls(), 2) << "a stop without monitoring asks nothing";

    rig->devices->onStartRecording();
    EXPECT_FALSE(recorder.isRecording()) << "recording needs monitoring";
    rig->devices->onStartMonitoring();
    rig->devices->onStartRecording();
    EXPECT_TRUE(recorder.isRecording());
    // Stopping while a recording runs ends that recording as well; the settling below gives its
    // save time to finish or to complain.
    rig->devices->onStopMonitoring();
    EXPECT_TRUE(waitFor([&] { return !recorder.isMonitoring(); }));
    rig->settle();
    EXPECT_TRUE(rig->prompts.boxes.isEmpty());
}

TEST_F(MainWindowDevicesTest, BrokenOffSamplingShowsOneErrorBox)
{
    rig->connectFake();
    rig->devices->onStartMonitoring();
    ASSERT_TRUE(rig->recorder->isMonitoring());
    rig->devices->onStartRecording();
    // The list has an entry here because monitoring was asserted above; first() on an empty list
    // would not be allowed.
    DeviceSamplingResponse* sampling = rig->open<DeviceSamplingResponse>().first();
    rig->manager.run([sampling] { sampling->setError(QStringLiteral("линия оборвалась")); });
    EXPECT_TRUE(waitFor([&] { return !rig->prompts.boxes.isEmpty(); }));
    // After the first box the threads get more turns, so a second box would have time to appear
    // and break the comparison.
    rig->settle();
    // The recording broken off is still saved as collected.
    EXPECT_EQ(rig->prompts.boxes, QStringList { QStringLiteral("Ошибка|линия оборвалась") });
}

TEST_F(MainWindowDevicesTest, SearchDialogOpensTheAcceptedDeviceOnceAndIsReleased)
{
    // Put among the found devices so that the rig closes and deletes it in the device thread.
    auto* chosen = new FakeCompoundDevice;
    chosen->moveToThread(rig->manager.thread());
    rig->foundDevices << chosen;
    enum class Run { AcceptChosen, AcceptNothing, RejectChosen };
    struct Case {
        Run run;
        int opens;
    };
    // Choosing a device and accepting the dialog are varied separately: either one alone must open
    // nothing, and both together open the device once.
    for (const Case& c : { Case { Run::RejectChosen, 0 }, Case { Run::AcceptNothing, 0 }, Case { Run::AcceptChosen, 1 } }) {
        SCOPED_TRACE(static_cast<int>(c.run));
        // These guards turn null when their objects are deleted, which is how the release is seen
        // from outside.
        QPointer<QDialog> dialog;
        QPointer<MainDeviceSearchVM> search;
        QList<QPointer<ConnectionBasedSearchVM>> transports;
        // Called from within onSearchDevices(), while the view models still exist; after the
        // command returns they may be gone, so they are looked up here.
        rig->prompts.modal = [&](QDialog& shown) {
            dialog = &shown;
            EXPECT_NE(qobject_cast<DeviceSearchDialog*>(&shown), nullptr);
            search = rig->window.findChild<MainDeviceSearchVM*>();
            // Leaving early spares a null access; the assertion on `search` after the command then
            // reports the failure.
            if (!search)
                return int(QDialog::Rejected);
            for (DeviceConnectionType type :
                { DeviceConnectionType::UART, DeviceConnectionType::LAN, DeviceConnectionType::BLE }) {
                transports << search->connectionSearch(type);
                EXPECT_NE(transports.last(), nullptr);
            }
            if (c.run != Run::AcceptNothing)
                search->connectDevice(chosen);
            return int(c.run == Run::RejectChosen ? QDialog::Rejected : QDialog::Accepted);
        };
        // The device counts its openings over all cases, so the difference is compared: 0, 0 and
        // then 1.
        const int before = chosen->openCalls();
        rig->devices->onSearchDevices();
        EXPECT_EQ(chosen->openCalls() - before, c.opens);
        ASSERT_FALSE(search.isNull());
        // The objects may be deleted by a later turn of the event loop, so their end is awaited
        // instead of expected at once.
        EXPECT_TRUE(waitFor([&] {
            return dialog.isNull() && search.isNull()
                && std::all_of(transports.begin(), transports.end(), [](const auto& t) { return t.isNull(); });
        })) << "the dialog and its view models are released";
    }
    EXPECT_EQ(rig->prompts.dialogs, 3);
}

TEST_F(MainWindowDevicesTest, DeviceMemoryOpensOnlyForAConnectedDeviceWithFiles)
{
    LogCapture log;
    QPointer<QDialog> shown;
    // The scripted prompt runs no modal loop, so the dialog is shown by hand and the wait lasts
    // until its request for the listing has reached the device.
    rig->prompts.modal = [&](QDialog& dialog) {
        shown = &dialog;
        EXPECT_NE(qobject_cast<DeviceFilesDialog*>(&dialog), nullptr);
        dialog.show();
        waitFor([&] { return !rig->open<DeviceFileListResponse>().isEmpty(); });
        return int(QDialog::Rejected);
    };
    rig->devices->onDeviceMemory();
    EXPECT_EQ(rig->prompts.dialogs, 0) << "no device";
    // Switched off before the connection, so the device is connected and the missing file access
    // is the only thing that holds the dialog back.
    rig->device->setFileApi(false);
    rig->connectFake();
    rig->devices->onDeviceMemory();
    EXPECT_EQ(rig->prompts.dialogs, 0) << "no file access";

    rig->device->setFileApi(true);
    rig->devices->onDeviceMemory();
    EXPECT_EQ(rig->prompts.dialogs, 1);
    // The dialog closed while its listing was unanswered, so the loading is logged as cancelled
    // rather than finished.
    EXPECT_TRUE(log.contains(QStringLiteral("device file loading cancelled\n")));
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("VM is now being destroyed")); }))
        << "the view model is released";
    EXPECT_TRUE(shown.isNull());
    // The listing the dialog asked for, answered after the view model went.
    rig->listFiles({ QStringLiteral("a.ecg") });
}

TEST_F(MainWindowDevicesTest, SynchronisationStoresNewFilesAndGoesOnAfterAFailedDownload)
{
    const QByteArray a = recordFileBytes(1), c = recordFileBytes(3);
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    // Three names with a failure in the middle show both that the run survives it and that files
    // on either side of it are stored.
    rig->listFiles({ QStringLiteral("a.ecg"), QStringLiteral("b.ecg"), QStringLiteral("c.ecg") });
    rig->download(QStringLiteral("a.ecg"), a);
    rig->failDownload(QStringLiteral("b.ecg"), QStringLiteral("нет ответа"));
    rig->download(QStringLiteral("c.ecg"), c);
    ASSERT_TRUE(rig->syncEnded());
    EXPECT_EQ(rig->prompts.boxes, (QStringList { syncWarning(QStringLiteral("нет ответа")), CompletionBox }));
    EXPECT_EQ(rig->prompts.cursorAtBox, (QList<bool> { true, false }))
        << "the wait cursor stays through a file's warning and is gone at the end";
    EXPECT_EQ(rig->device->fileRequests(), (QStringList { "a.ecg", "b.ecg", "c.ecg" }));
    // The query returns the checksums in sorted order, not in the order of download, hence the
    // sort.
    QStringList expected { md5(a), md5(c) };
    expected.sort();
    EXPECT_EQ(storedChecksums(), expected);
    EXPECT_TRUE(rig->editor.isEmpty()) << "nothing is loaded";

    // The same memory again: every file is known, nothing is stored.
    LogCapture log;
    rig->prompts.boxes.clear();
    rig->devices->onDeviceFilesSync();
    // The same bytes give the same checksums as before. The files are downloaded again, since what
    // makes them known is their content and not their names.
    rig->listFiles({ QStringLiteral("a.ecg"), QStringLiteral("c.ecg") });
    rig->download(QStringLiteral("a.ecg"), a);
    rig->download(QStringLiteral("c.ecg"), c);
    ASSERT_TRUE(rig->syncEnded());
    EXPECT_EQ(rig->prompts.boxes, QStringList { CompletionBox });
    // Still the two records of the first run.
    EXPECT_EQ(storedRecords(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("a file exists with id=[")));
}

TEST_F(MainWindowDevicesTest, EmptyMemoryCompletesAtOnceAndAFailedListingWarnsOnly)
{
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    // With no names there is nothing to download, so the run goes straight from the listing to its
    // completion box.
    rig->listFiles({});
    ASSERT_TRUE(rig->syncEnded());
    EXPECT_EQ(rig->prompts.boxes, QStringList { CompletionBox });
    EXPECT_TRUE(rig->device->fileRequests().isEmpty());

    // Both lists are emptied because the cursors are compared too; otherwise the completion box
    // above would still count.
    rig->prompts.boxes.clear();
    rig->prompts.cursorAtBox.clear();
    rig->devices->onDeviceFilesSync();
    ASSERT_TRUE(waitFor([&] { return !rig->open<DeviceFileListResponse>().isEmpty(); }));
    DeviceFileListResponse* listing = rig->open<DeviceFileListResponse>().first();
    // The listing is failed by hand, since listFiles() can only answer with success.
    rig->manager.run([listing] { listing->setError(QStringLiteral("память недоступна")); });
    ASSERT_TRUE(rig->syncEnded());
    EXPECT_EQ(rig->prompts.boxes, QStringList { syncWarning(QStringLiteral("память недоступна")) });
    // A failed listing ends the run, so the cursor is down already when the warning comes, unlike
    // at the warning about a single file, after which the run goes on.
    EXPECT_EQ(rig->prompts.cursorAtBox, QList<bool> { false });
}

TEST_F(MainWindowDevicesTest, UnpluggedDeviceStopsTheSynchronisationWithoutCompletion)
{
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    rig->listFiles({ QStringLiteral("a.ecg"), QStringLiteral("b.ecg") });
    // Waiting for the request makes sure that the device goes while a download is open, not before
    // the first or between two.
    DeviceFileResponse* first = rig->awaitDownload(QStringLiteral("a.ecg"));
    ASSERT_NE(first, nullptr);
    rig->disconnect();
    // The device object outlives the disconnection, so it can still deliver the open file. That
    // file is stored; the request for the next one finds no device, which gives the warning and
    // ends the run.
    rig->download(QStringLiteral("a.ecg"), recordFileBytes(4));
    ASSERT_TRUE(rig->syncEnded());
    EXPECT_EQ(rig->prompts.boxes, QStringList { syncWarning(QStringLiteral("Невозможно скачать файл с устройства")) });
    EXPECT_EQ(rig->prompts.cursorAtBox, QList<bool> { false });
    // b.ecg was in the listing but was not asked of the device any more.
    EXPECT_EQ(rig->device->fileRequests(), QStringList { "a.ecg" });
    EXPECT_EQ(storedRecords(), 1) << "the file downloaded before is stored";
}

TEST_F(MainWindowDevicesTest, NoDeviceOrNoFileAccessDoesNothing)
{
    rig->devices->onDeviceFilesSync();
    EXPECT_FALSE(rig->devices->isSynchronising());
    rig->device->setFileApi(false);
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    // Gives a request or box sent by mistake time to show up before its absence is checked.
    rig->settle();
    EXPECT_FALSE(rig->devices->isSynchronising());
    EXPECT_TRUE(rig->device->responses().isEmpty());
    EXPECT_TRUE(rig->prompts.boxes.isEmpty());
}

// A file that cannot be read is named in the warning, in the interface's
// words whatever its reader threw (a damaged container of the main format
// too); a refused store warns with the storage's message.
TEST_F(MainWindowDevicesTest, UnreadableFileAndRefusedStoreWarnAndTheNextFileFollows)
{
    const QByteArray c = recordFileBytes(7);
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    rig->listFiles({ QStringLiteral("a.ecg"), QStringLiteral("b.ecg"), QStringLiteral("d.ecg"),
        QStringLiteral("c.ecg") });
    // The reader throws "truncated record", yet the expected box names the file and does not
    // repeat that text.
    rig->download(QStringLiteral("a.ecg"), recordFileBytes(5), true);
    // Each box is awaited before the next step, so the failing save that is switched on next can
    // only meet b.ecg.
    ASSERT_TRUE(waitFor([&] { return rig->prompts.boxes.size() == 1; }));
    // The file storage is used by the database thread, so its switch is set there, and cleared
    // there once the second warning has come.
    call([this] { m_files->failing.insert(QStringLiteral("save")); });
    rig->download(QStringLiteral("b.ecg"), recordFileBytes(6));
    ASSERT_TRUE(waitFor([&] { return rig->prompts.boxes.size() == 2; }));
    call([this] { m_files->failing.clear(); });
    // This download is not marked unreadable; its bytes are damaged, so the failure comes from the
    // format's own reader.
    rig->download(QStringLiteral("d.ecg"), damagedrecord::bytes());
    ASSERT_TRUE(waitFor([&] { return rig->prompts.boxes.size() == 3; }));
    rig->download(QStringLiteral("c.ecg"), c);
    ASSERT_TRUE(rig->syncEnded());
    EXPECT_EQ(rig->prompts.boxes,
        (QStringList { syncWarning(QStringLiteral("Невозможно прочитать файл a.ecg")),
            syncWarning(QStringLiteral("Невозможно сохранить файл!")),
            syncWarning(QStringLiteral("Невозможно прочитать файл d.ecg")), CompletionBox }));
    // Of the four files only the last is stored, so neither the unreadable ones nor the refused
    // one left a row behind.
    EXPECT_EQ(storedChecksums(), QStringList { md5(c) });
}

// In English the warning about a damaged file reads in English, with the
// file's name.
TEST_F(MainWindowDevicesTest, ADamagedFilesWarningFollowsTheInterfaceLanguage)
{
    useTranslations();
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    rig->listFiles({ QStringLiteral("d.ecg") });
    rig->download(QStringLiteral("d.ecg"), damagedrecord::bytes());
    // The result is kept until the translator is out, as an assertion that fails returns at once.
    // The boxes were recorded as text while English was installed, so they can be compared
    // afterwards.
    const bool ended = rig->syncEnded();
    QCoreApplication::removeTranslator(&english);
    ASSERT_TRUE(ended);
    EXPECT_EQ(rig->prompts.boxes,
        (QStringList { QStringLiteral("Synchronisation error|Cannot read the file d.ecg"),
            QStringLiteral("Synchronisation|File synchronisation finished") }));
}

// The device memory dialog opened while the recorder monitors says why its
// list is empty; without monitoring it does not.
TEST_F(MainWindowDevicesTest, DeviceMemoryDuringMonitoringSaysWhyTheListIsEmpty)
{
    rig->connectFake();
    struct Seen
    {
        bool noteShown = false;
        QString note;
        // Minus one stands for "not looked at": if the dialog never came up, the comparison with
        // zero rows fails.
        int rows = -1;
    } seen;
    rig->prompts.modal = [&](QDialog& dialog) {
        // A label counts as visible only when its window is shown, so without this the note would
        // seem hidden in both rounds.
        dialog.show();
        waitFor([&] { return !rig->open<DeviceFileListResponse>().isEmpty(); });
        rig->settle();
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("lblListNote"));
        // A missing label reads as not shown with an empty text, and the comparison of the text
        // below then fails.
        seen.noteShown = note && note->isVisible();
        seen.note = note ? note->text() : QString();
        seen.rows = dialog.findChild<QListWidget*>(QStringLiteral("lwFileList"))->count();
        return int(QDialog::Rejected);
    };
    for (const bool monitoring : { true, false }) {
        SCOPED_TRACE(monitoring);
        if (monitoring) {
            rig->devices->onStartMonitoring();
            ASSERT_TRUE(rig->recorder->isMonitoring());
        }
        // Put back before each round, so that what was seen while monitoring cannot pass for the
        // second round.
        seen = Seen();
        rig->devices->onDeviceMemory();
        EXPECT_EQ(seen.rows, 0);
        EXPECT_EQ(seen.noteShown, monitoring);
        // The label carries its text in both rounds; only its visibility depends on the
        // monitoring.
        EXPECT_EQ(seen.note,
            QStringLiteral("Во время мониторинга устройство не передаёт список файлов. "
                           "Остановите мониторинг и откройте это окно снова."));
        if (monitoring) {
            // The second round needs a device that no longer samples, so the end of monitoring is
            // awaited before the loop goes on.
            rig->devices->onStopMonitoring();
            ASSERT_TRUE(waitFor([&] { return !rig->recorder->isMonitoring(); }));
        }
        // The listing the dialog asked for, answered after it went.
        rig->listFiles({});
        rig->settle();
    }
    EXPECT_TRUE(rig->prompts.boxes.isEmpty());
}

TEST_F(MainWindowDevicesTest, ASecondStartDuringARunIsIgnored)
{
    LogCapture log;
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    // This start comes while the listing is open and the later one while a download is under way;
    // together they give the two log lines counted below.
    rig->devices->onDeviceFilesSync();
    rig->listFiles({ QStringLiteral("a.ecg"), QStringLiteral("b.ecg"), QStringLiteral("c.ecg") });
    rig->download(QStringLiteral("a.ecg"), recordFileBytes(8));
    rig->devices->onDeviceFilesSync();
    rig->download(QStringLiteral("b.ecg"), recordFileBytes(9));
    rig->download(QStringLiteral("c.ecg"), recordFileBytes(10));
    ASSERT_TRUE(rig->syncEnded());
    rig->settle();
    EXPECT_EQ(rig->device->fileRequests(), (QStringList { "a.ecg", "b.ecg", "c.ecg" }));
    int listings = 0;
    // A released response has a null guard, which the cast leaves null, so it adds nothing; a
    // listing left over from any start would be counted.
    for (const QPointer<DeviceResponseBase>& response : rig->device->responses())
        listings += qobject_cast<DeviceFileListResponse*>(response.data()) ? 1 : 0;
    EXPECT_EQ(listings, 0) << "the one listing is released";
    EXPECT_EQ(log.count(QStringLiteral("a synchronisation is running; the new one is ignored\n")), 2);
    EXPECT_EQ(rig->prompts.boxes, QStringList { CompletionBox });
    EXPECT_EQ(storedRecords(), 3);

    // Ended, it starts again.
    rig->devices->onDeviceFilesSync();
    rig->listFiles({});
    ASSERT_TRUE(rig->syncEnded());
    // The boxes were not cleared, so the completion of this run comes on top of the first one.
    EXPECT_EQ(rig->prompts.boxes.size(), 2);
}

TEST_F(MainWindowDevicesTest, HandlersGoingFirstReleaseTheAwaitedDownload)
{
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    rig->listFiles({ QStringLiteral("a.ecg"), QStringLiteral("b.ecg") });
    // A guard rather than a plain pointer, since the test has to see the response being deleted.
    const QPointer<DeviceFileResponse> awaited = rig->awaitDownload(QStringLiteral("a.ecg"));
    ASSERT_FALSE(awaited.isNull());
    ASSERT_TRUE(waitCursorShown());
    // The handlers go in the middle of a run, with one download open and a second file still
    // waiting.
    rig->devices.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor goes back with the handlers";
    // The device answers after everyone interested has gone; the response and the file it brings
    // must still be released.
    rig->download(QStringLiteral("a.ecg"), recordFileBytes(14));
    EXPECT_TRUE(waitFor([&] { return awaited.isNull() && liveDownloads == 0; }))
        << "the answer and its download are released";
    rig->settle();
    EXPECT_EQ(rig->device->fileRequests(), QStringList { "a.ecg" });
    EXPECT_EQ(storedRecords(), 0);
}

TEST_F(MainWindowDevicesTest, ConnectCommandConnectsTheDemoDeviceMonitorsItAndDisconnects)
{
    // The old rig goes before the new one is built. An assignment alone would build the second
    // while the first still lives, and the two would share the storage, the application's cursor
    // and the counter of downloads.
    rig.reset();
    // The maker runs inside the rig's constructor, so it takes from the rig only the launcher and
    // the settings, which exist by then.
    rig = std::make_unique<DeviceRig>(m_storage, [this] { call([] {}); }, [](DeviceRig& made) {
        return new DemoDeviceSearcher(nullptr, &made.launcher, made.settings.get());
    });
    DefaultDeviceManager* manager = rig->manager.get();
    const auto connectByCommand = [&] {
        rig->devices->onConnectDevice();
        // Longer than the usual five seconds, because the command has to search for the device
        // before it can connect it.
        ASSERT_TRUE(waitFor([&] { return manager->isDeviceConnected() && rig->recorder->canMonitor(); }, 15000));
        rig->settle();
    };
    connectByCommand();
    QPointer<CompoundDevice> demo = manager->connectedDevice();
    // A failed assertion in the lambda leaves only the lambda; a missing device is then caught
    // here, as the cast of null gives null.
    ASSERT_NE(qobject_cast<DemoCompoundDevice*>(demo.data()), nullptr);
    EXPECT_TRUE(rig->prompts.boxes.isEmpty()) << "configured without the demo events";
    // The device works in the manager's thread, so its interval is changed there.
    rig->manager.run([demo] { static_cast<DemoCompoundDevice*>(demo.data())->setTickInterval(5); });

    rig->devices->onStartMonitoring();
    EXPECT_TRUE(waitFor([&] { return rig->buffer.numECGSamples() > 100; }));
    rig->devices->onStartMonitoring();
    EXPECT_TRUE(waitFor([&] { return !rig->recorder->isMonitoring(); }));

    // The same command as for connecting; given while a device is connected, it disconnects it.
    rig->devices->onConnectDevice();
    EXPECT_TRUE(waitFor([&] { return !manager->isDeviceConnected(); }));
    rig->settle();

    // With the demo events the device asks for administrator rights; the
    // offer comes once for the one connection.
    UserSettings user = rig->settings->userSettings();
    // The settings are read out as copies, so the changed preferences go back into the user
    // settings and those back into the manager; leaving out either step would lose the change.
    ECGPreferenceSettings preferences = user.ecgPreferenceSettings();
    preferences.setEnableDemoMode(true);
    user.setECGPreferenceSettings(preferences);
    rig->settings->setUserSettings(user);
    rig->prompts.administratorAnswer = QMessageBox::Cancel;
    connectByCommand();
    // The same pair as in the "cancelled" case of the configuration test: the offer is turned down
    // and the plain notice follows, with no launch.
    EXPECT_EQ(rig->prompts.boxes, (QStringList { AdministratorBox, NotConfiguredBox }));
    EXPECT_TRUE(rig->launcher.launches.isEmpty());
    rig->devices->onConnectDevice();
    EXPECT_TRUE(waitFor([&] { return !manager->isDeviceConnected(); }));
}

// The commands over a storage that fails on command.
class MainWindowDevicesFailuresTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Redirects the paths of the settings to the temporary directory before the rig makes its
        // settings manager.
        root = std::make_unique<EnvironmentSettingsSource::ScopedPathRoot>(dir.path());
        // An empty job in the storage's thread takes the place of the database call the other
        // fixture uses.
        rig = std::make_unique<DeviceRig>(storage.get(), [this] { storage.run([] {}); });
    }
    void TearDown() override
    {
        // The rig goes while the storage is still there to answer it; then the requests left
        // unanswered are deleted in the storage's own thread.
        rig.reset();
        storage.run([this] {
            for (const ScriptedDBStorage::Request& request : storage->requests())
                delete request.response.data();
        });
    }

    QTemporaryDir dir;
    // Declared after the directory, so the redirection ends before the directory is removed.
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> root;
    ObjectThread<ScriptedDBStorage> storage { new ScriptedDBStorage };
    std::unique_ptr<DeviceRig> rig;
};

TEST_F(MainWindowDevicesFailuresTest, RefusedRecordingSaveShowsOneErrorBox)
{
    rig->connectFake();
    rig->devices->onStartMonitoring();
    rig->devices->onStartRecording();
    ASSERT_TRUE(rig->recorder->isRecording());
    rig->devices->onStopMonitoring();
    // Stopping the monitoring ends the recording, and that leads to the save. The scripted storage
    // answers nothing by itself, so the request stays open until the test fails it.
    ASSERT_TRUE(waitFor([&] { return storage->count(QStringLiteral("save")) == 1; }));
    const QPointer<ECGDBStorageResponse> save = storage->last(QStringLiteral("save")).response;
    storage.run([save] { save->setError(QStringLiteral("база только для чтения")); });
    EXPECT_TRUE(waitFor([&] { return !rig->prompts.boxes.isEmpty(); }));
    // Leaves time for a second box, so that the comparison proves there was one.
    rig->settle();
    // The recording stays open, unsaved, for another save.
    EXPECT_EQ(rig->prompts.boxes,
        QStringList { QStringLiteral("Ошибка|Запись не сохранена в базе данных: база только для "
                                     "чтения\nОна остаётся открытой несохранённой: сохраните её "
                                     "ещё раз или в файл.") });
    EXPECT_NE(rig->editor.currentContainer(), nullptr);
    EXPECT_TRUE(rig->editor.hasUnsavedChanged());
}

TEST_F(MainWindowDevicesFailuresTest, FailedCheckDropsItsFileAndTheNextIsStored)
{
    const QByteArray a = recordFileBytes(11), b = recordFileBytes(12);
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    rig->listFiles({ QStringLiteral("a.ecg"), QStringLiteral("b.ecg") });
    rig->download(QStringLiteral("a.ecg"), a);
    // The storage is asked about the checksum before anything is saved, so the first request to
    // wait for is this check and not a save.
    ASSERT_TRUE(waitFor([&] { return storage->count(QStringLiteral("importedFileIndex")) == 1; }));
    EXPECT_EQ(storage->last(QStringLiteral("importedFileIndex")).argument.toString(), md5(a));
    const QPointer<ECGDBStorageResponse> firstCheck = storage->last(QStringLiteral("importedFileIndex")).response;
    storage.run([firstCheck] { firstCheck->setError(QStringLiteral("база недоступна")); });
    // The failed check drops the file while the run continues, so the count must fall to zero
    // before the next download is answered.
    EXPECT_TRUE(waitFor([&] { return liveDownloads == 0; })) << "the file is dropped";

    rig->download(QStringLiteral("b.ecg"), b);
    ASSERT_TRUE(waitFor([&] { return storage->count(QStringLiteral("importedFileIndex")) == 2; }));
    const QPointer<ECGDBStorageResponse> secondCheck = storage->last(QStringLiteral("importedFileIndex")).response;
    // An empty index means that no stored record has this checksum, and so the save follows.
    storage.run([secondCheck] { secondCheck->setResponseData(QVariant::fromValue(ECGIndex())); });
    ASSERT_TRUE(waitFor([&] { return storage->count(QStringLiteral("save")) == 1; }));
    const ScriptedDBStorage::Request save = storage->last(QStringLiteral("save"));
    EXPECT_EQ(save.argument.value<ECGDocument>().importedFileChecksum(), md5(b));
    EXPECT_TRUE(save.argument.value<ECGDocument>().ecgIndex().ecgId().isNull()) << "a record without identity";
    const QPointer<ECGDBStorageResponse> saved = save.response;
    storage.run([saved] {
        // The storage answers a save with the index it gave the record; with that answer the last
        // file is done and the run can end.
        saved->setResponseData(QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("S7000001"))));
    });
    ASSERT_TRUE(rig->syncEnded());
    EXPECT_EQ(rig->prompts.boxes, (QStringList { syncWarning(QStringLiteral("база недоступна")), CompletionBox }));
    // The guards cover the failed check, the answered check and the save, so all three ways a
    // request ended here are looked at.
    EXPECT_TRUE(waitFor([&] { return firstCheck.isNull() && secondCheck.isNull() && saved.isNull(); }))
        << "every answer is released";
}

TEST_F(MainWindowDevicesFailuresTest, HandlersGoingFirstReleaseTheAwaitedCheck)
{
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    rig->listFiles({ QStringLiteral("a.ecg") });
    rig->download(QStringLiteral("a.ecg"), recordFileBytes(15));
    ASSERT_TRUE(waitFor([&] { return storage->count(QStringLiteral("importedFileIndex")) == 1; }));
    const QPointer<ECGDBStorageResponse> check = storage->last(QStringLiteral("importedFileIndex")).response;
    // The download has already arrived and is waiting for the check, so it is in the hands of the
    // handlers and must be gone at once; the count is read without waiting.
    rig->devices.reset();
    EXPECT_EQ(liveDownloads.load(), 0) << "the download goes with the handlers";
    // The answer says the file is not known, which would lead to a save if the run were still
    // going; the last check shows that none was asked for.
    storage.run([check] { check->setResponseData(QVariant::fromValue(ECGIndex())); });
    EXPECT_TRUE(waitFor([&] { return check.isNull(); })) << "the answer is released";
    EXPECT_EQ(storage->count(QStringLiteral("save")), 0);
}

TEST_F(MainWindowDevicesFailuresTest, PauseBeforeADownloadLetsTheWindowWork)
{
    rig.reset();
    // Built anew because the pause is fixed at construction; 200 milliseconds have to outlast the
    // steps up to the check that no file was requested.
    rig = std::make_unique<DeviceRig>(storage.get(), [this] { storage.run([] {}); }, DeviceRig::SearcherMaker(), 200);
    rig->connectFake();
    rig->devices->onDeviceFilesSync();
    rig->listFiles({ QStringLiteral("a.ecg") });
    // The listing's answer is taken and the pause begins.
    rig->settle();
    ASSERT_TRUE(waitCursorShown());
    bool posted = false;
    // A queued call is delivered only if control is back in the event loop, so its arrival shows
    // that the pause does not block the window's thread.
    QMetaObject::invokeMethod(&rig->window, [&] { posted = true; }, Qt::QueuedConnection);
    deliverPostedEvents();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(rig->device->fileRequests().isEmpty()) << "the download waits for the pause";
    // The helper waits up to five seconds for the request, which covers the rest of the pause.
    rig->download(QStringLiteral("a.ecg"), recordFileBytes(13));
    ASSERT_TRUE(waitFor([&] { return storage->count(QStringLiteral("importedFileIndex")) == 1; }));
    const QPointer<ECGDBStorageResponse> check = storage->last(QStringLiteral("importedFileIndex")).response;
    // An index with an id means the file is stored already, so the run ends without a save that
    // the test would have to answer.
    storage.run([check] { check->setResponseData(QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("S1")))); });
    ASSERT_TRUE(rig->syncEnded());
    EXPECT_EQ(rig->prompts.boxes, QStringList { CompletionBox });
}

} // namespace
