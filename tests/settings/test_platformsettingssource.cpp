/*
 * Checks where the program keeps its settings, accounts, database and logs on Linux and Windows.
 * Each platform source derives an installation mode from the application directory, on Windows
 * together with the registry, and the mode selects the paths. Tables of cases pass in the
 * directory, the registry reader and the environment lookup, so the Windows rules run without a
 * real registry. EnvironmentSettingsSource stands in front of a platform source and forwards its
 * answers, until a ScopedPathRoot redirects the paths of the shared instance for as long as it
 * lives.
 */
#include "settings/environmentsettingssource.h"
#include "settings/linuxsettingssource.h"
#include "settings/windowssettingssource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// One application directory with the mode and paths it must give. A null database is completed at
// run time, because it depends on the temporary data folder.
struct LinuxCase {
    const char* applicationDir;
    int mode;
    const char* global; // also the log directory
    const char* accounts;
    const char* database; // null: the user's data folder ($XDG_DATA_HOME/Nelvo/NelvoECGViewer/database)
};

// Only a directory below /opt gives mode 1 and the shared paths under /srv. The other rows are
// near misses that give mode 0: /opt itself, a name that merely begins with the same letters, opt
// further down the path, and another letter case. In mode 0 the settings stay in the application
// directory, while the database goes to the user's data folder.
const LinuxCase kLinuxCases[] = {
    {"/opt/ecg/bin", 1, "/srv/Nelvo/NelvoECGViewer", "/srv/Nelvo/NelvoECGViewer/accounts",
     "/srv/Nelvo/NelvoECGViewer/database"},
    {"/opt", 0, "/opt", "/opt/accounts", nullptr},
    {"/optional/ecg", 0, "/optional/ecg", "/optional/ecg/accounts", nullptr},
    {"/usr/opt/ecg", 0, "/usr/opt/ecg", "/usr/opt/ecg/accounts", nullptr},
    {"/OPT/ecg", 0, "/OPT/ecg", "/OPT/ecg/accounts", nullptr},
};

TEST(LinuxSettingsSource, InstallationModeAndPathsFollowTheApplicationDirectory)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Kept to restore the variable at the end, since the environment belongs to the whole process
    // and later tests would see the change.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    for (const LinuxCase& c : kLinuxCases) {
        SCOPED_TRACE(c.applicationDir);
        const QString database = c.database ? QString::fromLatin1(c.database)
                                             : data.path() + QStringLiteral("/Nelvo/NelvoECGViewer/database");
        const LinuxSettingsSource source(nullptr, QString::fromLatin1(c.applicationDir));
        EXPECT_EQ(source.installationMode(), c.mode);
        EXPECT_EQ(source.osType(), 2);
        EXPECT_EQ(source.globalSettingsPath(), QLatin1String(c.global));
        EXPECT_EQ(source.defaultLogPath(), QLatin1String(c.global));
        EXPECT_EQ(source.localSettingsPath(), QLatin1String(c.accounts));
        EXPECT_EQ(source.defaultDatabasePath(), database);

        // The facade forwards the platform's answers unchanged.
        LinuxSettingsSource platform(nullptr, QString::fromLatin1(c.applicationDir));
        // The facade gets a platform source of its own, made from the same directory, so its
        // answers can be held against the same row of the table.
        const EnvironmentSettingsSource facade(nullptr, &platform);
        EXPECT_EQ(facade.globalSettingsPath(), QLatin1String(c.global));
        EXPECT_EQ(facade.defaultLogPath(), QLatin1String(c.global));
        EXPECT_EQ(facade.localSettingsPath(), QLatin1String(c.accounts));
        EXPECT_EQ(facade.defaultDatabasePath(), database);
    }
    // qgetenv gives a null array for a variable that is not set. It is then removed again, because
    // putting back an empty value would leave it set.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

// A registry of named values that records which keys were asked for.
struct FakeRegistry {
    QHash<QString, QString> values; // key + "|" + value name -> text
    QStringList askedKeys;

    // The returned function refers to this object, so the registry must outlive the source that
    // uses it. Each key is noted even if it has no value, which lets a test see whether a key was
    // consulted at all. A missing value comes back as an invalid QVariant and not as an empty
    // text.
    WindowsSettingsSource::RegistryReader reader()
    {
        return [this](const QString& key, const QString& valueName) -> QVariant {
            askedKeys << key;
            const auto it = values.constFind(key + QLatin1Char('|') + valueName);
            return it == values.constEnd() ? QVariant() : QVariant(*it);
        };
    }
};

// The registry and environment a source is given, followed by the mode, the lookups and the paths
// expected from it.
struct WindowsCase {
    const char* name;
    const char* machinePath; // nullptr: no value under the machine key
    const char* userPath;    // nullptr: no value under the user key
    bool withEnvironment;    // false: PUBLIC, APPDATA and USERPROFILE are unset
    int mode;
    bool userKeyAsked;
    const char* global;
    const char* accounts;
    const char* database;
    const char* log;
};

