/*
 * Feeds each received datagram to the model and sends the model's output to the current host.
 * flush() passes the output through emitFrame(), which applies the impairments once
 * setImpairments() has made a generator; until then frames go out unchanged. sendRaw() goes past
 * both the model and the impairments.
 */
#include "support/quonixudppeer.h"

#include <QNetworkDatagram>

QuonixUdpPeer::QuonixUdpPeer(const QHostAddress& address, quint16 port, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_hostPort(port)
{
    m_socket.bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    connect(&m_socket, &QUdpSocket::readyRead, this, &QuonixUdpPeer::onReadyRead);
}

void QuonixUdpPeer::setImpairments(const Impairments& impairments, quint64 seed)
{
    m_impairments = impairments;
    m_random.reset(new FastRandom(seed));
}

void QuonixUdpPeer::setHost(const QHostAddress& address, quint16 port)
{
    m_host = address;
    m_hostPort = port;
}

void QuonixUdpPeer::tick(int packets)
{
    m_model.tick(packets);
    flush();
}

void QuonixUdpPeer::flush()
{
    const QList<QByteArray> chunks = m_model.takeOutput();
    for (const QByteArray& chunk : chunks) {
        emitFrame(chunk);
    }
}

void QuonixUdpPeer::sendRaw(const QByteArray& datagram)
{
    sendDatagram(datagram);
}

void QuonixUdpPeer::onReadyRead()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid()) {
            break;
        }
        ++m_datagramsReceived;
        m_host = datagram.senderAddress();
        m_hostPort = static_cast<quint16>(datagram.senderPort());
        m_model.receiveFrame(datagram.data());
    }
    // The answers to all datagrams read in this loop go out together, to the sender of the last
    // one.
    flush();
}

void QuonixUdpPeer::emitFrame(const QByteArray& frame)
{
    if (!m_random) {
        sendDatagram(frame);
        return;
    }
    FastRandom& random = *m_random;
    const auto chance = [&random](int percent) { return random.between(0, 99) < percent; };
    if (chance(m_impairments.garbagePercent)) {
        QByteArray garbage = random.bytes(random.between(1, 40), 0);
        sendDatagram(garbage);
    }
    if (chance(m_impairments.lossPercent)) {
        // A lost frame also does not count as passing the held ones.
        return;
    }
    int copies = chance(m_impairments.duplicatePercent) ? 2 : 1;
    QList<QByteArray> out;
    for (int i = 0; i < copies; ++i) {
        if (chance(m_impairments.reorderPercent)) {
            m_held.append(qMakePair(random.between(1, m_impairments.reorderDistance), frame));
        } else {
            out.append(frame);
        }
    }
    for (const QByteArray& bytes : out) {
        if (chance(m_impairments.splitPercent) && bytes.size() > 2) {
            // The cut is at least 1 and at most size - 1, so neither part is empty.
            const int cut = random.between(1, bytes.size() - 1);
            sendDatagram(bytes.left(cut));
            sendDatagram(bytes.mid(cut));
        } else {
            sendDatagram(bytes);
        }
        // Runs backwards because takeAt() moves the later entries down. A frame held with count 2
        // leaves after the second frame sent by the outer loop; it is sent whole, and its own
        // sending counts for no other held frame.
        for (int i = m_held.size() - 1; i >= 0; --i) {
            if (--m_held[i].first <= 0) {
                sendDatagram(m_held.takeAt(i).second);
            }
        }
    }
}

void QuonixUdpPeer::sendDatagram(const QByteArray& bytes)
{
    // Output is dropped until setHost() or a first datagram has given an address.
    if (!m_host.isNull()) {
        m_socket.writeDatagram(bytes, m_host, m_hostPort);
    }
}
