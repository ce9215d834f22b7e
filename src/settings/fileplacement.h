#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

#include <sys/types.h>

// A file's identity on its file system (fstat(2)); null when unknown.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool isNull() const { return device == 0 && inode == 0; }
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// The steps that put a file on disk whole: its bytes written and flushed,
// the file put in place, the folder's entry flushed.
//
// A finished file reaches a name that nothing else has in two steps that
// every file system with rename(2) knows:
//  1. claimName() makes an empty file at the name with O_CREAT|O_EXCL: from
//     then on the name is the caller's, and a name already taken (a file or
//     a link, dangling or not) answers EEXIST, so the caller takes the next.
//  2. putOverClaim() renames the finished file onto the name, replacing the
//     caller's own empty claim and nothing else: the name must still hold an
//     empty regular file, and the very one claimed when its identity is
//     known. Anything else there answers EEXIST and nothing moves.
// A kill between the two leaves an empty claim beside the finished file,
// never one file under two names, and never a file put over another.
//
// Every call takes a folder descriptor and a name in it, as the *at(2) calls
// do: AT_FDCWD with a full path works as well.
class FilePlacement
{
public:
    // Test seam: asked with the name of a step ("write", "sync", "claim",
    // "lstat", "rename", "remove") before it; a non-zero answer is taken as
    // its errno, and the step is not made.
    using FaultHook = std::function<int(const char* call)>;

    using Identity = FileIdentity;

    FilePlacement() = delete;

    // What a flush waits for: the file with all its metadata (fsync(2)), or
    // its bytes and what reading them back needs, such as its size, but not
    // its times (fdatasync(2)).
    enum class Sync : quint8 { All, Data };
    // Writes every byte to `fd` and flushes them to disk; 0, or the errno of
    // the failure (EIO for a write that wrote nothing). The caller closes
    // `fd`.
    static int writeWhole(int fd, const QByteArray& bytes, const FaultHook& fault = {}, Sync sync = Sync::All);
    // Called each time one of the calls of writeWholeInSteps() has
    // returned; false stops the write.
    using Answered = std::function<bool()>;
    // The size of one write(2) of writeWholeInSteps().
    static constexpr qint64 StepBytes = qint64(1) << 20;
    // Writes and flushes every byte as writeWhole() does, in write(2) calls
    // of at most StepBytes: the write-back of each step is started as soon
    // as it is written and waited for once the next one is written
    // (sync_file_range(2), where the file system has it), so that on a slow
    // disk no single call of the write waits for long and the final fsync(2)
    // finds little left. `answered` is called after every one of these
    // calls; when it answers false the write stops with ECANCELED. Asks
    // `fault` "write" before each step and "sync" before the fsync.
    static int writeWholeInSteps(int fd, const QByteArray& bytes, const FaultHook& fault,
                                 const Answered& answered);
    // Flushes the entries of `folder` (a file made, renamed or removed in
    // it) to disk; 0, or the errno of the failure.
    static int syncFolder(const QString& folder);
    static int syncFolder(int folderFd);

    // Makes `name` an empty file of this caller's (O_CREAT|O_EXCL|O_NOFOLLOW,
    // `mode`); 0 with its identity in `claimed` (may be null), or the errno
    // of the failure (EEXIST: the name is taken).
    static int claimName(int folderFd, const QString& name, mode_t mode, Identity* claimed = nullptr,
                         const FaultHook& fault = {});
    // Renames `from` onto `to` when `to` is an empty regular file (no link)
    // and, unless `claimed` is null, the file claimed; 0, or the errno of the
    // failure (EEXIST: `to` holds something else; ENOENT: nothing is at `to`
    // or `from` is missing), `from` and `to` left as they were.
    static int putOverClaim(int folderFd, const QString& from, const QString& to,
                            const Identity& claimed = {}, const FaultHook& fault = {});
    // Removes `name` when it is still an empty claim (same checks as
    // putOverClaim); 0 also when nothing is there, EEXIST when it holds
    // anything else, or the errno of the failure.
    static int dropClaim(int folderFd, const QString& name, const Identity& claimed = {},
                         const FaultHook& fault = {});
};
