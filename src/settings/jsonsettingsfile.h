#pragma once

#include <QJsonObject>
#include <QString>

// Reading and writing the JSON settings files.
namespace JsonSettingsFile {

// A settings file larger than this is refused as unreadable.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

enum class ReadResult {
    Missing,    // no file at the path (nothing there, or a folder on the way missing)
    Unreadable, // the path exists, or cannot be looked at, but cannot be read (a directory,
                // no access, too large, a look that failed); logged with the reason
    Read,       // read; the object may be empty
};

// Reads the file at `path` into `object`. Text that is not JSON, or whose top
// level is not an object, gives an empty object (and ReadResult::Read).
// `object` is left empty unless the file was read.
ReadResult readObject(const QString& path, QJsonObject* object);

// Writes `object` in the indented form to `path` (WholeFileWriter: a failed
// write leaves the previous file as it was; a folder without write
// permission gets a direct write). True when the new file is in place.
bool writeObject(const QString& path, const QJsonObject& object);

// A JSON number that fits an int, with its fraction dropped (toward zero).
// False for other JSON types and for numbers outside the range of int.
bool toInt(const QJsonValue& value, int* result);

} // namespace JsonSettingsFile
