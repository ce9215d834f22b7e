/*
 * Supplies the default locations beside the program and the one process-wide source. The default
 * paths here are built from applicationDirectory(), so a directory given to the constructor moves
 * them together. accountDataPath() ignores that directory and asks Qt for the user's data folder.
 */
#include "settings/platformsettingssource.h"

#include "settings/linuxsettingssource.h"

#include <QCoreApplication>
#include <QStandardPaths>

PlatformSettingsSource::PlatformSettingsSource(QObject* parent, const QString& applicationDir)
    : QObject(parent)
    , m_applicationDirOverride(applicationDir)
{
}

PlatformSettingsSource* PlatformSettingsSource::instance()
{
    static PlatformSettingsSource* const source = new LinuxSettingsSource(QCoreApplication::instance());
    return source;
}

int PlatformSettingsSource::installationMode() const
{
    return 0;
}

int PlatformSettingsSource::osType() const
{
    return 0;
}

QString PlatformSettingsSource::globalSettingsPath() const
{
    return applicationDirectory();
}

QString PlatformSettingsSource::localSettingsPath() const
{
    return applicationDirectory() + QStringLiteral("/accounts");
}

QString PlatformSettingsSource::defaultDatabasePath() const
{
    return applicationDirectory() + QStringLiteral("/database");
}

QString PlatformSettingsSource::defaultLogPath() const
{
    return applicationDirectory();
}

QString PlatformSettingsSource::accountDataPath() const
{
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty location has to stay empty: with the suffix appended it would become
    // "/Nelvo/NelvoECGViewer", an absolute path at the root of the file system.
    return userData.isEmpty() ? QString() : userData + QStringLiteral("/Nelvo/NelvoECGViewer");
}

QString PlatformSettingsSource::applicationDirectory() const
{
    if (!m_applicationDirOverride.isEmpty())
        return m_applicationDirOverride;
    return QCoreApplication::applicationDirPath();
}
