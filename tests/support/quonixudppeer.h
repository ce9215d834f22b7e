#pragma once

#include "support/fastrandom.h"
#include "support/simulatedquonixdevice.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

#include <memory>

// Puts a SimulatedQuonixDevice on a loopback UDP socket (127.0.0.2 in the
// tests): each datagram from the workstation is taken as one frame, and the
// model's answers go back as datagrams to the last sender. Optional seeded
// impairments on the way out: loss, duplicates, reordering within a few
// frames, frames split over two datagrams, garbage datagrams.
class QuonixUdpPeer : public QObject
{
    Q_OBJECT
public:
    struct Impairments
    {
        int lossPercent = 0;
        int duplicatePercent = 0;
        int reorderPercent = 0;
        int reorderDistance = 5;
        int splitPercent = 0;
        int garbagePercent = 0;
    };

    QuonixUdpPeer(const QHostAddress& address, quint16 port, QObject* parent = nullptr);

    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    SimulatedQuonixDevice& model() { return m_model; }
    void setImpairments(const Impairments& impairments, quint64 seed);
    // Where answers go before the workstation has written (the first probe
    // sets it too).
    void setHost(const QHostAddress& address, quint16 port);

    void tick(int packets = 1);
    void flush();
    // Sends bytes as one datagram, from this peer, past the model.
    void sendRaw(const QByteArray& datagram);
    int datagramsReceived() const { return m_datagramsReceived; }

private slots:
    void onReadyRead();

private:
    void emitFrame(const QByteArray& frame);
    void sendDatagram(const QByteArray& bytes);

    QUdpSocket m_socket;
    SimulatedQuonixDevice m_model;
    QHostAddress m_host;
    quint16 m_port;
    quint16 m_hostPort;
    Impairments m_impairments;
    std::unique_ptr<FastRandom> m_random;
    QList<QPair<int, QByteArray>> m_held; // frames held back, with frames still to pass them
    int m_datagramsReceived = 0;
};
