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
// cut short. Every failure is reported, never taken for success.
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
    // ("look", "open", "write", "sync", "aside", "rename", "restore",
    // "remove") before it; a non-zero answer is taken as its errno, and the
    // step is not made.
    using FaultHook = std::function<int(const char* call)>;

    // Writes files that are only of use together (the header and the signal
    // file of one record): either every file is in place with its new
    // bytes, or each is as it was before (a file that was not there is not
    // left, one that was keeps its bytes and its name).
    //
    // Each file's bytes go to a temporary file beside it and are flushed;
    // then the files that are there are moved aside to hidden names, the
    // new ones put in their place, and the ones set aside removed. A failure
    // of any step takes back the steps before it. A link is followed as
    // write() follows it: the file it names is replaced, the link stays.
    // An existing file that may not be written is refused, as write()
    // refuses it.
    //
    // A folder where no temporary file can be made for lack of permission
    // gets direct writes into the existing files, as write() does, but only
    // once every one of them has been opened for writing: one that cannot
    // be (or is not there) leaves them all untouched. A write that fails
    // after that can leave files cut short, as write()'s direct write can.
    //
    // `failedPath` receives the file whose step failed, `error` the system's
    // reason (both when given).
    static Result writeTogether(const QVector<File>& files, QString* failedPath = nullptr, QString* error = nullptr,
                                const FaultHook& fault = {});
};
