/*
 * Decodes a variable-width LZW bit stream into bytes. Each turn of the loop in decompress() reads
 * one code with ReadBits(), checks it against the last assigned code, writes its string and adds
 * an entry made of the previous code and the first byte of a string. An entry holds only its
 * prefix code and one byte, so LZWGetString() rebuilds a string backwards. The steps share
 * m_previousCode, m_lastCode and m_codeWidth, so they depend on InitDictionary() having run and on
 * the order the loop uses.
 */
#include "files/translatedlzwdecompressor.h"

#include <QDebug>

#include <stdexcept>

namespace {

// The previous and the last code are 16-bit values in the stream's own
// decoder, and the no-code value equals the dictionary size.
constexpr int MaxDictionarySize = 65535;

} // namespace

// The size doubles as the no-code value because assigned codes stop at size - 1.
TranslatedLZWDecompressor::TranslatedLZWDecompressor(QByteArray* input, int dictionarySize)
    : m_input(input)
    , m_dictionarySize(dictionarySize)
    , m_noCode(dictionarySize)
    , m_previousCode(dictionarySize)
{ }

qint64 TranslatedLZWDecompressor::maxOutputSize() const
{
    return m_maxOutputSize;
}

void TranslatedLZWDecompressor::setMaxOutputSize(qint64 bytes)
{
    m_maxOutputSize = bytes;
}

QByteArray TranslatedLZWDecompressor::decompress()
{
    if (m_input == nullptr || m_dictionarySize <= 256 || m_dictionarySize > MaxDictionarySize) {
        qDebug() << "TranslatedLZWDecompressor::decompress: unusable dictionary size"
                 << m_dictionarySize << "or no input";
        return QByteArray();
    }

    m_inputSize = m_input->size();
    m_bytesRead = 0;
    m_output.clear();
    m_outputSize = 0;
    m_outputRefused = false;

    QDataStream in(*m_input);
    QDataStream out(&m_output, QIODevice::WriteOnly);

    InitDictionary(m_dictionarySize);

    for (;;) {
        // The bytes 0x41 0x80 0x00 give 65 from 8 bits, then 256 from 9 bits; the 7 bits left
        // complete no further code, so the loop ends without an error.
        const int code = ReadBits(in, m_codeWidth);
        if (code < 0)
            break;

        // A code may name an existing entry or the one this very step defines;
        // the latter needs a previous code to define it from.
        const bool beingDefined = code == m_lastCode + 1;
        if (code > m_lastCode + 1 || (beingDefined && m_previousCode == m_noCode)) {
            qDebug() << "TranslatedLZWDecompressor::decompress: bad code" << code << "at byte"
                     << m_bytesRead << "last code" << m_lastCode;
            m_output.clear();
            throw std::range_error(
                "Неправильный код LZW {nCode} на позиции {inStream.Position}, max={_max}");
        }

        // The string of a code still being defined is the previous string plus that string's own
        // first byte, held in m_firstByte, so the entry must be added before it is written: after
        // code 65, code 256 writes 65 65. For an existing code the byte to append is known only
        // once its string is written.
        if (beingDefined) {
            LZWAddString(m_previousCode, m_firstByte);
            m_firstByte = LZWWriteString(code, out);
        } else {
            m_firstByte = LZWWriteString(code, out);
            LZWAddString(m_previousCode, m_firstByte);
        }

        if (m_outputRefused) {
            qDebug() << "TranslatedLZWDecompressor::decompress: output would exceed"
                     << m_maxOutputSize << "bytes, refused at input byte" << m_bytesRead;
            m_output.clear();
            return QByteArray();
        }

        m_previousCode = code;
        // The width test must come before the reset. After a reset the next code to assign is 256,
        // which equals 1 << 8, so the opposite order would read the first code with 9 bits instead
        // of 8.
        if (m_lastCode + 1 == (1 << m_codeWidth))
            ++m_codeWidth;
        if (m_lastCode + 1 == m_dictionarySize)
            LZWDictReset();
    }

    return m_output;
}

