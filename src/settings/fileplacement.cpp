#include "settings/fileplacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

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
