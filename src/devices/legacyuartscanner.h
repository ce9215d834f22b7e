#pragma once

#include "devices/abstractdevicescanner.h"
#include "devices/legacyportconfigoptions.h"
#include "devices/serialportlist.h"

#include <QByteArray>
#include <QList>
#include <QSerialPort>

class DeviceContainerProvider;
class QTimer;

// What the three older devices' scanners share: the list of ports, one probe
// port at a time under a 5 s time-out, the events that drive a probe by its
// stage, and the device made on a fresh port when a probe succeeds. The
// concrete scanners give the exchange (ZelkUARTECGScanner,
// PaskUARTScanner, ZelkUARTScanner).
//
// Any port error ends the port; the next port starts from the event loop;
// a scan asked for while one runs is ignored.
class LegacyUARTScanner : public AbstractDeviceScanner
{
    Q_OBJECT
public:
    static constexpr int FailedStage = 255;

    bool supports(DeviceConnectionType connectionType) const override;
    using AbstractDeviceScanner::supports;

    // Test seams.
    void setPortTimeout(int milliseconds) { m_portTimeoutMs = milliseconds; }
    void setContainerProvider(DeviceContainerProvider* provider) { m_provider = provider; }
    bool isScanning() const { return m_scanning; }

public slots:
    void scanDevices() override;
    void scanDevices(DeviceConnectionType connectionTypeFlags) override;
    void scanDevices(AdvancedDeviceSearchOptions* options) override;
    void stopScan() override;

protected:
    LegacyUARTScanner(int normalSpeed, int memorySpeed, QObject* parent);

    // The probe's own steps.
    virtual void logScanStart(const QList<SerialPortList::Port>&) { }
    virtual bool openProbe(); // opens m_port; false on failure
    virtual void beginProbe() = 0; // sends the first command
    virtual void onSent() = 0; // all bytes written, by stage
    virtual void onData(const QByteArray& bytes) = 0; // bytes read, by stage
    virtual void logFailure() = 0;
    virtual CompoundDevice* createDevice(QSerialPort* port, DeviceContainerProvider* provider) = 0;
    virtual int foundSpeed() const { return m_normalSpeed; }
    virtual void beforeFinish() { }
    // A failed probe after the device opened its memory: 0x61 first.
    bool closeMemoryBeforeFinish();
    // Sets the probe port to the memory speed and logs whether it took.
    void switchToMemorySpeed();

    void write(const QByteArray& bytes);
    void succeed();
    void fail() { onFail(); }

    QList<LegacyPortConfigOptions> m_ports;
    QString m_portName;
    int m_normalSpeed;
    int m_memorySpeed;
    QSerialPort* m_port = nullptr;
    int m_stage = FailedStage;
    QByteArray m_accumulator;
    QTimer* m_timer = nullptr;
    bool m_memoryMode = false;
    bool m_scanning = false;
    bool m_closing = false;
    // A command is on its way out; bytes that come meanwhile wait for its
    // report (a quick device answers before the port reports the write).
    bool m_awaitingWrite = false;
    QByteArray m_early;
    int m_portTimeoutMs = 5000;
    DeviceContainerProvider* m_provider = nullptr;

protected slots:
    void startPortScan();
    void onDataReady();
    void onDataSent(qint64 numBytes);
    void onScanPortFinish();
    void onFail();

private:
    void fullScan();
};

