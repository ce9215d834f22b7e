#pragma once

#include "devices/packet/vrastcompounddevice.h"
#include "devices/packet/vraststate.h"
#include "model/guardedvalue.h"

#include <QPointer>

class QTimer;
class UserSettingsManager;
class VrastPacketConnection;

// The twelve-channel computer electrocardiograph as the workstation drives
// it: found, opened, kept alive by pings and configured (filters, demo mode).
// Its identity and filter state come from its state replies; after every
// acknowledged filter change the state is asked for again. No samples, no
// files.
//
// Lives in the device thread; the getters read guarded copies. A connection
// without a parent becomes the device's child.
class DravelDevice : public VrastCompoundDevice
{
    Q_OBJECT
public:
    static constexpr int PingIntervalMs = 500;

    // `settings` = nullptr follows UserSettingsManager::instance().
    DravelDevice(const VrastState& state, VrastPacketConnection* connection,
        QObject* parent = nullptr, UserSettingsManager* settings = nullptr);
    DravelDevice(VrastPacketConnection* connection, QObject* parent = nullptr,
        UserSettingsManager* settings = nullptr);

    DeviceConnectionType connectionType() const override;
    bool connected() const override;
    bool isConfigured() const override;
    bool requiresPrivileges() const override;
    QString modelName() const override;
    QString deviceName() const override;
    QString deviceAddress() const override;
    QString deviceSerial() const override;
    QString deviceOrganization() const override;
    QString deviceInventory() const override;
    DeviceFilterState filterState() const override;
    QString deviceVersionString() const override;
    int deviceChargePercent() const override;
    int lastHeartRate() const override;
    bool hasFileAPI() const override;
    bool hasECGSampler() const override;
    bool hasRheography() const override;
    bool canControlFilters() const override;
    int baseSamplingFrequency() const override;
    int rheographyStep() const override;
    bool hasBatteryCharger() const override;

    DeviceFileListResponse* fileList() override;
    DeviceFileResponse* getFile(const QString& fileName) override;
    DeviceRemoveFileResponse* removeFile(const QString& fileName) override;

    VrastState state() const { return m_state.get(); }
    VrastPacketConnection* connection() const { return m_connection; }

    // Call in the device's thread or before the device moves there.
    void setPingInterval(int milliseconds);

public slots:
    void openDevice(const UARTDeviceConnection& connection) override;
    void openDevice(const LANDeviceConnection& connection) override;
    void openDevice() override;
    void closeDevice() override;
    void setCachedState(QList<VrastStateEntry> cachedState);

    void onPacketAvailable();
    void onPacketSent();
    void onPingResponse();
    void onFilterSetResponse();
    void onDemoModeResponse();
    void onStateResponse(VrastState deviceState);
    void onTimer();
    void onUserSettingsChanged();

private slots:
    void doOpenDevice();
    void doCloseDevice();
    void onConnectionOpened();
    void onConnectionClosed();

private:
    void sendFilterState(const DeviceFilterState& state);
    void sendDemoMode(bool enabled);
    void sendStateCommand();
    void setFilterStateFlags(quint8 flags);
    QString getStateString(VrastStateEntryRole role, const QString& defaultText) const;
    QString getStateString(const QString& entryName, const QString& defaultText) const;
    UserSettingsManager* settings() const;

    QPointer<VrastPacketConnection> m_connection;
    const DeviceConnectionType m_connectionType;
    const QString m_address;
    QTimer* m_pingTimer = nullptr;
    GuardedValue<VrastState> m_state;
    GuardedValue<bool> m_connected { false };
    GuardedValue<DeviceFilterState> m_filterState;
    bool m_demoModeSent = false; // device thread only
    UserSettingsManager* m_settings = nullptr;
};
