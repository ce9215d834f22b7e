#pragma once

#include "devices/abstractdevicescanner.h"

#include <QBluetoothDeviceInfo>
#include <QList>

class BleDiscoveryAgent;
class FFProtoBLEConnection;
class QTimer;
class UserSettingsManager;

// The scanner of twelve-channel devices over Bluetooth LE. A scan reports
// started and finished at once: the discovery agent and the scan timer are
// never started here. The handlers say what a running discovery does: every
// device that advertises the device service gets a probe connection; when
// the agent finishes all probes open, each writes the state command, a valid
// state gives a configuration device on a fresh connection, and the scan
// finishes (once) when the last probe is gone.
class DravelBLEScanner : public AbstractDeviceScanner
{
    Q_OBJECT
public:
    static constexpr int ScanTimeoutMs = 10000;

    explicit DravelBLEScanner(QObject* parent = nullptr);

    bool supports(DeviceConnectionType connectionType) const override;

    // Seams for tests.
    void setScanTimeout(int milliseconds);
    void setUserSettingsManager(UserSettingsManager* settings) { m_settings = settings; }
    BleDiscoveryAgent* discoveryAgent() const { return m_agent; }
    QList<FFProtoBLEConnection*> activeConnections() const { return m_activeConnections; }

public slots:
    void scanDevices() override;
    void scanDevices(DeviceConnectionType connectionTypeFlags) override;
    void scanDevices(AdvancedDeviceSearchOptions* options) override;
    void stopScan() override;

    void onDeviceDiscovered(QBluetoothDeviceInfo device);
    void onDeviceUpdated(QBluetoothDeviceInfo device, QBluetoothDeviceInfo::Fields updatedFields);
    void onDiscoveryError(QString errorName);
    void onDiscoveryComplete();
    void onDiscoveryCancel();
    void onTimeout();
    void onConnectionOpened(FFProtoBLEConnection* pConn);
    void onConnectionClosed(FFProtoBLEConnection* pConn);
    void onConnectionData(FFProtoBLEConnection* pConn);
    void onConnectionError(FFProtoBLEConnection* pConn, int errorCode, QString errorText);

private:
    void removeConnection(FFProtoBLEConnection* pConn);
    void removeAllActiveConnections();
    void finishScan();

    QTimer* m_timer = nullptr;
    BleDiscoveryAgent* m_agent = nullptr;
    QList<FFProtoBLEConnection*> m_activeConnections;
    bool m_finishReported = false;
    UserSettingsManager* m_settings = nullptr;
};
