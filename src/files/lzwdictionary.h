#pragma once

#include "files/lzwdictnode.h"

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// The string table of the LZW decoder of device memory files: the 256
// single-byte entries, then one entry per defined code, up to the dictionary
// size. It also keeps the width of the next code: 8 bits at the start and
// after a reset, one more whenever the next code to assign reaches the next
// power of two. The dictionary size doubles as the no-code value.
class LZWDictionary
{
public:
    explicit LZWDictionary(int size);

    // The no-code value: the dictionary size.
    qint64 codeNull() const;
    int maxSize() const;
    // The last assigned code.
    qint64 maxCode() const;
    // The width in bits of the next code.
    int codeSize() const;
    // The number of entries.
    int currentSize() const;

    // The bytes of a code's string; empty for a code without an entry.
    QByteArray getData(qint64 code) const;

    // Adds (prefix, byte) as the next code and returns that code, then lets
    // the width grow. With the no-code prefix (the first code after the
    // start or a reset) nothing is added and the byte comes back, but the
    // width follows all the same. A full dictionary adds nothing, logs and
    // returns codeNull().
    qint64 add(qint64 prefix, quint8 byte);

    // Back to the 256 single-byte entries and 8-bit codes.
    void reset();

private:
    int m_maxSize = 0;
    int m_codeSize = 8;
    std::vector<LZWDictNode> m_entries;
};
