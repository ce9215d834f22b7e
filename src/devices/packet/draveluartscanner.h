#pragma once

#include "devices/abstractdevicescanner.h"

#include <QPointer>
#include <QStringList>

class FFProtoDeviceConnection;
class QSerialPort;
class QTimer;
class UserSettingsManager;

// Probes every serial port of the system for a twelve-channel device: opens
// it at 921600 baud, writes the state command and waits up to 3 s for a valid
// state reply. A device that answers gets a fresh connection on the same port
// ("E…" and "C2…" serials the sampling device, others the configuration
// device). Ports are probed one at a time: only the current probe's reply or
// time-out counts, and a probe's port object dies with the probe.
class DravelUARTScanner : public AbstractDeviceScanner
{
    Q_OBJECT
public:
    static constexpr int ProbeTimeoutMs = 3000;
    static constexpr qint32 BaudRate = 921600;

    explicit DravelUARTScanner(QObject* parent = nullptr);

    bool supports(DeviceConnectionType connectionType) const override;

    // Seams for tests; call in the scanner's thread or before it moves there.
    void setProbeTimeout(int milliseconds);
    void setUserSettingsManager(UserSettingsManager* settings) { m_settings = settings; }

    // A port object for `portName` with the settings of these devices.
    static QSerialPort* makePort(const QString& portName, QObject* parent);

public slots:
    void scanDevices() override;
    void scanDevices(DeviceConnectionType connectionTypeFlags) override;
    void scanDevices(AdvancedDeviceSearchOptions* options) override;
    void stopScan() override;

    void testPort();
    void onDeviceData(QString portName, FFProtoDeviceConnection* pConnection);
    void onDeviceTimeout(QString portName, FFProtoDeviceConnection* pConnection);

private:
    // Ends the current probe: timer stopped, probe closed and deleted.
    // False when `probe` is not the current probe.
    bool endProbe(FFProtoDeviceConnection* probe);
    void onProbeClosed(FFProtoDeviceConnection* probe);

    QStringList m_ports;
    QTimer* m_timer = nullptr;
    QPointer<FFProtoDeviceConnection> m_probe;
    UserSettingsManager* m_settings = nullptr;
};
