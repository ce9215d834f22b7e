/*
 * Builds serial connection descriptions; the default one has placeholder names, an empty device
 * name and rate 0, so it must be filled in before use.
 */
#include "devices/uartdeviceconnection.h"

UARTDeviceConnection::UARTDeviceConnection()
    : DeviceConnectionBase(QStringLiteral("unknown"), DeviceConnectionType::UART,
        QStringLiteral("unknown uart connection"))
{ }

UARTDeviceConnection::UARTDeviceConnection(const QString& modelId, const QString& connectionName,
    const QString& uartDevice, int baudRate)
    : DeviceConnectionBase(modelId, DeviceConnectionType::UART, connectionName)
    , m_uartDevice(uartDevice)
    , m_baudRate(baudRate)
{ }
