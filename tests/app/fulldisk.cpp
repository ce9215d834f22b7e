/*
 * Makes write(2) answer as if the disk under one folder filled up. fill() sets the folder and a
 * byte budget; write() forwards to the system call, charges the bytes that were really written,
 * and refuses with ENOSPC once the budget is spent, until clear() or another fill().
 */
#include "fulldisk.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic_bool s_filled { false };
std::atomic<qint64> s_left { 0 };
std::atomic_int s_refusals { 0 };
// Set while nothing is filled.
char s_folder[4096] = {};
size_t s_folderLength = 0;

ssize_t systemWrite(int fd, const void* bytes, size_t count)
{
    // Uses syscall() because the program's own write(2) ends in fulldisk::write(), so calling
    // ::write here would recurse.
    return ssize_t(::syscall(SYS_write, fd, bytes, count));
}

// Whether `fd` is a regular file under the filled folder.
bool underFilledFolder(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof(path) - 1);
    if (length <= 0)
        return false;
    // The slash check keeps siblings out: with /tmp/a filled, /tmp/ab/x does not match.
    return size_t(length) > s_folderLength && std::memcmp(path, s_folder, s_folderLength) == 0
        && path[s_folderLength] == '/';
}

} // namespace

void fulldisk::fill(const QByteArray& folder, qint64 bytes)
{
    s_filled = false;
    s_folderLength = std::min(size_t(folder.size()), sizeof(s_folder) - 1);
    std::memcpy(s_folder, folder.constData(), s_folderLength);
    s_left = bytes;
    s_refusals = 0;
    s_filled = true;
}

void fulldisk::clear()
{
    s_filled = false;
}

int fulldisk::refusals()
{
    return s_refusals;
}

ssize_t fulldisk::write(int fd, const void* bytes, size_t count)
{
    if (!s_filled || count == 0 || !underFilledFolder(fd))
        return systemWrite(fd, bytes, count);
    const qint64 left = s_left.load();
    if (left <= 0) {
        ++s_refusals;
        errno = ENOSPC;
        return -1;
    }
    // With 10 bytes left, a write of 25 passes on only 10; once those are written, the next is
    // refused.
    const size_t allowed = std::min(count, size_t(left));
    const ssize_t wrote = systemWrite(fd, bytes, allowed);
    if (wrote > 0)
        s_left -= wrote;
    return wrote;
}
