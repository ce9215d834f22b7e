#include "devices/packet/quonixdevice.h"

#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/devicesamplingresponse.h"
#include "devices/packet/vrastcommandconverter.h"
#include "devices/packet/vrastpacketconnection.h"
#include "settings/usersettingsmanager.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>

namespace {

DeviceFilterState filterStateFromPacket(const VrastSampleDataPacket& packet)
{
    DeviceFilterState state;
    state.setMainsFilterMode(packet.is50HzEnabled() ? MainsFilterMode::M50Hz
            : packet.is60HzEnabled()               ? MainsFilterMode::M60Hz
                                                   : MainsFilterMode::MDisabled);
    state.setAntiTremorFilterMode(
        packet.isATEnabled() ? AntiTremorFilterMode::AT35Hz : AntiTremorFilterMode::ATDisabled);
    state.setAntiDriftFilterMode(
        packet.isADEnabled() ? AntiDriftFilterMode::AD050 : AntiDriftFilterMode::AD005);
    return state;
}

} // namespace

QuonixDevice::QuonixDevice(const VrastState& state, VrastPacketConnection* connection,
    QuonixHWConfType conf, QObject* parent, UserSettingsManager* settings)
    : VrastCompoundDevice(parent)
    , m_connection(connection)
    , m_connectionType(connection ? connection->connectionType() : DeviceConnectionType::None)
    , m_address(connection ? connection->address() : QString())
    , m_state(state)
    , m_conf(conf)
    , m_settings(settings)
{
    m_pingTimer = new QTimer(this);
    m_pingTimer->setInterval(PingIntervalMs);
    m_pingTimer->setSingleShot(false);
    m_silenceTimer = new QTimer(this);
    m_silenceTimer->setInterval(SilenceTimeoutMs);
    m_silenceTimer->setSingleShot(true);

    if (m_connection) {
        if (!m_connection->parent() && m_connection->thread() == thread()) {
            m_connection->setParent(this);
        }
        connect(m_connection, &VrastPacketConnection::opened, this,
            &QuonixDevice::onConnectionOpened);
        connect(m_connection, &VrastPacketConnection::closed, this,
            &QuonixDevice::onConnectionClosed);
        connect(m_connection, &VrastPacketConnection::errorOccurred, this,
            &QuonixDevice::onConnectionError);
        connect(m_connection, &VrastPacketConnection::packetReceived, this,
            &QuonixDevice::onPacketAvailable);
        connect(m_connection, &VrastPacketConnection::packetSent, this,
            &QuonixDevice::onPacketSent);
    }
    connect(this->settings(), &UserSettingsManager::settingsChanged, this,
        &QuonixDevice::onUserSettingsChanged, Qt::QueuedConnection);
    connect(m_pingTimer, &QTimer::timeout, this, &QuonixDevice::onTimer);
    connect(m_silenceTimer, &QTimer::timeout, this, &QuonixDevice::onSilence);
}

QuonixDevice::QuonixDevice(VrastPacketConnection* connection, QuonixHWConfType conf,
    QObject* parent, UserSettingsManager* settings)
    : QuonixDevice(VrastState(), connection, conf, parent, settings)
{ }

UserSettingsManager* QuonixDevice::settings() const
{
    return m_settings ? m_settings : UserSettingsManager::instance();
}

void QuonixDevice::setPingInterval(int milliseconds)
{
    m_pingTimer->setInterval(milliseconds);
}

void QuonixDevice::setSilenceTimeout(int milliseconds)
{
    m_silenceTimer->setInterval(milliseconds);
}

DeviceConnectionType QuonixDevice::connectionType() const
{
    return m_connectionType;
}

bool QuonixDevice::connected() const
{
    return m_connected.get();
}

bool QuonixDevice::isConfigured() const
{
    return true;
}

bool QuonixDevice::requiresPrivileges() const
{
    return false;
}

QString QuonixDevice::modelName() const
{
    return tr("Квоникс");
}

QString QuonixDevice::deviceName() const
{
    return getStateString(VrastStateEntryRole::DeviceName, tr(""));
}

QString QuonixDevice::deviceAddress() const
{
    return m_address;
}

QString QuonixDevice::deviceSerial() const
{
    return getStateString(VrastStateEntryRole::SerialNumber, QString());
}

QString QuonixDevice::deviceOrganization() const
{
    return getStateString(VrastStateEntryRole::OrganisationName, QString());
}

QString QuonixDevice::deviceInventory() const
{
    return getStateString(VrastStateEntryRole::InventoryNumber, QString());
}

DeviceFilterState QuonixDevice::filterState() const
{
    return m_filterState.get();
}

QString QuonixDevice::deviceVersionString() const
{
    return getStateString(VrastStateEntryRole::FirmwareVersion, QString());
}

