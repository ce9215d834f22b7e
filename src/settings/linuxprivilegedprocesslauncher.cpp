/*
 * Runs a command through a helper script and blocks the calling thread until it ends or the wait
 * runs out. A launch passes four checks in order (started, finished, normal exit, code 0), and the
 * first that fails is logged and ends it with false.
 */
#include "settings/linuxprivilegedprocesslauncher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>
#include <QStringList>

#include <memory>

#include <unistd.h>

LinuxPrivilegedProcessLauncher::LinuxPrivilegedProcessLauncher(QObject* parent)
    : PrivilegedProcessLauncher(parent)
{
}

bool LinuxPrivilegedProcessLauncher::isPrivileged()
{
    // The real id, not the effective one: a set-user-ID program started by an ordinary user does
    // not count as privileged.
    const unsigned int uid = m_userId ? m_userId() : static_cast<unsigned int>(::getuid());
    return uid == 0;
}

void LinuxPrivilegedProcessLauncher::setUserIdSource(UserIdSource source)
{
    // An empty source brings back getuid().
    m_userId = std::move(source);
}

void LinuxPrivilegedProcessLauncher::setApplicationDirectory(const QString& directory)
{
    m_applicationDir = directory;
}

void LinuxPrivilegedProcessLauncher::setWaitTimeout(int milliseconds)
{
    // Applies to starting and finishing separately: 30000 allows up to 30 s for each.
    m_waitMs = milliseconds;
}

QString LinuxPrivilegedProcessLauncher::applicationDirectory() const
{
    return m_applicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_applicationDir;
}

bool LinuxPrivilegedProcessLauncher::launchProcess(const QString& command, const QString& directory)
{
    // The process lives only for this call; the deleter kills a script that
    // is still running.
    std::unique_ptr<QProcess> process(new QProcess(this));
    // The program name below is relative, so this directory decides which script runs.
    process->setWorkingDirectory(applicationDirectory());
    process->setProgram(QStringLiteral("./launcher.sh"));
    // The directory goes first, the reverse of this method's parameter order.
    process->setArguments(QStringList{QLatin1Char('\'') + directory + QLatin1Char('\n'),
                                      QLatin1Char('\'') + command + QLatin1Char('\n')});
    process->start(QIODevice::ReadWrite);

    if (!process->waitForStarted(m_waitMs)) {
        qDebug() << "LinuxPrivilegedProcessLauncher::launchProcess: cannot start the launcher:"
                 << process->errorString();
        return false;
    }
    if (!process->waitForFinished(m_waitMs)) {
        qDebug() << "LinuxPrivilegedProcessLauncher::launchProcess: the launcher did not finish in"
                 << m_waitMs << "ms and is stopped";
        process->kill();
        // kill() only sends the signal; this short wait lets the ended process be collected.
        process->waitForFinished(1000);
        return false;
    }
    // Checked before the exit code, which means something only after a normal exit.
    if (process->exitStatus() != QProcess::NormalExit) {
        qDebug() << "LinuxPrivilegedProcessLauncher::launchProcess: the launcher crashed";
        return false;
    }
    if (process->exitCode() != 0) {
        qDebug() << "LinuxPrivilegedProcessLauncher::launchProcess: the launcher exited with code"
                 << process->exitCode();
        return false;
    }
    return true;
}
