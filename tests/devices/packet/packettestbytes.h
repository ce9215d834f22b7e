#pragma once

#include <QByteArray>
#include <QString>

// Bytes written as hexadecimal text, "FF 01 06"; spaces are ignored.
inline QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
