#include "heldsync.h"

#include "fulldisk.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The held folders: each list stays once made (a thread may still read an
// earlier one), so no lock is taken inside the calls; `s_made` keeps them
// all, and is never destroyed.
std::atomic<const std::vector<std::string>*> s_folders { nullptr };
std::mutex s_making;
auto* const s_made = new std::vector<std::unique_ptr<const std::vector<std::string>>>();
std::atomic_int s_fsyncMs { 0 };
std::atomic<long long> s_writeRate { 0 };
std::atomic_int s_held { 0 };

// Whether the file of `fd` lies below one of the held folders.
bool held(int fd)
{
    const std::vector<std::string>* folders = s_folders.load();
    if (!folders || folders->empty())
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink(link, target, PATH_MAX);
    if (length <= 0)
        return false;
    const std::string path(target, size_t(length));
    for (const std::string& folder : *folders) {
        if (path.compare(0, folder.size(), folder) == 0
            && (path.size() == folder.size() || path[folder.size()] == '/'))
            return true;
    }
    return false;
}

void sleepFor(long long ms)
{
    timespec wait { time_t(ms / 1000), long(ms % 1000) * 1000000L };
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
}

} // namespace

void heldsync::hold(const std::vector<std::string>& folders, int fsyncMs, long long writeBytesPerSecond)
{
    s_fsyncMs = fsyncMs;
    s_writeRate = writeBytesPerSecond;
    s_held = 0;
    const std::lock_guard<std::mutex> lock(s_making);
    s_made->push_back(std::make_unique<const std::vector<std::string>>(folders));
    s_folders = s_made->back().get();
}

int heldsync::heldCalls()
{
    return s_held;
}

// Waits the held time before a flush of `fd` when it is held.
static void holdFlush(int fd)
{
    const int ms = s_fsyncMs;
    if (ms > 0 && held(fd)) {
        ++s_held;
        const int saved = errno;
        sleepFor(ms);
        errno = saved;
    }
}

extern "C" int fsync(int fd)
{
    holdFlush(fd);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    holdFlush(fd);
    return int(::syscall(SYS_fdatasync, fd));
}

extern "C" ssize_t write(int fd, const void* bytes, size_t count)
{
    const long long rate = s_writeRate;
    if (rate > 0 && count > 0 && held(fd)) {
        ++s_held;
        const int saved = errno;
        sleepFor((long long)(count) * 1000 / rate);
        errno = saved;
    }
    // The one definition of write(2) in this program: a disk that fills
    // answers after the hold.
    return fulldisk::write(fd, bytes, count);
}
