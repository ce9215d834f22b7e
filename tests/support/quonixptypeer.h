#pragma once

#include "support/simulatedquonixdevice.h"

#include "support/ptypair.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Puts a SimulatedQuonixDevice on the master of a pseudo-terminal pair; the
// code under test opens the slave as a serial port. Everything runs in the
// test's event loop: the workstation's bytes are read when the master turns
// readable, and the model's answers are written at once (or when the pty has
// room again).
class QuonixPtyPeer : public QObject
{
    Q_OBJECT
public:
    explicit QuonixPtyPeer(QObject* parent = nullptr);
    ~QuonixPtyPeer() override;

    bool isValid() const { return m_pty.isValid(); }
    QString portName() const { return m_pty.slaveName(); }
    SimulatedQuonixDevice& model() { return m_model; }

    // Sends the next `packets` sample packets of a running stream.
    void tick(int packets = 1);
    // Sends what the model has queued (after calls on the model itself).
    void flush();
    // Bytes put on the line as they are, past the model.
    void writeRaw(const QByteArray& bytes);
    // Each later chunk is written in pieces of at most this many bytes
    // (0: whole chunks).
    void setSplitWrites(int pieceSize) { m_pieceSize = pieceSize; }
    // Closes the master: the serial port sees a hang-up.
    void hangUp();

    // All bytes the workstation wrote so far.
    QByteArray received() const { return m_received; }
    bool hasPendingOutput() const { return !m_pending.isEmpty(); }

signals:
    void bytesReceived();

private slots:
    void onReadable();
    void onWritable();

private:
    void writePending();

    PtyPair m_pty;
    SimulatedQuonixDevice m_model;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QList<QByteArray> m_pending;
    QByteArray m_received;
    int m_pieceSize = 0;
};
