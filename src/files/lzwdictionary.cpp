#include "files/lzwdictionary.h"

#include <QDebug>

#include <algorithm>

LZWDictionary::LZWDictionary(int size)
    : m_maxSize(size)
{
    reset();
}

qint64 LZWDictionary::codeNull() const
{
    return m_maxSize;
}

int LZWDictionary::maxSize() const
{
    return m_maxSize;
}

qint64 LZWDictionary::maxCode() const
{
    return static_cast<qint64>(m_entries.size()) - 1;
}

int LZWDictionary::codeSize() const
{
    return m_codeSize;
}

int LZWDictionary::currentSize() const
{
    return static_cast<int>(m_entries.size());
}

QByteArray LZWDictionary::getData(qint64 code) const
{
    QByteArray data;
    const qint64 count = static_cast<qint64>(m_entries.size());
    // A string is never longer than the table; the bound also ends the walk
    // over entries added with a prefix that does not lead back to a byte.
    qint64 current = code;
    while (current >= 0 && current < count && data.size() < count) {
        const LZWDictNode& node = m_entries[static_cast<std::size_t>(current)];
        data.append(static_cast<char>(node.value()));
        if (node.code() == codeNull())
            break;
        current = node.code();
    }
    // Collected from the last byte to the first.
    std::reverse(data.begin(), data.end());
    return data;
}

qint64 LZWDictionary::add(qint64 prefix, quint8 byte)
{
    qint64 result = byte;
    if (prefix != codeNull()) {
        if (static_cast<qint64>(m_entries.size()) >= m_maxSize) {
            qDebug() << "LZWDictionary::add: словарь переполнен!\n";
            return codeNull();
        }
        m_entries.emplace_back(prefix, byte);
        result = maxCode();
    }
    if (maxCode() + 1 == (qint64(1) << m_codeSize))
        ++m_codeSize;
    return result;
}

void LZWDictionary::reset()
{
    m_codeSize = 8;
    m_entries.clear();
    m_entries.reserve(256);
    for (int i = 0; i < 256; ++i)
        m_entries.emplace_back(codeNull(), static_cast<quint8>(i));
}
