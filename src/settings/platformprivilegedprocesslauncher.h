#pragma once

#include "settings/privilegedprocesslauncher.h"

// The launcher that the program uses: it logs each request and hands it to the
// launcher of the platform.
class PlatformPrivilegedProcessLauncher : public PrivilegedProcessLauncher
{
    Q_OBJECT
public:
    // `platformLauncher` is not owned.
    PlatformPrivilegedProcessLauncher(PrivilegedProcessLauncher* platformLauncher,
                                      QObject* parent = nullptr);

    // The process-wide launcher: a LinuxPrivilegedProcessLauncher and this
    // wrapper over it, both children of the application object. Create it
    // before any concurrent use.
    static PlatformPrivilegedProcessLauncher* instance();

    bool isPrivileged() override;
    bool launchProcess(const QString& command, const QString& directory) override;

private:
    PrivilegedProcessLauncher* m_platformLauncher = nullptr;
};
