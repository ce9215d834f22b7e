#include "devices/packet/draveldevice.h"

#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/packet/vrastcommandconverter.h"
#include "devices/packet/vrastpacketconnection.h"
#include "settings/usersettingsmanager.h"

#include <QMetaObject>
#include <QTimer>

DravelDevice::DravelDevice(const VrastState& state, VrastPacketConnection* connection,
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
        if (!m_connection->parent() && m_connection->thread() == thread()) {
            m_connection->setParent(this);
        }
        connect(m_connection, &VrastPacketConnection::opened, this,
            &DravelDevice::onConnectionOpened);
        connect(m_connection, &VrastPacketConnection::closed, this,
            &DravelDevice::onConnectionClosed);
        connect(m_connection, &VrastPacketConnection::errorOccurred, this,
            &CompoundDevice::errorOccurred);
        connect(m_connection, &VrastPacketConnection::packetReceived, this,
            &DravelDevice::onPacketAvailable);
        connect(m_connection, &VrastPacketConnection::packetSent, this,
            &DravelDevice::onPacketSent);
    }
    connect(this->settings(), &UserSettingsManager::settingsChanged, this,
        &DravelDevice::onUserSettingsChanged, Qt::QueuedConnection);
    connect(m_pingTimer, &QTimer::timeout, this, &DravelDevice::onTimer);

    const QByteArray filters = state.getRawData(VrastStateEntryRole::Filters);
    if (state.hasEntry(VrastStateEntryRole::Filters) && !filters.isEmpty()) {
        setFilterStateFlags(static_cast<quint8>(filters.at(0)));
    }
}

DravelDevice::DravelDevice(VrastPacketConnection* connection, QObject* parent,
    UserSettingsManager* settings)
    : DravelDevice(VrastState(), connection, parent, settings)
{ }

UserSettingsManager* DravelDevice::settings() const
{
    return m_settings ? m_settings : UserSettingsManager::instance();
}

void DravelDevice::setPingInterval(int milliseconds)
{
    m_pingTimer->setInterval(milliseconds);
}

DeviceConnectionType DravelDevice::connectionType() const
{
    return m_connectionType;
}

bool DravelDevice::connected() const
{
    return m_connected.get();
}

bool DravelDevice::isConfigured() const
{
    return true;
}

bool DravelDevice::requiresPrivileges() const
{
    return false;
}

QString DravelDevice::modelName() const
{
    return tr("Дравел-03");
}

QString DravelDevice::deviceName() const
{
    return getStateString(VrastStateEntryRole::DeviceName, tr(""));
}

QString DravelDevice::deviceAddress() const
{
    return m_address;
}

QString DravelDevice::deviceSerial() const
{
    return getStateString(VrastStateEntryRole::SerialNumber, QString());
}

QString DravelDevice::deviceOrganization() const
{
    return getStateString(VrastStateEntryRole::OrganisationName, QString());
}

QString DravelDevice::deviceInventory() const
{
    return getStateString(VrastStateEntryRole::InventoryNumber, QString());
}

DeviceFilterState DravelDevice::filterState() const
{
    return m_filterState.get();
}

QString DravelDevice::deviceVersionString() const
{
    return getStateString(VrastStateEntryRole::FirmwareVersion, QString());
}

int DravelDevice::deviceChargePercent() const
{
    return 0;
}

int DravelDevice::lastHeartRate() const
{
    return 0;
}

bool DravelDevice::hasFileAPI() const
{
    return false;
}

bool DravelDevice::hasECGSampler() const
{
    return m_connectionType != DeviceConnectionType::BLE;
}

bool DravelDevice::hasRheography() const
{
    return m_connectionType != DeviceConnectionType::BLE;
}

bool DravelDevice::canControlFilters() const
{
    return true;
}

int DravelDevice::baseSamplingFrequency() const
{
    return 500;
}

int DravelDevice::rheographyStep() const
{
    return 8;
}

bool DravelDevice::hasBatteryCharger() const
{
    return true;
}

DeviceFileListResponse* DravelDevice::fileList()
{
    auto* response = new DeviceFileListResponse;
    response->setComplete();
    return response;
}

DeviceFileResponse* DravelDevice::getFile(const QString&)
{
    auto* response = new DeviceFileResponse;
    response->setError(tr("Загрузка файлов не поддерживается"));
    return response;
}

DeviceRemoveFileResponse* DravelDevice::removeFile(const QString&)
{
    auto* response = new DeviceRemoveFileResponse;
    response->setError(tr("Удаление файлов не поддерживается"));
    return response;
}

void DravelDevice::openDevice(const UARTDeviceConnection&) { }

void DravelDevice::openDevice(const LANDeviceConnection&) { }

void DravelDevice::openDevice()
{
    QMetaObject::invokeMethod(this, "doOpenDevice", Qt::QueuedConnection);
}

