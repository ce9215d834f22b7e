#include "settings/linuxsettingssource.h"

#include <QStandardPaths>

namespace {

const QString kInstalledRoot = QStringLiteral("/srv/Nelvo/NelvoECGViewer");

} // namespace

LinuxSettingsSource::LinuxSettingsSource(QObject* parent, const QString& applicationDir)
    : PlatformSettingsSource(parent, applicationDir)
{
    m_installationMode =
        applicationDirectory().startsWith(QLatin1String("/opt/"), Qt::CaseSensitive) ? 1 : 0;
}

int LinuxSettingsSource::installationMode() const
{
    return m_installationMode;
}

int LinuxSettingsSource::osType() const
{
    return 2;
}

QString LinuxSettingsSource::globalSettingsPath() const
{
    return m_installationMode == 1 ? kInstalledRoot : applicationDirectory();
}

QString LinuxSettingsSource::localSettingsPath() const
{
    return m_installationMode == 1 ? kInstalledRoot + QStringLiteral("/accounts")
                                   : applicationDirectory() + QStringLiteral("/accounts");
}

QString LinuxSettingsSource::defaultDatabasePath() const
{
    if (m_installationMode == 1)
        return kInstalledRoot + QStringLiteral("/database");
    // Records outlive the program's folder (a build tree is deleted by a
    // clean build): they go to the user's data folder, and beside the
    // program only when the user has none.
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (userData.isEmpty())
        return applicationDirectory() + QStringLiteral("/database");
    return userData + QStringLiteral("/Nelvo/NelvoECGViewer/database");
}

QString LinuxSettingsSource::defaultLogPath() const
{
    return globalSettingsPath();
}
