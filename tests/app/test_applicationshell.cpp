// The program's start-up and shut-down, in-process over a temporary root.
// The shut-down deletes the database singletons, so each test starts the
// program at most once (CTest runs every test in a process of its own).

#include "app/applicationshell.h"

#include "app/mainwindow.h"
#include "devices/devicesamplingresponse.h"
#include "app/mainwindowprompts.h"
#include "database/defaultdbaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "devices/abstractdevicesearcher.h"
#include "devices/defaultdevicemanager.h"
#include "devices/demodevicesearcher.h"
#include "devices/legacydevicesearcher.h"
#include "devices/packet/vrastdevicesearcher.h"
#include "files/eclegacyfileformat.h"
#include "files/ecxfileformat.h"
#include "files/eczfileformat.h"
#include "files/nelvofileformat.h"
#include "devices/democompounddevice.h"
#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "settings/environmentsettingssource.h"
#include "settings/privilegedprocesslauncher.h"
#include "settings/usersettingsmanager.h"
#include "app/applicationlog.h"
#include "devices/recordedsamplebuffer.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgdbtablemodel.h"

#include "support/agedfile.h"
#include "support/damagedrecordfile.h"
#include "support/fakecompounddevice.h"
#include "support/logcapture.h"
#include "settings/globalsettingsmanager.h"
#include "support/programfixture.h"
#include "support/programsettings.h"
#include "support/programrun.h"
#include "support/randomecgdocument.h"
#include "model/patientrecord.h"
#include "model/ecgstudy.h"
#include "viewmodels/applicationcommandvm.h"
#include "database/ecgdbdocumentcontainer.h"
#include "widgets/verticalpushbutton.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// What the window asked, kept by the test (the window and its prompts go
// with the shut-down).
struct Asked
{
    int saveQuestions = 0;
    // The warnings shown, as "title|text", and the save dialogs opened.
    QStringList warnings;
    int saveDialogs = 0;
};

// Every question answered without a dialog; modal dialogs are rejected. The
// save question is counted.
class SilentPrompts : public MainWindowPrompts
{
public:
    explicit SilentPrompts(Asked& asked)
        : m_asked(asked)
    { }
    int runModal(QDialog&) override { return QDialog::Rejected; }
    QMessageBox::StandardButton askToSaveChanges(QWidget*, const QString&) override
    {
        ++m_asked.saveQuestions;
        return QMessageBox::Discard;
    }
    QMessageBox::StandardButton warning(QWidget*, const QString& title, const QString& text,
        QMessageBox::StandardButtons) override
    {
        m_asked.warnings << title + QLatin1Char('|') + text;
        return QMessageBox::Ok;
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        ++m_asked.saveDialogs;
        return QString();
    }

private:
    Asked& m_asked;
};

bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class ApplicationShellTest : public ProgramFixture
{
protected:
    // The window goes with the shut-down; the prompts' `asked` outlives it.
    ~ApplicationShellTest() override { shell.shutDown(0); }

    // Starts the program with `arguments` after the program name.
    void startUp(const QStringList& arguments = {})
    {
        startProgram(arguments, [this] { return std::make_unique<SilentPrompts>(asked); });
    }
    // Moves the device into the device thread, has the manager connect it and
    // the recorder monitor it (the record closed first, as monitoring needs).
    bool connectAndMonitor(CompoundDevice* device)
    {
        device->moveToThread(shell.deviceThread());
        DefaultDeviceManager* manager = DefaultDeviceManager::instance();
        manager->connectDevice(device);
        SampleRecorder* recorder = SampleRecorder::instance();
        ECGDocumentEditor::Instance()->CloseDocument();
        if (!waitFor([&] { return manager->isDeviceConnected() && recorder->canMonitor(); }))
            return false;
        recorder->startMonitoring();
        return waitFor([&] { return recorder->isMonitoring(); });
    }
    // Has the device's sampling responses write `count` samples, in the
    // device thread, and waits until the live buffer holds them.
    bool sendSamples(FakeCompoundDevice* device, int count)
    {
        QMetaObject::invokeMethod(
            device,
            [device, count] {
                for (const QPointer<DeviceResponseBase>& response : device->responses()) {
                    if (auto* sampling = qobject_cast<DeviceSamplingResponse*>(response.data())) {
                        for (int i = 0; i < count; ++i)
                            sampling->writeSample(RecordedSample());
                    }
                }
            },
            Qt::BlockingQueuedConnection);
        return waitFor(
            [count] { return RecordedSampleBuffer::instance()->numECGSamples() >= count; });
    }

    // What the window asked (startUp()).
    Asked asked;
};