int QuonixDevice::deviceChargePercent() const
{
    return m_charge.get();
}

int QuonixDevice::lastHeartRate() const
{
    return m_heartRate.get();
}

bool QuonixDevice::hasFileAPI() const
{
    return false;
}

bool QuonixDevice::hasECGSampler() const
{
    return m_connectionType != DeviceConnectionType::BLE;
}

bool QuonixDevice::hasRheography() const
{
    return false;
}

bool QuonixDevice::canControlFilters() const
{
    return true;
}

bool QuonixDevice::hasHeartRateMeter() const
{
    return true;
}

int QuonixDevice::baseSamplingFrequency() const
{
    return 500;
}

int QuonixDevice::rheographyStep() const
{
    return 1;
}

bool QuonixDevice::hasBatteryCharger() const
{
    return true;
}

DeviceFileListResponse* QuonixDevice::fileList()
{
    auto* response = new DeviceFileListResponse;
    response->setComplete();
    return response;
}

DeviceFileResponse* QuonixDevice::getFile(const QString&)
{
    auto* response = new DeviceFileResponse;
    response->setError(tr("Загрузка файлов не поддерживается"));
    return response;
}

DeviceRemoveFileResponse* QuonixDevice::removeFile(const QString&)
{
    auto* response = new DeviceRemoveFileResponse;
    response->setError(tr("Удаление файлов не поддерживается"));
    return response;
}

DeviceSamplingResponse* QuonixDevice::startSampling()
{
    auto* response = new DeviceSamplingResponse;
    response->moveToThread(thread());
    QMetaObject::invokeMethod(this, "doStartSampling", Qt::QueuedConnection,
        Q_ARG(DeviceSamplingResponse*, response));
    return response;
}

void QuonixDevice::stopSampling()
{
    QMetaObject::invokeMethod(this, "doStopSampling", Qt::QueuedConnection);
}

void QuonixDevice::openDevice(const UARTDeviceConnection&) { }

void QuonixDevice::openDevice(const LANDeviceConnection&) { }

void QuonixDevice::openDevice()
{
    QMetaObject::invokeMethod(this, "doOpenDevice", Qt::QueuedConnection);
}

void QuonixDevice::closeDevice()
{
    QMetaObject::invokeMethod(this, "doCloseDevice", Qt::QueuedConnection);
}

void QuonixDevice::setCachedState(QList<VrastStateEntry> cachedState)
{
    m_state.set(VrastState(cachedState));
}

void QuonixDevice::doOpenDevice()
{
    // The lead system is needed for the break marks from the first packet on.
    m_leadSystem = settings()->userSettings().ecgPreferenceSettings().leadSystem();
    if (!m_connection) {
        return;
    }
    m_closeRequested = false;
    if (m_connection->isOpen()) {
        onConnectionOpened();
    } else {
        m_connection->open();
    }
}

void QuonixDevice::onConnectionOpened()
{
    m_connected.set(true);
    emit deviceConnected();
    const UserSettings user = settings()->userSettings();
    sendFilterState(user.deviceFilterState());
    sendDemoMode(user.ecgPreferenceSettings().enableDemoMode());
    m_demoModeSent = user.ecgPreferenceSettings().enableDemoMode();
    if (!m_pingTimer->isActive()) {
        m_pingTimer->start();
    }
}

void QuonixDevice::doCloseDevice()
{
    if (m_response && m_connection) {
        m_connection->writePacket(VrastCommandConverter::createStopSamplingStreamCommand());
    }
    endStream(false);
    m_pingTimer->stop();
    if (m_connection && m_connection->isOpen()) {
        m_closeRequested = true;
        m_connection->close();
    }
}

void QuonixDevice::onConnectionClosed()
{
    m_pingTimer->stop();
    if (!m_closeRequested) {
        endStream(true, tr("Соединение с устройством закрыто"));
    }
    m_closeRequested = false;
    m_connected.set(false);
    emit deviceDisconnected();
}

void QuonixDevice::onConnectionError(int errorCode, QString errorMessage)
{
    emit errorOccurred(errorCode, errorMessage);
    endStream(true, errorMessage);
}

void QuonixDevice::onSilence()
{
    if (!m_response) {
        return;
    }
    qDebug().noquote() << "no sample for" << m_silenceTimer->interval()
                       << "ms, the stream is stopped\n";
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createStopSamplingStreamCommand());
    }
    endStream(true, tr("Устройство не отвечает"));
}

