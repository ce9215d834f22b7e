#include "app/applicationshell.h"

#include "app/applicationfont.h"
#include "app/applicationlog.h"
#include "app/interfacetranslator.h"
#include "app/mainwindow.h"
#include "app/mainwindowprompts.h"
#include "app/unsavedrecordfiles.h"
#include "app/unsavedrecordwriter.h"
#include "database/databasemetatypes.h"
#include "database/defaultdbaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/demodevicesearcher.h"
#include "devices/devicemetatypes.h"
#include "devices/legacydevicesearcher.h"
#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/vrastdevicesearcher.h"
#include "files/devicecontainerprovider.h"
#include "files/eclegacyfileformat.h"
#include "files/ecxfileformat.h"
#include "files/eczfileformat.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "graphs/plotsynchronizationrequest.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "session/unsavedrecords.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettings.h"
#include "settings/globalsettingsmanager.h"
#include "settings/localdbstoragesettings.h"
#include "settings/recorddurationmode.h"
#include "settings/usersettingsmanager.h"
#include "settings/vieweraccountmanager.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/batterychargevm.h"
#include "viewmodels/devicefiltersettingsvm.h"
#include "viewmodels/ecgglobalcomplexvm.h"
#include "viewmodels/ecgglobalparametersvm.h"
#include "viewmodels/ecglocalcomplexvm.h"
#include "viewmodels/ecgnotificationvm.h"
#include "viewmodels/ecgregistrationsettingsvm.h"
#include "viewmodels/ecgwarningsvm.h"
#include "viewmodels/heartratevm.h"
#include "viewmodels/leadvisibilityvm.h"
#include "viewmodels/maingraphvm.h"
#include "viewmodels/patientdatavm.h"
#include "viewmodels/studydatavm.h"
#include "widgets/buttonextrastyle.h"

#include <QApplication>
#include <QBluetoothDeviceInfo>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QMetaType>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

static void initialiseResources()
{
    Q_INIT_RESOURCE(viewer);
    Q_INIT_RESOURCE(demorecord);
}

namespace {

// The two ends of the socket pair that carries a signal into the event loop:
// the handler writes a byte into the first, a notifier reads the second.
int g_signalSockets[2] = { -1, -1 };
// Set when a termination signal ended the event loop.
bool g_quitBySignal = false;
// The shell a termination signal reaches (see run()).
QPointer<ApplicationShell> g_signalShell;
// Set while the handlers below are in place.
bool g_handlersInstalled = false;
// The database thread of a shut-down that gave up waiting for it: it may
// still run, so it is never deleted.
QThread* g_abandonedDatabaseThread = nullptr;

extern "C" void quitOnSignal(int)
{
    // The interrupted code may be about to read errno.
    const int interruptedErrno = errno;
    const char byte = 1;
    if (g_signalSockets[0] >= 0) {
        const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
        (void)written;
    }
    errno = interruptedErrno;
}

// Once the unsaved records are on disk a further signal ends the process at
// once. A hang-up that was ignored when the program started stays ignored.
void restoreDefaultSignals()
{
    if (!g_handlersInstalled)
        return;
    g_handlersInstalled = false;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    struct sigaction hangUp = {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == quitOnSignal)
        std::signal(SIGHUP, SIG_DFL);
}

} // namespace

ApplicationShell::ApplicationShell(QApplication& application, QObject* parent)
    : QObject(parent)
    , m_application(application)
{ }

ApplicationShell::~ApplicationShell()
{
    if (m_started && !m_shutDown)
        shutDown(0);
}

void ApplicationShell::setUnsavedWriteTimeout(int ms)
{
    m_unsavedWriteTimeoutMs = ms;
    if (m_unsavedWriter)
        m_unsavedWriter->setTimeout(ms);
}

void ApplicationShell::setUnsavedSilenceBound(int ms)
{
    m_unsavedSilenceBoundMs = ms;
    if (m_unsavedWriter)
        m_unsavedWriter->setSilenceBound(ms);
}

