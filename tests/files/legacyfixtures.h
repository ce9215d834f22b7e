#pragma once

// Encoders that build old record files and device memory files from known
// samples, so the readers are checked against values the tests chose.

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <vector>

namespace legacyfixtures {

using Frame = std::array<qint16, 8>;

// Codes of any width, most significant bit first; the last byte is padded
// with zero bits.
class CodeWriter
{
public:
    void write(quint32 code, int width);
    QByteArray finish() const;

private:
    QByteArray m_bytes;
    quint64 m_bits = 0;
    int m_count = 0;
};

// LZW with the devices' code widths: the first code after the start and after
// every reset is 8 bits wide, the width grows when the next code to assign
// reaches a power of two, and the dictionary starts over once the decoder's
// last code reaches dictionarySize - 1.
QByteArray lzwEncode(const QByteArray& data, int dictionarySize);

// The difference stream: the first frame as it is, then each frame minus the
// one before it, in wrapping 16-bit arithmetic.
QByteArray deltaEncode(const std::vector<Frame>& frames);

// Frames as little-endian 16-bit values, eight to a frame.
QByteArray frameBytes(const std::vector<Frame>& frames);
std::vector<Frame> framesFromBytes(const QByteArray& bytes);

} // namespace legacyfixtures