TEST_F(ApplicationShellTest, StartsTheSystemInOrderAndEndsItCleanly)
{
    LogCapture log;
    ECGLocalDBStorage* storage = ECGLocalDBStorage::instance();
    QSignalSpy opened(storage, &ECGDBStorage::opened);
    QPointer<QObject> objects[] = { storage, ECGDBDefaultFileStorage::instance(),
        SQLiteECGDatabaseService::instance(), DefaultDBAccountSource::Instance() };

    startUp();

    // The device manager in the device thread, with its three searchers.
    DefaultDeviceManager* manager = DefaultDeviceManager::instance();
    EXPECT_EQ(manager->thread(), shell.deviceThread());
    const QList<AbstractDeviceSearcher*> searchers
        = manager->findChildren<AbstractDeviceSearcher*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(searchers.size(), 3);
    EXPECT_TRUE(qobject_cast<LegacyDeviceSearcher*>(searchers[0]));
    EXPECT_TRUE(qobject_cast<VrastDeviceSearcher*>(searchers[1]));
    EXPECT_TRUE(qobject_cast<DemoDeviceSearcher*>(searchers[2]));

    // The four database objects in the database thread, opened once.
    for (const QPointer<QObject>& object : objects)
        EXPECT_EQ(object->thread(), shell.databaseThread());
    ASSERT_TRUE(waitFor([&] { return opened.count() >= 1; }));

    // Both registries, in order.
    ASSERT_EQ(shell.fileFormats().size(), 4);
    EXPECT_EQ(shell.fileFormats()[0], NelvoFileFormat::instance());
    EXPECT_TRUE(qobject_cast<ECXFileFormat*>(shell.fileFormats()[1]));
    EXPECT_TRUE(qobject_cast<ECZFileFormat*>(shell.fileFormats()[2]));
    EXPECT_TRUE(qobject_cast<ECLegacyFileFormat*>(shell.fileFormats()[3]));
    ASSERT_EQ(shell.deviceFormats().size(), 4);
    EXPECT_TRUE(qobject_cast<NelvoFileFormat*>(shell.deviceFormats()[0]));
    EXPECT_NE(shell.deviceFormats()[0], NelvoFileFormat::instance());
    EXPECT_TRUE(qobject_cast<ECXFileFormat*>(shell.deviceFormats()[1]));
    EXPECT_TRUE(qobject_cast<ECZFileFormat*>(shell.deviceFormats()[2]));
    EXPECT_TRUE(qobject_cast<ECLegacyFileFormat*>(shell.deviceFormats()[3]));

    // Thirteen view models of the application, a window shown over a new
    // empty record.
    EXPECT_EQ(shell.viewModels().size(), 13);
    for (QObject* vm : shell.viewModels())
        EXPECT_EQ(vm->parent(), qApp);
    ASSERT_TRUE(shell.mainWindow());
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    EXPECT_TRUE(ECGDocumentEditor::Instance()->isEmpty());
    EXPECT_FALSE(ECGDocumentEditor::Instance()->hasContainer());

    const QString root = m_dir.path();
    EXPECT_EQ(log.count(QStringLiteral("global settings path: [ \"%1\" ]\n").arg(root)), 1);
    EXPECT_EQ(log.count(QStringLiteral("local settings path: [ \"%1/accounts\" ]\n").arg(root)), 1);
    EXPECT_EQ(log.count(QStringLiteral("default database path: [ \"%1/database\" ]\n").arg(root)), 1);
    EXPECT_EQ(log.count(QStringLiteral("device manager has been moved to another thread\n")), 1);
    const auto matching = [&log](const QString& pattern) {
        return log.lines().filter(QRegularExpression(pattern)).size();
    };
    EXPECT_EQ(matching(QStringLiteral("^main application font:  QFont\\(.+\\) \"[^\"]+\" \n$")), 1);

    QPointer<QThread> deviceThread = shell.deviceThread();
    EXPECT_EQ(runAndClose(), 0);
    EXPECT_EQ(matching(QStringLiteral("^main loop started in  0x[0-9a-f]+ \n$")), 1);
    EXPECT_EQ(log.count(QStringLiteral("application is exiting!\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("thread has been stopped\n")), 1);
    // The database objects were deleted in their thread as it ended.
    for (const QPointer<QObject>& object : objects)
        EXPECT_TRUE(object.isNull());
    // One announcement of the global settings, one opening.
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(shell.mainWindow());
    EXPECT_FALSE(deviceThread);
}

// Rows of the Ecg table and record files in the database folder, read
// after the program has ended.
struct StoredRecords {
    int rows = -1;
    int files = 0;
};

StoredRecords readStoredRecords(const QString& databaseFolder)
{
    StoredRecords stored;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("afterwards"));
        db.setDatabaseName(databaseFolder + QStringLiteral("/ECG.sqlite"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM Ecg"), db);
            if (query.next())
                stored.rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("afterwards"));
    QDirIterator it(databaseFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        if (!name.contains(QStringLiteral("ECG.sqlite")))
            ++stored.files;
    }
    return stored;
}

TEST_F(ApplicationShellTest, QuittingDuringARecordingClosesTheDeviceAndStoresEverySave)
{
    startUp();
    // The record duration is unrestricted: only the quit ends the recording.
    programsettings::useRecordSettings(RecordDurationMode::DurationUnrestricted, 0);

    // The demo device with a short tick, in the device thread.
    std::unique_ptr<ECGDocumentContainer> demo(
        FSContainerProvider::Instance()->GetDocumentContainer(DemoDeviceSearcher::demoRecordPath()));
    ASSERT_TRUE(demo);
    PrivilegedProcessLauncher launcher;
    auto* device = new DemoCompoundDevice(demo->LoadDocument(), nullptr, &launcher);
    device->setTickInterval(5);
    ASSERT_TRUE(connectAndMonitor(device));
    SampleRecorder* recorder = SampleRecorder::instance();
    recorder->startRecord();
    ASSERT_TRUE(recorder->isRecording());
    ASSERT_TRUE(waitFor([] { return RecordedSampleBuffer::instance()->numECGSamples() >= 40; }));

    // A save asked for just before the quit.
    QPointer<ECGDBStorageResponse> lateSave
        = ECGLocalDBStorage::instance()->saveDocumentAsync(
            randomrecord::makeDocument(3, LeadSystemConversion(ECGLeadSystems::Standard, true), 64));
    EXPECT_EQ(runAndClose(), 0);

    EXPECT_FALSE(device->connected());
    delete device;
    delete lateSave.data();
    const StoredRecords stored = readStoredRecords(m_dir.filePath(QStringLiteral("database")));
    EXPECT_EQ(stored.rows, 2);
    EXPECT_EQ(stored.files, 2);
}

// A device that takes the stop and the close and never answers either.
class SilentDevice : public FakeCompoundDevice
{
public:
    // A sampler at 500 Hz.
    SilentDevice()
    {
        setSampler(true);
        setSamplingFrequency(500);
    }
    void stopSampling() override { }
    void closeDevice() override { }
};

TEST_F(ApplicationShellTest, ADeviceThatNeverAnswersDoesNotHoldTheShutDown)
{
    startUp();
    shell.setLocalLoopTimeout(300);
    programsettings::useRecordSettings(RecordDurationMode::DurationUnrestricted, 0);
    auto* device = new SilentDevice();
    ASSERT_TRUE(connectAndMonitor(device));
    // A recording of 300 samples that the device never ends: the shut-down
    // still stores it.
    SampleRecorder::instance()->startRecord();
    ASSERT_TRUE(SampleRecorder::instance()->isRecording());
    ASSERT_TRUE(sendSamples(device, 300));

    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runAndClose(), 0);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(log.count(QStringLiteral("shut-down: gave up waiting for the recorder after 300 ms\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("shut-down: gave up waiting for the device after 300 ms\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("thread has been stopped\n")), 1);
    delete device;
    const StoredRecords stored = readStoredRecords(m_dir.filePath(QStringLiteral("database")));
    EXPECT_EQ(stored.rows, 1);
    EXPECT_EQ(stored.files, 1);
}

// The family names of the patients of the stored ECGs, read after the
// program has ended.
QStringList storedPatientNames(const QString& databaseFolder)
{
    QStringList names;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("patients"));
        db.setDatabaseName(databaseFolder + QStringLiteral("/ECG.sqlite"));
        if (db.open()) {
            QSqlQuery query(
                QStringLiteral("SELECT p.FamilyName FROM Ecg e JOIN MedicalRecord m ON m.Id = "
                               "e.MedicalRecordId JOIN Patient p ON p.Id = m.PatientId"),
                db);
            while (query.next())
                names << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("patients"));
    return names;
}

PatientRecord typedPatient()
{
    return PatientRecord(QStringLiteral("Анна"), QStringLiteral("Петрова"),
        QStringLiteral("Ивановна"), QStringLiteral("P-17"), 1, QDate(1980, 4, 2), 168, 61,
        QString());
}

// The user types the patient into the new empty record, then records: the
// recording is stored with that patient and shown without a question about
// the empty record it replaces.
TEST_F(ApplicationShellTest, ARecordingKeepsThePatientTypedBeforeItWithoutAQuestion)
{
    startUp();
    programsettings::useRecordSettings(RecordDurationMode::Duration3Sec, 0);
    ECGDocumentEditor* editor = ECGDocumentEditor::Instance();
    std::unique_ptr<ECGDocumentContainer> demo(
        FSContainerProvider::Instance()->GetDocumentContainer(
            DemoDeviceSearcher::demoRecordPath()));
    ASSERT_TRUE(demo);
    PrivilegedProcessLauncher launcher;
    auto* device = new DemoCompoundDevice(demo->LoadDocument(), nullptr, &launcher);
    device->setTickInterval(5);
    ASSERT_TRUE(connectAndMonitor(device));
    editor->setPatientRecord(typedPatient());
    ASSERT_TRUE(editor->hasUnsavedChanged());

    SampleRecorder* recorder = SampleRecorder::instance();
    recorder->startRecord();
    ASSERT_TRUE(recorder->isRecording());
    ASSERT_TRUE(
        waitFor([&] { return !recorder->isMonitoring() && editor->hasContainer(); }, 20000));
    EXPECT_EQ(asked.saveQuestions, 0);
    EXPECT_FALSE(editor->isEmpty());
    EXPECT_FALSE(editor->hasUnsavedChanged());
    EXPECT_TRUE(editor->patientRecord() == typedPatient())
        << editor->patientRecord().shortInfo().toStdString();
    EXPECT_EQ(runAndClose(), 0);
    delete device;
    EXPECT_EQ(storedPatientNames(m_dir.filePath(QStringLiteral("database"))),
        QStringList { QStringLiteral("Петрова") });
}

// SIGTERM during a recording whose device answers neither the stop nor the
// close: the shut-down stores the recording while it waits for the device and
// loads nothing into the window, so nothing is asked.
TEST_F(ApplicationShellTest, ASignalShutDownStoresTheRecordingAndLoadsNothing)
{
    startUp();
    shell.setLocalLoopTimeout(500);
    programsettings::useRecordSettings(RecordDurationMode::DurationUnrestricted, 0);
    ECGDocumentEditor* editor = ECGDocumentEditor::Instance();
    auto* device = new SilentDevice();
    ASSERT_TRUE(connectAndMonitor(device));
    editor->setPatientRecord(typedPatient());
    SampleRecorder::instance()->startRecord();
    ASSERT_TRUE(sendSamples(device, 300));

    LogCapture log;
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    EXPECT_EQ(shell.shutDown(shell.run()), 0);
    EXPECT_EQ(asked.saveQuestions, 0);
    EXPECT_FALSE(editor->hasContainer()) << "the recording was loaded during the shut-down";
    EXPECT_TRUE(log.contains(QStringLiteral("recording is not loaded: the program shuts down")))
        << log.lines().join(QString()).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("go with the recording the shut-down stores")));
    delete device;
    EXPECT_EQ(storedPatientNames(m_dir.filePath(QStringLiteral("database"))),
        QStringList { QStringLiteral("Петрова") });
}

