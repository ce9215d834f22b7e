#include "settings/linuxsettingssource.h"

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
    return m_installationMode == 1 ? kInstalledRoot + QStringLiteral("/database")
                                   : applicationDirectory() + QStringLiteral("/database");
}

QString LinuxSettingsSource::defaultLogPath() const
{
    return globalSettingsPath();
}
