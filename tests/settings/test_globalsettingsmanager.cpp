/*
 * Checks how GlobalSettingsManager carries settings between memory and settings.json: what a load
 * takes over, what a store writes and what stays in force when either fails. The fixture directs
 * the settings paths into a temporary directory; a test then prepares the file, runs a load or
 * store and compares the manager's value, the file and the number of settingsChanged signals. A
 * load over existing settings gives other results than a first load, so several tests build a
 * second manager to see both. The last fixture test runs stores and loads against reader threads,
 * and a separate test covers ApplicationUnifiedSettings.
 */
#include "settings/applicationunifiedsettings.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"

#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/unwritablefolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

// Every settings path below a temporary directory (optionally a few levels
// down, not yet created), a manager of our own.
class GlobalSettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GoogleTest skips the test body after a fatal failure in SetUp, so without a temporary
        // directory no test goes on to use the real settings path.
        ASSERT_TRUE(m_dir.isValid());
        useRoot(m_dir.path());
    }

    void useRoot(const QString& root)
    {
        // The old root must be gone before the new one is made. A single reset(new ...) would
        // construct the new root first and then destroy the old one, whose destructor puts back
        // the paths that held before it and so would undo the new root.
        m_rootPath = root;
        m_root.reset();
        m_root.reset(new EnvironmentSettingsSource::ScopedPathRoot(root));
    }

    QString filePath() const { return m_rootPath + QStringLiteral("/settings.json"); }
    QString defaultDatabasePath() const { return m_rootPath + QStringLiteral("/database"); }

    void writeFile(const QByteArray& text)
    {
        // The file is closed and flushed when this local object goes out of scope, so the manager
        // finds the whole text once the helper has returned.
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QByteArray readFile() const
    {
        QFile file(filePath());
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and do
        // not compile in a function that returns one. If the open fails, the test goes on with an
        // empty array.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir m_dir;
    QString m_rootPath;
    // Declared after m_dir, so it is destroyed first: the paths are restored before the temporary
    // directory is deleted.
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> m_root;
    // Constructed before SetUp installs the root. The tests therefore count on the manager asking
    // for its path at each load or store and not once at construction.
    GlobalSettingsManager m_manager;
};

// Compares the doubles exactly, without a tolerance. This also holds for values that went through
// the file, because Qt writes a JSON number with enough digits to read the same double back.
void expectResolution(const GlobalSettings& settings, double x, double y, bool calibrated)
{
    const ScreenResolutionSettings resolution = settings.screenResolutionSettings();
    EXPECT_EQ(resolution.pxPerMMX(), x);
    EXPECT_EQ(resolution.pxPerMMY(), y);
    EXPECT_EQ(resolution.calibrationComplete(), calibrated);
}

// The default database path comes from the load, not from the constructor: the path is empty
// before loadGlobalSettings and set after it, even though there is no file. The signal is sent as
// well, although the resolution stays the same.
TEST_F(GlobalSettingsFile, WithoutAFileTheDefaultsAndTheDefaultDatabasePathHold)
{
    expectResolution(m_manager.globalSettings(), 4.0, 4.0, false);
    EXPECT_TRUE(m_manager.globalSettings().localDBStorageSettings().storagePath().isEmpty());

    QSignalSpy spy(&m_manager, &GlobalSettingsManager::settingsChanged);
    m_manager.loadGlobalSettings();
    EXPECT_EQ(spy.count(), 1);
    expectResolution(m_manager.globalSettings(), 4.0, 4.0, false);
    EXPECT_EQ(m_manager.globalSettings().localDBStorageSettings().storagePath(), defaultDatabasePath());
    EXPECT_FALSE(QFileInfo::exists(filePath())) << "loading creates nothing";
}

// One text for settings.json and the values expected after it has been loaded over settings that
// were already in force.
struct ReadCase {
    const char* name;
    const char* json;
    double x;
    double y;
    bool calibrated;
    const char* storagePath; // nullptr: the default database path
};

// A ScreenResolution object replaces the loaded resolution as a whole. With PxPerMMX 5.2 alone, y
// becomes the default 4.0 and not the loaded 7.0, and the numeric PxPerMMX is enough to count as
// calibrated. A missing section, or one of another type, changes nothing. For the storage path an
// empty text means the default, while a number or a missing entry keeps the old path.
TEST_F(GlobalSettingsFile, ReadingRules)
{
    // Each case is read over a loaded resolution 6.0 x 7.0 and storage path
    // "/before".
    const ReadCase cases[] = {
        {"both numbers", R"({"ScreenResolution": {"PxPerMMX": 3.75, "PxPerMMY": 3.5}})", 3.75, 3.5, true,
         "/before"},
        {"PxPerMMX alone", R"({"ScreenResolution": {"PxPerMMX": 5.2}})", 5.2, 4.0, true, "/before"},
        {"PxPerMMX as text", R"({"ScreenResolution": {"PxPerMMX": "5.2"}})", 4.0, 4.0, false, "/before"},
        {"an empty resolution resets a loaded one", R"({"ScreenResolution": {}})", 4.0, 4.0, false,
         "/before"},
        {"no resolution keeps the loaded one", R"({"Other": 1})", 6.0, 7.0, true, "/before"},
        {"a resolution of another type keeps the loaded one", R"({"ScreenResolution": [5.2]})", 6.0, 7.0,
         true, "/before"},
        {"a storage path", R"({"LocalDBStorage": {"StoragePath": "/data/ecg db"}})", 6.0, 7.0, true,
         "/data/ecg db"},
        {"an empty storage path", R"({"LocalDBStorage": {"StoragePath": ""}})", 6.0, 7.0, true, nullptr},
        {"a storage path that is a number", R"({"LocalDBStorage": {"StoragePath": 5}})", 6.0, 7.0, true,
         "/before"},
        {"a storage section without a path", R"({"LocalDBStorage": {}})", 6.0, 7.0, true, "/before"},
        {"a storage section of another type", R"({"LocalDBStorage": "/data"})", 6.0, 7.0, true, "/before"},
        {"text that is not JSON", R"({"ScreenResolution": {"PxPerMMX": 5.2})", 6.0, 7.0, true, "/before"},
        {"a top level that is not an object", R"([{"ScreenResolution": {}}])", 6.0, 7.0, true, "/before"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(R"({"ScreenResolution": {"PxPerMMX": 6, "PxPerMMY": 7},
                      "LocalDBStorage": {"StoragePath": "/before"}})");
        // A manager for each case, so that nothing one case has loaded can pass for a kept value
        // in the next.
        GlobalSettingsManager manager;
        manager.loadGlobalSettings();
        // The starting values differ from the defaults (7.0 against 4.0, "/before" against the
        // default path). Without this check, a case that expects the old values to be kept would
        // not prove that they had ever been loaded.
        ASSERT_EQ(manager.globalSettings().screenResolutionSettings().pxPerMMY(), 7.0);
        ASSERT_EQ(manager.globalSettings().localDBStorageSettings().storagePath(), QStringLiteral("/before"));
        writeFile(c.json);

        // Created after the first load, so the count of 1 belongs to the second load alone. The
        // signal is expected in every case, including those where the text is refused and nothing
        // changes.
        QSignalSpy spy(&manager, &GlobalSettingsManager::settingsChanged);
        manager.loadGlobalSettings();
        EXPECT_EQ(spy.count(), 1);
        expectResolution(manager.globalSettings(), c.x, c.y, c.calibrated);
        EXPECT_EQ(manager.globalSettings().localDBStorageSettings().storagePath(),
                  c.storagePath ? QString::fromUtf8(c.storagePath) : defaultDatabasePath());
    }
}

// The counterpart to the cases above that keep "/before". The number 5 as a path keeps an earlier
// path if there is one; here the manager has none yet, so the same text leads to the default
// database path.
TEST_F(GlobalSettingsFile, WithoutAStoragePathYetAnyUnusablePathGivesTheDefault)
{
    const char* const files[] = {
        R"({"LocalDBStorage": {"StoragePath": ""}})",
        R"({"LocalDBStorage": {"StoragePath": 5}})",
        R"({"ScreenResolution": {"PxPerMMX": 5.2}})",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        writeFile(text);
        GlobalSettingsManager manager;
        ASSERT_TRUE(manager.globalSettings().localDBStorageSettings().storagePath().isEmpty());
        manager.loadGlobalSettings();
        EXPECT_EQ(manager.globalSettings().localDBStorageSettings().storagePath(), defaultDatabasePath());
    }
}

// The calibration flag has no entry in the file; a load derives it from the stored numbers.
// Settings stored with false stay false in the storing manager, while a fresh manager that reads
// 3.9 and 4.1 reports true.
TEST_F(GlobalSettingsFile, AStoredResolutionIsCalibratedFromTheNextLoadOn)
{
    const GlobalSettings settings(ScreenResolutionSettings(3.9, 4.1, false),
                                  LocalDBStorageSettings(QStringLiteral("/data/db")));
    QSignalSpy spy(&m_manager, &GlobalSettingsManager::settingsChanged);
    m_manager.setGlobalSettings(settings);
    EXPECT_EQ(spy.count(), 1);
    expectResolution(m_manager.globalSettings(), 3.9, 4.1, false);

    // Compared as parsed objects, so the order of the keys and the spacing do not matter here. The
    // equality also proves that no further key, such as one for the calibration, is written.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "ScreenResolution": {"PxPerMMX": 3.9, "PxPerMMY": 4.1},
        "LocalDBStorage": {"StoragePath": "/data/db"}
    })").object();
    const QByteArray text = readFile();
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), expected);
    // The line break and four spaces are what Qt's indented JSON puts before a key of the
    // top-level object; the compact form would have neither.
    EXPECT_TRUE(text.contains("\n    \"ScreenResolution\"")) << "indented form";

    GlobalSettingsManager fresh;
    fresh.loadGlobalSettings();
    expectResolution(fresh.globalSettings(), 3.9, 4.1, true);
    EXPECT_EQ(fresh.globalSettings().localDBStorageSettings().storagePath(), QStringLiteral("/data/db"));
}

