/*
 * Converts between integers or text and byte arrays by explicit shifts, so the byte order of a
 * result does not depend on the host machine. Writers build a fresh array, and the signed 16-bit
 * one passes through its unsigned counterpart. The cursor readers check the remaining length, cut
 * out a slice and hand it to the whole-array readers, except for single bytes, which are fetched
 * directly. Fetching a byte as a number goes through one unsigned accessor.
 */
#include "files/qbytehelpers.h"

#include <QDebug>
#include <QStringList>

namespace {

uint8_t byteAt(const QByteArray& bytes, int index)
{
    // The cast stops sign extension where char is signed: 0x80 would otherwise widen to -128 and
    // set all the high bits in the callers' OR and shift expressions. The index must already be in
    // range.
    return static_cast<uint8_t>(bytes.at(index));
}

bool fits(const QByteArray& bytes, int pos, int count)
{
    // The sum is made in 64 bits, so a pos near the int maximum cannot wrap round and pass the
    // test.
    return pos >= 0 && static_cast<int64_t>(pos) + count <= bytes.size();
}

} // namespace

QByteArray QByteHelpers::addFixedSize(const QByteArray& bytes, int size)
{
    if (size <= 0) {
        return QByteArray();
    }
    // Longer input is cut here and shorter input is filled below: "AB" with size 4 becomes 41 42
    // 00 00.
    QByteArray result = bytes.left(size);
    if (result.size() < size) {
        result.append(QByteArray(size - result.size(), '\0'));
    }
    return result;
}

QByteArray QByteHelpers::addFixedSize(const QString& text, int size)
{
    return addFixedSize(text.toUtf8(), size);
}

QByteArray QByteHelpers::addFixedSizeByte(uint8_t value)
{
    return QByteArray(1, static_cast<char>(value));
}

QByteArray QByteHelpers::addFixedSizeShort(uint16_t value)
{
    QByteArray result(2, '\0');
    result[0] = static_cast<char>(value & 0xFF);
    result[1] = static_cast<char>((value >> 8) & 0xFF);
    return result;
}

QByteArray QByteHelpers::addFixedSizeSignedShort(int16_t value)
{
    // The conversion to unsigned keeps the two's complement bits: -2 becomes 0xFFFE and is stored
    // as FE FF.
    return addFixedSizeShort(static_cast<uint16_t>(value));
}

QByteArray QByteHelpers::addFixedSizeShortBig(uint16_t value)
{
    QByteArray result(2, '\0');
    result[0] = static_cast<char>((value >> 8) & 0xFF);
    result[1] = static_cast<char>(value & 0xFF);
    return result;
}

QByteArray QByteHelpers::addFixedSizeLong(uint32_t value)
{
    QByteArray result(4, '\0');
    for (int i = 0; i < 4; ++i) {
        result[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return result;
}

QByteArray QByteHelpers::addFixedSizeLongBig(uint32_t value)
{
    QByteArray result(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // The shifts run 24, 16, 8, 0, putting the most significant byte first.
        result[i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
    }
    return result;
}

uint8_t QByteHelpers::toByte(const QByteArray& bytes)
{
    if (bytes.size() != 1) {
        qDebug() << "QByteHelpers::toByte size error" << bytes.size();
        return 0;
    }
    return byteAt(bytes, 0);
}

uint16_t QByteHelpers::toShort(const QByteArray& bytes)
{
    if (bytes.size() != 2) {
        qDebug() << "QByteHelpers::toShort size error" << bytes.size();
        return 0;
    }
    return static_cast<uint16_t>(byteAt(bytes, 0) | (byteAt(bytes, 1) << 8));
}

uint16_t QByteHelpers::toShortBig(const QByteArray& bytes)
{
    if (bytes.size() != 2) {
        qDebug() << "QByteHelpers::toShort size error" << bytes.size();
        return 0;
    }
    return static_cast<uint16_t>((byteAt(bytes, 0) << 8) | byteAt(bytes, 1));
}

uint32_t QByteHelpers::toLong(const QByteArray& bytes)
{
    if (bytes.size() != 4) {
        qDebug() << "QByteHelpers::toLong size error" << bytes.size();
        return 0;
    }
    uint32_t value = 0;
    // Starts at the last byte because it is the most significant: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | byteAt(bytes, i);
    }
    return value;
}

uint32_t QByteHelpers::toLongBig(const QByteArray& bytes)
{
    if (bytes.size() != 4) {
        qDebug() << "QByteHelpers::toLong size error" << bytes.size();
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | byteAt(bytes, i);
    }
    return value;
}

uint8_t QByteHelpers::readByte(const QByteArray& bytes, int& pos)
{
    if (!fits(bytes, pos, 1)) {
        // A stored zero also returns 0, so a caller can tell the two apart only by whether pos
        // moved.
        return 0;
    }
    return byteAt(bytes, pos++);
}

uint16_t QByteHelpers::readShort(const QByteArray& bytes, int& pos)
{
    if (!fits(bytes, pos, 2)) {
        return 0;
    }
    const uint16_t value = toShort(bytes.mid(pos, 2));
    pos += 2;
    return value;
}

uint32_t QByteHelpers::readLong(const QByteArray& bytes, int& pos)
{
    if (!fits(bytes, pos, 4)) {
        return 0;
    }
    const uint32_t value = toLong(bytes.mid(pos, 4));
    pos += 4;
    return value;
}

std::vector<uint8_t> QByteHelpers::convertToVector(const QByteArray& bytes)
{
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.constData());
    return std::vector<uint8_t>(begin, begin + bytes.size());
}

uint32_t QByteHelpers::getWordCRC32(const QByteArray& bytes)
{
    const int64_t count = bytes.size();
    // Rounds up to whole words: 5 bytes give 8 steps, while empty input gives none and returns the
    // initial 0xFFFFFFFF.
    const int64_t rounded = (count + 3) / 4 * 4;
    uint32_t crc = 0xFFFFFFFFu;
    for (int64_t i = 0; i < rounded; ++i) {
        // Mirrors the position within each word: i = 0, 1, 2, 3 reads bytes 3, 2, 1, 0. With 5
        // bytes, the second word takes three 0xFF fillers before byte 4.
        const int64_t index = (i / 4) * 4 + (3 - i % 4);
        const uint8_t byte = index < count ? byteAt(bytes, static_cast<int>(index)) : 0xFF;
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            // Bits leave from the top, so the test must look at bit 31 before the shift discards
            // it.
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
        }
    }
    return crc;
}

QByteArray QByteHelpers::fromMAC(const QString& text)
{
    QByteArray result(6, '\0');
    // Empty parts are kept so that they count towards the six; each then fails the number
    // conversion and leaves its byte zero without shifting the others.
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 6) {
        qDebug() << "QByteHelpers::fromMAC size of parts error" << text;
        return result;
    }
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok, 16);
        if (!ok) {
            qDebug() << "QByteHelpers::fromMAC error recode" << parts.at(i) << text;
            continue;
        }
        result[i] = static_cast<char>(value & 0xFF);
    }
    return result;
}
