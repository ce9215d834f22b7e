#include "settings/jsonsettingsfile.h"

#include "settings/filelook.h"
#include "settings/wholefilewriter.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace JsonSettingsFile {

ReadResult readObject(const QString& path, QJsonObject* object)
{
    *object = QJsonObject();
    // Only "no such file" says there is none: a look that fails (a network
    // folder gone, no permission on the way, a loop of links) says nothing,
    // and the file that may well be there is not taken for missing.
    const FileLook look = FileLook::at(path);
    if (look.absent())
        return ReadResult::Missing;
    if (look.unknown()) {
        qDebug().noquote().nospace() << "JsonSettingsFile::readObject: cannot look at " << path << ": "
                                     << look.reason();
        return ReadResult::Unreadable;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "JsonSettingsFile::readObject: cannot open" << path << ":" << file.errorString();
        return ReadResult::Unreadable;
    }
    const QByteArray text = file.read(kMaxFileSize + 1);
    file.close();
    if (text.size() > kMaxFileSize) {
        qDebug() << "JsonSettingsFile::readObject: refusing" << path << "larger than" << kMaxFileSize
                 << "bytes";
        return ReadResult::Unreadable;
    }
    *object = QJsonDocument::fromJson(text).object();
    return ReadResult::Read;
}

bool writeObject(const QString& path, const QJsonObject& object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QString error;
    // A settings change is written on the thread that made it (the window's,
    // mostly): it waits for the file's own flush and no more. Should the
    // power go before the folder's entry reaches the disk, the name holds
    // the earlier settings, whole.
    switch (WholeFileWriter::write(path, text, &error, WholeFileWriter::Flush::File)) {
    case WholeFileWriter::Result::Written:
        return true;
    case WholeFileWriter::Result::CannotOpen:
        qDebug() << "JsonSettingsFile::writeObject: cannot open" << path << ":" << error;
        break;
    case WholeFileWriter::Result::CannotWrite:
        qDebug() << "JsonSettingsFile::writeObject: cannot write" << path << ":" << error;
        break;
    case WholeFileWriter::Result::CannotCommit:
        qDebug() << "JsonSettingsFile::writeObject: cannot replace" << path << ":" << error;
        break;
    }
    return false;
}

bool toInt(const QJsonValue& value, int* result)
{
    if (!value.isDouble())
        return false;
    const double truncated = std::trunc(value.toDouble());
    if (!std::isfinite(truncated)
        || truncated < static_cast<double>(std::numeric_limits<int>::min())
        || truncated > static_cast<double>(std::numeric_limits<int>::max()))
        return false;
    *result = static_cast<int>(truncated);
    return true;
}

} // namespace JsonSettingsFile
