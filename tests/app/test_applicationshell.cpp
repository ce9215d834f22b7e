// The program's start-up and shut-down, in-process over a temporary root.
// The shut-down deletes the database singletons, so each test starts the
// program at most once (CTest runs every test in a process of its own).

#include "app/applicationshell.h"

#include "app/mainwindow.h"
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
#include "session/ecgdocumenteditor.h"
#include "settings/environmentsettingssource.h"

#include "support/logcapture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every question answered without a dialog; modal dialogs are rejected.
class SilentPrompts : public MainWindowPrompts
{
public:
    int runModal(QDialog&) override { return QDialog::Rejected; }
    QMessageBox::StandardButton warning(QWidget*, const QString&, const QString&,
        QMessageBox::StandardButtons) override
    {
        return QMessageBox::Ok;
    }
};

bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class ApplicationShellTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Starts the program with `arguments` after the program name.
    void startUp(const QStringList& arguments = {})
    {
        shell.setWindowPreparation([](MainWindow& window) { window.setPrompts(std::make_unique<SilentPrompts>()); });
        shell.startUp(QStringList { QStringLiteral("nelvoecgviewer") } + arguments);
    }
    // Closes the window from the event loop and takes the program down.
    int runAndClose()
    {
        QTimer::singleShot(0, shell.mainWindow(), [this] { shell.mainWindow()->close(); });
        return shell.shutDown(shell.run());
    }

    QTemporaryDir m_dir;
    EnvironmentSettingsSource::ScopedPathRoot m_root { m_dir.path() };
    ApplicationShell shell { *qApp };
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
    EXPECT_TRUE(log.contains(QStringLiteral("main application font: ")));

    QPointer<QThread> deviceThread = shell.deviceThread();
    EXPECT_EQ(runAndClose(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("main loop started in ")));
    EXPECT_EQ(log.count(QStringLiteral("application is exiting!\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("thread has been stopped\n")), 1);
    // The database objects were deleted in their thread as it ended.
    for (const QPointer<QObject>& object : objects)
        EXPECT_TRUE(object.isNull());
    EXPECT_FALSE(shell.mainWindow());
    EXPECT_FALSE(deviceThread);
}

} // namespace
