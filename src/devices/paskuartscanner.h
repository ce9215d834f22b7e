#pragma once

#include "devices/legacyuartscanner.h"

// Finds the three-channel device through its memory mode at 921600 baud:
// start memory, file list and confirm, then stop memory.
class PaskUARTScanner : public LegacyUARTScanner
{
    Q_OBJECT
public:
    explicit PaskUARTScanner(QObject* parent = nullptr);
    ~PaskUARTScanner() override;

protected:
    void beginProbe() override;
    void onSent() override;
    void onData(const QByteArray& bytes) override;
    void logFailure() override;
    CompoundDevice* createDevice(QSerialPort* port, DeviceContainerProvider* provider) override;
};