bool ApplicationShell::threadsLeftBehind() const
{
    return m_databaseLeftOpen || (m_unsavedWriter && m_unsavedWriter->leftBehind());
}

bool ApplicationShell::logRequested() const
{
    return m_parser.isSet(QStringLiteral("l"));
}

void ApplicationShell::startUp(const QStringList& arguments)
{
    m_started = true;
    m_parser.addOption(QCommandLineOption(QStringList { QStringLiteral("l"), QStringLiteral("log") }));
    m_parser.addPositionalArgument(QStringLiteral("filename"), QStringLiteral("Открыть файл при старте"));
    m_parser.process(arguments);
    if (!m_parser.positionalArguments().isEmpty())
        m_startFile = m_parser.positionalArguments().constFirst();

    if (logRequested())
        ApplicationLog::install();

    initialiseResources();
    registerTypes();
    writePaths();
    applyStyle();
    buildDevices();
    buildDatabase();
    registerFormats();
    ApplicationFont::install();
    InterfaceTranslator::load();
    InterfaceTranslator::followSettings();
    loadSettings();
    buildWindow();
    createViewModels();
    m_window->show();
    startRecord();
    // Named once the event loop runs, so that the start goes on meanwhile.
    QTimer::singleShot(0, m_window.get(), [this] { tellUnsavedFiles(); });
}

QString ApplicationShell::databaseFolder()
{
    return GlobalSettingsManager::instance()->globalSettings().localDBStorageSettings().storagePath();
}

void ApplicationShell::tellUnsavedFiles()
{
    if (m_shutDown || !m_window)
        return;
    const QString folder = databaseFolder();
    if (folder.isEmpty())
        return;
    const UnsavedRecordFiles files(folder);
    const QStringList waiting = files.untold();
    if (waiting.isEmpty())
        return;
    // The names of the files by the folder they wait in, the folders in the
    // order of their first file.
    QStringList folders;
    QHash<QString, QStringList> names;
    for (const QString& path : waiting) {
        const QFileInfo file(path);
        if (!names.contains(file.path()))
            folders << file.path();
        names[file.path()] << file.fileName();
    }
    QStringList logged;
    for (const QString& in : qAsConst(folders))
        logged << QStringLiteral("[%1]: %2").arg(in, names.value(in).join(QStringLiteral(", ")));
    qDebug().noquote().nospace() << "unsaved record files wait in "
                                 << logged.join(QStringLiteral("; ")) << "\n";
    // Where the first of them waits: the account's folder unless the files
    // went to the account's own data folder or an earlier version's.
    m_window->pointOpenDialogTo(folders.first());
    QString text;
    if (folders.size() == 1) {
        const QString& in = folders.first();
        text = tr("При прошлом завершении программы записи, не сохранённые в базе данных, были "
                  "записаны в файлы в папке %1:\n%2\nОткройте их командой «Открыть».")
                   .arg(QDir::toNativeSeparators(in), names.value(in).join(QLatin1Char('\n')));
    } else {
        QStringList groups;
        for (const QString& in : qAsConst(folders))
            groups << tr("в папке %1:").arg(QDir::toNativeSeparators(in)) + QLatin1Char('\n')
                    + names.value(in).join(QLatin1Char('\n'));
        text = tr("При прошлом завершении программы записи, не сохранённые в базе данных, были "
                  "записаны в файлы в нескольких папках:\n%1\nОткройте их командой «Открыть».")
                   .arg(groups.join(QLatin1Char('\n')));
    }
    m_window->prompts()->information(m_window.get(), tr("Несохранённые записи"), text);
    QString error;
    if (!files.markTold(waiting, &error))
        qDebug().noquote().nospace() << "cannot note the unsaved record files as named: " << error
                                     << "\n";
}

void ApplicationShell::registerTypes()
{
    qRegisterMetaType<RecordDurationMode>("RecordDurationMode");
    qRegisterMetaType<QBluetoothDeviceInfo>("QBluetoothDeviceInfo");

    registerDeviceMetaTypes();
    registerDevicePacketMetaTypes();
    registerDatabaseMetaTypes();
    registerSessionMetaTypes();
    registerGraphMetaTypes();
}

