#include "settings/fileplacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether `name` in `folderFd` holds the caller's empty claim: 0 when it
// does, ENOENT when nothing is there, EEXIST when anything else is.
int checkClaim(int folderFd, const QByteArray& name, const FilePlacement::Identity& claimed,
               const FilePlacement::FaultHook& fault)
{
    if (const int injected = fault ? fault("lstat") : 0)
        return injected;
    struct stat info {};
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISREG(info.st_mode) || info.st_size != 0)
        return EEXIST;
    if (!claimed.isNull()
        && (quint64(info.st_dev) != claimed.device || quint64(info.st_ino) != claimed.inode))
        return EEXIST;
    return 0;
}

// Writes bytes [from, to) of `bytes` to `fd`, going on after an interrupted
// call; `afterEach` is asked after every write(2) that wrote, and false
// stops with ECANCELED. 0, or the errno (EIO for a write that wrote nothing).
int writeRange(int fd, const QByteArray& bytes, qint64 from, qint64 to, const std::function<bool()>& afterEach)
{
    for (qint64 done = from; done < to;) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(to - done));
        if (wrote > 0)
            done += wrote;
        else if (wrote < 0 && errno == EINTR)
            continue;
        else
            return wrote < 0 ? errno : EIO;
        if (afterEach && !afterEach())
            return ECANCELED;
    }
    return 0;
}

} // namespace

int FilePlacement::writeWhole(int fd, const QByteArray& bytes, const FaultHook& fault, Sync sync)
{
    if (const int injected = fault ? fault("write") : 0)
        return injected;
    if (const int unwritten = writeRange(fd, bytes, 0, bytes.size(), {}))
        return unwritten;
    if (const int injected = fault ? fault("sync") : 0)
        return injected;
    const int synced = sync == Sync::Data ? ::fdatasync(fd) : ::fsync(fd);
    return synced == 0 ? 0 : errno;
}

int FilePlacement::writeWholeInSteps(int fd, const QByteArray& bytes, const FaultHook& fault,
                                     const Answered& answered)
{
    const auto goOn = [&answered] { return !answered || answered(); };
    const qint64 size = bytes.size();
    // The bytes whose write-back was started, and those waited for.
    qint64 started = 0;
    qint64 flushed = 0;
    for (qint64 done = 0; done < size;) {
        if (const int injected = fault ? fault("write") : 0)
            return injected;
        const qint64 end = qMin(size, done + StepBytes);
        if (const int unwritten = writeRange(fd, bytes, done, end, goOn))
            return unwritten;
        done = end;
        if (size <= StepBytes)
            break;
        // Only a hint: a file system without it leaves all to the fsync
        // below, which says whether the bytes are on disk.
        if (started > flushed) {
            ::sync_file_range(fd, flushed, started - flushed,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            flushed = started;
            if (!goOn())
                return ECANCELED;
        }
        ::sync_file_range(fd, started, done - started, SYNC_FILE_RANGE_WRITE);
        started = done;
        if (!goOn())
            return ECANCELED;
    }
    if (const int injected = fault ? fault("sync") : 0)
        return injected;
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    if (answered)
        answered();
    return synced;
}

int FilePlacement::syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int FilePlacement::syncFolder(int folderFd)
{
    return ::fsync(folderFd) == 0 ? 0 : errno;
}

int FilePlacement::claimName(
    int folderFd, const QString& name, mode_t mode, Identity* claimed, const FaultHook& fault)
{
    if (const int injected = fault ? fault("claim") : 0)
        return injected;
    const int fd = ::openat(folderFd, QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        // A claim whose identity is unknown cannot be told from a file put
        // there by another: it goes again.
        ::unlinkat(folderFd, QFile::encodeName(name).constData(), 0);
        return error;
    }
    if (claimed)
        *claimed = Identity { quint64(info.st_dev), quint64(info.st_ino) };
    return 0;
}

int FilePlacement::putOverClaim(
    int folderFd, const QString& from, const QString& to, const Identity& claimed, const FaultHook& fault)
{
    const QByteArray target = QFile::encodeName(to);
    if (const int error = checkClaim(folderFd, target, claimed, fault))
        return error;
    if (const int injected = fault ? fault("rename") : 0)
        return injected;
    return ::renameat(folderFd, QFile::encodeName(from).constData(), folderFd, target.constData()) == 0
        ? 0
        : errno;
}

int FilePlacement::dropClaim(int folderFd, const QString& name, const Identity& claimed, const FaultHook& fault)
{
    const QByteArray target = QFile::encodeName(name);
    const int error = checkClaim(folderFd, target, claimed, fault);
    if (error != 0)
        return error == ENOENT ? 0 : error;
    if (const int injected = fault ? fault("remove") : 0)
        return injected;
    if (::unlinkat(folderFd, target.constData(), 0) == 0 || errno == ENOENT)
        return 0;
    return errno;
}
