#pragma once

#include "model/devicefilterstate.h"

#include <QMetaType>
#include <QRandomGenerator>
#include <QString>

// The device that took a record: serial number, model name, firmware version
// and the state of its filters at the time.
class DeviceRecord
{
public:
    DeviceRecord() = default;
    DeviceRecord(const QString& serial, const QString& name, const QString& version,
        const DeviceFilterState& filterState)
        : m_serial(serial)
        , m_name(name)
        , m_version(version)
        , m_filterState(filterState)
    { }

    QString serial() const { return m_serial; }
    void setSerial(const QString& serial) { m_serial = serial; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString version() const { return m_version; }
    void setVersion(const QString& version) { m_version = version; }
    DeviceFilterState filterState() const { return m_filterState; }
    void setFilterState(const DeviceFilterState& filterState) { m_filterState = filterState; }

    // A random test record: a model name from the pool, then a serial from
    // generateRandomDeviceSerial, version "v0.01", filters disabled.
    static DeviceRecord generateRandom(QRandomGenerator* generator = QRandomGenerator::global());

    bool operator==(const DeviceRecord& other) const
    {
        return m_serial == other.m_serial && m_name == other.m_name && m_version == other.m_version
            && m_filterState == other.m_filterState;
    }
    bool operator!=(const DeviceRecord& other) const { return !(*this == other); }

private:
    QString m_serial;
    QString m_name;
    QString m_version;
    DeviceFilterState m_filterState;
};

Q_DECLARE_METATYPE(DeviceRecord)