void ApplicationShell::writePaths()
{
    EnvironmentSettingsSource* paths = EnvironmentSettingsSource::instance();
    qDebug() << "global settings path: [" << paths->globalSettingsPath() << "]\n";
    qDebug() << "local settings path: [" << paths->localSettingsPath() << "]\n";
    qDebug() << "default database path: [" << paths->defaultDatabasePath() << "]\n";
}

void ApplicationShell::applyStyle()
{
    QFile sheet(QStringLiteral(":/stylesheet/palvenor.qss"));
    if (sheet.open(QIODevice::ReadOnly)) {
        QByteArray bytes = sheet.readAll();
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        m_application.setStyleSheet(QString::fromLatin1(bytes));
        sheet.close();
    }
    QApplication::setStyle(new ButtonExtraStyle());
}

void ApplicationShell::buildDevices()
{
    DefaultDeviceManager* manager = DefaultDeviceManager::instance();
    m_commands = new ApplicationCommandVM(manager, &m_application);

    manager->addSearcher(new LegacyDeviceSearcher());
    manager->addSearcher(new VrastDeviceSearcher());
    manager->addSearcher(new DemoDeviceSearcher());

    m_deviceThread = std::make_unique<QThread>();
    m_deviceThread->start();
    manager->moveToThread(m_deviceThread.get());
    qDebug() << "device manager has been moved to another thread\n";
}

void ApplicationShell::buildDatabase()
{
    m_databaseThread = std::make_unique<QThread>();
    NelvoFileFormat::instance();
    ECGDBDefaultFileStorage* files = ECGDBDefaultFileStorage::instance();
    SQLiteECGDatabaseService* service = SQLiteECGDatabaseService::instance();
    DefaultDBAccountSource* accounts = DefaultDBAccountSource::Instance();
    files->moveToThread(m_databaseThread.get());
    service->moveToThread(m_databaseThread.get());
    accounts->moveToThread(m_databaseThread.get());
    ECGLocalDBStorage* storage = ECGLocalDBStorage::instance();
    m_databaseThread->start();
    storage->moveToThread(m_databaseThread.get());

    connect(GlobalSettingsManager::instance(), &GlobalSettingsManager::settingsChanged, storage,
        &ECGDBStorage::openAsync, Qt::QueuedConnection);
    connect(storage, &ECGDBStorage::unavailable, this, &ApplicationShell::reportDatabaseUnavailable,
        Qt::QueuedConnection);
    // Another copy of the program writes this data folder: this one only
    // reads records, and says so.
    connect(
        storage, &ECGDBStorage::openedReadOnly, this,
        [this, storage](const QString& opened) {
            // Read when shown: in the interface language, and as things
            // stand now.
            const QString now = storage->readOnlyReason();
            const QString message = now.isEmpty() ? opened : now;
            // Nothing is shown once the shut-down has begun.
            if (m_shutDown) {
                qDebug().noquote().nospace()
                    << "shut-down: the database is read-only: " << message << "\n";
                return;
            }
            if (m_criticalBox)
                m_criticalBox(m_window.get(), tr("Ошибка"), message);
            else
                QMessageBox::critical(m_window.get(), tr("Ошибка"), message);
        },
        Qt::QueuedConnection);
}

void ApplicationShell::reportDatabaseUnavailable(const QString& reason)
{
    if (m_shutDown) {
        qDebug().noquote().nospace()
            << "shut-down: the database is unavailable: " << reason << "\n";
        return;
    }
    if (m_databaseUnavailableShown)
        return;
    m_databaseUnavailableShown = true;
    const QString title = tr("Ошибка");
    const QString text
        = tr("База данных недоступна: %1").arg(SQLiteECGDatabaseService::shownReason(reason));
    if (m_criticalBox)
        m_criticalBox(m_window.get(), title, text);
    else
        QMessageBox::critical(m_window.get(), title, text);
}

