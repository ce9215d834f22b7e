#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

// Writes `bytes` to `path` (replacing what was there) and dates its last
// change `ageSeconds` back; false when the file cannot be written or dated.
inline bool writeAgedFile(const QString& path, const QByteArray& bytes, qint64 ageSeconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    return ageSeconds <= 0
        || file.setFileTime(
            QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}
