#include "settings/wholefilewriter.h"

#include <QSaveFile>

WholeFileWriter::Result WholeFileWriter::write(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QSaveFile& file, Result result) {
        if (error)
            *error = file.errorString();
        return result;
    };

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file, Result::CannotOpen);

    // Qt 5's commit() renames the file into place even when flushing its
    // write buffer fails (a full disk would give a truncated file reported
    // as written), so the buffer is flushed and checked first.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const Result result = fail(file, Result::CannotWrite);
        // Drops the temporary file; a direct write cannot be undone.
        file.cancelWriting();
        file.commit();
        return result;
    }
    if (!file.commit())
        return fail(file, Result::CannotCommit);
    return Result::Written;
}
