#pragma once

#include <QObject>
#include <QString>

// Where the files of the program live on the running platform: the machine-wide
// settings directory, the directory that holds one settings directory per
// account, the default database directory and the log directory. The base
// class places everything beside the program; the platform variants know the
// installed locations. Nothing here creates a directory or touches the disk.
class PlatformSettingsSource : public QObject
{
    Q_OBJECT
public:
    // `applicationDir` replaces QCoreApplication::applicationDirPath() when it
    // is not empty (used by tests); production code leaves it empty, and the
    // application directory is then taken anew on every call.
    explicit PlatformSettingsSource(QObject* parent = nullptr,
                                    const QString& applicationDir = QString());
    ~PlatformSettingsSource() override = default;

    // The process-wide source: a LinuxSettingsSource, created on the first
    // call as a child of the application object.
    static PlatformSettingsSource* instance();

    virtual int installationMode() const;
    virtual int osType() const;
    virtual QString globalSettingsPath() const;
    virtual QString localSettingsPath() const;
    virtual QString defaultDatabasePath() const;
    virtual QString defaultLogPath() const;
    // The data folder of the system account that runs the program, which no
    // other account reaches: the user's data folder
    // ($XDG_DATA_HOME/Nelvo/NelvoECGViewer on Linux); empty when the account
    // has none.
    virtual QString accountDataPath() const;

protected:
    // The directory of the program, without a trailing separator.
    QString applicationDirectory() const;

private:
    QString m_applicationDirOverride;
};
