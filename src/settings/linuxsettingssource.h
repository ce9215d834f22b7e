#pragma once

#include "settings/platformsettingssource.h"

// The Linux variant. A program started from below "/opt/" is an installed one
// (mode 1) and keeps its data under "/srv/Nelvo/NelvoECGViewer"; a program
// started from anywhere else (mode 0) keeps its settings and log beside
// itself and its database in the user's data folder
// ($XDG_DATA_HOME/Nelvo/NelvoECGViewer/database, beside the program when the
// user has no data folder).
class LinuxSettingsSource : public PlatformSettingsSource
{
    Q_OBJECT
public:
    // `applicationDir`: see PlatformSettingsSource (empty = the real one).
    explicit LinuxSettingsSource(QObject* parent = nullptr,
                                 const QString& applicationDir = QString());

    int installationMode() const override;
    int osType() const override;
    QString globalSettingsPath() const override;
    QString localSettingsPath() const override;
    QString defaultDatabasePath() const override;
    QString defaultLogPath() const override;

private:
    int m_installationMode = 0;
};
