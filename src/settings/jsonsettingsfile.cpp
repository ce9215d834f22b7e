#include "settings/jsonsettingsfile.h"

#include "settings/wholefilewriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>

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
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QString error;
    switch (WholeFileWriter::write(path, text, &error)) {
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
