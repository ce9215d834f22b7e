#pragma once

#include <QByteArray>
#include <QtGlobal>

// Decoder of the LZW code stream of device memory files built on
// LZWBitReader and LZWDictionary; it reads the same code stream as
// TranslatedLZWDecompressor and gives the same bytes.
//
// The input array is not copied; it must live until decompress() returns.
class LZWDecompressor
{
public:
    // No record holds more than 8,000,000 sampling instants of eight 16-bit
    // channels; with the 512-byte head this bounds any sensible output.
    static constexpr qint64 DefaultMaxOutputSize = 512 + 8000000LL * 16;

    LZWDecompressor(const QByteArray* input, int dictionarySize);

    // Every byte decoded from the input. Throws std::range_error on a code
    // that cannot occur at its place and std::overflow_error when the
    // dictionary has no room for the entry a code defines. An output that
    // would grow beyond maxOutputSize() is refused: a logged line and an
    // empty result.
    QByteArray decompress();

    qint64 maxOutputSize() const;
    void setMaxOutputSize(qint64 bytes);

private:
    const QByteArray* m_input = nullptr;
    int m_dictionarySize = 0;
    qint64 m_maxOutputSize = DefaultMaxOutputSize;
};
