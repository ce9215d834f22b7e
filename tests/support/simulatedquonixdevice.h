#pragma once

#include "devices/packet/ffreceivebuffer.h"
#include "devices/packet/vrastparameterrecord.h"

#include <QByteArray>
#include <QList>
#include "model/recordedsample.h"

#include <QMap>
#include <QSet>
#include <QString>

// The packet model of a twelve-channel sampling device, for tests of the
// transports and the devices. It takes the workstation's frames and queues
// its answers as byte chunks (one frame each, or raw bytes) that a transport
// adapter sends on:
//   03 -> the 154-byte state (serial and filter byte settable);
//   AA, 18, 1D -> a generic CC reply;
//   54 -> starts the stream: each tick() then sends the next 221-byte sample
//         packet, ids from 1;
//   55 -> stops the stream; 56 id -> sends the packet with that id again.
// It also sends parameter-change packets (52) unasked. Faults are one-shot
// knobs on the next frames it sends, so tests stay deterministic.
class SimulatedQuonixDevice
{
public:
    SimulatedQuonixDevice();

    void setSerial(const QString& serial) { m_serial = serial; }
    void setFilterByte(quint8 filters) { m_filterByte = filters; }
    // The status and overflow bit of the generic replies.
    void setReplyStatus(quint8 status, bool overflow = false);

    static constexpr int SamplesPerPacket = 8;

    // The state reply and a sample packet as this device builds them.
    QByteArray stateReply() const;
    QByteArray samplePacket(quint32 id) const;
    // Sample n of the stream (from 0) as the device measured it: packet id
    // n / 8 + 1 carries it, and the first sample of each packet the packet's
    // respiration value (10 times its id).
    static RecordedSample streamSample(qint64 n);

    // Bytes from the workstation, as a stream (serial) or one frame at a time
    // (datagrams).
    void receiveBytes(const QByteArray& bytes);
    void receiveFrame(const QByteArray& frame);
    // Every payload received, in order (rejected frames are not listed).
    QList<QByteArray> commands() const { return m_commands; }

    bool isStreaming() const { return m_streaming; }
    quint32 nextPacketId() const { return m_nextPacketId; }
    // While streaming, sends the next `packets` sample packets.
    void tick(int packets = 1);
    // An unasked parameter-change packet.
    void sendParameterChange(const QList<VrastParameterRecord>& records);
    void sendPayload(const QByteArray& payload);

    // Faults on the next frames sent.
    void dropNext(int frames = 1) { m_drop += frames; }
    void duplicateNext() { ++m_duplicate; }
    // The next frame is held back and sent after the one following it.
    void reorderNext() { m_reorder = true; }
    void corruptNextChecksum() { ++m_corrupt; }
    // The packet with this id is never sent, not even when asked for again.
    void loseForever(quint32 id) { m_lostForever.insert(id); }
    // Raw chunks put in the stream now.
    void sendZeroLengthFrame();
    void sendGarbage(const QByteArray& bytes);
    // A silent device takes commands and sends nothing.
    void setSilent(bool silent) { m_silent = silent; }

    // The chunks to send, oldest first; the queue is emptied.
    QList<QByteArray> takeOutput();

private:
    void answer(const QByteArray& payload);
    void sendFrame(const QByteArray& payload);
    void genericReply(quint8 command);

    FFReceiveBuffer m_input;
    QList<QByteArray> m_commands;
    QList<QByteArray> m_output;
    QMap<quint16, quint32> m_sentIds; // low 16 bits of an id -> the id
    QString m_serial = QStringLiteral("SIM-000001");
    quint8 m_filterByte = 0x05;
    quint8 m_replyStatus = 0;
    bool m_replyOverflow = false;
    bool m_streaming = false;
    quint32 m_nextPacketId = 1;
    int m_drop = 0;
    int m_duplicate = 0;
    int m_corrupt = 0;
    bool m_reorder = false;
    QByteArray m_heldBack;
    QSet<quint32> m_lostForever;
    bool m_silent = false;
};