void TranslatedLZWDecompressor::InitDictionary(int size)
{
    if (size <= 256 || size > MaxDictionarySize) {
        qDebug() << "TranslatedLZWDecompressor::InitDictionary: unusable size" << size;
        return;
    }
    m_dictionarySize = size;
    m_noCode = size;
    m_previousCode = m_noCode;
    m_lastCode = 255;
    m_codeWidth = 8;
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_dictionary.assign(static_cast<std::size_t>(size), LZWDictNode());
    m_stringBuffer.assign(static_cast<std::size_t>(size), 0);
    for (int i = 0; i < 256; ++i)
        m_dictionary[static_cast<std::size_t>(i)] = LZWDictNode(m_noCode, static_cast<quint8>(i));
}

// Old entries stay in the table but cannot be reached, because higher codes are rejected until
// they are assigned again. The bit buffer is kept, since the next code may start in the middle of
// a byte.
void TranslatedLZWDecompressor::LZWDictReset()
{
    m_codeWidth = 8;
    m_previousCode = m_noCode;
    m_lastCode = 255;
}

int TranslatedLZWDecompressor::ReadBits(QDataStream& in, int count)
{
    if (count <= 0 || count > 32)
        return -1;
    // Fewer than 32 bits are pending when a byte is added, so no unread bit is shifted out of the
    // 64-bit buffer; bits already used remain above them and are masked off.
    while (m_bitCount < count) {
        if (m_bytesRead >= m_inputSize)
            return -1;
        quint8 byte = 0;
        in >> byte;
        if (in.status() != QDataStream::Ok)
            return -1;
        ++m_bytesRead;
        m_bitBuffer = (m_bitBuffer << 8) | byte;
        m_bitCount += 8;
    }
    const quint64 mask = (quint64(1) << count) - 1;
    const int code = static_cast<int>((m_bitBuffer >> (m_bitCount - count)) & mask);
    m_bitCount -= count;
    return code;
}

int TranslatedLZWDecompressor::LZWGetString(int code)
{
    const int bufferSize = static_cast<int>(m_stringBuffer.size());
    if (static_cast<int>(m_dictionary.size()) != bufferSize)
        return 0;
    int position = bufferSize;
    int current = code;
    // Every entry above 255 extends a lower code, so the walk ends at a
    // single-byte entry; the bounds only guard against misuse of the steps.
    while (current != m_noCode && current >= 0 && current < bufferSize && position > 0) {
        const LZWDictNode& node = m_dictionary[static_cast<std::size_t>(current)];
        m_stringBuffer[static_cast<std::size_t>(--position)] = node.value();
        current = static_cast<int>(node.code());
    }
    return bufferSize - position;
}

unsigned char TranslatedLZWDecompressor::LZWWriteString(int code, QDataStream& out)
{
    const int length = LZWGetString(code);
    if (length <= 0)
        return 0;
    // Tested before writing, so an output of exactly m_maxOutputSize bytes still passes.
    if (m_outputSize + length > m_maxOutputSize) {
        m_outputRefused = true;
        return 0;
    }
    const std::size_t start = m_stringBuffer.size() - static_cast<std::size_t>(length);
    out.writeRawData(reinterpret_cast<const char*>(m_stringBuffer.data() + start), length);
    m_outputSize += length;
    return m_stringBuffer[start];
}

int TranslatedLZWDecompressor::LZWAddString(int prefix, unsigned char byte)
{
    // Holds for the first code after a start or reset: there is no earlier string to extend, and
    // m_lastCode stays 255.
    if (prefix == m_noCode)
        return byte;
    if (m_lastCode + 1 >= static_cast<int>(m_dictionary.size()))
        return m_noCode;
    ++m_lastCode;
    m_dictionary[static_cast<std::size_t>(m_lastCode)] = LZWDictNode(prefix, byte);
    return m_lastCode;
}
