#pragma once

// A small reader of the DICOM files the writer makes (explicit VR little
// endian, sequences and items of undefined length), for checking them
// element by element. Every element is listed with the tags of the sequences
// around it; the item number of each level is kept too.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstdint>

namespace dicomtest {

inline quint32 tag(quint16 group, quint16 element)
{
    return (static_cast<quint32>(group) << 16) | element;
}

struct Element
{
    QList<quint32> path;   // enclosing sequence tags, outermost first
    QList<int> items;      // item index in each enclosing sequence
    quint32 tag = 0;
    QString vr;
    QByteArray value;      // raw value bytes, padding included
    QString text() const { return QString::fromUtf8(value); }
};

class Reader
{
public:
    // Parses the file; ok() tells whether every byte was accounted for.
    explicit Reader(const QByteArray& file)
        : m_bytes(file)
    {
        if (file.size() < 132 || file.mid(128, 4) != "DICM")
            return;
        m_pos = 132;
        m_ok = readElements({}, {}, false) && m_pos == m_bytes.size();
    }

    bool ok() const { return m_ok; }
    const QList<Element>& elements() const { return m_elements; }

    // The elements with this tag at any depth, in file order.
    QList<Element> all(quint32 wanted) const
    {
        QList<Element> found;
        for (const Element& e : m_elements)
            if (e.tag == wanted)
                found.append(e);
        return found;
    }
    // The first element with this tag at the top level (or empty).
    Element top(quint32 wanted) const
    {
        for (const Element& e : m_elements)
            if (e.tag == wanted && e.path.isEmpty())
                return e;
        return Element();
    }
    bool hasTop(quint32 wanted) const
    {
        for (const Element& e : m_elements)
            if (e.tag == wanted && e.path.isEmpty())
                return true;
        return false;
    }

private:
    bool have(qint64 n) const { return m_pos + n <= m_bytes.size(); }
    quint16 u16()
    {
        const quint16 v = qFromLittleEndian<quint16>(m_bytes.constData() + m_pos);
        m_pos += 2;
        return v;
    }
    quint32 u32()
    {
        const quint32 v = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return v;
    }

    // Reads elements until the end (top level) or an item delimitation.
    bool readElements(const QList<quint32>& path, const QList<int>& items, bool inItem)
    {
        while (m_pos < m_bytes.size()) {
            if (!have(8))
                return false;
            const quint16 group = u16();
            const quint16 element = u16();
            if (group == 0xFFFE) {
                const quint32 length = u32();
                return inItem && element == 0xE00D && length == 0;
            }
            const QString vr = QString::fromLatin1(m_bytes.mid(m_pos, 2));
            m_pos += 2;
            qint64 length = 0;
            if (vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN") {
                if (!have(6) || u16() != 0)
                    return false;
                length = u32();
            } else {
                if (!have(2))
                    return false;
                length = u16();
            }
            Element e;
            e.path = path;
            e.items = items;
            e.tag = tag(group, element);
            e.vr = vr;
            if (vr == "SQ") {
                if (length != 0xFFFFFFFF)
                    return false;
                m_elements.append(e);
                if (!readItems(path + QList<quint32>{e.tag}, items))
                    return false;
                continue;
            }
            if (!have(length))
                return false;
            e.value = m_bytes.mid(static_cast<int>(m_pos), static_cast<int>(length));
            m_pos += length;
            m_elements.append(e);
        }
        return !inItem;
    }

    bool readItems(const QList<quint32>& path, const QList<int>& items)
    {
        int index = 0;
        while (have(8)) {
            const quint16 group = u16();
            const quint16 element = u16();
            const quint32 length = u32();
            if (group != 0xFFFE)
                return false;
            if (element == 0xE0DD)
                return length == 0;
            if (element != 0xE000 || length != 0xFFFFFFFF)
                return false;
            if (!readElements(path, items + QList<int>{index}, true))
                return false;
            ++index;
        }
        return false;
    }

    QByteArray m_bytes;
    qint64 m_pos = 0;
    bool m_ok = false;
    QList<Element> m_elements;
};

} // namespace dicomtest
