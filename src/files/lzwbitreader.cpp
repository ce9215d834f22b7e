#include "files/lzwbitreader.h"

#include <QDebug>

LZWBitReader::LZWBitReader(const QByteArray& bytes)
    : m_bytes(bytes)
{ }

LZWBitReader::LZWBitReader(const LZWBitReader& other)
    : m_bytes(other.m_bytes)
{ }

LZWBitReader& LZWBitReader::operator=(const LZWBitReader&)
{
    return *this;
}

qint64 LZWBitReader::bytesRead() const
{
    return m_bytesRead;
}

qint64 LZWBitReader::readBits(int count)
{
    if (count > MaxBits) {
        qDebug().nospace() << "LZWBitReader::readBits: sequence too big: " << count << " bits";
        return -1;
    }
    if (count <= 0) {
        qDebug().nospace() << "LZWBitReader::readBits: no bits requested: " << count;
        return -1;
    }

    const int missingBits = count - m_bitCount;
    const qint64 wanted = missingBits > 0 ? (missingBits + 7) / 8 : 0;
    if (wanted > m_bytes.size() - m_bytesRead) {
        qDebug().nospace() << "LZWBitReader::readBits: end of stream reached when reading "
                           << wanted << " bytes";
        return -1;
    }

    // The result never holds more than 63 bits, but the held bits and the
    // new bytes together may come to 70, so whole bytes go into the result
    // and only the bits of the last byte that are not asked for stay behind.
    if (missingBits <= 0) {
        const int left = -missingBits;
        const quint64 result = m_bits >> left;
        m_bits &= (quint64(1) << left) - 1;
        m_bitCount = left;
        return static_cast<qint64>(result);
    }

    quint64 result = m_bits;
    int remaining = missingBits;
    m_bits = 0;
    m_bitCount = 0;
    for (qint64 i = 0; i < wanted; ++i) {
        const quint64 byte = static_cast<quint8>(m_bytes.at(static_cast<int>(m_bytesRead)));
        ++m_bytesRead;
        if (remaining >= 8) {
            result = (result << 8) | byte;
            remaining -= 8;
        } else {
            const int left = 8 - remaining;
            result = (result << remaining) | (byte >> left);
            m_bits = byte & ((quint64(1) << left) - 1);
            m_bitCount = left;
        }
    }
    return static_cast<qint64>(result);
}
