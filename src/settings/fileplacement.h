#pragma once

#include <QString>

#include <functional>

// Puts a finished file in place under a name that nothing else has:
// renameat2(2) with RENAME_NOREPLACE, or, where the file system does not
// know that flag, a hard link to the new name and the removal of the old
// one. Either way a file already at the new name stays as it was, and the
// answer is EEXIST: the caller takes the next name.
class FilePlacement
{
public:
    // Test seam: asked with "rename" before the placement; a non-zero answer
    // is taken as its errno, and nothing is moved.
    using FaultHook = std::function<int(const char* call)>;

    FilePlacement() = delete;

    // 0 when `from` now has the name `to` (and no longer its own), or the
    // errno of the failure (EEXIST: `to` is taken), `from` left as it was.
    static int putWithoutReplacing(const QString& from, const QString& to, const FaultHook& fault = {});
};