TEST_F(GlobalSettingsFile, AnEmptyStoragePathIsNotWrittenAndBecomesTheDefaultOnStoreAndLoad)
{
    // An empty path left current would put the database at the root of the
    // file system; storing makes the default current at once.
    m_manager.setGlobalSettings(GlobalSettings(ScreenResolutionSettings(5.0, 5.5, true),
                                               LocalDBStorageSettings(QStringLiteral("/data/db"))));
    // Created after the first store, which put "/data/db" in force. The count of 1 below thus
    // belongs to the store with the empty path, and the default path found there has really
    // replaced an earlier one.
    QSignalSpy spy(&m_manager, &GlobalSettingsManager::settingsChanged);
    {
        LogCapture log;
        m_manager.setGlobalSettings(GlobalSettings(ScreenResolutionSettings(5.0, 5.5, true),
                                                   LocalDBStorageSettings()));
        EXPECT_TRUE(log.contains(QStringLiteral("empty database path, using the default: \"%1\"")
                                     .arg(defaultDatabasePath())))
            << log.lines().join('\n').toStdString();
    }
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(m_manager.globalSettings().localDBStorageSettings().storagePath(), defaultDatabasePath());
    expectResolution(m_manager.globalSettings(), 5.0, 5.5, true);
    const QJsonObject file = QJsonDocument::fromJson(readFile()).object();
    // The whole LocalDBStorage section is left out, not written with an empty StoragePath. A later
    // load then finds no path at all, which the fresh manager below turns into the default with
    // the same log message.
    EXPECT_EQ(file.keys(), QStringList{QStringLiteral("ScreenResolution")});

    {
        LogCapture log;
        GlobalSettingsManager fresh;
        fresh.loadGlobalSettings();
        EXPECT_EQ(fresh.globalSettings().localDBStorageSettings().storagePath(), defaultDatabasePath());
        EXPECT_TRUE(log.contains(QStringLiteral("empty database path, using the default: \"%1\"")
                                     .arg(defaultDatabasePath())));
    }
}

