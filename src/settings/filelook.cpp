/*
 * Makes one stat or lstat call and sorts the result into present, absent or unknown. The file
 * details are filled in only when the call succeeds; otherwise the errno is kept and reason()
 * turns it into text.
 */
#include "settings/filelook.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

FileLook FileLook::at(const QString& path, Links links, const FaultHook& fault)
{
    FileLook look;
    const bool follow = links == Links::Follow;
    // A non-zero answer skips the system call and takes the same error path as a real errno.
    int error = fault ? fault(follow ? "stat" : "lstat") : 0;
    struct stat info {};
    if (error == 0) {
        const QByteArray name = QFile::encodeName(path);
        // An empty name is no file; stat(2) says so with ENOENT as well.
        const int done = follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
        if (done != 0)
            error = errno;
    }
    if (error != 0) {
        look.m_error = error;
        look.m_outcome = isNoSuchFile(error) ? Outcome::Absent : Outcome::Unknown;
        return look;
    }
    look.m_outcome = Outcome::Present;
    look.m_directory = S_ISDIR(info.st_mode);
    look.m_regular = S_ISREG(info.st_mode);
    // Can be true only for a look with Links::Keep, as stat reports the link's target.
    look.m_symLink = S_ISLNK(info.st_mode);
    look.m_owner = info.st_uid;
    look.m_permissions = info.st_mode & 07777;
    look.m_size = info.st_size;
    return look;
}

QString FileLook::reason() const
{
    return m_error == 0 ? QString() : systemReason(m_error);
}

bool FileLook::isNoSuchFile(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

QString FileLook::systemReason(int error)
{
    // Copies the text at once, since a later strerror call may overwrite its buffer.
    return QString::fromLocal8Bit(std::strerror(error));
}