void ApplicationShell::registerFormats()
{
    m_fileFormats = { NelvoFileFormat::instance(), new ECXFileFormat(&m_application),
        new ECZFileFormat(&m_application), new ECLegacyFileFormat(&m_application) };
    for (ECGFileFormatBase* format : qAsConst(m_fileFormats))
        FSContainerProvider::Instance()->RegisterProvider(format);
    m_deviceFormats = { new NelvoFileFormat(&m_application), new ECXFileFormat(&m_application),
        new ECZFileFormat(&m_application), new ECLegacyFileFormat(&m_application) };
    for (ECGFileFormatBase* format : qAsConst(m_deviceFormats))
        DeviceContainerProvider::Instance()->RegisterProvider(format);
}

void ApplicationShell::loadSettings()
{
    GlobalSettingsManager::instance()->loadGlobalSettings();
    ViewerAccountManager::instance()->LogOut();
}

void ApplicationShell::buildWindow()
{
    m_window = std::make_unique<MainWindow>(m_commands);
    if (m_prepareWindow)
        m_prepareWindow(*m_window);
}

void ApplicationShell::createViewModels()
{
    QObject* app = &m_application;
    MainWindow* window = m_window.get();
    const auto keep = [this](auto* vm) {
        m_viewModels.append(vm);
        return vm;
    };
    window->setRegistrationSettingsVM(keep(new ECGRegistrationSettingsVM(UserSettingsManager::instance(), app)));
    window->setLeadVisibilityVM(keep(new LeadVisibilityVM(PlotVisualizationSettingsManager::instance(), app)));
    window->setDeviceFilterSettingsVM(keep(new DeviceFilterSettingsVM(app)));
    window->setIndicationVM(keep(new HeartRateVM(app)));
    window->setIndicationVM(keep(new BatteryChargeVM(app)));
    window->setIndicationVM(keep(new EcgWarningsVM(app)));
    window->setIndicationVM(keep(new ECGNotificationVM(app)));
    window->setMainGraphVM(keep(new MainGraphVM(app)));
    window->setMetadataVM(keep(new StudyDataVM(app)));
    window->setMetadataVM(keep(new PatientDataVM(app)));
    window->setMetadataVM(keep(new EcgGlobalParametersVM(app)));
    window->setMetadataVM(keep(new ECGGlobalComplexVM(ECGDocumentEditor::Instance(), app)));
    window->setMetadataVM(keep(new ECGLocalComplexVM(ECGDocumentEditor::Instance(), app)));
}

void ApplicationShell::startRecord()
{
    ECGDocumentEditor* editor = ECGDocumentEditor::Instance();
    if (!m_startFile.isEmpty())
        m_window->loadFileOnStart(m_startFile);
    PlotVisualizationSettingsManager::instance()->loadSettings();
    if (!editor->hasContainer())
        editor->NewDocument();
}

bool ApplicationShell::installSignalHandlers()
{
    if (g_signalSockets[1] >= 0)
        return installSignalActions();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSockets) != 0) {
        qDebug() << "cannot create the signal socket pair\n";
        return false;
    }
    auto* notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [](int socket) {
        char byte = 0;
        const ssize_t got = ::read(socket, &byte, 1);
        (void)got;
        qDebug() << "a termination signal has been received\n";
        g_quitBySignal = true;
        if (g_signalShell)
            g_signalShell->takeTerminationSignal();
        else
            QCoreApplication::quit();
    });
    return installSignalActions();
}

bool ApplicationShell::installSignalActions()
{
    if (g_signalSockets[1] < 0)
        return false;
    if (g_handlersInstalled)
        return true;
    struct sigaction action = {};
    action.sa_handler = quitOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A program started with hang-ups ignored (nohup) goes on ignoring them.
    struct sigaction hangUp = {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &action, nullptr);
    g_handlersInstalled = true;
    return true;
}

