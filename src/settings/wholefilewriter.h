#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

// Writes a whole file whose bytes are complete in memory: the settings files
// and the record files.
//
// The bytes go to a temporary file in the target's folder, which replaces
// the target only when every byte is on disk, so a failed write leaves the
// previous file as it was. Where the file system has them the temporary file
// is unnamed (O_TMPFILE) until it is given its name, so a stopped write
// leaves nothing; elsewhere it has a hidden name of the writer's own. A
// folder where no temporary file can be made for lack of permission (a
// shared folder, a mounted medium) gets a direct write into the existing
// target instead: that trades atomicity for the ability to save there at
// all, and a failed direct write there can leave the target cut short.
// Every failure is reported, never taken for success, with the system's own
// reason (a full disk says "No space left on device" also when part of the
// file was written before it filled).
//
// The writer never lists a folder and touches no file of anybody else's:
// beside a file `<name>` it makes only ".<name>.nelvo-new~" (the new bytes on
// their way to the name, where the file system has no unnamed temporary
// files, or for the moment between giving the unnamed file a name and
// renaming it over the earlier one) and ".<name>.nelvo-old~" (the earlier
// file kept for the take-back of a set), and it removes only regular files
// of those two names, which a write stopped by a kill or a power cut may
// have left. While it runs it holds its folder locked (flock(2)), so that
// another write into that folder, of this program or of another copy of
// it, waits for it and never takes its files for leftovers. It holds its own
// files locked as well: where the folder cannot be locked (a network share)
// a write of the same name waits for them, and removes or renames in only
// files of its own.
class WholeFileWriter
{
public:
    enum class Result {
        Written,
        CannotOpen,   // neither a temporary file nor the target could be opened
        CannotWrite,  // the bytes did not all reach the file
        CannotCommit, // written, but the target could not be replaced
    };

    // What reaches the disk before a write returns: the new file's bytes
    // alone (a settings file: after a power cut its name may still hold the
    // earlier file, whole), or the folder's entry as well (a file the user
    // asked for and waits for).
    enum class Flush : quint8 { FileAndFolder, File };

    WholeFileWriter() = delete;

    // `error` (when given) receives the system's reason on failure.
    static Result write(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                        Flush flush = Flush::FileAndFolder);

    // One file of a set written together.
    struct File {
        QString path;
        QByteArray bytes;
    };
    // Test seam of writeTogether(): asked with the name of a step before it
    // ("look"; "unnamed" for an unnamed temporary file, "open" for a named
    // one or a direct write; "write", "sync"; "aside" and "copy" for the
    // earlier file; "stage" for the name given to an unnamed file before it
    // goes over an earlier one, "rename" for the step that puts a new file
    // at its name; "restore", "remove"); a non-zero answer is taken as its
    // errno, and the step is not made. An answer EOPNOTSUPP to "unnamed"
    // plays a file system without unnamed temporary files.
    using FaultHook = std::function<int(const char* call)>;

    // A file that a failed set could not put back as it was (it keeps its
    // new bytes, or the new file stays where there was none), and the
    // system's reason.
    struct NotPutBack {
        QString path;
        QString error;
    };

    // Writes files that are only of use together (the header and the signal
    // file of one record): either every file is in place with its new
    // bytes, or each is as it was before (a file that was not there is not
    // left, one that was keeps its bytes and its name).
    //
    // Each file's bytes go to a temporary file beside it and are flushed;
    // then each is put straight over its name (rename(2) replaces it in one
    // step), so that a kill at any point leaves every name holding its
    // earlier or its new file whole (a kill between two of the renames
    // leaves some names with the new files and the others with the earlier
    // ones). Every earlier file but the last one's is first kept under
    // ".<name>.nelvo-old~" (a hard link, or a copy where the file system has
    // none), put back over the new one when a later rename fails and removed
    // once all are in. A failure of any step takes back the steps before it;
    // a file that cannot be put back is named in `notPutBack`. The next set
    // of a name removes the writer's own files a stopped set left beside it.
    //
    // A link is followed as QSaveFile follows it: the file it names is
    // replaced, the link stays. An existing file that may not be written,
    // and a folder where a file goes, are refused before anything is
    // written.
    //
    // A folder where no temporary file can be made for lack of permission
    // gets direct writes into the existing files, but only once every one of
    // them has been opened for writing: one that cannot be (or is not there)
    // leaves them all untouched. A write that fails after that can leave
    // files cut short, as write()'s direct write can.
    //
    // `failedPath` receives the file whose step failed, `error` the system's
    // reason (both when given).
    static Result writeTogether(const QVector<File>& files, QString* failedPath = nullptr, QString* error = nullptr,
                                const FaultHook& fault = {}, QVector<NotPutBack>* notPutBack = nullptr,
                                Flush flush = Flush::FileAndFolder);

    // Test seam: how long a write waits for another one in its folder, or
    // for another's file at the writer's own name, before it goes on beside
    // it (10 s; 0 plays a file system without locks on folders).
    static void setLockWaitForTesting(int ms);
};
