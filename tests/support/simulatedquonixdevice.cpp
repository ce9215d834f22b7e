/*
 * Answers the workstation's command frames in memory and queues the resulting frames until
 * takeOutput() collects them. Incoming bytes or datagrams are reduced to payloads, logged and
 * dispatched by their first byte in answer(). Replies, stream packets and parameter changes leave
 * through sendFrame(), where the fault knobs act; zero-length frames and garbage go straight to
 * the queue. Sample content depends only on the sample number, so a packet can be rebuilt at any
 * time instead of being stored.
 */
#include "support/simulatedquonixdevice.h"

#include "devices/packet/ffprotocol.h"
#include "devices/packet/vrastcommandconverter.h"

#include <cmath>

SimulatedQuonixDevice::SimulatedQuonixDevice() = default;

void SimulatedQuonixDevice::setReplyStatus(quint8 status, bool overflow)
{
    m_replyStatus = status;
    m_replyOverflow = overflow;
}

QByteArray SimulatedQuonixDevice::stateReply() const
{
    QByteArray reply(VrastCommandConverter::StateReplySize, '\0');
    // Overwrites as many bytes as the value holds, so the reply keeps its fixed size; bytes that
    // nothing sets stay zero.
    auto put = [&reply](int offset, const QByteArray& value) {
        reply.replace(offset, value.size(), value);
    };
    reply[0] = 0x03;
    put(1, "Quonix-12");
    // Cut to 16 bytes, so a long serial ends at byte 32 and cannot run into the value at byte 33.
    put(17, m_serial.toUtf8().left(16));
    reply[33] = 3;
    reply[34] = 14;
    put(35, "Simulated clinic");
    put(67, "INV-SIM");
    reply[83] = 90;
    reply[84] = 41;
    reply[87] = 0x01;
    put(89, "QSIM");
    put(97, QByteArray::fromHex("0a1b2c3d4e5f"));
    reply[109] = 1;
    put(110, "sim-ap");
    put(142, QByteArray::fromHex("7f000001"));
    put(146, QByteArray::fromHex("020000000001"));
    reply[152] = 3;
    reply[153] = static_cast<char>(m_filterByte);
    return reply;
}

RecordedSample SimulatedQuonixDevice::streamSample(qint64 n)
{
    // A synthetic ECG: a slow wave per channel, below zero half of the time
    // (so FF bytes travel), and a beat mark every 400 samples.
    RecordedSample sample;
    for (int channel = 1; channel <= ECGSample::ChannelCount; ++channel) {
        // The period grows with the channel, 257 samples for channel 1 and 264 for channel 2, so
        // swapped channels show up in a comparison.
        const double phase = 2.0 * M_PI * static_cast<double>(n) / (250.0 + 7.0 * channel);
        sample.ecgSample.setValue(static_cast<ECGChannelNames>(channel),
            static_cast<short>(std::lround(600.0 * std::sin(phase))));
    }
    if (n % 400 == 0) {
        sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
    }
    for (int wire = 0; wire < ECGCableFlags::WireCount; ++wire) {
        sample.cableFlags.setAttached(wire, true);
    }
    if (n % SamplesPerPacket == 0) {
        sample.rheoSample.SetValue(static_cast<int>(n / SamplesPerPacket + 1) * 10);
    }
    return sample;
}

