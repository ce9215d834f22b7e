// The UDP packet transport on loopback: host 127.0.0.1, device 127.0.0.2,
// a stranger 127.0.0.3, each test on its own port.

#include "support/twelvechanneltesting.h"

#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/ffprotocol.h"
#include "devices/packet/ffprotoudpconnection.h"
#include "settings/environmentsettingssource.h"
#include "support/qtprinters.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>

using namespace twelvechannel;

namespace {

// Binds two sockets beside the connection, the device and a stranger. They use the same port
// number on different addresses, so a datagram's source address is all that separates them.
class UdpPacketConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QSignalSpy can record only argument types known to the meta-object system, so the
        // registration comes before any spy.
        registerDevicePacketMetaTypes();
        ASSERT_TRUE(m_dir.isValid());
        // The path root is set before the connection exists, since its capture file is looked up
        // under that root. As a later member than the directory, it is also released first.
        m_root.reset(new EnvironmentSettingsSource::ScopedPathRoot(m_dir.path()));
        m_port = freshPort();
        ASSERT_TRUE(m_device.bind(deviceAddress(), m_port));
        ASSERT_TRUE(m_stranger.bind(strangerAddress(), m_port));
        m_connection.reset(new FFProtoUDPConnection(hostAddress(), deviceAddress(), m_port));
    }

    void openConnection()
    {
        // An assertion in this helper leaves only the helper, not the calling test. The spy count
        // is read straight after open(), so opened has to be emitted inside that call.
        QSignalSpy opened(m_connection.get(), &VrastPacketConnection::opened);
        m_connection->open();
        ASSERT_EQ(opened.count(), 1);
        ASSERT_TRUE(m_connection->isOpen());
    }

    void fromDevice(const QByteArray& bytes)
    {
        m_device.writeDatagram(bytes, hostAddress(), m_port);
    }

    // Takes out everything buffered, including the empty payloads of rejected frames, so
    // comparisons with the result also prove that nothing was rejected.
    QList<QByteArray> readAll()
    {
        QList<QByteArray> payloads;
        QByteArray payload;
        while (m_connection->readPacket(payload)) {
            payloads.append(payload);
        }
        return payloads;
    }

    LoopbackOnly m_loopback;
    QTemporaryDir m_dir;
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> m_root;
    quint16 m_port = 0;
    QUdpSocket m_device;
    QUdpSocket m_stranger;
    std::unique_ptr<FFProtoUDPConnection> m_connection;
};

// Payloads of a single byte; encoded, each becomes a frame of 6 bytes.
const QByteArray ping = QByteArray::fromHex("aa");
const QByteArray state = QByteArray::fromHex("03");

} // namespace

// The receive buffer works on a stream of bytes, so datagram borders must mean nothing to it: two
// frames share one datagram, then one frame is spread over two.
TEST_F(UdpPacketConnection, FramesSpanAndShareDatagrams)
{
    openConnection();
    QSignalSpy received(m_connection.get(), &VrastPacketConnection::packetReceived);
    fromDevice(FFprotocol::encode(ping) + FFprotocol::encode(state));
    // Two frames in one datagram give one announcement, so a receiver has to read until
    // readPacket() returns false.
    ASSERT_TRUE(pumpUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(readAll(), (QList<QByteArray> { ping, state }));

    const QByteArray frame = FFprotocol::encode(QByteArray::fromHex("cc1800"));
    // The frame has 3 + 5 = 8 bytes. The first datagram carries just the four header bytes, the
    // second the payload and the checksum.
    fromDevice(frame.left(4));
    // There is no event to wait for when nothing should happen, so the test lets time pass and
    // then checks that the count has not moved.
    pumpFor(30);
    EXPECT_EQ(received.count(), 1);
    fromDevice(frame.mid(4));
    ASSERT_TRUE(pumpUntil([&] { return received.count() == 2; }));
    EXPECT_EQ(readAll(), QList<QByteArray> { QByteArray::fromHex("cc1800") });
}

TEST_F(UdpPacketConnection, AStrangersDatagramsReachNeitherTheBufferNorTheCapture)
{
    openConnection();
    QSignalSpy received(m_connection.get(), &VrastPacketConnection::packetReceived);
    // Sent first and as a valid frame, so only the sender check can keep it out. Without that
    // check the state payload would be in the list below.
    m_stranger.writeDatagram(FFprotocol::encode(state), hostAddress(), m_port);
    fromDevice(FFprotocol::encode(ping));
    ASSERT_TRUE(pumpUntil([&] { return received.count() == 1; }));
    // Leaves time for a late datagram to show before the lists are compared.
    pumpFor(20);
    EXPECT_EQ(readAll(), QList<QByteArray> { ping });
    QFile capture(m_connection->captureFilePath());
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    // The capture is read while the connection is open and must hold the device's bytes alone, so
    // the sender has to be checked before the bytes are stored.
    EXPECT_EQ(capture.readAll(), FFprotocol::encode(ping));
}

TEST_F(UdpPacketConnection, WritesGoToThePeerAndTheAddressIsThePeers)
{
    EXPECT_EQ(m_connection->address(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(m_connection->connectionType(), DeviceConnectionType::LAN);
    QSignalSpy closed(m_connection.get(), &VrastPacketConnection::closed);
    m_connection->close(); // before any open: nothing
    EXPECT_EQ(closed.count(), 0);
    openConnection();
    m_connection->writePacket(ping);
    ASSERT_TRUE(pumpUntil([&] { return m_device.hasPendingDatagrams(); }));
    QHostAddress sender;
    // The buffer is sized from the waiting datagram, because a UDP read into a smaller one would
    // discard the rest.
    QByteArray datagram(static_cast<int>(m_device.pendingDatagramSize()), '\0');
    m_device.readDatagram(datagram.data(), datagram.size(), &sender);
    EXPECT_EQ(datagram, FFprotocol::encode(ping));
    EXPECT_EQ(sender.toString(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(m_stranger.hasPendingDatagrams());
}

TEST_F(UdpPacketConnection, OpeningAgainDoublesNothing)
{
    openConnection();
    // A second open() while already open must not attach the receiving side again. A doubled
    // attachment would show below as two closed signals or as two announcements for one frame.
    m_connection->open();
    QSignalSpy closed(m_connection.get(), &VrastPacketConnection::closed);
    m_connection->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(m_connection->isOpen());
    openConnection();
    QSignalSpy received(m_connection.get(), &VrastPacketConnection::packetReceived);
    fromDevice(FFprotocol::encode(ping));
    ASSERT_TRUE(pumpUntil([&] { return received.count() == 1; }));
    // A second announcement could come slightly later than the first, so the count is checked
    // again after a pause.
    pumpFor(20);
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(readAll(), QList<QByteArray> { ping });
}

TEST_F(UdpPacketConnection, AFailedBindReportsTheError)
{
    // This local address belongs to a range reserved for documentation, so no interface of the
    // machine should have it and the bind fails.
    FFProtoUDPConnection foreign(QHostAddress(QStringLiteral("192.0.2.1")), deviceAddress(),
        m_port, nullptr, VrastPacketConnection::CaptureMode::NoCapture);
    QSignalSpy errors(&foreign, &VrastPacketConnection::errorOccurred);
    QSignalSpy opened(&foreign, &VrastPacketConnection::opened);
    foreign.open();
    // The error is counted directly after open(), which means a failed bind is reported inside the
    // call and not later through the event loop.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(errors.at(0).at(1).toString().startsWith(QStringLiteral("Ошибка открытия устройства")));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_FALSE(foreign.isOpen());
}
