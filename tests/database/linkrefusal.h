#pragma once

// A file system as some FUSE mounts and network shares offer it, for the
// code linked into this program: renameat2(2) with RENAME_NOREPLACE answers
// EINVAL, and, when asked, link(2) and linkat(2) answer EPERM. The program's
// own definitions of the three calls take the place of the C library's; they
// forward to the system calls while nothing is refused.
namespace linkrefusal {

enum class Refused { Nothing, NoReplaceFlag, NoReplaceFlagAndLinks };

void refuse(Refused what);
// The calls made since the last refuse(): renameat2 with RENAME_NOREPLACE,
// and link or linkat.
int noReplaceCalls();
int linkCalls();
// Called after every renameat2 and link that the system made (a kill
// harness stops there).
void setAfterCall(void (*afterCall)());

} // namespace linkrefusal