void QuonixDevice::doStartSampling(DeviceSamplingResponse* pResponse)
{
    // One stream at a time: a new start ends the stream before it.
    endStream(false);
    m_response = pResponse;
    if (!m_connection) {
        endStream(true, tr("Соединение с устройством закрыто"));
        return;
    }
    m_connection->writePacket(VrastCommandConverter::createStartSamplingStreamCommand());
    m_silenceTimer->start();
}

void QuonixDevice::doStopSampling()
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createStopSamplingStreamCommand());
    }
    endStream(false);
}

void QuonixDevice::endStream(bool failed, const QString& errorMessage)
{
    m_silenceTimer->stop();
    resetStream();
    if (!m_response) {
        return;
    }
    DeviceSamplingResponse* response = m_response;
    m_response = nullptr;
    if (failed) {
        response->setError(errorMessage);
    } else {
        response->setComplete();
    }
}

void QuonixDevice::resetStream()
{
    m_lastPacketId = 0;
    m_reorderBuffer.clear();
    m_hasLastSample = false;
}

void QuonixDevice::onPacketAvailable()
{
    if (!m_connection) {
        return;
    }
    QByteArray payload;
    while (m_connection && m_connection->readPacket(payload)) {
        if (payload.isEmpty()) {
            continue;
        }
        switch (static_cast<VrastCommandType>(static_cast<quint8>(payload.at(0)))) {
        case VrastCommandType::SampleData:
            if (m_response) {
                onECGSamplePacket(payload);
            }
            break;
        case VrastCommandType::ParameterChanged:
            onParameterChanged(payload);
            break;
        case VrastCommandType::GenericResponse: {
            const GenericECCommandResponse reply =
                VrastCommandConverter::parseGenericResponse(payload);
            if (reply.isOK() && reply.command() == VrastCommandType::Ping) {
                onPingResponse();
            }
            break;
        }
        default:
            break;
        }
    }
}

void QuonixDevice::onPacketSent() { }

void QuonixDevice::onPingResponse() { }

void QuonixDevice::onECGSamplePacket(QByteArray data)
{
    if (data.size() < VrastCommandConverter::SampleDataPacketSize) {
        // Parsed as it stands it would give eight zero samples with every
        // wire off; ask for the whole packet again instead.
        quint32 wanted = m_lastPacketId + 1;
        if (data.size() >= 5) {
            wanted = VrastCommandConverter::parseSampleDataPacket(data).packetId();
        }
        qDebug().noquote() << "short sample packet of" << data.size() << "bytes (id" << wanted
                           << ") dropped\n";
        if (m_lastPacketId == 0 || wanted > m_lastPacketId) {
            requestECGPacket(static_cast<quint16>(wanted & 0xFFFF));
        }
        return;
    }
    const VrastSampleDataPacket packet = VrastCommandConverter::parseSampleDataPacket(data);
    const quint32 id = packet.packetId();
    if (m_lastPacketId == 0) {
        if (id <= 10) {
            processECGPacket(packet);
        }
        return;
    }
    if (id <= m_lastPacketId || m_reorderBuffer.contains(id)) {
        return;
    }
    if (id == m_lastPacketId + 1) {
        processECGPacket(packet);
    } else {
        m_reorderBuffer.insert(id, packet);
        if (m_reorderBuffer.size() > ReorderBufferLimit) {
            // The missing packet did not come back in time: give it up and
            // go on from the smallest buffered packet.
            processECGPacket(m_reorderBuffer.take(m_reorderBuffer.firstKey()));
        } else {
            m_reorderBufferPeak = qMax(m_reorderBufferPeak, m_reorderBuffer.size());
            requestECGPacket(static_cast<quint16>((m_lastPacketId + 1) & 0xFFFF));
        }
    }
    drainReorderBuffer();
}

void QuonixDevice::drainReorderBuffer()
{
    while (!m_reorderBuffer.isEmpty() && m_reorderBuffer.firstKey() == m_lastPacketId + 1) {
        processECGPacket(m_reorderBuffer.take(m_reorderBuffer.firstKey()));
    }
}

void QuonixDevice::processECGPacket(const VrastSampleDataPacket& packet)
{
    const quint32 id = packet.packetId();
    if (id > m_lastPacketId + 1) {
        qDebug().noquote().nospace() << "WARNING: lost packet " << (m_lastPacketId + 1) << "\n";
        fillLostPackets(m_lastPacketId + 1, id - m_lastPacketId - 1);
    }
    m_lastPacketId = id;
    if (m_response) {
        m_silenceTimer->start();
    }
    const QList<RecordedSample> samples = packet.samples();
    for (RecordedSample sample : samples) {
        sample.cableFlags = sample.cableFlags.corrected(m_leadSystem);
        if (sample.cableFlags.hasBreaks()) {
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
        }
        writeSample(sample);
    }
    m_heartRate.set(packet.hr());
    emit heartRateReceived(packet.hr());
    m_charge.set(packet.charge());
    emit batteryChargeChanged();
    m_filterState.set(filterStateFromPacket(packet));
    emit deviceFilterStateChanged();
}

