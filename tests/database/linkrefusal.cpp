/*
 * Refuses or forwards the program's rename and link calls according to one shared mode, and counts
 * them. A refused call sets errno and returns -1 without reaching the kernel; the others go
 * through syscall() and then the after-call hook before their result is returned. Calling refuse()
 * sets the mode and zeroes both counts, but leaves the hook in place.
 */
#include "linkrefusal.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<linkrefusal::Refused> s_refused { linkrefusal::Refused::Nothing };
std::atomic_int s_noReplaceCalls { 0 };
std::atomic_int s_linkCalls { 0 };
void (*s_afterCall)() = nullptr;

int made(int result)
{
    if (s_afterCall)
        s_afterCall();
    return result;
}

int refusedWith(int error)
{
    errno = error;
    return -1;
}

} // namespace

void linkrefusal::refuse(Refused what)
{
    s_refused = what;
    s_noReplaceCalls = 0;
    s_linkCalls = 0;
}

int linkrefusal::noReplaceCalls()
{
    return s_noReplaceCalls;
}

int linkrefusal::linkCalls()
{
    return s_linkCalls;
}

void linkrefusal::setAfterCall(void (*afterCall)())
{
    s_afterCall = afterCall;
}

extern "C" int renameat2(int oldFd, const char* oldPath, int newFd, const char* newPath, unsigned int flags) noexcept
{
    if (flags & RENAME_NOREPLACE) {
        ++s_noReplaceCalls;
        // Both refusing modes end here; a rename without the flag is forwarded in every mode.
        if (s_refused != linkrefusal::Refused::Nothing)
            return refusedWith(EINVAL);
    }
    return made(int(::syscall(SYS_renameat2, oldFd, oldPath, newFd, newPath, flags)));
}

extern "C" int linkat(int oldFd, const char* oldPath, int newFd, const char* newPath, int flags) noexcept
{
    ++s_linkCalls;
    if (s_refused == linkrefusal::Refused::NoReplaceFlagAndLinks)
        return refusedWith(EPERM);
    return made(int(::syscall(SYS_linkat, oldFd, oldPath, newFd, newPath, flags)));
}

extern "C" int link(const char* oldPath, const char* newPath) noexcept
{
    // Going through linkat gives link the same refusal and counts it once.
    return linkat(AT_FDCWD, oldPath, AT_FDCWD, newPath, 0);
}
