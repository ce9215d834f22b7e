#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reads codes of up to 63 bits, most significant bit first, from a byte array.
// A request takes the whole bytes it needs at once; a request it cannot serve
// (too wide, or more bytes than are left) returns -1 and consumes nothing.
//
// A copy reads the same bytes from their start; assigning a reader leaves the
// target as it was.
class LZWBitReader
{
public:
    static constexpr int MaxBits = 63;

    explicit LZWBitReader(const QByteArray& bytes);
    LZWBitReader(const LZWBitReader& other);
    LZWBitReader& operator=(const LZWBitReader& other);

    // The next `count` bits as a number, or -1.
    qint64 readBits(int count);

    // Input bytes taken into the accumulator so far.
    qint64 bytesRead() const;

private:
    QByteArray m_bytes;
    qint64 m_bytesRead = 0;
    // Bits read from the input but not yet returned (fewer than 8), in the
    // low end.
    quint64 m_bits = 0;
    int m_bitCount = 0;
};
