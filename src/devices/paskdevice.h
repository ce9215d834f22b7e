#pragma once

#include "devices/legacyserialdevice.h"

// The three-channel electrocardiograph on a serial port: 921600 baud in both
// modes, samples scaled by 1.9; a file list ends with a pause instead of the
// stop byte, and a transfer with one more confirm byte.
class PaskDevice : public LegacySerialDevice
{
    Q_OBJECT
public:
    PaskDevice(QSerialPort* port, DeviceContainerProvider* provider, QObject* parent = nullptr);

    QString modelName() const override;

    static LegacyDeviceProfile defaultProfile();
};
