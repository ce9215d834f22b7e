/*
 * Drives the sampling stream of a device and turns its packets into samples for one
 * DeviceSamplingResponse at a time. Start and stop requests are queued to the device's thread;
 * handlePayload() then feeds sample packets through ordering, gap filling and lead correction to
 * writeSample(). m_response being set means that a stream runs, and m_lastPacketId is the position
 * in it, with 0 for no packet yet. endStream() is the common way out for stopping, closing, errors
 * and silence.
 */
#include "devices/packet/quonixdevice.h"

#include "devices/devicesamplingresponse.h"
#include "devices/packet/vrastcommandconverter.h"
#include "devices/packet/vrastpacketconnection.h"
#include "settings/usersettingsmanager.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>

QuonixDevice::QuonixDevice(const VrastState& state, VrastPacketConnection* connection,
    QuonixHWConfType conf, QObject* parent, UserSettingsManager* settings)
    : VrastPacketDevice(state, connection, parent, settings)
    , m_conf(conf)
{
    m_silenceTimer = new QTimer(this);
    m_silenceTimer->setInterval(SilenceTimeoutMs);
    // Single-shot: processECGPacket() starts it anew for each packet it accepts, so it fires once
    // after a pause.
    m_silenceTimer->setSingleShot(true);
    connect(m_silenceTimer, &QTimer::timeout, this, &QuonixDevice::onSilence);
}

QuonixDevice::QuonixDevice(VrastPacketConnection* connection, QuonixHWConfType conf,
    QObject* parent, UserSettingsManager* settings)
    : QuonixDevice(VrastState(), connection, conf, parent, settings)
{ }

void QuonixDevice::setSilenceTimeout(int milliseconds)
{
    // If the timer is running, its countdown starts over with the new interval.
    m_silenceTimer->setInterval(milliseconds);
}

QString QuonixDevice::modelName() const
{
    return tr("Квоникс");
}

int QuonixDevice::deviceChargePercent() const
{
    // Taken from the last processed sample packet; resetStream() leaves it alone, so it outlives
    // the stream.
    return m_charge.get();
}

int QuonixDevice::lastHeartRate() const
{
    return m_heartRate.get();
}

bool QuonixDevice::hasRheography() const
{
    return false;
}

bool QuonixDevice::hasHeartRateMeter() const
{
    return true;
}

int QuonixDevice::rheographyStep() const
{
    return 1;
}

DeviceSamplingResponse* QuonixDevice::startSampling()
{
    // The response is created without a parent, as moveToThread() requires, and moved to the
    // thread that will write to it.
    auto* response = new DeviceSamplingResponse;
    response->moveToThread(thread());
    // The queued call lets the caller receive the response before the stream starts or fails, even
    // when it runs in the device's own thread.
    QMetaObject::invokeMethod(this, "doStartSampling", Qt::QueuedConnection,
        Q_ARG(DeviceSamplingResponse*, response));
    return response;
}

void QuonixDevice::stopSampling()
{
    QMetaObject::invokeMethod(this, "doStopSampling", Qt::QueuedConnection);
}

void QuonixDevice::beforeOpening()
{
    // The lead system is needed for the break marks from the first packet on.
    m_leadSystem = settings()->userSettings().ecgPreferenceSettings().leadSystem();
}

void QuonixDevice::beforeClosing()
{
    // The stop command has to go out while the connection is still open, and is sent here only if
    // a stream runs.
    if (m_response) {
        writePacket(VrastCommandConverter::createStopSamplingStreamCommand());
    }
    endStream(false);
}

void QuonixDevice::afterClosed(bool requested)
{
    if (!requested) {
        endStream(true, tr("Соединение с устройством закрыто"));
    }
}

void QuonixDevice::afterError(const QString& errorMessage)
{
    endStream(true, errorMessage);
}

void QuonixDevice::userSettingsRead(const UserSettings& user)
{
    // Samples processed from now on use the new lead system; those already written stay as they
    // are.
    m_leadSystem = user.ecgPreferenceSettings().leadSystem();
}

void QuonixDevice::onSilence()
{
    if (!m_response) {
        return;
    }
    qDebug().noquote() << "no sample for" << m_silenceTimer->interval()
                       << "ms, the stream is stopped\n";
    // The device may still be sending something unusable, so it is told to stop before the
    // response gets its error.
    writePacket(VrastCommandConverter::createStopSamplingStreamCommand());
    endStream(true, tr("Устройство не отвечает"));
}

void QuonixDevice::doStartSampling(DeviceSamplingResponse* pResponse)
{
    // One stream at a time: a new start ends the stream before it.
    endStream(false);
    // Set before the connection check, so that endStream() below reports the error to the new
    // response.
    m_response = pResponse;
    if (!connection()) {
        endStream(true, tr("Соединение с устройством закрыто"));
        return;
    }
    writePacket(VrastCommandConverter::createStartSamplingStreamCommand());
    m_silenceTimer->start();
}

void QuonixDevice::doStopSampling()
{
    writePacket(VrastCommandConverter::createStopSamplingStreamCommand());
    endStream(false);
}

void QuonixDevice::endStream(bool failed, const QString& errorMessage)
{
    m_silenceTimer->stop();
    // Done even without a response, so the packet position is cleared in either case.
    resetStream();
    if (!m_response) {
        return;
    }
    DeviceSamplingResponse* response = m_response;
    // Cleared before the response is finished: code that runs in reaction finds no stream, and a
    // second endStream() cannot finish the same response twice.
    m_response = nullptr;
    if (failed) {
        response->setError(errorMessage);
    } else {
        response->setComplete();
    }
}

