#pragma once

#include "settings/platformsettingssource.h"

#include <QVariant>

#include <functional>

// The Windows variant. The installer names the program's directory in the
// registry value "InstallationPath" under the machine key (mode 1: shared data
// under PUBLIC\Documents) or under the user key (mode 2: data under APPDATA).
// Only when that value names the very directory the program runs from does
// the installed mode hold; otherwise (mode 0) everything lives beside the
// program.
//
// The registry and the environment are reached through two functions so the
// class is built and tested on every platform:
//   RegistryReader(key, valueName): the value, or an invalid QVariant when the
//       key or value does not exist;
//   EnvironmentReader(name): the variable in the local 8-bit encoding, empty
//       when it is unset.
// Empty functions select the real ones (the registry through QSettings in its
// native format, in a Windows build only; elsewhere the registry holds nothing).
class WindowsSettingsSource : public PlatformSettingsSource
{
    Q_OBJECT
public:
    using RegistryReader = std::function<QVariant(const QString& key, const QString& valueName)>;
    using EnvironmentReader = std::function<QString(const char* name)>;

    static const QString kMachineKey; // "HKEY_LOCAL_MACHINE\Software\Nelvo\NelvoECGViewer"
    static const QString kUserKey;    // "HKEY_CURRENT_USER\Software\Nelvo\NelvoECGViewer"
    static const QString kInstallationPathValue; // "InstallationPath"

    explicit WindowsSettingsSource(QObject* parent = nullptr,
                                   const QString& applicationDir = QString(),
                                   RegistryReader registry = RegistryReader(),
                                   EnvironmentReader environment = EnvironmentReader());

    int installationMode() const override;
    int osType() const override;
    QString globalSettingsPath() const override;
    QString localSettingsPath() const override;
    QString defaultDatabasePath() const override;
    QString defaultLogPath() const override;

    // The installation path read from the registry (empty when none was read).
    QString installationPath() const;

private:
    QString environment(const char* name) const;
    QString nativeApplicationDirectory() const;
    // Data directory of modes 1 and 2 (without "\accounts" or "\database").
    QString dataRoot() const;

    int m_installationMode = 0;
    QString m_installationPath;
    QString m_applicationDir;
    EnvironmentReader m_environment;
};
