#pragma once

#include <QByteArray>
#include <QString>

// The text of a fixed-width field of a device record: the peers pad a short
// text with zero bytes, which must not reach the record, the database, a
// search or a file name. The trailing padding goes; the rest is UTF-8.
inline QString fixedWidthText(const QByteArray& field)
{
    int length = field.size();
    while (length > 0 && field.at(length - 1) == '\0')
        --length;
    return QString::fromUtf8(field.constData(), length);
}
