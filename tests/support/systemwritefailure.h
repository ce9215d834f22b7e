#pragma once

// What the system says when a file cannot be written at `path`, asked the
// way the program's whole-file writes ask, with the system's own calls: a
// folder in its place is refused, so is an existing file that may not be
// written; then a new file is made beside it, and where the folder forbids
// new files for lack of permission, the existing file is opened for a
// direct write. Empty when it can be written. Nothing is left at `path`: the
// file made beside it is removed, a direct write is only opened.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

inline QString systemWriteFailure(const QString& path)
{
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat info {};
    const bool exists = ::stat(target.constData(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return reason(EISDIR);
    if (exists) {
        const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno != ENXIO)
            return reason(errno);
        if (fd >= 0)
            ::close(fd);
    }
    const QByteArray probe = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.systemwritefailure-probe";
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return QString();
    }
    const int temporaryError = errno;
    if (temporaryError != EACCES)
        return reason(temporaryError);
    const int direct = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (direct < 0)
        return reason(errno == ENOENT ? temporaryError : errno);
    ::close(direct);
    return QString();
}