// Boxes that come up while the shut-down waits for a device that does not
// answer are not shown: the read-only copy's start-up box and the warning
// that monitoring runs.
TEST_F(ApplicationShellTest, NoBoxIsShownDuringTheShutDown)
{
    QStringList& boxes = captureCriticalBoxes();
    startUp();
    shell.setLocalLoopTimeout(500);
    programsettings::useRecordSettings(RecordDurationMode::DurationUnrestricted, 0);
    auto* device = new SilentDevice();
    ASSERT_TRUE(connectAndMonitor(device));
    ASSERT_TRUE(sendSamples(device, 50));

    LogCapture log;
    MainWindow* window = shell.mainWindow();
    QTimer::singleShot(0, window, [window] { window->close(); });
    // Runs while the shut-down waits for the recorder.
    QTimer::singleShot(100, window, [window] {
        emit ECGLocalDBStorage::instance()->openedReadOnly(
            QStringLiteral("Программа уже запущена с этой базой данных"));
        window->OnOpenFile();
    });
    EXPECT_EQ(shell.shutDown(shell.run()), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(';').toStdString();
    EXPECT_TRUE(asked.warnings.isEmpty()) << asked.warnings.join(';').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "shut-down: the database is read-only: Программа уже запущена с этой базой данных")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "shut-down: not shown: [Ошибка] Остановите мониторинг, чтобы открыть запись")))
        << log.lines().join(QString()).toStdString();
    delete device;
}