// A 13-byte header and 8 samples of 26 bytes (12 channels and the flags, 2 bytes each) make 221
// bytes, high byte first.
QByteArray SimulatedQuonixDevice::samplePacket(quint32 id) const
{
    // Laid out here byte by byte, not by the workstation's converter, so a
    // fault of its reader cannot hide behind the same fault in a writer.
    QByteArray packet;
    auto putBE = [&packet](quint32 value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            packet.append(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    // Ids count from 1: id 3 starts at sample 16 and carries samples 16 to 23.
    const qint64 first = static_cast<qint64>(id - 1) * SamplesPerPacket;
    putBE(0x17, 1);
    putBE(id, 4);
    putBE((100u << 1) | 1u, 1); // charging, 100 %
    putBE(m_filterByte & 0x0Fu, 1);
    putBE(static_cast<quint32>(streamSample(first).rheoSample.value()), 4);
    putBE(72, 2);
    for (int k = 0; k < SamplesPerPacket; ++k) {
        const RecordedSample sample = streamSample(first + k);
        for (int channel = 1; channel <= ECGSample::ChannelCount; ++channel) {
            putBE(static_cast<quint16>(sample.ecgSample[static_cast<ECGChannelNames>(channel)]), 2);
        }
        // Wires R, L, F on bits 1 to 3, C1 to C6 on bits 5 to 10, all on;
        // the beat on bit 13.
        quint32 flags = 0x0E | 0x7E0;
        if (sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat)) {
            flags |= 1u << 13;
        }
        putBE(flags, 2);
    }
    return packet;
}

void SimulatedQuonixDevice::receiveBytes(const QByteArray& bytes)
{
    m_input.append(bytes);
    QByteArray payload;
    // One chunk may complete several frames, so this reads on until the buffer yields no more.
    while (m_input.readPacket(payload)) {
        // answer() reads the first byte, so an empty payload must not reach it.
        if (!payload.isEmpty()) {
            answer(payload);
        }
    }
}

void SimulatedQuonixDevice::receiveFrame(const QByteArray& frame)
{
    const QByteArray payload = FFprotocol::decode(frame);
    if (!payload.isEmpty()) {
        answer(payload);
    }
}

void SimulatedQuonixDevice::tick(int packets)
{
    for (int i = 0; i < packets && m_streaming; ++i) {
        const quint32 id = m_nextPacketId++;
        // Remembered even when the packet is lost or dropped below, because a resend request names
        // only the low 16 bits. Id 65537 takes the entry of id 1.
        m_sentIds.insert(static_cast<quint16>(id & 0xFFFF), id);
        if (!m_lostForever.contains(id)) {
            sendFrame(samplePacket(id));
        }
    }
}

void SimulatedQuonixDevice::sendParameterChange(const QList<VrastParameterRecord>& records)
{
    QByteArray payload(1, '\x52');
    for (const VrastParameterRecord& record : records) {
        // The id goes low byte first, unlike the sample packets: 0x0102 is sent as 02 01.
        payload.append(static_cast<char>(record.id() & 0xFF));
        payload.append(static_cast<char>(record.id() >> 8));
        payload.append(static_cast<char>(record.value().size()));
        payload.append(record.value());
    }
    sendFrame(payload);
}

void SimulatedQuonixDevice::sendPayload(const QByteArray& payload)
{
    sendFrame(payload);
}

void SimulatedQuonixDevice::sendZeroLengthFrame()
{
    if (!m_silent) {
        m_output.append(QByteArray::fromHex("ff010000"));
    }
}

void SimulatedQuonixDevice::sendGarbage(const QByteArray& bytes)
{
    if (!m_silent) {
        m_output.append(bytes);
    }
}

QList<QByteArray> SimulatedQuonixDevice::takeOutput()
{
    QList<QByteArray> output;
    output.swap(m_output);
    return output;
}

void SimulatedQuonixDevice::answer(const QByteArray& payload)
{
    // Logged before the dispatch, so unknown commands and those a silent device leaves unanswered
    // are listed too.
    m_commands.append(payload);
    const auto code = static_cast<quint8>(payload.at(0));
    switch (code) {
    case 0x03:
        sendFrame(stateReply());
        break;
    case 0xAA:
    case 0x18:
    case 0x1D:
        genericReply(code);
        break;
    case 0x54:
        // No reply is sent, and the packet ids are not reset: a restarted stream goes on from the
        // next id.
        m_streaming = true;
        break;
    case 0x55:
        m_streaming = false;
        break;
    case 0x56:
        if (payload.size() >= 3) {
            // The low byte comes first: 34 12 asks for 0x1234. An id never sent or lost forever
            // gets no answer.
            const quint16 low = static_cast<quint16>(
                static_cast<quint8>(payload.at(1)) | (static_cast<quint8>(payload.at(2)) << 8));
            if (m_sentIds.contains(low) && !m_lostForever.contains(m_sentIds.value(low))) {
                sendFrame(samplePacket(m_sentIds.value(low)));
            }
        }
        break;
    default:
        break;
    }
}

void SimulatedQuonixDevice::genericReply(quint8 command)
{
    QByteArray reply(4, '\0');
    reply[0] = static_cast<char>(0xCC);
    reply[1] = static_cast<char>(command);
    reply[2] = static_cast<char>(m_replyStatus);
    reply[3] = m_replyOverflow ? 1 : 0;
    sendFrame(reply);
}

// The order of the checks decides which knob a frame uses up: a silent device uses none, and a
// dropped frame leaves the corrupt, reorder and duplicate knobs for later frames.
void SimulatedQuonixDevice::sendFrame(const QByteArray& payload)
{
    if (m_silent) {
        return;
    }
    if (m_drop > 0) {
        --m_drop;
        return;
    }
    QByteArray frame = FFprotocol::encode(payload);
    if (m_corrupt > 0) {
        --m_corrupt;
        // The XOR always changes the byte. A5 would become FF, so it is sent as 11, which is still
        // wrong.
        frame[frame.size() - 1] = static_cast<char>(frame.at(frame.size() - 1) ^ 0x5A);
        if (frame.endsWith('\xFF')) {
            frame[frame.size() - 1] = 0x11; // an FF would read as a frame start
        }
    }
    if (m_reorder) {
        m_reorder = false;
        // Waits here until another frame gets through; with none following, it never reaches the
        // output.
        m_heldBack = frame;
        return;
    }
    m_output.append(frame);
    if (m_duplicate > 0) {
        --m_duplicate;
        m_output.append(frame);
    }
    // Comes after the duplicate, so a held frame A followed by a duplicated B leaves as B, B, A.
    if (!m_heldBack.isEmpty()) {
        m_output.append(m_heldBack);
        m_heldBack.clear();
    }
}
