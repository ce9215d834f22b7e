#pragma once

#include "devices/deviceconnectionbase.h"

#include <QHostAddress>
#include <QMetaType>

#include <cstdint>

// The protocol spoken over a LAN connection. Only one is known so far.
enum class LANDeviceConnectionProtocolType : std::int32_t {
    Default = 0,
};

// A device reached over the local network: host address and port. The
// connection type is always LAN.
class LANDeviceConnection : public DeviceConnectionBase
{
public:
    LANDeviceConnection();
    LANDeviceConnection(const QString& modelId, const QString& connectionName,
        LANDeviceConnectionProtocolType protocolType, const QHostAddress& hostAddress,
        quint16 hostPort);

    LANDeviceConnectionProtocolType protocolType() const { return m_protocolType; }
    void setProtocolType(LANDeviceConnectionProtocolType type) { m_protocolType = type; }
    QHostAddress hostAddress() const { return m_hostAddress; }
    void setHostAddress(const QHostAddress& address) { m_hostAddress = address; }
    quint16 hostPort() const { return m_hostPort; }
    void setHostPort(quint16 port) { m_hostPort = port; }

private:
    LANDeviceConnectionProtocolType m_protocolType = LANDeviceConnectionProtocolType::Default;
    QHostAddress m_hostAddress { QHostAddress::LocalHost };
    quint16 m_hostPort = 80;
};

Q_DECLARE_METATYPE(LANDeviceConnectionProtocolType)
Q_DECLARE_METATYPE(LANDeviceConnection)