// What is open when the program is taken down.
enum class Opened : int {
    ReportPanel,
    PatientPanel,
    MeasurementsPanel,
    Monitoring,
    Recording,
    SaveQuestion,
    SettingsDialog,
    Browser,
};

// How it is taken down: the window closed, SIGTERM (a logout), SIGINT
// (Ctrl+C), or the shut-down called while the window is still shown.
enum class Road : int { Close, Terminate, Interrupt, ShutDownShown };

struct ShutDownCase
{
    const char* name;
    Opened opened;
    Road road;
};

void PrintTo(const ShutDownCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplicationShutDownTest : public ApplicationShellTest,
                                public ::testing::WithParamInterface<ShutDownCase>
{
};

TEST_P(ApplicationShutDownTest, EndsCleanlyWhateverIsOpen)
{
    const ShutDownCase& c = GetParam();
    programsettings::storeCalibratedScreen();
    const bool modal = c.opened == Opened::SaveQuestion || c.opened == Opened::SettingsDialog
        || c.opened == Opened::Browser;
    if (modal) {
        // The toolkit's own dialogs and boxes, each in its own event loop.
        startProgram();
    } else {
        startUp();
    }
    MainWindow* window = shell.mainWindow();
    ECGDocumentEditor* editor = ECGDocumentEditor::Instance();
    programsettings::useRecordSettings(RecordDurationMode::DurationUnrestricted, 0);

    std::unique_ptr<ECGDocumentContainer> demo(
        FSContainerProvider::Instance()->GetDocumentContainer(
            DemoDeviceSearcher::demoRecordPath()));
    ASSERT_TRUE(demo);
    PrivilegedProcessLauncher launcher;
    DemoCompoundDevice* device = nullptr;
    switch (c.opened) {
    case Opened::ReportPanel:
    case Opened::PatientPanel:
    case Opened::MeasurementsPanel: {
        const MainWindow::SidePanelEntry panel
            = window->sidePanels().at(static_cast<int>(c.opened));
        panel.button->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(panel.dock->isVisible());
        break;
    }
    case Opened::Monitoring:
    case Opened::Recording:
        device = new DemoCompoundDevice(demo->LoadDocument(), nullptr, &launcher);
        device->setTickInterval(5);
        ASSERT_TRUE(connectAndMonitor(device));
        if (c.opened == Opened::Recording) {
            SampleRecorder::instance()->startRecord();
            ASSERT_TRUE(
                waitFor([] { return RecordedSampleBuffer::instance()->numECGSamples() >= 40; }));
        }
        break;
    case Opened::SaveQuestion:
        // Command 1 over typed edits asks before the record goes.
        editor->setPatientRecord(typedPatient());
        QTimer::singleShot(0, window, &MainWindow::OnNewFile);
        break;
    case Opened::SettingsDialog:
        QTimer::singleShot(0, window, &MainWindow::onShowSettingsDialog);
        break;
    case Opened::Browser:
        QTimer::singleShot(0, window, &MainWindow::OnShowDatabase);
        break;
    }

    LogCapture log;
    int code = -1;
    if (c.road == Road::ShutDownShown) {
        ASSERT_TRUE(window->isVisible());
        code = shell.shutDown(0);
    } else {
        // Taken once the modal dialog, if any, is open.
        QTimer road;
        QObject::connect(&road, &QTimer::timeout, [&] {
            if (modal && !QApplication::activeModalWidget())
                return;
            road.stop();
            if (c.road == Road::Close)
                window->close();
            else
                ::raise(c.road == Road::Terminate ? SIGTERM : SIGINT);
        });
        road.start(10);
        code = shell.shutDown(shell.run());
    }

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(shell.mainWindow());
    EXPECT_EQ(log.count(QStringLiteral("thread has been stopped\n")), 1);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
    if (c.opened == Opened::SaveQuestion) {
        // The box went with the loop; the typed record was not replaced.
        EXPECT_TRUE(editor->patientRecord() == typedPatient());
    }
    delete device;
    if (c.opened == Opened::Recording) {
        const StoredRecords stored = readStoredRecords(m_dir.filePath(QStringLiteral("database")));
        EXPECT_EQ(stored.rows, 1);
        EXPECT_EQ(stored.files, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(States, ApplicationShutDownTest,
    ::testing::Values(ShutDownCase { "reportPanelClose", Opened::ReportPanel, Road::Close },
        ShutDownCase { "reportPanelTerminate", Opened::ReportPanel, Road::Terminate },
        ShutDownCase { "reportPanelInterrupt", Opened::ReportPanel, Road::Interrupt },
        ShutDownCase { "reportPanelShown", Opened::ReportPanel, Road::ShutDownShown },
        ShutDownCase { "patientPanelClose", Opened::PatientPanel, Road::Close },
        ShutDownCase { "patientPanelTerminate", Opened::PatientPanel, Road::Terminate },
        ShutDownCase { "patientPanelInterrupt", Opened::PatientPanel, Road::Interrupt },
        ShutDownCase { "patientPanelShown", Opened::PatientPanel, Road::ShutDownShown },
        ShutDownCase { "measurementsPanelClose", Opened::MeasurementsPanel, Road::Close },
        ShutDownCase { "measurementsPanelTerminate", Opened::MeasurementsPanel, Road::Terminate },
        ShutDownCase { "measurementsPanelInterrupt", Opened::MeasurementsPanel, Road::Interrupt },
        ShutDownCase { "measurementsPanelShown", Opened::MeasurementsPanel, Road::ShutDownShown },
        ShutDownCase { "monitoringTerminate", Opened::Monitoring, Road::Terminate },
        ShutDownCase { "monitoringShown", Opened::Monitoring, Road::ShutDownShown },
        ShutDownCase { "recordingInterrupt", Opened::Recording, Road::Interrupt },
        ShutDownCase { "recordingClose", Opened::Recording, Road::Close },
        ShutDownCase { "saveQuestionTerminate", Opened::SaveQuestion, Road::Terminate },
        ShutDownCase { "saveQuestionInterrupt", Opened::SaveQuestion, Road::Interrupt },
        ShutDownCase { "settingsDialogTerminate", Opened::SettingsDialog, Road::Terminate },
        ShutDownCase { "browserInterrupt", Opened::Browser, Road::Interrupt }),
    [](const ::testing::TestParamInfo<ShutDownCase>& info) {
        return std::string(info.param.name);
    });

// A database file that cannot be read is reported once, in a critical box
// naming the file and the engine's message; the program goes on without
// records and ends cleanly.
TEST_F(ApplicationShellTest, AnUnreadableDatabaseIsReportedOnceAtStartUp)
{
    const QString folder = m_dir.filePath(QStringLiteral("database"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/ECG.sqlite");
    {
        QFile junk(file);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(8192, 'j'));
    }
    QStringList& boxes = captureCriticalBoxes();
    LogCapture log;
    startUp();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 10000));
    // Settings saved again reopen the storage; nothing more is shown.
    GlobalSettingsManager::instance()->setGlobalSettings(GlobalSettingsManager::instance()->globalSettings());
    waitFor([] { return false; }, 300);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(),
        QStringLiteral("Ошибка|База данных недоступна: ") + file + QStringLiteral(": file is not a database"));
    EXPECT_EQ(runAndClose(), 0);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(8192, 'j'));
}

// An emptied database file beside a record tree that still holds files is
// reported at start-up, not taken for a new database: the file stays empty.
TEST_F(ApplicationShellTest, AnEmptiedDatabaseBesideRecordsIsReportedAtStartUp)
{
    const QString folder = m_dir.filePath(QStringLiteral("database"));
    const QString record = folder + QStringLiteral("/ECGS/2024/01/02/03/S-0000-0000.iecg");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    const QString file = folder + QStringLiteral("/ECG.sqlite");
    for (const QString& made : { file, record }) {
        QFile created(made);
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
        if (made == record)
            created.write("a stored record");
    }
    QStringList& boxes = captureCriticalBoxes();
    LogCapture log;
    startUp();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 10000));
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Ошибка|База данных недоступна: ") + file
                         + QStringLiteral(": файл базы данных пуст, а в хранилище есть файлы записей") });
    EXPECT_EQ(runAndClose(), 0);
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(record));
}

