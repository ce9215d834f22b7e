#pragma once

#include "devices/legacyuartscanner.h"

// Finds the single-channel device by starting and stopping its sample
// stream at 230400 baud.
class ZelkUARTECGScanner : public LegacyUARTScanner
{
    Q_OBJECT
public:
    explicit ZelkUARTECGScanner(QObject* parent = nullptr);

public slots:
    // Stops a stream the probe has started (0xA5) and ends the port.
    void stopScan() override;

protected:
    void logScanStart(const QList<SerialPortList::Port>& ports) override;
    bool openProbe() override;
    void beginProbe() override;
    void onSent() override;
    void onData(const QByteArray& bytes) override;
    void logFailure() override;
    CompoundDevice* createDevice(QSerialPort* port, DeviceContainerProvider* provider) override;
    void beforeFinish() override;

private:
    void readAway(const char* what);
    bool m_startSent = false;
};
