#pragma once

#include "devices/deviceconnectionbase.h"

#include <QMetaType>

// A device reached through a serial port: the port's device name and baud
// rate. The connection type is always UART.
class UARTDeviceConnection : public DeviceConnectionBase
{
public:
    UARTDeviceConnection();
    UARTDeviceConnection(const QString& modelId, const QString& connectionName,
        const QString& uartDevice, int baudRate);

    QString uartDevice() const { return m_uartDevice; }
    void setUartDevice(const QString& device) { m_uartDevice = device; }
    // 0 until set: a default connection names no rate.
    int baudRate() const { return m_baudRate; }
    void setBaudRate(int rate) { m_baudRate = rate; }

private:
    QString m_uartDevice;
    int m_baudRate = 0;
};

Q_DECLARE_METATYPE(UARTDeviceConnection)