// A database file gone from beside a record tree that still holds files (a
// moved database, a disk not mounted yet) is reported like an emptied one,
// and no new database is made over the tree.
TEST_F(ApplicationShellTest, AMissingDatabaseBesideRecordsIsReportedAtStartUp)
{
    const QString folder = m_dir.filePath(QStringLiteral("database"));
    const QString record = folder + QStringLiteral("/ECGS/2024/01/02/03/S-0000-0000.iecg");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    ASSERT_TRUE(writeAgedFile(record, QByteArray("a stored record"), 0));
    const QString file = folder + QStringLiteral("/ECG.sqlite");
    QStringList& boxes = captureCriticalBoxes();
    LogCapture log;
    startUp();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 10000));
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Ошибка|База данных недоступна: ") + file
                         + QStringLiteral(": файла базы данных нет, а в хранилище есть файлы записей") });
    EXPECT_EQ(runAndClose(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(record));
}

// In English the box of an emptied database reads all in English, its
// reason too, whether the database thread opened before or after the
// start-up read the language from the user's settings file.
TEST_F(ApplicationShellTest, TheEmptiedDatabaseBoxReadsAllInEnglish)
{
    {
        // Only in the file: the program's own manager reads it at start-up.
        UserSettingsManager stored;
        UserSettings settings = stored.userSettings();
        settings.setUISettings(UISettings(QStringLiteral("en")));
        stored.setUserSettings(settings);
    }
    const QString folder = m_dir.filePath(QStringLiteral("database"));
    const QString record = folder + QStringLiteral("/ECGS/2024/01/02/03/S-0000-0000.iecg");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    ASSERT_TRUE(writeAgedFile(record, QByteArray("a stored record"), 0));
    const QString file = folder + QStringLiteral("/ECG.sqlite");
    ASSERT_TRUE(writeAgedFile(file, QByteArray(), 0));
    QStringList& boxes = captureCriticalBoxes();
    LogCapture log;
    startUp();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 10000));
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Error|Database unavailable: ") + file
                         + QStringLiteral(": the database file is empty, but the storage holds record files") });
    EXPECT_EQ(runAndClose(), 0);
}

