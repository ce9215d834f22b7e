/*
 * Fills in a LAN connection; the default constructor keeps the members' initial values, so such a
 * connection points at the local host, port 80.
 */
#include "devices/landeviceconnection.h"

LANDeviceConnection::LANDeviceConnection()
    : DeviceConnectionBase(
        QStringLiteral("unknown"), DeviceConnectionType::LAN, QStringLiteral("unknown lan device"))
{ }

LANDeviceConnection::LANDeviceConnection(const QString& modelId, const QString& connectionName,
    LANDeviceConnectionProtocolType protocolType, const QHostAddress& hostAddress, quint16 hostPort)
    : DeviceConnectionBase(modelId, DeviceConnectionType::LAN, connectionName)
    , m_protocolType(protocolType)
    , m_hostAddress(hostAddress)
    , m_hostPort(hostPort)
{ }
