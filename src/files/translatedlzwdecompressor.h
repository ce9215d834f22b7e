#pragma once

#include "files/lzwdictnode.h"

#include <QByteArray>
#include <QDataStream>

#include <vector>

// Decoder of the LZW code stream in the memory files of the single- and
// three-channel devices. Codes are read most significant bit first; the first
// code after the start and after every reset is 8 bits wide, the width grows
// by one bit whenever the next code to be assigned reaches the next power of
// two, and the dictionary starts over (no clear code) once the last code
// reaches the dictionary size minus one.
//
// The input array is not copied; it must live until decompress() returns.
// One decompress() call per object.
class TranslatedLZWDecompressor
{
public:
    // No record holds more than 8,000,000 sampling instants of eight 16-bit
    // channels; with the 512-byte head this bounds any sensible output.
    static constexpr qint64 DefaultMaxOutputSize = 512 + 8000000LL * 16;

    TranslatedLZWDecompressor(QByteArray* input, int dictionarySize);

    // Every byte decoded from the input. Throws std::range_error on a code
    // that cannot occur at its place. An output that would grow beyond
    // maxOutputSize() is refused: a logged line and an empty result.
    QByteArray decompress();

    qint64 maxOutputSize() const;
    void setMaxOutputSize(qint64 bytes);

    void InitDictionary(int size);
    void LZWDictReset();
    // The next code of `count` bits, or -1 when the input cannot complete it.
    int ReadBits(QDataStream& in, int count);
    // Builds the string of `code` at the end of the string buffer and returns
    // its length.
    int LZWGetString(int code);
    // Writes the string of `code` and returns its first byte (0 when empty).
    unsigned char LZWWriteString(int code, QDataStream& out);
    // Adds (prefix, byte) as the next code and returns that code; with the
    // no-code prefix nothing is added and the byte is returned.
    int LZWAddString(int prefix, unsigned char byte);

private:
    QByteArray* m_input = nullptr;
    QByteArray m_output;
    int m_dictionarySize = 0;
    int m_noCode = 0;
    int m_previousCode = 0;
    int m_lastCode = 255;
    int m_codeWidth = 8;
    quint64 m_bitBuffer = 0;
    int m_bitCount = 0;
    qint64 m_bytesRead = 0;
    qint64 m_inputSize = 0;
    std::vector<LZWDictNode> m_dictionary;
    std::vector<unsigned char> m_stringBuffer;
    unsigned char m_firstByte = 0;
    qint64 m_maxOutputSize = DefaultMaxOutputSize;
    qint64 m_outputSize = 0;
    bool m_outputRefused = false;
};
