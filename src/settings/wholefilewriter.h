#pragma once

#include <QByteArray>
#include <QString>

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
};
