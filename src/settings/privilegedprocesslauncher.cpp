/*
 * Provides the fallback launcher, which reports no rights and refuses each command without running
 * it.
 */
#include "settings/privilegedprocesslauncher.h"

PrivilegedProcessLauncher::PrivilegedProcessLauncher(QObject* parent)
    : QObject(parent)
{
}

bool PrivilegedProcessLauncher::isPrivileged()
{
    return false;
}

bool PrivilegedProcessLauncher::launchProcess(const QString& command, const QString& directory)
{
    Q_UNUSED(command)
    Q_UNUSED(directory)
    return false;
}
