#pragma once

#include "settings/privilegedprocesslauncher.h"

#include <functional>

// The Linux launcher. Administrator rights mean a real user id of 0. A command
// is run through the script "./launcher.sh" in the application directory,
// which obtains the rights: it gets two arguments, a single quote followed by
// the directory and a line feed, then a single quote followed by the command
// and a line feed, passed as an argument list (never through a shell).
//
// launchProcess() returns true only when the script started, finished within
// the wait (30 s) and exited normally with code 0. It returns false when the
// script could not be started, crashed, exited with another code or ran past
// the wait (it is then killed).
//
// Test seams (production code leaves them alone): the real user id source, the
// application directory (empty = QCoreApplication::applicationDirPath()) and
// the wait in milliseconds.
class LinuxPrivilegedProcessLauncher : public PrivilegedProcessLauncher
{
    Q_OBJECT
public:
    using UserIdSource = std::function<unsigned int()>;

    static constexpr int kDefaultWaitMs = 30000;

    explicit LinuxPrivilegedProcessLauncher(QObject* parent = nullptr);

    bool isPrivileged() override;
    bool launchProcess(const QString& command, const QString& directory) override;

    void setUserIdSource(UserIdSource source);
    void setApplicationDirectory(const QString& directory);
    void setWaitTimeout(int milliseconds);

private:
    QString applicationDirectory() const;

    UserIdSource m_userId;
    QString m_applicationDir;
    int m_waitMs = kDefaultWaitMs;
};
