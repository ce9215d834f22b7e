#pragma once

#include <QString>
#include <QUuid>

// The device part of a database search: part of the serial (any case; empty
// means any) and the device row's Id (null means any).
class DeviceDBSearchCriteria
{
public:
    DeviceDBSearchCriteria() = default;
    DeviceDBSearchCriteria(const QString& serial, const QUuid& id);

    QString serial() const { return m_serial; }
    QUuid id() const { return m_id; }
    void setSerial(const QString& serial) { m_serial = serial; }
    void setId(const QUuid& id) { m_id = id; }

private:
    QString m_serial;
    QUuid m_id;
};