void ApplicationShell::takeTerminationSignal()
{
    const bool further = m_signalled || m_shutDown;
    m_signalled = true;
    // What is known to be unsaved, and every recording whose save has no
    // answer yet, goes to files before anything waits.
    keepUnsavedRecords();
    if (further && !m_hurried) {
        m_hurried = true;
        qDebug() << "shut-down: a further signal: the shut-down waits no longer\n";
    }
    if (!m_shutDown)
        QCoreApplication::quit();
}

int ApplicationShell::run()
{
    installSignalHandlers();
    g_signalShell = this;
    qDebug() << "main loop started in " << QThread::currentThreadId() << "\n";
    connect(&m_application, &QCoreApplication::aboutToQuit, &m_application,
        [] { qDebug() << "application is about to quit!"; });
    const int code = QApplication::exec();
    // The signals stay handled until the shut-down has written what is
    // unsaved. A signal asks nothing: the shut-down keeps what is unsaved in
    // files.
    if (g_quitBySignal)
        qDebug() << "the shut-down by a signal keeps the unsaved records in files\n";
    return code;
}

bool ApplicationShell::waitLocally(const std::function<bool()>& done, const char* what)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (m_hurried) {
            qDebug().noquote().nospace() << "shut-down: stopped waiting for " << what
                                         << " at a further signal\n";
            return false;
        }
        if (timer.elapsed() >= m_localLoopTimeoutMs) {
            qDebug().noquote().nospace() << "shut-down: gave up waiting for " << what << " after "
                                         << m_localLoopTimeoutMs << " ms\n";
            return false;
        }
        // The user's input waits: nothing new is started while the program
        // ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    }
    return true;
}

void ApplicationShell::stopRecorder()
{
    SampleRecorder* recorder = SampleRecorder::instance();
    if (!recorder || !recorder->isMonitoring())
        return;
    // A recording in progress is saved as collected once sampling has
    // ended: the save is queued to the database thread before it closes.
    bool finished = false;
    const QMetaObject::Connection connection
        = connect(recorder, &SampleRecorder::monitoringFinished, this, [&finished] { finished = true; });
    if (recorder->stopMonitoring())
        waitLocally([&finished, recorder] { return finished || !recorder->isMonitoring(); }, "the recorder");
    disconnect(connection);
    // A device that answers no more still leaves what was recorded: the
    // recorder ends without it and stores the recording as collected.
    if (recorder->isMonitoring())
        recorder->abandonMonitoring();
}

UnsavedRecordWriter& ApplicationShell::unsavedWriter()
{
    if (!m_unsavedWriter) {
        m_unsavedWriter = std::make_unique<UnsavedRecordWriter>(databaseFolder());
        m_unsavedWriter->setTimeout(m_unsavedWriteTimeoutMs);
        m_unsavedWriter->setSilenceBound(m_unsavedSilenceBoundMs);
        if (m_unsavedFilesFault)
            m_unsavedWriter->setDatabaseFolderFaultHook(m_unsavedFilesFault);
    }
    return *m_unsavedWriter;
}

