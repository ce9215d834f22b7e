/*
 * Carries framed payloads over a UDP socket bound to a local address. Outgoing payloads pass
 * through FFprotocol::encode() and leave as datagrams; incoming datagrams go from the socket
 * through a sender check into the capture file and then into m_buffer, from which hasPackets() and
 * readPacket() serve the caller. open() has to succeed before writePacket() sends anything, and
 * close() leaves the socket object in place for the next open().
 */
#include "devices/packet/ffprotoudpconnection.h"

#include "devices/packet/ffprotocol.h"
#include "devices/packet/udpsendguard.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

const char* const FFProtoUDPConnection::CaptureFileName = "quonudp.dat";

FFProtoUDPConnection::FFProtoUDPConnection(const QHostAddress& localAddress,
    const QHostAddress& peerAddress, quint16 port, QObject* parent, CaptureMode capture)
    : VrastPacketConnection(parent)
    , m_localAddress(localAddress)
    , m_peerAddress(peerAddress)
    , m_port(port)
{
    if (capture == CaptureMode::Capture) {
        m_capture.open(QString::fromLatin1(CaptureFileName));
    }
}

FFProtoUDPConnection::~FFProtoUDPConnection() = default;

bool FFProtoUDPConnection::isOpen() const
{
    // Bound, not merely valid: a failed bind leaves a valid socket behind.
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

bool FFProtoUDPConnection::hasPackets() const
{
    return m_buffer.hasPackets();
}

bool FFProtoUDPConnection::readPacket(QByteArray& out)
{
    return m_buffer.readPacket(out);
}

QString FFProtoUDPConnection::address() const
{
    return m_peerAddress.toString();
}

DeviceConnectionType FFProtoUDPConnection::connectionType() const
{
    return DeviceConnectionType::LAN;
}

QString FFProtoUDPConnection::captureFilePath() const
{
    return m_capture.isOpen() ? m_capture.filePath() : QString();
}

void FFProtoUDPConnection::writePacket(const QByteArray& arr)
{
    // A payload that encodes to an empty frame is dropped here without a signal, whether or not
    // the socket is open.
    const QByteArray frame = FFprotocol::encode(arr);
    if (frame.isEmpty()) {
        return;
    }
    if (!isOpen()) {
        qDebug().noquote() << "FFProtoUDPConnection::writePacket" << m_peerAddress.toString()
                           << "is not open\n";
        return;
    }
    // The guard is asked for each frame just before sending; a refusal drops the frame without a
    // signal.
    if (!UdpSendGuard::allows(m_peerAddress, m_port)) {
        return;
    }
    m_socket->writeDatagram(frame, m_peerAddress, m_port);
}

void FFProtoUDPConnection::open()
{
    if (isOpen()) {
        qDebug().noquote() << "FFProtoUDPConnection::open" << m_peerAddress.toString()
                           << "is already open\n";
        return;
    }
    if (!m_socket) {
        m_socket = new QUdpSocket(this);
        // Once, however often the connection is opened again.
        connect(m_socket, &QUdpSocket::readyRead, this, &FFProtoUDPConnection::onDataAvailable);
        connect(m_socket, &QUdpSocket::bytesWritten, this, &FFProtoUDPConnection::onDataSent);
    }
    // Half a frame left from an earlier session would otherwise be joined to the first bytes of
    // this one.
    m_buffer.clear();
    // The share flags let another socket bind the same address and port where the platform permits
    // it.
    if (m_socket->bind(m_localAddress, m_port,
            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        emit opened();
        return;
    }
    // The text is taken before abort() resets the socket, which makes it ready for another bind.
    const QString reason = m_socket->errorString();
    m_socket->abort();
    emit errorOccurred(0, tr("Ошибка открытия устройства") + reason);
    qDebug().noquote() << reason << " : " << m_localAddress.toString() << " : "
                       << m_peerAddress.toString() << "\n";
}

void FFProtoUDPConnection::close()
{
    if (!isOpen()) {
        return;
    }
    // The capture ends here and open() does not start it again, while m_buffer keeps its frames
    // readable until the next open().
    m_socket->close();
    m_capture.close();
    emit closed();
}

void FFProtoUDPConnection::onDataAvailable()
{
    if (!m_socket) {
        return;
    }
    // All waiting datagrams are taken in one go, because QUdpSocket does not emit readyRead again
    // while one is left unread.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid()) {
            break;
        }
        // The tolerant comparison also matches an IPv4 peer reported in its IPv4-mapped IPv6 form.
        // The sender's port is not compared.
        if (!datagram.senderAddress().isEqual(
                m_peerAddress, QHostAddress::TolerantConversion)) {
            continue;
        }
        const QByteArray data = datagram.data();
        m_capture.write(data);
        m_buffer.append(data);
    }
    // One signal covers the whole batch, so a receiver has to call readPacket() until it returns
    // false.
    if (m_buffer.hasPackets()) {
        emit packetReceived();
    }
}

void FFProtoUDPConnection::onDataSent(qint64 numSent)
{
    Q_UNUSED(numSent);
    if (m_socket && m_socket->bytesToWrite() != 0) {
        emit packetSent();
    }
}
