#pragma once

#include "devices/deviceconnectiontype.h"

#include <QString>

// What a device is reached through: the model, the transport and a name for
// the connection. A plain copyable value; LANDeviceConnection and
// UARTDeviceConnection add their transport's address.
class DeviceConnectionBase
{
public:
    DeviceConnectionBase();
    DeviceConnectionBase(
        const QString& modelId, DeviceConnectionType type, const QString& connectionName);
    DeviceConnectionBase(const DeviceConnectionBase&) = default;
    DeviceConnectionBase& operator=(const DeviceConnectionBase&) = default;
    virtual ~DeviceConnectionBase() = default;

    QString modelId() const { return m_modelId; }
    DeviceConnectionType connectionType() const { return m_connectionType; }
    QString connectionName() const { return m_connectionName; }
    void setConnectionName(const QString& name) { m_connectionName = name; }

    // The connection name followed directly by "(UNKNOWN)".
    virtual QString toString() const;

private:
    QString m_modelId;
    DeviceConnectionType m_connectionType = DeviceConnectionType::None;
    QString m_connectionName;
};
