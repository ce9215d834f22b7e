/*
 * Puts one process-wide object in front of the platform's launcher. A request is logged and then
 * forwarded, and the platform launcher's answer comes back unchanged.
 */
#include "settings/platformprivilegedprocesslauncher.h"

#include "settings/linuxprivilegedprocesslauncher.h"

#include <QCoreApplication>
#include <QDebug>

PlatformPrivilegedProcessLauncher::PlatformPrivilegedProcessLauncher(
    PrivilegedProcessLauncher* platformLauncher, QObject* parent)
    : PrivilegedProcessLauncher(parent)
    , m_platformLauncher(platformLauncher)
{
}

PlatformPrivilegedProcessLauncher* PlatformPrivilegedProcessLauncher::instance()
{
    // Runs once, on the first call. The application object must exist by then, or both launchers
    // are left without a parent.
    static PlatformPrivilegedProcessLauncher* const launcher = [] {
        QObject* const app = QCoreApplication::instance();
        return new PlatformPrivilegedProcessLauncher(new LinuxPrivilegedProcessLauncher(app), app);
    }();
    return launcher;
}

bool PlatformPrivilegedProcessLauncher::isPrivileged()
{
    return m_platformLauncher && m_platformLauncher->isPrivileged();
}

bool PlatformPrivilegedProcessLauncher::launchProcess(const QString& command, const QString& directory)
{
    qDebug().nospace() << "launching: [" << command << "] at [" << directory << "]\n";
    // Without a platform launcher the request is still logged, but the result is false.
    return m_platformLauncher && m_platformLauncher->launchProcess(command, directory);
}