TEST_F(GlobalSettingsFile, StoringCreatesTheMissingDirectoryWithItsParents)
{
    // Moves the root three levels below the temporary directory, none of which exists yet, so the
    // store has to create the parents as well as the last folder.
    useRoot(m_dir.path() + QStringLiteral("/machine/settings/ecg"));
    ASSERT_FALSE(QFileInfo::exists(m_rootPath));
    m_manager.setGlobalSettings(GlobalSettings(ScreenResolutionSettings(5.0, 5.0, true), LocalDBStorageSettings()));
    EXPECT_TRUE(QFileInfo(filePath()).isFile());
    expectResolution(m_manager.globalSettings(), 5.0, 5.0, true);
}

TEST_F(GlobalSettingsFile, AFileThatCannotBeWrittenOrReadKeepsThePreviousSettings)
{
    const GlobalSettings previous(ScreenResolutionSettings(3.0, 3.5, true),
                                  LocalDBStorageSettings(QStringLiteral("/data/db")));
    // Stored while the path is still usable, so the manager holds values that are neither the
    // defaults nor those of the store that fails below.
    m_manager.setGlobalSettings(previous);
    ASSERT_TRUE(QFile::remove(filePath()));
    // A directory in the file's place: neither permission bits nor root can
    // make it a file.
    ASSERT_TRUE(QDir().mkpath(filePath()));
    // The marker keeps the directory from being empty, so it cannot simply be removed or replaced
    // by a rename. Its presence after the store shows that nothing was cleared away to make room
    // for the file.
    QFile marker(filePath() + QStringLiteral("/marker"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    QSignalSpy spy(&m_manager, &GlobalSettingsManager::settingsChanged);
    m_manager.setGlobalSettings(GlobalSettings(ScreenResolutionSettings(9.0, 9.0, true), LocalDBStorageSettings()));
    // A failed store sends the signal too, so a receiver must read the settings again and cannot
    // take the signal as proof of a change.
    EXPECT_EQ(spy.count(), 1);
    expectResolution(m_manager.globalSettings(), 3.0, 3.5, true);
    EXPECT_EQ(m_manager.globalSettings().localDBStorageSettings().storagePath(), QStringLiteral("/data/db"));
    EXPECT_TRUE(QFileInfo::exists(filePath() + QStringLiteral("/marker")));
    // Hidden entries are listed as well, since a temporary file may have a name that starts with a
    // dot.
    EXPECT_EQ(QDir(m_rootPath).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("settings.json")})
        << "no temporary file is left behind";

    // Loading that path reads nothing and keeps the settings.
    m_manager.loadGlobalSettings();
    // The spy counts on from the failed store: one signal from that, one from this load.
    EXPECT_EQ(spy.count(), 2);
    expectResolution(m_manager.globalSettings(), 3.0, 3.5, true);
    EXPECT_EQ(m_manager.globalSettings().localDBStorageSettings().storagePath(), QStringLiteral("/data/db"));

    // A fresh manager (no storage path yet) still gets a database directory.
    GlobalSettingsManager fresh;
    fresh.loadGlobalSettings();
    expectResolution(fresh.globalSettings(), 4.0, 4.0, false);
    EXPECT_EQ(fresh.globalSettings().localDBStorageSettings().storagePath(), defaultDatabasePath());
}

// A settings file that cannot even be looked at may well be there: it is
// refused with the system's reason like one that cannot be read, the
// settings in force stay, and nothing is written over it.
TEST_F(GlobalSettingsFile, AFileThatCannotBeLookedAtIsRefusedWithItsReasonNotTakenForMissing)
{
    // arrange makes the settings path impossible to look up, and error is the errno value whose
    // text the log must then contain.
    struct LookCase {
        const char* name;
        std::function<void()> arrange;
        int error;
    };
    // A link whose relative target is its own name never resolves, which gives ELOOP for the file
    // or for its folder. A single name of 300 characters is over the 255 that common Linux file
    // systems allow, which gives ENAMETOOLONG.
    const LookCase cases[] = {
        {"the file a link to itself",
         [this] {
             QFile::remove(filePath());
             ASSERT_EQ(::symlink("settings.json", QFile::encodeName(filePath()).constData()), 0);
         },
         ELOOP},
        {"the folder a link to itself",
         [this] {
             const QString loop = m_dir.filePath(QStringLiteral("loop"));
             ASSERT_EQ(::symlink("loop", QFile::encodeName(loop).constData()), 0);
             useRoot(loop);
         },
         ELOOP},
        {"a folder name longer than the system takes",
         [this] { useRoot(m_dir.filePath(QString(300, QLatin1Char('d')))); }, ENAMETOOLONG},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have moved the root, so each one starts again from the plain
        // temporary directory with a readable file.
        useRoot(m_dir.path());
        writeFile(R"({"ScreenResolution": {"PxPerMMX": 6, "PxPerMMY": 7},
                      "LocalDBStorage": {"StoragePath": "/before"}})");
        GlobalSettingsManager manager;
        manager.loadGlobalSettings();
        ASSERT_EQ(manager.globalSettings().localDBStorageSettings().storagePath(), QStringLiteral("/before"));
        c.arrange();
        // An ASSERT inside the arrange lambda leaves only the lambda. This check ends the test as
        // well, so the expectations never run on a half-prepared path.
        if (HasFatalFailure())
            return;

        LogCapture log;
        QSignalSpy spy(&manager, &GlobalSettingsManager::settingsChanged);
        manager.loadGlobalSettings();
        EXPECT_EQ(spy.count(), 1);
        // Built after arrange, because filePath() follows the root that the case may have moved.
        const QString refusal = QStringLiteral("JsonSettingsFile::readObject: cannot look at %1: %2")
                                    .arg(filePath(), QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_TRUE(log.contains(refusal)) << log.lines().join('\n').toStdString();
        expectResolution(manager.globalSettings(), 6.0, 7.0, true);
        EXPECT_EQ(manager.globalSettings().localDBStorageSettings().storagePath(), QStringLiteral("/before"));

        // A first load reads nothing either, and says so.
        LogCapture freshLog;
        GlobalSettingsManager fresh;
        fresh.loadGlobalSettings();
        EXPECT_TRUE(freshLog.contains(refusal));
        expectResolution(fresh.globalSettings(), 4.0, 4.0, false);
        EXPECT_EQ(fresh.globalSettings().localDBStorageSettings().storagePath(), defaultDatabasePath());
        // Settings made without what the file holds do not replace it.
        LogCapture storeLog;
        // The refusal is remembered from the load: a store after it changes neither the file nor
        // the settings in force, so 6.0 x 7.0 stays and 3.0 x 3.0 is dropped. The signal still
        // comes, which makes two with the load. The fresh manager behaves alike and stays at its
        // defaults.
        manager.setGlobalSettings(GlobalSettings(ScreenResolutionSettings(3.0, 3.0, true), LocalDBStorageSettings()));
        EXPECT_EQ(spy.count(), 2);
        EXPECT_TRUE(storeLog.contains(QStringLiteral("could not be read when the settings were loaded and is not "
                                                     "replaced")));
        expectResolution(manager.globalSettings(), 6.0, 7.0, true);
        EXPECT_EQ(manager.globalSettings().localDBStorageSettings().storagePath(), QStringLiteral("/before"));
        fresh.setGlobalSettings(GlobalSettings(ScreenResolutionSettings(3.0, 3.0, true), LocalDBStorageSettings()));
        expectResolution(fresh.globalSettings(), 4.0, 4.0, false);
        // True only for the first case, where settings.json itself is the link. In the second case
        // the error is also ELOOP, but the root has moved to the looping folder.
        if (c.error == ELOOP && m_rootPath == m_dir.path()) {
            EXPECT_TRUE(QFileInfo(filePath()).isSymLink()) << "nothing is written over the file";
        }
        // Once the file reads again, stores write it again.
        QFile::remove(m_dir.filePath(QStringLiteral("settings.json")));
        // With the obstacle gone and the root moved back, the file is simply missing. Loading that
        // state lifts the refusal, and the store after it creates the file. The load has to come
        // first, since it is what renews the manager's view of the file.
        useRoot(m_dir.path());
        fresh.loadGlobalSettings();
        fresh.setGlobalSettings(GlobalSettings(ScreenResolutionSettings(3.0, 3.0, true), LocalDBStorageSettings()));
        EXPECT_TRUE(QFileInfo(filePath()).isFile());
        // Clears what the cases leave behind, so that the next one can create its own file and
        // link. Removing a link takes away the link itself, and a name that does not exist only
        // makes remove return false.
        QFile::remove(m_dir.filePath(QStringLiteral("loop")));
        QFile::remove(m_dir.filePath(QStringLiteral("settings.json")));
    }
}

TEST_F(GlobalSettingsFile, AFailedWriteLeavesThePreviousFileIntact)
{
    m_manager.setGlobalSettings(GlobalSettings(ScreenResolutionSettings(3.0, 3.5, true),
                                               LocalDBStorageSettings(QStringLiteral("/data/db"))));
    const QByteArray before = readFile();

    QSignalSpy spy(&m_manager, &GlobalSettingsManager::settingsChanged);
    {
        // The limit holds only inside this block, so the file is read back and compared without
        // it.
        const FileSizeLimit limit(16);
        ASSERT_TRUE(limit.isActive());
        m_manager.setGlobalSettings(GlobalSettings());
    }
    EXPECT_EQ(spy.count(), 1);
    // The old bytes are still there in full, so the failed write did not truncate or partly
    // overwrite the file. The settings in memory stay in step with it.
    EXPECT_EQ(readFile(), before);
    expectResolution(m_manager.globalSettings(), 3.0, 3.5, true);
    EXPECT_EQ(QDir(m_rootPath).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("settings.json")});
}