void DravelDevice::closeDevice()
{
    QMetaObject::invokeMethod(this, "doCloseDevice", Qt::QueuedConnection);
}

void DravelDevice::setCachedState(QList<VrastStateEntry> cachedState)
{
    m_state.set(VrastState(cachedState));
}

void DravelDevice::doOpenDevice()
{
    if (!m_connection) {
        return;
    }
    if (m_connection->isOpen()) {
        onConnectionOpened();
    } else {
        m_connection->open();
    }
}

void DravelDevice::onConnectionOpened()
{
    m_connected.set(true);
    emit deviceConnected();
    const UserSettings user = settings()->userSettings();
    sendFilterState(user.deviceFilterState());
    m_demoModeSent = user.ecgPreferenceSettings().enableDemoMode();
    sendDemoMode(m_demoModeSent);
    if (!m_pingTimer->isActive()) {
        m_pingTimer->start();
    }
}

void DravelDevice::doCloseDevice()
{
    m_pingTimer->stop();
    if (m_connection && m_connection->isOpen()) {
        m_connection->close();
    }
}

void DravelDevice::onConnectionClosed()
{
    m_pingTimer->stop();
    m_connected.set(false);
    emit deviceDisconnected();
}

void DravelDevice::onPacketAvailable()
{
    QByteArray payload;
    while (m_connection && m_connection->readPacket(payload)) {
        if (payload.isEmpty()) {
            continue;
        }
        switch (static_cast<VrastCommandType>(static_cast<quint8>(payload.at(0)))) {
        case VrastCommandType::State: {
            const VrastState state = VrastCommandConverter::parseStateCommandResponse(payload);
            if (state.isValid()) {
                onStateResponse(state);
            }
            break;
        }
        case VrastCommandType::GenericResponse: {
            const GenericECCommandResponse reply =
                VrastCommandConverter::parseGenericResponse(payload);
            if (!reply.isOK()) {
                break;
            }
            if (reply.command() == VrastCommandType::Ping) {
                onPingResponse();
            } else if (reply.command() == VrastCommandType::SetFilters) {
                onFilterSetResponse();
            } else if (reply.command() == VrastCommandType::SetDemoMode) {
                onDemoModeResponse();
            }
            break;
        }
        default:
            break;
        }
    }
}

void DravelDevice::onPacketSent() { }

void DravelDevice::onPingResponse() { }

void DravelDevice::onFilterSetResponse()
{
    sendStateCommand();
}

void DravelDevice::onDemoModeResponse() { }

void DravelDevice::onStateResponse(VrastState deviceState)
{
    m_state.set(deviceState);
    const QByteArray filters = deviceState.getRawData(VrastStateEntryRole::Filters);
    if (deviceState.hasEntry(VrastStateEntryRole::Filters) && !filters.isEmpty()) {
        setFilterStateFlags(static_cast<quint8>(filters.at(0)));
    }
}

void DravelDevice::onTimer()
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createPingCommand());
    }
}

void DravelDevice::onUserSettingsChanged()
{
    if (!m_connected.get()) {
        return;
    }
    const UserSettings user = settings()->userSettings();
    if (!(user.deviceFilterState() == m_filterState.get())) {
        sendFilterState(user.deviceFilterState());
    }
    if (user.ecgPreferenceSettings().enableDemoMode() != m_demoModeSent) {
        m_demoModeSent = user.ecgPreferenceSettings().enableDemoMode();
        sendDemoMode(m_demoModeSent);
    }
}

void DravelDevice::sendFilterState(const DeviceFilterState& state)
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createSetFiltersCommand(state));
    }
}

void DravelDevice::sendDemoMode(bool enabled)
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createSetDemoModeCommand(enabled));
    }
}

void DravelDevice::sendStateCommand()
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createStateCommand());
    }
}

void DravelDevice::setFilterStateFlags(quint8 flags)
{
    DeviceFilterState state;
    state.setMainsFilterMode((flags & 1u) ? MainsFilterMode::M50Hz
            : (flags & 2u)               ? MainsFilterMode::M60Hz
                                         : MainsFilterMode::MDisabled);
    state.setAntiTremorFilterMode(
        (flags & 4u) ? AntiTremorFilterMode::AT35Hz : AntiTremorFilterMode::ATDisabled);
    state.setAntiDriftFilterMode(
        (flags & 8u) ? AntiDriftFilterMode::AD050 : AntiDriftFilterMode::AD005);
    m_filterState.set(state);
    emit deviceFilterStateChanged();
}

QString DravelDevice::getStateString(VrastStateEntryRole role, const QString& defaultText) const
{
    return m_state.get().getString(role, defaultText);
}

QString DravelDevice::getStateString(const QString& entryName, const QString& defaultText) const
{
    return m_state.get().getString(entryName, defaultText);
}
