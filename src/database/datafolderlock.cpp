// The data folder's lock (see datafolderlock.h): the system calls on the
// lock file, the text written into it and the stale guard an older build
// may leave.

#include "database/datafolderlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqliteservice {

namespace {

// Beside the database file: held by the one program that writes the data
// folder, for as long as it runs.
const QString kLockFileName = QStringLiteral("ECG.sqlite.lock");

// True when the open file `fd` is the one `name` names now (neither
// replaced nor removed); `held` gets the open file's status.
bool isNamedBy(int fd, const QByteArray& name, struct stat& held)
{
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool writeAll(int fd, const QByteArray& text)
{
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t written = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

// What QLockFile writes: process id, program name, computer name,
// computer id, boot id, a line each.
QByteArray contents()
{
    QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    program.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QFileInfo(program).fileName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
        + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

// The name of the computer the holder runs on, read from the lock file,
// when that is another computer than this one; empty otherwise.
QString otherComputer(int fd)
{
    char buffer[4096];
    const ssize_t read = ::pread(fd, buffer, sizeof buffer, 0);
    if (read <= 0)
        return QString();
    const QList<QByteArray> lines = QByteArray(buffer, int(read)).split('\n');
    const QString host = lines.size() > 2 ? QString::fromUtf8(lines.at(2)).trimmed() : QString();
    const QByteArray machine = lines.size() > 3 ? lines.at(3).trimmed() : QByteArray();
    if (host.isEmpty())
        return QString();
    if (!machine.isEmpty() && machine == QSysInfo::machineUniqueId())
        return QString();
    return host == QSysInfo::machineHostName() ? QString() : host.left(255);
}

// The guard an older build makes while it takes a stale lock over; one
// that nobody holds was left by a crash and would keep such a build from
// ever taking the lock.
void removeStaleGuard(const QString& guard)
{
    const QByteArray name = QFile::encodeName(guard);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat held {};
        if (isNamedBy(fd, name, held)) {
            ::unlink(name.constData());
            qDebug().nospace().noquote() << "removed the stale guard " << guard << "\n";
        }
    }
    ::close(fd);
}

} // namespace

DataFolderLock::Outcome DataFolderLock::take(const QString& folder, bool mayWait)
{
    int freshWaits = 10;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (mayWait)
            m_mutex.lock();
        else if (!m_mutex.tryLock())
            return { Result::NotNow, QString() };
        const Attempt tried = attemptLocked(folder, mayWait && freshWaits == 0);
        m_mutex.unlock();
        if (tried.step == Step::Done)
            return tried.outcome;
        if (tried.step == Step::Young) {
            if (!mayWait)
                return { Result::NotNow, QString() };
            --freshWaits;
            pause();
        }
    }
    return unavailable(QString(folder + QLatin1Char('/') + kLockFileName), EAGAIN, false);
}


void DataFolderLock::setPauseForTesting(std::function<void()> pause)
{
    QMutexLocker locker(&m_mutex);
    m_pause = std::move(pause);
}

void DataFolderLock::setFaultHookForTesting(std::function<int(const char*)> hook)
{
    QMutexLocker locker(&m_mutex);
    m_fault = std::move(hook);
}

void DataFolderLock::release()
{
    QMutexLocker locker(&m_mutex);
    releaseLocked();
}

DataFolderLock::Attempt DataFolderLock::attemptLocked(const QString& folder, bool takeYoung)
{
    if (m_fd >= 0 && m_folder == folder)
        return done({ Result::Held, QString() });
    releaseLocked();
    const QString path = folder + QLatin1Char('/') + kLockFileName;
    const QByteArray name = QFile::encodeName(path);
    bool made = true;
    bool readOnly = false;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int fault = fd >= 0 ? faultOf("open") : 0;
    if (fault != 0) {
        ::close(fd);
        ::unlink(name.constData());
        fd = -1;
        errno = fault;
    }
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        // Another user's lock: looked at through a descriptor that only
        // reads.
        if (fd < 0 && errno == EACCES) {
            readOnly = true;
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0 && errno == ENOENT)
            return { Step::Again, {} };
    }
    if (fd < 0)
        return done(unavailable(path, errno, true));
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (const int fault = faultOf("flock")) {
        locked = -1;
        errno = fault;
    }
    if (locked != 0) {
        const int error = errno;
        const QString host = error == EWOULDBLOCK ? otherComputer(fd) : QString();
        ::close(fd);
        if (error != EWOULDBLOCK)
            return done(unavailable(path, error, false));
        qDebug().nospace().noquote() << "the data folder " << folder
                                     << " is held by another program\n";
        return done({ Result::HeldElsewhere, host });
    }
    struct stat held {};
    // Replaced or removed after it was opened: a holder that ended
    // removed it, or an older build took a stale one over.
    if (!isNamedBy(fd, name, held)) {
        ::close(fd);
        return { Step::Again, {} };
    }
    if (readOnly) {
        // Nobody holds it, and it cannot be written: made anew.
        const int error = ::unlink(name.constData()) == 0 ? 0 : errno;
        ::close(fd);
        if (error != 0)
            return done(unavailable(path, error, true));
        return { Step::Again, {} };
    }
    if (!made && held.st_size == 0 && !takeYoung
        && qAbs(QDateTime::currentSecsSinceEpoch() - qint64(held.st_mtime)) < 2) {
        ::close(fd);
        return { Step::Young, {} };
    }
    const QByteArray text = contents();
    if (::ftruncate(fd, 0) != 0 || !writeAll(fd, text) || ::fsync(fd) != 0) {
        const int error = errno;
        // Nothing half-written stays for an older build to stumble on.
        ::unlink(name.constData());
        ::close(fd);
        return done(unavailable(path, error, true));
    }
    if (held.st_size != 0)
        qDebug().nospace().noquote() << "took over the lock of the data folder " << folder
                                     << " that no running program held\n";
    m_fd = fd;
    m_held = true;
    m_folder = folder;
    m_path = path;
    removeStaleGuard(path + QStringLiteral(".rmlock"));
    return done({ Result::Held, QString() });
}

void DataFolderLock::pause()
{
    std::function<void()> pause;
    {
        QMutexLocker locker(&m_mutex);
        pause = m_pause;
    }
    if (pause)
        pause();
    else
        QThread::msleep(100);
}

void DataFolderLock::releaseLocked()
{
    if (m_fd < 0)
        return;
    // Removed while still held, and only when it is still this file, so
    // that no other program's lock is ever removed.
    const QByteArray name = QFile::encodeName(m_path);
    struct stat held {};
    if (isNamedBy(m_fd, name, held))
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
    m_held = false;
    m_folder.clear();
    m_path.clear();
}

DataFolderLock::Outcome DataFolderLock::unavailable(
    const QString& path, int error, bool nobodyHolds)
{
    const QString reason = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    qDebug().nospace().noquote() << "cannot take the lock of the data folder: " << reason << "\n";
    return { Result::Unavailable, reason, nobodyHolds };
}

DataFolderLock& dataFolderLock()
{
    static DataFolderLock lock;
    return lock;
}

} // namespace sqliteservice
