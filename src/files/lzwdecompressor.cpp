/*
 * Expands an LZW code stream into bytes. Each step reads one code at the dictionary's current
 * width, turns it into a string, defines one new entry from the previous code and appends the
 * string to the output. The previous code and its first byte carry over between steps, and a full
 * dictionary resets both the table and that link.
 */
#include "files/lzwdecompressor.h"

#include "files/lzwbitreader.h"
#include "files/lzwdictionary.h"

#include <QDebug>

#include <stdexcept>

namespace {

// Codes of the devices' streams are at most 16 bits wide.
constexpr int MaxDictionarySize = 65535;

} // namespace

LZWDecompressor::LZWDecompressor(const QByteArray* input, int dictionarySize)
    : m_input(input)
    , m_dictionarySize(dictionarySize)
{ }

qint64 LZWDecompressor::maxOutputSize() const
{
    return m_maxOutputSize;
}

void LZWDecompressor::setMaxOutputSize(qint64 bytes)
{
    m_maxOutputSize = bytes;
}

QByteArray LZWDecompressor::decompress()
{
    if (m_input == nullptr || m_dictionarySize < 1 || m_dictionarySize > MaxDictionarySize) {
        qDebug() << "LZWDecompressor::decompress: unusable dictionary size" << m_dictionarySize
                 << "or no input";
        return QByteArray();
    }

    LZWBitReader reader(*m_input);
    LZWDictionary dictionary(m_dictionarySize);
    QByteArray output;
    qint64 previous = dictionary.codeNull();
    quint8 firstByte = 0;

    for (;;) {
        // The width has to be asked for anew at each step: the first code has 8 bits and the
        // second 9, unless a reset came between. Bits left at the end of the input are fewer than
        // 8, so they never form a code.
        const qint64 code = reader.readBits(dictionary.codeSize());
        if (code < 0)
            break;

        // A code may name an existing entry or the one this very step defines;
        // the latter needs a previous code to define it from.
        const bool beingDefined = code == dictionary.maxCode() + 1;
        if (code > dictionary.maxCode() + 1
            || (beingDefined && previous == dictionary.codeNull())) {
            qDebug() << "LZWDecompressor::decompress: bad code" << code << "at byte"
                     << reader.bytesRead() << "last code" << dictionary.maxCode();
            throw std::range_error("Последовательность содержит некорректный код");
        }

        QByteArray data;
        qint64 added = 0;
        // Here the string is the previous one plus its own first byte, so the entry must be added
        // before it is read. Codes 65 and 256 give "A" and then "AA".
        if (beingDefined) {
            added = dictionary.add(previous, firstByte);
            data = dictionary.getData(code);
        } else {
            // The new entry ends with the first byte of this string, so the string is fetched
            // before the entry is added.
            data = dictionary.getData(code);
            added = dictionary.add(previous, data.isEmpty() ? 0 : static_cast<quint8>(data.at(0)));
        }
        // The reset below empties a table of 256 or more in time, so only smaller sizes get here.
        if (previous != dictionary.codeNull() && added == dictionary.codeNull())
            throw std::overflow_error("Словарь переполнен");
        if (data.isEmpty()) {
            qDebug() << "LZWDecompressor::decompress: code" << code << "has no string";
            throw std::range_error("Последовательность содержит некорректный код");
        }

        if (output.size() + static_cast<qint64>(data.size()) > m_maxOutputSize) {
            qDebug() << "LZWDecompressor::decompress: output would exceed" << m_maxOutputSize
                     << "bytes, refused at input byte" << reader.bytesRead();
            return QByteArray();
        }
        output.append(data);
        firstByte = static_cast<quint8>(data.at(0));

        previous = code;
        if (dictionary.maxCode() + 1 == dictionary.maxSize()) {
            dictionary.reset();
            previous = dictionary.codeNull();
        }
    }

    return output;
}
