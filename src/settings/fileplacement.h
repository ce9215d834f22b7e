#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The steps that put a file on disk whole: its bytes written and flushed,
// the file put in place, the folder's entry flushed.
//
// putWithoutReplacing() puts a finished file under a name that nothing else
// has: renameat2(2) with RENAME_NOREPLACE, or, where the file system does not
// know that flag, a hard link to the new name and the removal of the old
// one. Either way a file already at the new name stays as it was, and the
// answer is EEXIST: the caller takes the next name.
class FilePlacement
{
public:
    // Test seam: asked with the name of a step ("write", "sync", "rename")
    // before it; a non-zero answer is taken as its errno, and the step is
    // not made.
    using FaultHook = std::function<int(const char* call)>;

    FilePlacement() = delete;

    // Writes every byte to `fd` and flushes them to disk (fsync(2)); 0, or
    // the errno of the failure (EIO for a write that wrote nothing). The
    // caller closes `fd`.
    static int writeWhole(int fd, const QByteArray& bytes, const FaultHook& fault = {});
    // Flushes the entries of `folder` (a file made, renamed or removed in
    // it) to disk; 0, or the errno of the failure.
    static int syncFolder(const QString& folder);

    // 0 when `from` now has the name `to` (and no longer its own), or the
    // errno of the failure (EEXIST: `to` is taken), `from` left as it was.
    static int putWithoutReplacing(const QString& from, const QString& to, const FaultHook& fault = {});
};