TEST_F(GlobalSettingsFile, AnOversizedFileIsRefused)
{
    // The text is valid JSON with 5,242,880 bytes of padding. If it were parsed, x would be 5.2
    // and calibrated; the expected 4.0 and false can therefore only come from refusing the file
    // for its size.
    QByteArray text = R"({"ScreenResolution": {"PxPerMMX": 5.2}, "Padding": ")";
    text.append(QByteArray(5 * 1024 * 1024, 'x'));
    text.append("\"}");
    writeFile(text);
    m_manager.loadGlobalSettings();
    expectResolution(m_manager.globalSettings(), 4.0, 4.0, false);
    EXPECT_EQ(m_manager.globalSettings().localDBStorageSettings().storagePath(), defaultDatabasePath());
}

TEST_F(GlobalSettingsFile, StoresIntoAFolderWithoutWritePermission)
{
    const GlobalSettings settings(ScreenResolutionSettings(3.9, 4.1, true),
                                  LocalDBStorageSettings(QStringLiteral("/data/ecg db")));
    m_manager.setGlobalSettings(settings);
    // Taken from a store into an ordinary folder, as the exact bytes that the store into the
    // locked folder must produce too.
    const QByteArray expected = readFile();
    ASSERT_FALSE(expected.isEmpty());

    // The settings folder of another account or a read-only share: the file
    // may be written, the folder may not.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    UnwritableFolder folder(other.path());
    // The 4096 spaces are longer than the new text. If the store wrote over them without cutting
    // the file to its new length, the remaining spaces would make the comparison with expected
    // fail.
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("settings.json"), QByteArray(4096, ' ')));
    const QString why = folder.lock();
    // lock() returns a reason when the folder cannot be made unwritable. The test is then skipped,
    // as a store there would prove nothing.
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    useRoot(folder.path());

    GlobalSettingsManager manager;
    {
        // Lives only for the store; the file is read back and the folder listed after it has gone
        // out of scope.
        const UnwritableFolder::SavingAccount account;
        manager.setGlobalSettings(settings);
    }
    EXPECT_EQ(readFile(), expected);
    EXPECT_EQ(manager.globalSettings().localDBStorageSettings().storagePath(), QStringLiteral("/data/ecg db"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("settings.json")});
}