void ApplicationShell::keepUnsavedRecords(bool last)
{
    SampleRecorder* recorder = SampleRecorder::instance();
    UnsavedRecords* unsaved = recorder ? recorder->unsavedRecords() : nullptr;
    if (!unsaved)
        return;
    ECGDocumentEditor* editor = ECGDocumentEditor::Instance();
    // Each record once: what an earlier moment kept is not written again,
    // and one whose write is still under way is awaited, not made twice
    // (the writer knows it by its key).
    QList<UnsavedRecordWriter::Keyed> records;
    if (!m_editorRecordKept && unsaved->editorRecordUnsaved()) {
        if (editor->isEmpty()) {
            m_editorRecordKept = true;
            // A record without samples is no recording to keep: what was
            // typed into it goes with the recording made on it, or goes.
            const bool typedGoesWithRecording
                = m_shutDown ? m_typedGoesWithRecording : recorder->isRecording();
            qDebug().noquote().nospace()
                << "the edits of [" << editor->recordName()
                << (typedGoesWithRecording ? "] go with the recording the shut-down stores\n"
                                           : "] have no samples and are dropped by the shut-down\n");
        } else {
            records << UnsavedRecordWriter::Keyed { EditorRecordKey, *editor->currentDocument() };
        }
    }
    for (const UnsavedRecords::Kept& kept : unsaved->kept()) {
        if (!m_keysKept.contains(kept.key))
            records << UnsavedRecordWriter::Keyed { kept.key, kept.record };
    }
    // A recording whose save has no answer: its file goes again when the
    // database stores it during the shut-down; should it store it only
    // later, it is in both places.
    const int firstPending = records.size();
    for (const UnsavedRecords::Kept& pending : unsaved->pending()) {
        if (!m_keysKept.contains(pending.key)) {
            records << UnsavedRecordWriter::Keyed { pending.key, pending.record };
            m_pendingNames.insert(pending.key, ECGDocumentEditor::listedName(pending.record));
        }
    }
    if (records.isEmpty())
        return;
    if (firstPending < records.size() && !m_pendingStoredConnection)
        m_pendingStoredConnection = connect(unsaved, &UnsavedRecords::pendingStored, this,
            [this](quint64 key) { removeStoredRecordingFile(key); });
    // Written by threads of their own: a folder that gives no answer holds
    // the shut-down no longer than the writer's bounds.
    UnsavedRecordWriter& writer = unsavedWriter();
    const QList<UnsavedRecordWriter::Outcome> outcomes = writer.write(records, QDateTime::currentDateTime());
    for (int i = 0; i < records.size(); ++i) {
        const UnsavedRecordWriter::Keyed& record = records.at(i);
        const QString what = i < firstPending ? QStringLiteral("unsaved record")
                                              : QStringLiteral("recording whose save has no answer");
        const QString name = ECGDocumentEditor::listedName(record.record);
        const UnsavedRecordWriter::Outcome& outcome = outcomes.at(i);
        if (!outcome.path.isEmpty()) {
            // Kept once its file is in place.
            if (record.key == EditorRecordKey)
                m_editorRecordKept = true;
            else
                m_keysKept.insert(record.key);
            qDebug().noquote().nospace() << "shut-down: the " << what << " [" << name << "] is kept in ["
                                         << outcome.path << "]\n";
            continue;
        }
        if (outcome.underWay)
            qDebug().noquote().nospace()
                << "shut-down: the " << what << " [" << name << "] is in no file yet: " << outcome.error
                << (last ? "; its write goes on while the program ends, and keeps it should the folder answer\n"
                         : "; its write goes on, and the shut-down waits for it again before it ends\n");
        else if (!last)
            qDebug().noquote().nospace() << "shut-down: the " << what << " [" << name
                                         << "] is in no file yet: " << outcome.error
                                         << "; the shut-down tries again before it ends\n";
        else
            qDebug().noquote().nospace() << "shut-down: the " << what << " [" << name
                                         << "] cannot be kept in [" << writer.folder()
                                         << "]: " << outcome.error << "; it is lost\n";
    }
}

void ApplicationShell::removeStoredRecordingFile(quint64 key)
{
    const auto found = m_pendingNames.find(key);
    if (found == m_pendingNames.end())
        return;
    const QString name = found.value();
    m_pendingNames.erase(found);
    // Through the folder's own thread: a folder that gives no answer now is
    // asked nothing new.
    const UnsavedRecordWriter::Outcome outcome = unsavedWriter().drop(key);
    if (outcome.path.isEmpty())
        qDebug().noquote().nospace() << "shut-down: the recording [" << name
                                     << "] is stored after all: no file of it is kept\n";
    else if (outcome.error.isEmpty())
        qDebug().noquote().nospace() << "shut-down: the recording [" << name
                                     << "] is stored after all: its file [" << outcome.path << "] is removed\n";
    else if (outcome.underWay)
        qDebug().noquote().nospace() << "shut-down: the recording [" << name << "] is stored after all; its file ["
                                     << outcome.path << "] goes once its folder answers again (" << outcome.error
                                     << "); should it not before the program ends, the next start names the file\n";
    else
        qDebug().noquote().nospace() << "shut-down: the recording [" << name
                                     << "] is stored after all, but its file [" << outcome.path
                                     << "] cannot be removed: " << outcome.error << "\n";
}