const char* const kAppDir = "C:/Program Files/Nelvo/ECG";

// The machine key decides first: if it has a value, the user key is not asked, even when that
// value names another directory and the mode becomes 0. Separators may be of either kind, but the
// letter case must match, so "c:\\program files\\nelvo\\ecg" gives mode 0. Mode 1 logs to the
// user's profile and not beside the shared settings. An unset variable counts as empty text, which
// leaves "\\Documents\\Nelvo\\NelvoECGViewer" of the public folder's path.
const WindowsCase kWindowsCases[] = {
    {"machine key names the program", "C:\\Program Files\\Nelvo\\ECG", nullptr, true, 1, false,
     "C:\\Users\\Public\\Documents\\Nelvo\\NelvoECGViewer",
     "C:\\Users\\Public\\Documents\\Nelvo\\NelvoECGViewer\\accounts",
     "C:\\Users\\Public\\Documents\\Nelvo\\NelvoECGViewer\\database", "C:\\Users\\anna"},
    {"user key names the program", nullptr, "C:\\Program Files\\Nelvo\\ECG", true, 2, true,
     "C:\\Users\\anna\\AppData\\Roaming\\Nelvo\\NelvoECGViewer",
     "C:\\Users\\anna\\AppData\\Roaming\\Nelvo\\NelvoECGViewer\\accounts",
     "C:\\Users\\anna\\AppData\\Roaming\\Nelvo\\NelvoECGViewer\\database",
     "C:\\Users\\anna\\AppData\\Roaming\\Nelvo\\NelvoECGViewer"},
    {"machine key names another directory", "D:\\Old\\ECG", "C:\\Program Files\\Nelvo\\ECG", true, 0,
     false, "C:\\Program Files\\Nelvo\\ECG", "C:\\Program Files\\Nelvo\\ECG\\accounts",
     "C:\\Program Files\\Nelvo\\ECG\\database", "C:\\Program Files\\Nelvo\\ECG"},
    {"no registry value", nullptr, nullptr, true, 0, true, "C:\\Program Files\\Nelvo\\ECG",
     "C:\\Program Files\\Nelvo\\ECG\\accounts", "C:\\Program Files\\Nelvo\\ECG\\database",
     "C:\\Program Files\\Nelvo\\ECG"},
    {"machine key with forward separators", "C:/Program Files/Nelvo/ECG", nullptr, true, 1, false,
     "C:\\Users\\Public\\Documents\\Nelvo\\NelvoECGViewer",
     "C:\\Users\\Public\\Documents\\Nelvo\\NelvoECGViewer\\accounts",
     "C:\\Users\\Public\\Documents\\Nelvo\\NelvoECGViewer\\database", "C:\\Users\\anna"},
    {"user key with mixed separators", nullptr, "C:\\Program Files/Nelvo\\ECG", true, 2, true,
     "C:\\Users\\anna\\AppData\\Roaming\\Nelvo\\NelvoECGViewer",
     "C:\\Users\\anna\\AppData\\Roaming\\Nelvo\\NelvoECGViewer\\accounts",
     "C:\\Users\\anna\\AppData\\Roaming\\Nelvo\\NelvoECGViewer\\database",
     "C:\\Users\\anna\\AppData\\Roaming\\Nelvo\\NelvoECGViewer"},
    {"path differing in letter case", "c:\\program files\\nelvo\\ecg", nullptr, true, 0, false,
     "C:\\Program Files\\Nelvo\\ECG", "C:\\Program Files\\Nelvo\\ECG\\accounts",
     "C:\\Program Files\\Nelvo\\ECG\\database", "C:\\Program Files\\Nelvo\\ECG"},
    {"machine mode without environment", "C:\\Program Files\\Nelvo\\ECG", nullptr, false, 1, false,
     "\\Documents\\Nelvo\\NelvoECGViewer", "\\Documents\\Nelvo\\NelvoECGViewer\\accounts",
     "\\Documents\\Nelvo\\NelvoECGViewer\\database", ""},
    {"user mode without environment", nullptr, "C:\\Program Files\\Nelvo\\ECG", false, 2, true,
     "\\Nelvo\\NelvoECGViewer", "\\Nelvo\\NelvoECGViewer\\accounts",
     "\\Nelvo\\NelvoECGViewer\\database", "\\Nelvo\\NelvoECGViewer"},
};

