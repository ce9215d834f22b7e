#pragma once

#include "devices/packet/vrastcompounddevice.h"
#include "devices/packet/vrastpacketconnection.h"
#include "devices/packet/vraststate.h"
#include "model/guardedvalue.h"

#include <QByteArray>
#include <QPointer>

class QTimer;
class UserSettings;
class UserSettingsManager;

// What the two twelve-channel devices share over their packet connection:
// opening and closing the connection, the user's filters and demo mode sent
// on opening and whenever the user changes them, a ping every 500 ms while
// open, the identity read from the state record, and the answers of a device
// without files. The device of each family adds its own payloads and its
// own steps through the hooks below.
//
// Lives in the device thread; the getters read guarded copies and may be
// called from any thread. A connection without a parent becomes the device's
// child.
class VrastPacketDevice : public VrastCompoundDevice
{
    Q_OBJECT
public:
    static constexpr int PingIntervalMs = 500;

    DeviceConnectionType connectionType() const override;
    bool connected() const override;
    bool isConfigured() const override;
    bool requiresPrivileges() const override;
    QString deviceName() const override;
    QString deviceAddress() const override;
    QString deviceSerial() const override;
    QString deviceOrganization() const override;
    QString deviceInventory() const override;
    DeviceFilterState filterState() const override;
    QString deviceVersionString() const override;
    bool hasFileAPI() const override;
    bool hasECGSampler() const override;
    bool canControlFilters() const override;
    int baseSamplingFrequency() const override;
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
    void onPingResponse();
    void onTimer();
    void onUserSettingsChanged();

protected:
    // `settings` = nullptr follows UserSettingsManager::instance().
    VrastPacketDevice(const VrastState& state, VrastPacketConnection* connection,
        QObject* parent, UserSettingsManager* settings);

    // One payload received (never empty).
    virtual void handlePayload(const QByteArray& payload) = 0;
    // Before the connection is opened.
    virtual void beforeOpening() { }
    // Before the connection is closed on request.
    virtual void beforeClosing() { }
    // The connection has closed; `requested` when closeDevice() closed it.
    virtual void afterClosed(bool requested) { Q_UNUSED(requested) }
    // The connection failed (already reported by errorOccurred()).
    virtual void afterError(const QString& errorMessage) { Q_UNUSED(errorMessage) }
    // The user's settings, read on every change.
    virtual void userSettingsRead(const UserSettings& user) { Q_UNUSED(user) }

    void writePacket(const QByteArray& packet);
    void sendFilterState(const DeviceFilterState& state);
    void sendDemoMode(bool enabled);
    // Stores the filter state and announces it.
    void storeFilterState(const DeviceFilterState& state);
    void storeState(const VrastState& state) { m_state.set(state); }
    QString getStateString(VrastStateEntryRole role, const QString& defaultText) const;
    UserSettingsManager* settings() const;

private slots:
    void doOpenDevice();
    void doCloseDevice();
    void onConnectionOpened();
    void onConnectionClosed();
    void onConnectionError(int errorCode, QString errorMessage);

private:
    QPointer<VrastPacketConnection> m_connection;
    const DeviceConnectionType m_connectionType;
    const QString m_address;
    GuardedValue<VrastState> m_state;
    GuardedValue<bool> m_connected { false };
    GuardedValue<DeviceFilterState> m_filterState;
    UserSettingsManager* m_settings = nullptr;

    // Device thread only.
    QTimer* m_pingTimer = nullptr;
    bool m_demoModeSent = false;
    bool m_closeRequested = false;
};
