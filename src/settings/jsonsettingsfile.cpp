#include "settings/jsonsettingsfile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace JsonSettingsFile {

ReadResult readObject(const QString& path, QJsonObject* object)
{
    *object = QJsonObject();
    if (!QFileInfo::exists(path))
        return ReadResult::Missing;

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "JsonSettingsFile::writeObject: cannot open" << path << ":" << file.errorString();
        return false;
    }
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // QSaveFile buffers the text and Qt 5's commit() renames the file into
    // place even when flushing that buffer fails (a full disk gives a
    // truncated settings file reported as written), so the buffer is flushed
    // and checked here first.
    if (file.write(text) != text.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        qDebug() << "JsonSettingsFile::writeObject: cannot write" << path << ":" << file.errorString();
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return false;
    }
    if (!file.commit()) {
        qDebug() << "JsonSettingsFile::writeObject: cannot replace" << path << ":" << file.errorString();
        return false;
    }
    return true;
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
