#pragma once

#include <QtGlobal>

// One entry of the LZW dictionary of device memory files: the code of the
// string it extends and the byte appended to it. The 256 single-byte entries
// carry the decoder's no-code value as their prefix.
class LZWDictNode
{
public:
    LZWDictNode() = default;
    LZWDictNode(qint64 code, quint8 value);

    qint64 code() const;
    quint8 value() const;

private:
    qint64 m_code = -1;
    quint8 m_value = 0;
};
