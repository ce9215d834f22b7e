#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

// Writes a whole file whose bytes are complete in memory: the settings files
// and the record files.
//
// The bytes go to a temporary file beside the target, which replaces the
// target only when every byte is on disk, so a failed write leaves the
// previous file as it was. A folder where no temporary file can be made for
// lack of permission (a shared folder, a mounted medium) gets a direct write
// into the existing target instead: that trades atomicity for the ability to
// save there at all, and a failed direct write there can leave the target
// cut short. Every failure is reported, never taken for success, with the
// system's own reason (a full disk says "No space left on device" also when
// part of the file was written before it filled).
class WholeFileWriter
{
public:
    enum class Result {
        Written,
        CannotOpen,   // neither a temporary file nor the target could be opened
        CannotWrite,  // the bytes did not all reach the file
        CannotCommit, // written, but the target could not be replaced
    };

    WholeFileWriter() = delete;

    // `error` (when given) receives the system's reason on failure.
    static Result write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

    // One file of a set written together.
    struct File {
        QString path;
        QByteArray bytes;
    };
    // Test seam of writeTogether(): asked with the name of a step
    // ("look", "open", "write", "sync", "aside", "copy", "rename",
    // "restore", "remove") before it; a non-zero answer is taken as its
    // errno, and the step is not made.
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
    // then each temporary file is renamed straight over its name, so that a
    // kill at any point leaves every name holding its earlier or its new
    // file whole (a kill between two of the renames leaves some names with
    // the new files and the others with the earlier ones). Every earlier
    // file but the last one's is first kept under a second hidden name (a
    // hard link, or a copy where the file system has none), put back over
    // the new one when a later rename fails and removed once all are in. A
    // failure of any step takes back the steps before it; a file that cannot
    // be put back is named in `notPutBack`. The hidden files a stopped set
    // left beside a name (".<name>.new-…", ".<name>.old-…") are removed by
    // the next set of that name, or an earlier file put back where the name
    // holds nothing; a set holds its own hidden files locked (flock(2))
    // while it runs, so a set of the same name begun meanwhile by another
    // copy of the program leaves them to it.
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
                                const FaultHook& fault = {}, QVector<NotPutBack>* notPutBack = nullptr);
};
