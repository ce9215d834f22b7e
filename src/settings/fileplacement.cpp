#include "settings/fileplacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int FilePlacement::writeWhole(int fd, const QByteArray& bytes, const FaultHook& fault)
{
    if (const int injected = fault ? fault("write") : 0)
        return injected;
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote > 0)
            done += wrote;
        else if (wrote < 0 && errno == EINTR)
            continue;
        else
            return wrote < 0 ? errno : EIO;
    }
    if (const int injected = fault ? fault("sync") : 0)
        return injected;
    return ::fsync(fd) == 0 ? 0 : errno;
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

int FilePlacement::putWithoutReplacing(const QString& from, const QString& to, const FaultHook& fault)
{
    if (const int injected = fault ? fault("rename") : 0)
        return injected;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // A file system without the flag answers EINVAL; an old kernel ENOSYS.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    if (::unlink(source.constData()) != 0) {
        const int error = errno;
        // The file must not end up under two names: the new one goes again.
        ::unlink(target.constData());
        return error;
    }
    return 0;
}