void QuonixDevice::fillLostPackets(quint32 firstLost, quint32 packets)
{
    // Before the first packet of a stream there is nothing to repeat, and
    // the stream's start is where its first sample is.
    if (!m_response || !m_hasLastSample) {
        return;
    }
    const quint32 lastLost = firstLost + packets - 1;
    if (packets > static_cast<quint32>(MaxFilledPackets)) {
        qDebug().noquote().nospace() << "packets " << firstLost << " to " << lastLost
                                     << " lost; the gap is too long to fill\n";
        return;
    }
    // The values stand still over the gap; a beat or pacemaker mark is not
    // repeated, and each filled sample says its leads were not read.
    ECGSample values;
    for (int channel = 1; channel <= ECGSample::ChannelCount; ++channel) {
        const auto name = static_cast<ECGChannelNames>(channel);
        values.setValue(name, m_lastSample.ecgSample[name]);
    }
    values.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
    const RecordedSample filled(values, RheoSample(), m_lastSample.cableFlags);
    const int count = static_cast<int>(packets) * VrastCommandConverter::SamplesPerPacket;
    qDebug().noquote().nospace() << "packets " << firstLost << " to " << lastLost
                                 << " lost; filled with " << count
                                 << " repeated samples marked as lead breaks\n";
    for (int i = 0; i < count; ++i) {
        writeSample(filled);
    }
}

void QuonixDevice::writeSample(const RecordedSample& sample)
{
    m_lastSample = sample;
    m_hasLastSample = true;
    if (m_response) {
        m_response->writeSample(sample);
    }
}

void QuonixDevice::onParameterChanged(QByteArray data)
{
    if (data.size() < 4) {
        return;
    }
    const QList<VrastParameterRecord> records =
        VrastCommandConverter::parseParameterChangePacket(data);
    for (const VrastParameterRecord& record : records) {
        parseParameter(static_cast<QuonixParameterType>(record.id()), record.value());
    }
}

void QuonixDevice::parseParameter(QuonixParameterType paramId, QByteArray data)
{
    const quint8 value = data.isEmpty() ? 0 : static_cast<quint8>(data.at(0));
    DeviceFilterState state = m_filterState.get();
    switch (paramId) {
    case QuonixParameterType::MainsFilter:
        if (value <= 2) {
            state.setMainsFilterMode(static_cast<MainsFilterMode>(value));
        }
        break;
    case QuonixParameterType::AntiTremorFilter:
        switch (value) {
        case 0:
            state.setAntiTremorFilterMode(AntiTremorFilterMode::ATDisabled);
            break;
        case 25:
        case 30:
        case 35:
        case 40:
        case 45:
            state.setAntiTremorFilterMode(static_cast<AntiTremorFilterMode>((value - 20) / 5));
            break;
        default:
            break;
        }
        break;
    case QuonixParameterType::AntiDriftFilter:
        state.setAntiDriftFilterMode(
            value == 0 ? AntiDriftFilterMode::AD005 : AntiDriftFilterMode::AD050);
        break;
    default:
        return;
    }
    m_filterState.set(state);
    emit deviceFilterStateChanged();
}

void QuonixDevice::onTimer()
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createPingCommand());
    }
}

void QuonixDevice::onUserSettingsChanged()
{
    const UserSettings user = settings()->userSettings();
    if (m_connected.get()) {
        if (!(user.deviceFilterState() == m_filterState.get())) {
            sendFilterState(user.deviceFilterState());
        }
        if (user.ecgPreferenceSettings().enableDemoMode() != m_demoModeSent) {
            m_demoModeSent = user.ecgPreferenceSettings().enableDemoMode();
            sendDemoMode(m_demoModeSent);
        }
    }
    m_leadSystem = user.ecgPreferenceSettings().leadSystem();
}

void QuonixDevice::sendFilterState(const DeviceFilterState& state)
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createSetFiltersCommand(state));
    }
}

void QuonixDevice::sendDemoMode(bool enabled)
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createSetDemoModeCommand(enabled));
    }
}

void QuonixDevice::requestECGPacket(quint16 packetId)
{
    if (m_connection) {
        m_connection->writePacket(VrastCommandConverter::createQuonixPacketRequestCommand(packetId));
    }
}

QString QuonixDevice::getStateString(VrastStateEntryRole role, const QString& defaultText) const
{
    return m_state.get().getString(role, defaultText);
}

QString QuonixDevice::getStateString(const QString& entryName, const QString& defaultText) const
{
    return m_state.get().getString(entryName, defaultText);
}