TEST_F(GlobalSettingsFile, ReadersOnAnotherThreadSeeWholeValues)
{
    // Two values whose fields always agree; a reader must never see a mix.
    const GlobalSettings a(ScreenResolutionSettings(3.0, 3.0, true),
                           LocalDBStorageSettings(QStringLiteral("/data/a")));
    const GlobalSettings b(ScreenResolutionSettings(5.0, 5.0, true),
                           LocalDBStorageSettings(QStringLiteral("/data/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")));
    // One of the two values must be current before the readers start. The defaults have x 4.0,
    // which a reader would compare with b and count as a mix.
    m_manager.setGlobalSettings(a);

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> mixed{0};
    GlobalSettingsManager* const manager = &m_manager;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const GlobalSettings s = manager->globalSettings();
                const double x = s.screenResolutionSettings().pxPerMMX();
                // x tells which of the two values the copy should be. A copy with x 3.0 but the
                // path of b, or with a y that differs from x, counts as mixed.
                const GlobalSettings& expected = x == 3.0 ? a : b;
                if (s.screenResolutionSettings().pxPerMMY() != x
                    || s.localDBStorageSettings().storagePath()
                           != expected.localDBStorageSettings().storagePath())
                    ++mixed;
                ++reads;
            }
        });
    }
    // Stores and loads alternate, both replacing the current value.
    for (int i = 0; i < 60; ++i) {
        // i = 0 stores b, i = 1 stores a, and so on; every third round also loads. The load reads
        // back what this thread has just stored, and both values are calibrated, so the current
        // value remains a or b throughout.
        m_manager.setGlobalSettings(i % 2 ? a : b);
        if (i % 3 == 0)
            m_manager.loadGlobalSettings();
    }
    // Must be set before the joins, as the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mixed.load(), 0);
    // Without a single read, the zero above would prove nothing.
    EXPECT_GT(reads.load(), 0);
}

// The constructor takes only the global settings, so the language "ru" must come from the defaults
// of the user settings.
TEST(ApplicationUnifiedSettings, TakesTheGlobalPartAndDefaultUserSettings)
{
    const GlobalSettings global(ScreenResolutionSettings(5.0, 6.0, true),
                                LocalDBStorageSettings(QStringLiteral("/db")));
    const ApplicationUnifiedSettings unified(global);
    EXPECT_EQ(unified.globalSettings.screenResolutionSettings().pxPerMMY(), 6.0);
    EXPECT_EQ(unified.globalSettings.localDBStorageSettings().storagePath(), QStringLiteral("/db"));
    EXPECT_EQ(unified.userSettings.uiSettings().language(), QStringLiteral("ru"));
}

} // namespace
