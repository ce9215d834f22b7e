#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QtGlobal>

// One record of a device's parameter-change packet: a parameter id and its
// value bytes (possibly none).
class VrastParameterRecord
{
public:
    VrastParameterRecord() = default;
    VrastParameterRecord(quint16 id, const QByteArray& value)
        : m_id(id)
        , m_value(value)
    { }

    quint16 id() const { return m_id; }
    QByteArray value() const { return m_value; }
    // The first value byte, 0 when the value is empty.
    quint8 firstByte() const { return m_value.isEmpty() ? 0 : static_cast<quint8>(m_value.at(0)); }

    bool operator==(const VrastParameterRecord& other) const
    {
        return m_id == other.m_id && m_value == other.m_value;
    }
    bool operator!=(const VrastParameterRecord& other) const { return !(*this == other); }

private:
    quint16 m_id = 0;
    QByteArray m_value;
};

Q_DECLARE_METATYPE(VrastParameterRecord)
