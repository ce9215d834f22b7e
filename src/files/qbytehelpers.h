#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Stateless helpers that pack numbers and texts into byte arrays of a fixed
// size and read them back, little-endian unless the name ends in "Big".
// Readers never throw: a wrong length gives 0 (and a debug line for the
// whole-array readers).
class QByteHelpers
{
public:
    QByteHelpers() = delete;

    // The first `size` bytes, padded with 0x00 up to exactly `size` bytes;
    // a negative size gives an empty array.
    static QByteArray addFixedSize(const QByteArray& bytes, int size);
    // The same for the UTF-8 bytes of the text (a character may be cut).
    static QByteArray addFixedSize(const QString& text, int size);

    static QByteArray addFixedSizeByte(uint8_t value);
    static QByteArray addFixedSizeShort(uint16_t value);
    static QByteArray addFixedSizeSignedShort(int16_t value);
    static QByteArray addFixedSizeShortBig(uint16_t value);
    static QByteArray addFixedSizeLong(uint32_t value);
    static QByteArray addFixedSizeLongBig(uint32_t value);

    // Whole-array readers: each demands its exact length, else 0.
    static uint8_t toByte(const QByteArray& bytes);
    static uint16_t toShort(const QByteArray& bytes);
    static uint16_t toShortBig(const QByteArray& bytes);
    static uint32_t toLong(const QByteArray& bytes);
    static uint32_t toLongBig(const QByteArray& bytes);

    // Sequential readers: read at pos and advance it; when the value does not
    // fit in the array they return 0 and leave pos unchanged.
    static uint8_t readByte(const QByteArray& bytes, int& pos);
    static uint16_t readShort(const QByteArray& bytes, int& pos);
    static uint32_t readLong(const QByteArray& bytes, int& pos);

    static std::vector<uint8_t> convertToVector(const QByteArray& bytes);

    // CRC of the devices' microcontroller CRC unit fed with 32-bit
    // little-endian words: CRC-32/MPEG-2 over each group of four bytes taken
    // from its last byte to its first, a short last group padded with 0xFF.
    static uint32_t getWordCRC32(const QByteArray& bytes);

    // Six bytes of a MAC address text "hh:hh:hh:hh:hh:hh"; six zero bytes
    // when the text has not exactly six parts, 0x00 for a part that is not
    // hexadecimal.
    static QByteArray fromMAC(const QString& text);
};