void ApplicationShell::releaseDevice()
{
    DefaultDeviceManager* manager = DefaultDeviceManager::instance();
    manager->stopSearch();
    if (manager->isDeviceConnected()) {
        bool disconnected = false;
        const QMetaObject::Connection connection = connect(manager, &DefaultDeviceManager::deviceDisconnected,
            this, [&disconnected](CompoundDevice*) { disconnected = true; }, Qt::QueuedConnection);
        manager->disconnectDevice();
        waitLocally([&disconnected] { return disconnected; }, "the device");
        disconnect(connection);
    }
    m_deviceThread->quit();
    m_deviceThread->wait();
}

void ApplicationShell::closeDatabase()
{
    ECGLocalDBStorage* storage = ECGLocalDBStorage::instance();
    QThread* thread = m_databaseThread.get();
    connect(
        storage, &ECGDBStorage::closed, storage,
        [storage, thread] {
            storage->deleteLater();
            ECGDBDefaultFileStorage::instance()->deleteLater();
            SQLiteECGDatabaseService::instance()->deleteLater();
            DefaultDBAccountSource::Instance()->deleteLater();
            thread->quit();
        },
        Qt::QueuedConnection);
    storage->closeAsync();

    qDebug() << "thread has been stopped\n";
    qDebug() << "storage path: ["
             << GlobalSettingsManager::instance()->globalSettings().localDBStorageSettings().storagePath() << "]\n";
    const QStringList drivers = QSqlDatabase::drivers();
    for (const QString& driver : drivers)
        qDebug() << "found driver: " << driver << "\n";
    // A database that never answers (a network folder that hangs) does not
    // hold the end: what it may still store is in the unsaved files.
    if (thread->wait(static_cast<unsigned long>(qMax(0, m_localLoopTimeoutMs))))
        return;
    const SampleRecorder* recorder = SampleRecorder::instance();
    qDebug().noquote().nospace()
        << "shut-down: gave up waiting for the database to close after " << m_localLoopTimeoutMs
        << " ms: its answer never came (unanswered recording saves: "
        << (recorder ? recorder->savesPending() : 0) << "); the program ends without it\n";
    m_databaseLeftOpen = true;
    g_abandonedDatabaseThread = m_databaseThread.release();
}

int ApplicationShell::shutDown(int exitCode)
{
    if (m_shutDown || !m_started)
        return exitCode;
    m_shutDown = true;
    qDebug() << "application is exiting!\n";
    // Nothing is asked or loaded into the window from here on: a recording
    // stored by the shut-down stays stored.
    if (m_window)
        m_window->beginShutDown();
    SampleRecorder* recorder = SampleRecorder::instance();
    m_typedGoesWithRecording = recorder->isRecording() && ECGDocumentEditor::Instance()->isEmpty();
    stopRecorder();
    // After a signal the recording just stopped goes to its file at once,
    // before the wait for its save: a kill during the wait loses nothing.
    if (m_signalled)
        keepUnsavedRecords();
    // The database's answer to the recording says whether it is stored or
    // stays to be kept below.
    if (recorder->savesPending() > 0)
        waitLocally([recorder] { return recorder->savesPending() == 0; }, "the recording's save");
    releaseDevice();
    // What is still unsaved and not written at a signal (after a close what
    // came after its questions), and every recording whose save has no
    // answer yet, goes to files beside the database; a write of the signal
    // still under way is awaited.
    keepUnsavedRecords(true);
    // Everything known is on disk: a further signal ends the process at once.
    g_signalShell = nullptr;
    restoreDefaultSignals();
    // From the close request on no event of this thread runs: the window,
    // the context of every answer still on its way, goes before any could.
    closeDatabase();
    // What the database answers from here on reaches nobody: the program
    // ends.
    disconnect(m_pendingStoredConnection);
    m_window.reset();
    m_databaseThread.reset();
    m_deviceThread.reset();
    return exitCode;
}
