/*
 * Assembles container bytes in memory and moves them to and from disk. Integers become
 * little-endian bytes, a record frames its data behind a code and a length, and withCrc appends a
 * checksum over the body, so any later change to the body makes that trailer stale.
 */
#pragma once

// Small builders of container bytes for the container tests.

#include "files/cardiofile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>

namespace cardiotest {

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

inline QByteArray le32(uint32_t value)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

// One framed record: quote, code, quote, colon, space, quote, length, data,
// closing quote.
inline QByteArray recordBytes(uint16_t code, const QByteArray& data)
{
    QByteArray out;
    out.append('\x22');
    out.append(static_cast<char>(code & 0xFF));
    out.append(static_cast<char>(code >> 8));
    out.append("\x22\x3A\x20\x22", 4);
    out.append(le32(static_cast<uint32_t>(data.size())));
    out.append(data);
    out.append('\x22');
    return out;
}

// The running value starts as all ones and is inverted at the end, so both steps happen here,
// outside addCrcValue.
inline uint32_t crcOf(const QByteArray& bytes)
{
    return ~cardioFile::addCrcValue(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                    static_cast<uint32_t>(bytes.size()));
}

// The body followed by its CRC trailer.
inline QByteArray withCrc(const QByteArray& body)
{
    return body + le32(crcOf(body));
}

inline std::vector<uint8_t> vec(const QByteArray& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Replaces existing content; a short write counts as failure too.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives a null array, whose size is zero just like that of an empty
// file.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline std::string utf8(const QString& path)
{
    return path.toUtf8().toStdString();
}

} // namespace cardiotest
