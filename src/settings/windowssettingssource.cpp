/*
 * Settles once, in the constructor, which of three storage layouts applies, and lets the path
 * getters build on that choice. The installation path is read through the registry function,
 * machine key first, and compared with the program's directory to fix the mode. The getters then
 * join the stored mode with environment variables, which are read anew at each call. Nothing
 * changes the members after construction, so the getters may be called in any order.
 */
#include "settings/windowssettingssource.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

const QString WindowsSettingsSource::kMachineKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Nelvo\\NelvoECGViewer");
const QString WindowsSettingsSource::kUserKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Nelvo\\NelvoECGViewer");
const QString WindowsSettingsSource::kInstallationPathValue = QStringLiteral("InstallationPath");

namespace {

QVariant readRegistry(const QString& key, const QString& valueName)
{
#ifdef Q_OS_WIN
    QSettings settings(key, QSettings::NativeFormat);
    if (settings.contains(valueName))
        return settings.value(valueName);
#else
    Q_UNUSED(key)
    Q_UNUSED(valueName)
#endif
    return QVariant();
}

QString readEnvironment(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// This source describes Windows paths whatever platform it is built on, so the
// separators are converted explicitly rather than by QDir::toNativeSeparators.
QString toWindowsSeparators(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

WindowsSettingsSource::WindowsSettingsSource(QObject* parent, const QString& applicationDir,
                                             RegistryReader registry, EnvironmentReader environment)
    : PlatformSettingsSource(parent, applicationDir)
    , m_environment(environment ? std::move(environment) : EnvironmentReader(readEnvironment))
{
    if (!registry)
        registry = readRegistry;

    const QVariant machinePath = registry(kMachineKey, kInstallationPathValue);
    // Validity decides, not the text: an empty string under the machine key still keeps the user
    // key from being read, and the comparison below then settles the mode.
    if (machinePath.isValid()) {
        m_installationPath = machinePath.toString();
        m_installationMode = 1;
    } else {
        const QVariant userPath = registry(kUserKey, kInstallationPathValue);
        if (userPath.isValid()) {
            m_installationPath = userPath.toString();
            m_installationMode = 2;
        }
    }

    m_applicationDir = applicationDirectory();

    // Separators are unified first, so C:/Nelvo and C:\Nelvo match; everything else must be equal
    // to the letter. A mismatch resets only the mode: installationPath() still returns what the
    // registry gave.
    if (toWindowsSeparators(m_installationPath) != toWindowsSeparators(m_applicationDir))
        m_installationMode = 0;
}

int WindowsSettingsSource::installationMode() const
{
    return m_installationMode;
}

int WindowsSettingsSource::osType() const
{
    return 1;
}

QString WindowsSettingsSource::installationPath() const
{
    return m_installationPath;
}

QString WindowsSettingsSource::environment(const char* name) const
{
    return m_environment(name);
}

QString WindowsSettingsSource::nativeApplicationDirectory() const
{
    return toWindowsSeparators(m_applicationDir);
}

QString WindowsSettingsSource::dataRoot() const
{
    // With PUBLIC set to C:\Users\Public this gives
    // C:\Users\Public\Documents\Nelvo\NelvoECGViewer.
    if (m_installationMode == 1)
        return environment("PUBLIC") + QStringLiteral("\\Documents\\Nelvo\\NelvoECGViewer");
    if (m_installationMode == 2)
        return environment("APPDATA") + QStringLiteral("\\Nelvo\\NelvoECGViewer");
    return nativeApplicationDirectory();
}

QString WindowsSettingsSource::globalSettingsPath() const
{
    return dataRoot();
}

QString WindowsSettingsSource::localSettingsPath() const
{
    return dataRoot() + QStringLiteral("\\accounts");
}

QString WindowsSettingsSource::defaultDatabasePath() const
{
    return dataRoot() + QStringLiteral("\\database");
}

QString WindowsSettingsSource::defaultLogPath() const
{
    // The data root of mode 1 lies under PUBLIC, so the log goes to the user's own profile
    // instead.
    if (m_installationMode == 1)
        return environment("USERPROFILE");
    return dataRoot();
}
