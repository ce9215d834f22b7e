#pragma once

#include "devices/legacyserialdevice.h"

// The single-channel portable electrocardiograph on a serial port: 230400
// baud, memory mode at 3000000, samples scaled by 1.6125.
class ZelkDevice : public LegacySerialDevice
{
    Q_OBJECT
public:
    ZelkDevice(QSerialPort* port, DeviceContainerProvider* provider, QObject* parent = nullptr);

    QString modelName() const override;

    static LegacyDeviceProfile defaultProfile();
};
