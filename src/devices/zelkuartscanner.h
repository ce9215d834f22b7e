#pragma once

#include "devices/legacyuartscanner.h"

class QTimer;

// Finds the single-channel device through its memory mode (3000000 baud),
// with a pause before confirming the file list. Nothing registers it.
class ZelkUARTScanner : public LegacyUARTScanner
{
    Q_OBJECT
public:
    explicit ZelkUARTScanner(QObject* parent = nullptr);
    ~ZelkUARTScanner() override;

    // Test seam: the pause before the confirm byte (1000 ms).
    void setDelay(int milliseconds) { m_delayMs = milliseconds; }

protected:
    void beginProbe() override;
    void onSent() override;
    void onData(const QByteArray& bytes) override;
    void logFailure() override;
    CompoundDevice* createDevice(QSerialPort* port, DeviceContainerProvider* provider) override;
    void beforeFinish() override;

private slots:
    void onDelay();

private:
    QTimer* m_delay = nullptr;
    int m_delayMs = 1000;
};
