#pragma once

#include "devices/packet/ffreceivebuffer.h"
#include "devices/packet/packetcapturefile.h"
#include "devices/packet/vrastpacketconnection.h"

#include <QHostAddress>

class QUdpSocket;

// The packet transport to a twelve-channel device on the LAN: every framed
// payload goes out as one datagram to the device's address and port; the data
// of datagrams from the device feed the same byte-stream receive buffer as
// the serial transport (a frame may span datagrams, a datagram may hold
// several frames). Datagrams from any other sender are dropped unread, before
// the buffer and the capture file "quonudp.dat" see them.
//
// The socket binds to the local address and the same port (33333 in the
// program). It is made by the first open() and bound again by a later one;
// its notifications are connected once.
class FFProtoUDPConnection : public VrastPacketConnection
{
    Q_OBJECT
public:
    static const char* const CaptureFileName;
    static constexpr quint16 DefaultPort = 33333;

    FFProtoUDPConnection(const QHostAddress& localAddress, const QHostAddress& peerAddress,
        quint16 port, QObject* parent = nullptr, CaptureMode capture = CaptureMode::Capture);
    ~FFProtoUDPConnection() override;

    bool isOpen() const override;
    bool hasPackets() const override;
    bool readPacket(QByteArray& out) override;
    QString address() const override;
    DeviceConnectionType connectionType() const override;

    QHostAddress localAddress() const { return m_localAddress; }
    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 port() const { return m_port; }
    // Where the captured bytes go; empty for a connection without capture.
    QString captureFilePath() const;

public slots:
    void writePacket(const QByteArray& arr) override;
    void open() override;
    void close() override;

private slots:
    void onDataAvailable();
    void onDataSent(qint64 numSent);

private:
    QHostAddress m_localAddress;
    QHostAddress m_peerAddress;
    quint16 m_port;
    QUdpSocket* m_socket = nullptr;
    FFReceiveBuffer m_buffer;
    PacketCaptureFile m_capture;
};
