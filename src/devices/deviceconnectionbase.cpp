/*
 * Builds the connection value; the default constructor delegates to the full one, so a connection
 * nobody filled in has the type None and prints as "unavailable(UNKNOWN)".
 */
#include "devices/deviceconnectionbase.h"

DeviceConnectionBase::DeviceConnectionBase()
    : DeviceConnectionBase(QStringLiteral("неизвестное устройство"), DeviceConnectionType::None,
        QStringLiteral("unavailable"))
{ }

DeviceConnectionBase::DeviceConnectionBase(
    const QString& modelId, DeviceConnectionType type, const QString& connectionName)
    : m_modelId(modelId)
    , m_connectionType(type)
    , m_connectionName(connectionName)
{ }

QString DeviceConnectionBase::toString() const
{
    return m_connectionName + QStringLiteral("(UNKNOWN)");
}
