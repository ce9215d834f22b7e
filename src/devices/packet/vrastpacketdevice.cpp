/*
 * Drives a packet connection on behalf of a device. Public open and close requests are queued into
 * the device's thread, and the connection's signals then move the device on: opened marks it
 * connected, sends filters and demo mode and starts the ping; closed undoes this. Received
 * payloads are drained in a loop and handed to handlePayload. State, connected flag and filters
 * sit in guarded values, while the timer, m_demoModeSent and m_closeRequested belong to the device
 * thread alone.
 */
#include "devices/packet/vrastpacketdevice.h"

#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/packet/vrastcommandconverter.h"
#include "devices/packet/vrastpacketconnection.h"
#include "settings/usersettingsmanager.h"

#include <QMetaObject>
#include <QTimer>

// Connection type and address are copied once, so their getters never touch the connection and
// still answer after it is gone. A null connection gives None and an empty address.
VrastPacketDevice::VrastPacketDevice(const VrastState& state, VrastPacketConnection* connection,
    QObject* parent, UserSettingsManager* settings)
    : VrastCompoundDevice(parent)
    , m_connection(connection)
    , m_connectionType(connection ? connection->connectionType() : DeviceConnectionType::None)
    , m_address(connection ? connection->address() : QString())
    , m_state(state)
    , m_settings(settings)
{
    m_pingTimer = new QTimer(this);
    m_pingTimer->setInterval(PingIntervalMs);
    m_pingTimer->setSingleShot(false);
    if (m_connection) {
        // QObject allows a parent only within the same thread. As a child the connection follows
        // the device through moveToThread and is deleted with it.
        if (!m_connection->parent() && m_connection->thread() == thread()) {
            m_connection->setParent(this);
        }
        connect(m_connection, &VrastPacketConnection::opened, this,
            &VrastPacketDevice::onConnectionOpened);
        connect(m_connection, &VrastPacketConnection::closed, this,
            &VrastPacketDevice::onConnectionClosed);
        connect(m_connection, &VrastPacketConnection::errorOccurred, this,
            &VrastPacketDevice::onConnectionError);
        connect(m_connection, &VrastPacketConnection::packetReceived, this,
            &VrastPacketDevice::onPacketAvailable);
    }
    // Queued, so the handler runs from the device thread's event loop whichever thread changed the
    // settings.
    connect(this->settings(), &UserSettingsManager::settingsChanged, this,
        &VrastPacketDevice::onUserSettingsChanged, Qt::QueuedConnection);
    connect(m_pingTimer, &QTimer::timeout, this, &VrastPacketDevice::onTimer);
}

UserSettingsManager* VrastPacketDevice::settings() const
{
    return m_settings ? m_settings : UserSettingsManager::instance();
}

void VrastPacketDevice::setPingInterval(int milliseconds)
{
    m_pingTimer->setInterval(milliseconds);
}

DeviceConnectionType VrastPacketDevice::connectionType() const
{
    return m_connectionType;
}

bool VrastPacketDevice::connected() const
{
    return m_connected.get();
}

bool VrastPacketDevice::isConfigured() const
{
    return true;
}

bool VrastPacketDevice::requiresPrivileges() const
{
    return false;
}

QString VrastPacketDevice::deviceName() const
{
    return getStateString(VrastStateEntryRole::DeviceName, tr(""));
}

QString VrastPacketDevice::deviceAddress() const
{
    return m_address;
}

QString VrastPacketDevice::deviceSerial() const
{
    return getStateString(VrastStateEntryRole::SerialNumber, QString());
}

QString VrastPacketDevice::deviceOrganization() const
{
    return getStateString(VrastStateEntryRole::OrganisationName, QString());
}

QString VrastPacketDevice::deviceInventory() const
{
    return getStateString(VrastStateEntryRole::InventoryNumber, QString());
}

DeviceFilterState VrastPacketDevice::filterState() const
{
    return m_filterState.get();
}

QString VrastPacketDevice::deviceVersionString() const
{
    return getStateString(VrastStateEntryRole::FirmwareVersion, QString());
}

bool VrastPacketDevice::hasFileAPI() const
{
    return false;
}

// Depends on the transport alone: false over Bluetooth LE, true for any other type, None included.
bool VrastPacketDevice::hasECGSampler() const
{
    return m_connectionType != DeviceConnectionType::BLE;
}

bool VrastPacketDevice::canControlFilters() const
{
    return true;
}

int VrastPacketDevice::baseSamplingFrequency() const
{
    return 500;
}

bool VrastPacketDevice::hasBatteryCharger() const
{
    return true;
}

DeviceFileListResponse* VrastPacketDevice::fileList()
{
    auto* response = new DeviceFileListResponse;
    response->setComplete();
    return response;
}

DeviceFileResponse* VrastPacketDevice::getFile(const QString&)
{
    auto* response = new DeviceFileResponse;
    response->setError(tr("Загрузка файлов не поддерживается"));
    return response;
}

DeviceRemoveFileResponse* VrastPacketDevice::removeFile(const QString&)
{
    auto* response = new DeviceRemoveFileResponse;
    response->setError(tr("Удаление файлов не поддерживается"));
    return response;
}