void QuonixDevice::resetStream()
{
    // Back to 0, so the next stream waits for a first packet again.
    m_lastPacketId = 0;
    m_reorderBuffer.clear();
    m_hasLastSample = false;
}

void QuonixDevice::handlePayload(const QByteArray& payload)
{
    // The first byte is the command type, so the payload must not be empty.
    switch (static_cast<VrastCommandType>(static_cast<quint8>(payload.at(0)))) {
    case VrastCommandType::SampleData:
        // Sample packets that arrive after the stream has ended are ignored.
        if (m_response) {
            onECGSamplePacket(payload);
        }
        break;
    case VrastCommandType::ParameterChanged:
        onParameterChanged(payload);
        break;
    case VrastCommandType::GenericResponse: {
        const GenericECCommandResponse reply = VrastCommandConverter::parseGenericResponse(payload);
        if (reply.isOK() && reply.command() == VrastCommandType::Ping) {
            onPingResponse();
        }
        break;
    }
    default:
        break;
    }
}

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
        // A short copy of a packet already processed is not asked for again.
        if (m_lastPacketId == 0 || wanted > m_lastPacketId) {
            requestECGPacket(static_cast<quint16>(wanted & 0xFFFF));
        }
        return;
    }
    const VrastSampleDataPacket packet = VrastCommandConverter::parseSampleDataPacket(data);
    const quint32 id = packet.packetId();
    if (m_lastPacketId == 0) {
        // A stream has to begin with a low id, so a late packet with a high id from an earlier
        // stream is not taken as its start. If packet 3 comes first, it is accepted and packets 1
        // and 2 are not filled in.
        if (id <= 10) {
            processECGPacket(packet);
        }
        return;
    }
    // Repeated packets are dropped here, including a second answer to a request.
    if (id <= m_lastPacketId || m_reorderBuffer.contains(id)) {
        return;
    }
    if (id == m_lastPacketId + 1) {
        processECGPacket(packet);
    } else {
        // With packet 7 processed, packet 9 waits here while 8 is requested; when 8 arrives it is
        // processed and drainReorderBuffer() releases 9.
        m_reorderBuffer.insert(id, packet);
        if (m_reorderBuffer.size() > ReorderBufferLimit) {
            // The missing packet did not come back in time: give it up and
            // go on from the smallest buffered packet.
            processECGPacket(m_reorderBuffer.take(m_reorderBuffer.firstKey()));
        } else {
            m_reorderBufferPeak = qMax(m_reorderBufferPeak, m_reorderBuffer.size());
            // The request carries the low 16 bits of the id: 65537 is asked for as 1.
            requestECGPacket(static_cast<quint16>((m_lastPacketId + 1) & 0xFFFF));
        }
    }
    drainReorderBuffer();
}

void QuonixDevice::drainReorderBuffer()
{
    // The buffer is sorted by id, so looking at its first key is enough; the loop stops at the
    // next gap.
    while (!m_reorderBuffer.isEmpty() && m_reorderBuffer.firstKey() == m_lastPacketId + 1) {
        processECGPacket(m_reorderBuffer.take(m_reorderBuffer.firstKey()));
    }
}

void QuonixDevice::processECGPacket(const VrastSampleDataPacket& packet)
{
    const quint32 id = packet.packetId();
    // The gap is filled before the packet's own samples are written, which keeps the samples in
    // time order. After packet 7, packet 10 gives fillLostPackets(8, 2).
    if (id > m_lastPacketId + 1) {
        qDebug().noquote().nospace() << "WARNING: lost packet " << (m_lastPacketId + 1) << "\n";
        fillLostPackets(m_lastPacketId + 1, id - m_lastPacketId - 1);
    }
    m_lastPacketId = id;
    if (m_response) {
        // Buffered, repeated and short packets do not get here, so a stream that never moves on
        // still runs into the silence timeout.
        m_silenceTimer->start();
    }
    const QList<RecordedSample> samples = packet.samples();
    for (RecordedSample sample : samples) {
        // The wire flags are corrected for the lead system first, because the break mark depends
        // on the corrected flags.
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
    storeFilterState(VrastCommandConverter::filterStateFromByte(packet.filterByte()));
}

void QuonixDevice::fillLostPackets(quint32 firstLost, quint32 packets)
{
    // Before the first packet of a stream there is nothing to repeat, and
    // the stream's start is where its first sample is.
    if (!m_response || !m_hasLastSample) {
        return;
    }
    const quint32 lastLost = firstLost + packets - 1;
    // A longer gap is left out of the recording altogether, so the samples after it follow
    // directly on those before it.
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
    // The rheography part is a default value; only the ECG values and the cable flags are carried
    // over.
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
    // Filled samples are remembered too, so a further gap right after this one repeats the same
    // values.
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
    // A record without data counts as value 0, which is a valid setting for each of the filters
    // below.
    const quint8 value = data.isEmpty() ? 0 : static_cast<quint8>(data.at(0));
    // Starting from the current state keeps the other filters unchanged when one of them is
    // reported.
    DeviceFilterState state = filterState();
    switch (paramId) {
    case QuonixParameterType::MainsFilter:
        // Values above 2 are ignored, and the mode stays as it was.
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
            // Maps the listed values to the enum values 1 to 5: 25 gives (25 - 20) / 5 = 1 and 45
            // gives 5. Other values leave the mode unchanged.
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
        // An unknown parameter stores nothing.
        return;
    }
    storeFilterState(state);
}

void QuonixDevice::requestECGPacket(quint16 packetId)
{
    writePacket(VrastCommandConverter::createQuonixPacketRequestCommand(packetId));
}
