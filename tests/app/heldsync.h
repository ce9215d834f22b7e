#pragma once

#include <string>
#include <vector>

// A disk that answers late, for the code linked into this program: every
// fsync(2) and fdatasync(2) of a file or folder below one of the held
// folders waits the held time before it is made, and every write(2) there takes as long as the held
// rate lets its bytes go (a USB disk, a disk busy at logout, a share under
// load). The program's own definitions of the two calls take the place of
// the C library's (and of a sanitizer's); they forward to the system calls,
// at once while nothing is held (write(2) through the disk that fills of
// fulldisk.h).
namespace heldsync {

// Holds the flushes below `folders` (full paths, links resolved) for
// `fsyncMs` each, and their writes to `writeBytesPerSecond` (0: not held),
// from now on; an empty list holds nothing.
void hold(const std::vector<std::string>& folders, int fsyncMs, long long writeBytesPerSecond = 0);
// The calls held since the last hold().
int heldCalls();

} // namespace heldsync