// An empty lock file that a crash left an hour ago, with nothing running:
// the program writes, and says nothing of another copy.
TEST_F(ApplicationShellTest, AnEmptyLockLeftByACrashDoesNotKeepTheProgramReading)
{
    const QString folder = m_dir.filePath(QStringLiteral("database"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lock = folder + QStringLiteral("/ECG.sqlite.lock");
    ASSERT_TRUE(writeAgedFile(lock, QByteArray(), 3600));
    QStringList& boxes = captureCriticalBoxes();
    LogCapture log;
    startUp();
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("ECGLOCALSTORAGE::doOpen")); }, 10000));
    waitFor([] { return false; }, 500);
    EXPECT_EQ(boxes, QStringList());
    EXPECT_FALSE(ECGLocalDBStorage::instance()->isReadOnly());
    QFile held(lock);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_TRUE(held.readAll().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    EXPECT_EQ(runAndClose(), 0);
}

#ifdef ECG_PROGRAM_PATH
// Runs the real program as the first copy on a data folder of its own, named
// by this copy's settings too, and starts this copy as the second one on it.
class SecondCopyTest : public ApplicationShellTest
{
protected:
    void SetUp() override
    {
        ApplicationShellTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_firstFolder.isValid());
        m_first = std::make_unique<ProgramRun>(QStringLiteral(ECG_PROGRAM_PATH), m_firstFolder.path());
        ASSERT_TRUE(m_first->copied());
        m_first->writeCalibratedSettings();
        // The settings of this copy name the first one's data folder.
        EnvironmentSettingsSource::setPathRootForTesting(m_dir.path());
        ProgramRun* first = m_first.get();
        programsettings::storeCalibratedScreen([first](GlobalSettings& values) {
            values.setDBStorageSettings(LocalDBStorageSettings(first->databaseFolder()));
        });
        m_first->start({ QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-l") });
        ASSERT_TRUE(m_first->waitForOutput(QStringLiteral("a base has been opened successfully"), 60000))
            << m_first->output().toStdString();
        captureCriticalBoxes();
        startUp();
        ASSERT_TRUE(waitFor([&] { return !m_criticalBoxes.isEmpty(); }, 10000));
    }
    void TearDown() override
    {
        if (m_first && m_first->copied()) {
            EXPECT_TRUE(m_first->terminate(60000)) << m_first->output().toStdString();
        }
    }

    QTemporaryDir m_firstFolder;
    std::unique_ptr<ProgramRun> m_first;
    const QStringList& boxes = m_criticalBoxes;
};

// A second copy of the program started on the data folder of a running one
// says so; it only reads that folder's records.
TEST_F(SecondCopyTest, ASecondCopyOnTheSameDataFolderSaysSo)
{
    EXPECT_EQ(boxes, QStringList { QStringLiteral("Ошибка|Программа уже запущена с этой базой данных") });
    EXPECT_TRUE(ECGLocalDBStorage::instance()->isReadOnly());
    EXPECT_EQ(runAndClose(), 0);
}

// In the second copy nothing is recorded that the database would refuse: the
// record command is refused with the reason while monitoring goes on, and
// "save" of a stored record is refused with it too, without a file dialog.
TEST_F(SecondCopyTest, TheSecondCopyRefusesToRecordAndToSaveAStoredRecord)
{
    const QString reason = QStringLiteral("Программа уже запущена с этой базой данных");
    auto* device = new FakeCompoundDevice();
    device->setSampler(true);
    device->setSamplingFrequency(500);
    ASSERT_TRUE(connectAndMonitor(device));
    QAction* record = shell.commands()->GetCommandAction(commandtype_s::CommandRecord);
    ASSERT_TRUE(waitFor([&] { return record->isEnabled(); }));
    record->trigger();
    ASSERT_TRUE(waitFor([&] { return !asked.warnings.isEmpty(); }));
    EXPECT_EQ(asked.warnings, QStringList { QStringLiteral("Ошибка|") + reason });
    SampleRecorder* recorder = SampleRecorder::instance();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(recorder->isMonitoring());
    ASSERT_TRUE(sendSamples(device, 600));
    ASSERT_TRUE(recorder->stopMonitoring());
    ASSERT_TRUE(waitFor([&] { return !recorder->isMonitoring(); }));

    ECGDocument stored = randomrecord::makeDocument(5, LeadSystemConversion(ECGLeadSystems::Standard, true), 64);
    const ECGIndex index(QUuid::createUuid(), QStringLiteral("C021234567000012"));
    stored.setECGIndex(index);
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Иванов"));
    stored.setPatientRecord(patient);
    ECGDocumentEditor* editor = ECGDocumentEditor::Instance();
    editor->LoadDocument(new ECGDBDocumentContainer(stored, index, ECGLocalDBStorage::instance()));
    editor->setEcgStudy(ECGStudy(QDateTime(QDate(2026, 5, 6), QTime(7, 8)), QStringLiteral("Норма")));
    QAction* save = shell.commands()->GetCommandAction(commandtype_s::CommandSaveFile);
    ASSERT_TRUE(waitFor([&] { return save->isEnabled(); }));
    asked.warnings.clear();
    save->trigger();
    // A record of the database, named as the browser lists it.
    EXPECT_EQ(asked.warnings,
        QStringList { QStringLiteral("Ошибка|Невозможно сохранить запись: Иванов, ")
            + QLocale().toString(QDateTime(QDate(2026, 5, 6), QTime(7, 8)), ECGDBTableModel::dateTimeFormat())
            + QLatin1Char('\n') + reason });
    EXPECT_EQ(asked.saveDialogs, 0);
    EXPECT_TRUE(editor->hasUnsavedChanged());
    EXPECT_EQ(runAndClose(), 0);
    delete device;
    EXPECT_EQ(readStoredRecords(m_first->databaseFolder()).rows, 0);
}

// The program itself, started on a data folder whose lock file a crash left
// empty an hour ago, with nothing running: it takes the lock and writes.
TEST_F(ApplicationShellTest, TheProgramTakesOverAnEmptyLockThatNobodyHolds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ProgramRun program(QStringLiteral(ECG_PROGRAM_PATH), folder.path());
    ASSERT_TRUE(program.copied());
    program.writeCalibratedSettings();
    ASSERT_TRUE(QDir().mkpath(program.databaseFolder()));
    const QString lock = program.databaseFolder() + QStringLiteral("/ECG.sqlite.lock");
    ASSERT_TRUE(writeAgedFile(lock, QByteArray(), 3600));
    program.start({ QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-l") });
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("ECGLOCALSTORAGE::doOpen"), 60000))
        << program.output().toStdString();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("a base has been opened successfully"), 60000))
        << program.output().toStdString();
    program.waitForOutput(QStringLiteral("records are only read"), 1000);
    EXPECT_FALSE(program.output().contains(QStringLiteral("records are only read")))
        << program.output().toStdString();
    QFile held(lock);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_FALSE(held.readAll().trimmed().isEmpty());
    // The database opens in its own thread while the window is still being
    // built: the signal that ends the program is sent once its main loop
    // runs, as a logout's would be (before, it ends the process outright).
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("main loop started in "), 60000))
        << program.output().toStdString();
    EXPECT_TRUE(program.terminate(60000)) << program.output().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(lock)) << "let go at the end";
}
#endif

