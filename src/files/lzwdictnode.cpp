/*
 * Holds a prefix code and its appended byte and returns both unchanged.
 */
#include "files/lzwdictnode.h"

LZWDictNode::LZWDictNode(qint64 code, quint8 value)
    : m_code(code)
    , m_value(value)
{ }

qint64 LZWDictNode::code() const
{
    return m_code;
}

quint8 LZWDictNode::value() const
{
    return m_value;
}