void VrastPacketDevice::openDevice(const UARTDeviceConnection&) { }

void VrastPacketDevice::openDevice(const LANDeviceConnection&) { }

// Returns before anything is opened; doOpenDevice runs later from the device thread's event loop,
// so this may be called from another thread. It is found by name and must stay a slot.
void VrastPacketDevice::openDevice()
{
    QMetaObject::invokeMethod(this, "doOpenDevice", Qt::QueuedConnection);
}

void VrastPacketDevice::closeDevice()
{
    QMetaObject::invokeMethod(this, "doCloseDevice", Qt::QueuedConnection);
}

void VrastPacketDevice::setCachedState(QList<VrastStateEntry> cachedState)
{
    m_state.set(VrastState(cachedState));
}

void VrastPacketDevice::doOpenDevice()
{
    beforeOpening();
    if (!m_connection) {
        return;
    }
    // A flag left from an earlier close would make a later loss of the connection look requested.
    m_closeRequested = false;
    // A connection that is already open will not announce an opening to wait for, so the handler
    // is called directly and the same start-up commands go out.
    if (m_connection->isOpen()) {
        onConnectionOpened();
    } else {
        m_connection->open();
    }
}

void VrastPacketDevice::onConnectionOpened()
{
    // Set before the signal, so that a slot asking connected() gets true.
    m_connected.set(true);
    emit deviceConnected();
    const UserSettings user = settings()->userSettings();
    sendFilterState(user.deviceFilterState());
    // Remembered so that onUserSettingsChanged can tell a real change of the demo mode from a
    // change of some other setting.
    m_demoModeSent = user.ecgPreferenceSettings().enableDemoMode();
    sendDemoMode(m_demoModeSent);
    if (!m_pingTimer->isActive()) {
        m_pingTimer->start();
    }
}

void VrastPacketDevice::doCloseDevice()
{
    beforeClosing();
    m_pingTimer->stop();
    if (m_connection && m_connection->isOpen()) {
        // Set before close(), which may emit closed() before it returns; onConnectionClosed reads
        // the flag. With no open connection it stays unset, as no closed() would come to reset it.
        m_closeRequested = true;
        m_connection->close();
    }
}

void VrastPacketDevice::onConnectionClosed()
{
    m_pingTimer->stop();
    // The hook runs before the flag is reset, and while connected() still returns true. A
    // connection lost by itself passes false here.
    afterClosed(m_closeRequested);
    m_closeRequested = false;
    m_connected.set(false);
    emit deviceDisconnected();
}

// Leaves the connected flag and the ping timer alone; those change when closed() arrives.
void VrastPacketDevice::onConnectionError(int errorCode, QString errorMessage)
{
    emit errorOccurred(errorCode, errorMessage);
    afterError(errorMessage);
}

void VrastPacketDevice::onPacketAvailable()
{
    QByteArray payload;
    // One signal may stand for several payloads, so reading goes on until readPacket returns
    // false. The connection is checked on each pass because handling a payload may delete it. An
    // empty payload is skipped without ending the loop.
    while (m_connection && m_connection->readPacket(payload)) {
        if (!payload.isEmpty()) {
            handlePayload(payload);
        }
    }
}

void VrastPacketDevice::onPingResponse() { }

void VrastPacketDevice::onTimer()
{
    writePacket(VrastCommandConverter::createPingCommand());
}

void VrastPacketDevice::onUserSettingsChanged()
{
    const UserSettings user = settings()->userSettings();
    if (m_connected.get()) {
        // Compared with the stored filter state, which sendFilterState does not update. Until
        // storeFilterState records the user's choice, every settings change sends the filters
        // again.
        if (!(user.deviceFilterState() == m_filterState.get())) {
            sendFilterState(user.deviceFilterState());
        }
        // Compared with the last value sent: after false was sent, switching to true sends one
        // command, and later changes of other settings send none.
        if (user.ecgPreferenceSettings().enableDemoMode() != m_demoModeSent) {
            m_demoModeSent = user.ecgPreferenceSettings().enableDemoMode();
            sendDemoMode(m_demoModeSent);
        }
    }
    // Called while disconnected too, so a subclass keeps up with settings changed before opening.
    userSettingsRead(user);
}

// Without a connection the packet is dropped silently, so callers need no check of their own.
void VrastPacketDevice::writePacket(const QByteArray& packet)
{
    if (m_connection) {
        m_connection->writePacket(packet);
    }
}

void VrastPacketDevice::sendFilterState(const DeviceFilterState& state)
{
    writePacket(VrastCommandConverter::createSetFiltersCommand(state));
}

void VrastPacketDevice::sendDemoMode(bool enabled)
{
    writePacket(VrastCommandConverter::createSetDemoModeCommand(enabled));
}

// Stored before the signal, so that a slot reading filterState() gets the new value. The signal is
// emitted even when the value is unchanged.
void VrastPacketDevice::storeFilterState(const DeviceFilterState& state)
{
    m_filterState.set(state);
    emit deviceFilterStateChanged();
}

QString VrastPacketDevice::getStateString(VrastStateEntryRole role, const QString& defaultText) const
{
    return m_state.get().getString(role, defaultText);
}