TEST(WindowsSettingsSource, RegistryDecidesTheInstallationModeAndPaths)
{
    for (const WindowsCase& c : kWindowsCases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        if (c.machinePath)
            registry.values.insert(WindowsSettingsSource::kMachineKey + QStringLiteral("|InstallationPath"),
                                   QString::fromLatin1(c.machinePath));
        if (c.userPath)
            registry.values.insert(WindowsSettingsSource::kUserKey + QStringLiteral("|InstallationPath"),
                                   QString::fromLatin1(c.userPath));
        // Copied into a local so that the lambda holds the flag by value and does not refer to the
        // loop variable.
        const bool withEnvironment = c.withEnvironment;
        auto environment = [withEnvironment](const char* name) -> QString {
            if (!withEnvironment)
                return QString();
            // Wrapped so that == compares the characters; two const char pointers would be
            // compared by address.
            const QByteArray n(name);
            if (n == "PUBLIC")
                return QStringLiteral("C:\\Users\\Public");
            if (n == "APPDATA")
                return QStringLiteral("C:\\Users\\anna\\AppData\\Roaming");
            if (n == "USERPROFILE")
                return QStringLiteral("C:\\Users\\anna");
            return QString();
        };

        // The registry is declared before the source and so is destroyed after it, as the reader
        // requires.
        const WindowsSettingsSource source(nullptr, QString::fromLatin1(kAppDir), registry.reader(),
                                           environment);
        EXPECT_EQ(source.installationMode(), c.mode);
        EXPECT_EQ(source.osType(), 1);
        // Looks at the lookups themselves. The resulting mode alone could not show that the user
        // key is left alone once the machine key has a value.
        EXPECT_EQ(registry.askedKeys.contains(WindowsSettingsSource::kUserKey), c.userKeyAsked);
        EXPECT_EQ(source.globalSettingsPath(), QLatin1String(c.global));
        EXPECT_EQ(source.localSettingsPath(), QLatin1String(c.accounts));
        EXPECT_EQ(source.defaultDatabasePath(), QLatin1String(c.database));
        EXPECT_EQ(source.defaultLogPath(), QLatin1String(c.log));
    }
}

TEST(WindowsSettingsSource, RegistryKeysAreTheInstallersKeys)
{
    // The keys are written out in full here, so a changed constant fails this test. The table
    // above could not notice it, because it fills the fake registry through the same constants.
    EXPECT_EQ(WindowsSettingsSource::kMachineKey,
              QLatin1String("HKEY_LOCAL_MACHINE\\Software\\Nelvo\\NelvoECGViewer"));
    EXPECT_EQ(WindowsSettingsSource::kUserKey,
              QLatin1String("HKEY_CURRENT_USER\\Software\\Nelvo\\NelvoECGViewer"));
    EXPECT_EQ(WindowsSettingsSource::kInstallationPathValue, QLatin1String("InstallationPath"));
}

TEST(EnvironmentSettingsSource, TempFilePathsAreFreshUuidNamesInTheTempDirectory)
{
    LinuxSettingsSource platform(nullptr, QStringLiteral("/usr/lib/ecg"));
    const EnvironmentSettingsSource facade(nullptr, &platform);
    const QString tempDir = facade.tempDirPath();
    ASSERT_FALSE(tempDir.isEmpty());

    // A UUID in lower case without the braces that QUuid puts around it by default, followed by
    // .tmp. The anchors rule out anything before or after it.
    const QRegularExpression form(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.tmp$"));
    const QString first = facade.tempFilePath();
    const QString second = facade.tempFilePath();
    EXPECT_NE(first, second);
    for (const QString& path : {first, second}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(path.startsWith(tempDir + QLatin1Char('/')));
        // The added 1 skips the separator between the directory and the file name.
        EXPECT_TRUE(form.match(path.mid(tempDir.size() + 1)).hasMatch());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST(EnvironmentSettingsSource, PathRootDirectsEveryPathOfTheInstanceAndIsRestored)
{
    EnvironmentSettingsSource* const facade = EnvironmentSettingsSource::instance();
    // The instance is shared by the whole process, so its answers are recorded before the
    // redirection and compared with those after it.
    const QStringList before{facade->globalSettingsPath(), facade->localSettingsPath(),
                             facade->defaultDatabasePath(), facade->defaultLogPath(),
                             facade->tempDirPath(), facade->accountDataPath()};

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // Two paths get a subfolder of their own besides the database: /accounts for the local
        // settings and /own for the account data. The global settings, logs and temporary files
        // use the root itself.
        EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
        EXPECT_EQ(facade->globalSettingsPath(), dir.path());
        EXPECT_EQ(facade->localSettingsPath(), dir.path() + QStringLiteral("/accounts"));
        EXPECT_EQ(facade->defaultDatabasePath(), dir.path() + QStringLiteral("/database"));
        EXPECT_EQ(facade->defaultLogPath(), dir.path());
        EXPECT_EQ(facade->tempDirPath(), dir.path());
        EXPECT_EQ(facade->accountDataPath(), dir.path() + QStringLiteral("/own"));
        EXPECT_TRUE(facade->tempFilePath().startsWith(dir.path() + QLatin1Char('/')));
    }
    // Asked after the block has destroyed the root, in the same order as before, so that comparing
    // the two lists covers all six paths at once.
    const QStringList after{facade->globalSettingsPath(), facade->localSettingsPath(),
                            facade->defaultDatabasePath(), facade->defaultLogPath(),
                            facade->tempDirPath(), facade->accountDataPath()};
    EXPECT_EQ(after, before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
        << "answering a path must not create anything";
}

} // namespace