// The command line of one start: the record files named, the log flag.
struct CommandLineCase {
    const char* name;
    QStringList arguments;
    // The file whose record is shown; empty: a new empty record.
    QString shown;
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplicationCommandLineTest : public ApplicationShellTest,
                                   public ::testing::WithParamInterface<CommandLineCase>
{
protected:
    void SetUp() override
    {
        ApplicationShellTest::SetUp();
        if (IsSkipped())
            return;
        // The program's formats are registered by the start-up; the test's
        // files are written with a format of its own.
        NelvoFileFormat format;
        FileDocumentContainer(path(QStringLiteral("first.iecg")), &format)
            .SaveDocument(randomrecord::makeDocument(1, LeadSystemConversion(ECGLeadSystems::Standard, true), 24));
        FileDocumentContainer(path(QStringLiteral("second.iecg")), &format)
            .SaveDocument(randomrecord::makeDocument(2, LeadSystemConversion(ECGLeadSystems::Standard, true), 48));
        for (const char* name : { "damaged.iecg", "notes.txt" }) {
            QFile file(path(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damagedrecord::bytes());
        }
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList paths(const QStringList& arguments) const
    {
        QStringList result;
        for (const QString& argument : arguments)
            result << (argument.startsWith(QLatin1Char('-')) ? argument : path(argument));
        return result;
    }
};

TEST_P(ApplicationCommandLineTest, OpensTheFirstNamedRecordOrANewOne)
{
    const CommandLineCase& c = GetParam();
    startUp(paths(c.arguments));
    ECGDocumentEditor* editor = ECGDocumentEditor::Instance();
    const QString shown = c.shown.isEmpty() ? QString() : path(c.shown);
    EXPECT_EQ(shell.startFileName().isEmpty(), c.arguments.filter(QStringLiteral(".")).isEmpty());
    ASSERT_EQ(editor->hasContainer(), !shown.isEmpty());
    if (!shown.isEmpty()) {
        const int expected = c.shown == QStringLiteral("first.iecg") ? 24 : 48;
        EXPECT_EQ(editor->currentDocument()->constSampleArray().numECGSamples(), expected);
        // Not replaced by a new record once the loop runs.
        ECGDocumentContainer* held = editor->currentContainer();
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->currentContainer(), held);
    } else {
        EXPECT_TRUE(editor->isEmpty());
    }
    EXPECT_EQ(runAndClose(), 0);
}

INSTANTIATE_TEST_SUITE_P(Starts, ApplicationCommandLineTest,
    ::testing::Values(CommandLineCase { "readable", { "first.iecg" }, "first.iecg" },
        CommandLineCase { "twoNames", { "second.iecg", "first.iecg" }, "second.iecg" },
        CommandLineCase { "missing", { "missing.iecg" }, "" },
        CommandLineCase { "unaccepted", { "notes.txt" }, "" },
        CommandLineCase { "throwing", { "damaged.iecg", "first.iecg" }, "" },
        CommandLineCase { "none", {}, "" }),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// The log flag under either name appends to the log file; without it no
// file is made.
class ApplicationLogFlagTest : public ApplicationShellTest, public ::testing::WithParamInterface<const char*>
{ };

TEST_P(ApplicationLogFlagTest, AppendsToTheLogFileOnlyWithTheFlag)
{
    const QString flag = QString::fromLatin1(GetParam());
    const QString logFile = ApplicationLog::defaultFilePath();
    EXPECT_EQ(QDir::cleanPath(logFile), m_dir.filePath(QStringLiteral("nelvoecgviewer-application.log")));
    if (!flag.isEmpty()) {
        QFile earlier(logFile);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Text));
        earlier.write("an earlier run\n");
    }
    startUp(flag.isEmpty() ? QStringList() : QStringList { flag });
    EXPECT_EQ(shell.logRequested(), !flag.isEmpty());
    EXPECT_EQ(runAndClose(), 0);
    ApplicationLog::uninstall();

    QFile file(logFile);
    if (flag.isEmpty()) {
        EXPECT_FALSE(file.exists());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("an earlier run\n")));
    const int started = text.indexOf(QStringLiteral("main loop started in "));
    const int exiting = text.indexOf(QStringLiteral("application is exiting!\n"));
    EXPECT_GT(started, 0);
    EXPECT_GT(exiting, started);
    EXPECT_GT(text.indexOf(QStringLiteral("thread has been stopped\n")), exiting);
}

INSTANTIATE_TEST_SUITE_P(Flags, ApplicationLogFlagTest, ::testing::Values("-l", "--log", ""),
    [](const ::testing::TestParamInfo<const char*>& info) {
        const std::string flag = info.param;
        return flag.empty() ? std::string("none") : flag == "-l" ? std::string("short") : std::string("long");
    });

} // namespace
