/*
 * Drives a serial packet connection over a pseudo-terminal whose far end is a simulated device,
 * and checks the capture file on its own. Bytes from the peer reach the port only while the event
 * loop runs, so a test writes, pumps events until something has come, and then empties the
 * connection with readPacket(). A rejected frame comes out as an empty payload with a true return,
 * so an empty payload is not the end of reading. The connection must be open before traffic
 * starts, and captures go to a temporary directory that serves as path root during the test.
 */
#include "packettestbytes.h"
#include "support/quonixptypeer.h"

#include "devices/packet/ffprotocol.h"
#include "devices/packet/ffprotodeviceconnection.h"
#include "devices/packet/vrastcommandconverter.h"
#include "settings/environmentsettingssource.h"
#include "support/logcapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs the event loop until the condition holds (true) or 5 s pass (false).
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before any events run, so one that already holds returns at once. It
    // is called again on each round, which lets collect() do its reading inside it.
    while (!condition()) {
        if (timer.hasExpired(5000)) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Joins one end of a pseudo-terminal to a real QSerialPort and leaves the connection closed, so
// that each test can place its signal spies before opening.
class SerialPacketConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(peer.isValid()) << "no pseudo-terminal available";
        port.setPortName(peer.portName());
        port.setBaudRate(921600);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        connection = std::make_unique<FFProtoDeviceConnection>(
            &port, DeviceConnectionType::UART, peer.portName());
    }

    bool openConnection()
    {
        // The count is read with no event loop in between, so this holds only if opened is emitted
        // from within open().
        QSignalSpy opened(connection.get(), &VrastPacketConnection::opened);
        connection->open();
        return opened.count() == 1 && connection->isOpen();
    }

    // Waits until the port has read what the peer wrote last.
    bool waitForRead()
    {
        // The spy may be created after the peer has written, because the port does its reading
        // only once wait() runs the event loop. Running the loop between the write and this call
        // could use up the signal and make the wait time out.
        QSignalSpy ready(&port, &QIODevice::readyRead);
        return ready.wait(5000);
    }

    // Empty payloads are kept, because tests count rejected frames by them. The limit turns a
    // readPacket() that never returns false into a failure instead of a hang.
    QList<QByteArray> readAll()
    {
        QList<QByteArray> payloads;
        QByteArray payload;
        while (connection->readPacket(payload)) {
            payloads.append(payload);
            if (payloads.size() > 100000) {
                ADD_FAILURE() << "the reading loop does not end";
                break;
            }
        }
        return payloads;
    }

    // Collects payloads as the connection announces them, until `count` came.
    QList<QByteArray> collect(int count)
    {
        QList<QByteArray> payloads;
        // The result is ignored on purpose: after a time-out the list is merely shorter, and it
        // can also be longer than asked when several frames came together. Callers therefore check
        // the size themselves.
        waitFor([&] {
            payloads += readAll();
            return payloads.size() >= count;
        });
        return payloads;
    }

    QByteArray captured() const
    {
        QFile file(QDir(dir.path()).filePath("quonconn.dat"));
        // The text for a file that cannot be opened keeps a missing capture apart from an empty
        // one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // connection goes while its port still exists, the port before the peer, and the path root is
    // given up before its directory is removed.
    QTemporaryDir dir;
    EnvironmentSettingsSource::ScopedPathRoot root { dir.path() };
    QuonixPtyPeer peer;
    QSerialPort port;
    std::unique_ptr<FFProtoDeviceConnection> connection;
};

// Walks through one whole session: state, three acknowledged commands, a stream, a repeated packet
// and the stop. Each reply is collected before the next command goes out, so replies cannot be
// mixed up.
TEST_F(SerialPacketConnection, TalksToTheSimulatedDevice)
{
    peer.model().setSerial("SN-777");
    peer.model().setFilterByte(0x0A);
    ASSERT_TRUE(openConnection());
    EXPECT_EQ(connection->address(), peer.portName());
    EXPECT_EQ(connection->connectionType(), DeviceConnectionType::UART);

    connection->writePacket(VrastCommandConverter::createStateCommand());
    QList<QByteArray> replies = collect(1);
    ASSERT_EQ(replies.size(), 1);
    const VrastState state = VrastCommandConverter::parseStateCommandResponse(replies.first());
    ASSERT_TRUE(state.isValid());
    EXPECT_TRUE(state.getString(VrastStateEntryRole::SerialNumber, "").startsWith("SN-777"));
    EXPECT_EQ(state.getString(VrastStateEntryRole::Filters, ""), "60 Гц АД");

    for (const QByteArray& command : { VrastCommandConverter::createPingCommand(),
             VrastCommandConverter::createSetFiltersCommand(DeviceFilterState()),
             VrastCommandConverter::createSetDemoModeCommand(true) }) {
        connection->writePacket(command);
        replies = collect(1);
        ASSERT_EQ(replies.size(), 1);
        const GenericECCommandResponse reply
            = VrastCommandConverter::parseGenericResponse(replies.first());
        EXPECT_TRUE(reply.isOK());
        // A generic reply repeats the first byte of the command it answers, which ties it to this
        // round of the loop.
        EXPECT_EQ(static_cast<char>(reply.command()), command.at(0));
    }

    connection->writePacket(VrastCommandConverter::createStartSamplingStreamCommand());
    // The start command crosses the pseudo-terminal only while events run, so the packets are
    // asked for after the model has seen it.
    ASSERT_TRUE(waitFor([&] { return peer.model().isStreaming(); }));
    peer.tick(5);
    replies = collect(5);
    ASSERT_EQ(replies.size(), 5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(replies.at(i).size(), VrastCommandConverter::SampleDataPacketSize);
        // Ids start at 1, so index 0 holds packet 1. An answer to the start command would sit at
        // index 0 and fail the size check above.
        EXPECT_EQ(VrastCommandConverter::parseSampleDataPacket(replies.at(i)).packetId(),
            quint32(i + 1));
    }

    // Packet 3 has already gone out in the stream, so this asks the device to send an old packet
    // once more.
    connection->writePacket(VrastCommandConverter::createQuonixPacketRequestCommand(3));
    replies = collect(1);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(VrastCommandConverter::parseSampleDataPacket(replies.first()).packetId(), 3u);

    connection->writePacket(VrastCommandConverter::createStopSamplingStreamCommand());
    ASSERT_TRUE(waitFor([&] { return !peer.model().isStreaming(); }));
    // One state request, three commands in the loop, start, packet request and stop make 7. A
    // command sent twice or lost would change the sum.
    EXPECT_EQ(peer.model().commands().size(), 7);
}

// Feeds one connection step by step, so what a step leaves in the receive buffer is the starting
// point of the next. The steps cannot be reordered, and the announcement count runs on through all
// of them.
TEST_F(SerialPacketConnection, CutsTheStreamIntoFrames)
{
    ASSERT_TRUE(openConnection());
    QSignalSpy received(connection.get(), &VrastPacketConnection::packetReceived);
    QByteArray payload;

    // Garbage before a frame is dropped; one announcement, one payload.
    peer.writeRaw(hexBytes("00 11 FF 01 06 00 03 09"));
    // The length byte 06 counts the whole frame: four header bytes, the payload 03 and the
    // checksum 09. The 00 11 in front is skipped.
    ASSERT_TRUE(waitForRead());
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(readAll(), QList<QByteArray> { hexBytes("03") });

    // A frame short of its last byte waits for it.
    peer.writeRaw(hexBytes("FF 01 06 00 03"));
    ASSERT_TRUE(waitForRead());
    // Five of six bytes are there, so neither an announcement nor a packet may show yet.
    EXPECT_EQ(received.count(), 1);
    EXPECT_FALSE(connection->hasPackets());
    peer.writeRaw(hexBytes("09"));
    ASSERT_TRUE(waitForRead());
    EXPECT_EQ(received.count(), 2);
    EXPECT_EQ(readAll(), QList<QByteArray> { hexBytes("03") });

    // Two frames in one read: one announcement, two payloads.
    peer.writeRaw(FFprotocol::encode(hexBytes("AA")) + FFprotocol::encode(hexBytes("55")));
    ASSERT_TRUE(waitForRead());
    EXPECT_EQ(received.count(), 3);
    EXPECT_EQ(readAll(), (QList<QByteArray> { hexBytes("AA"), hexBytes("55") }));

    // 100 bytes without FF are dropped unannounced.
    peer.writeRaw(QByteArray(100, '\x22'));
    ASSERT_TRUE(waitForRead());
    EXPECT_EQ(received.count(), 3);
    EXPECT_FALSE(connection->readPacket(payload));

    // A frame followed by 22 FF 01: nothing more to read after the frame.
    peer.writeRaw(FFprotocol::encode(hexBytes("AA")) + hexBytes("22 FF 01"));
    // Once AA is taken, 22 cannot start a frame and goes, while FF 01 may be the start of one and
    // stays for the next step.
    ASSERT_TRUE(waitForRead());
    EXPECT_EQ(readAll(), QList<QByteArray> { hexBytes("AA") });
    EXPECT_FALSE(connection->hasPackets());

    // The FF 01 left over above and the next bytes make a frame with a wrong
    // checksum: it is taken, and its payload is empty.
    LogCapture log;
    // Together with the kept FF 01 this reads FF 01 06 00 03 0A. The same frame with a correct
    // checksum ends in 09, as used further up.
    peer.writeRaw(hexBytes("06 00 03 0A"));
    ASSERT_TRUE(waitForRead());
    EXPECT_EQ(readAll(), QList<QByteArray> { QByteArray() });
    EXPECT_FALSE(connection->hasPackets());
    EXPECT_TRUE(log.contains("FFprotocol::decode CRC error"));
}

TEST_F(SerialPacketConnection, ALengthByteOfZeroEndsTheReadingLoopAndAFalseStartLosesNothing)
{
    ASSERT_TRUE(openConnection());
    LogCapture log;
    peer.model().sendZeroLengthFrame();
    peer.model().sendPayload(hexBytes("AA"));
    peer.flush();
    EXPECT_EQ(collect(1), QList<QByteArray> { hexBytes("AA") });

    // C8 promises a frame of 200 bytes, so the real frames sent next are first taken for its
    // content. When its checksum fails, the search has to go on inside those 200 bytes, or the
    // frames there would be lost.
    peer.writeRaw(hexBytes("FF 01 C8"));
    QList<QByteArray> sent;
    for (int i = 0; i < 40; ++i) {
        // Lengths run from 1 to 7 and values from F0 to FF. At i = 15 and 31 the payload itself is
        // made of FF, the byte that starts a frame.
        sent.append(QByteArray(1 + i % 7, static_cast<char>(0xF0 + i % 16)));
        peer.model().sendPayload(sent.last());
    }
    peer.setSplitWrites(13);
    peer.flush();
    QList<QByteArray> received;
    waitFor([&] {
        for (const QByteArray& payload : readAll()) {
            // The false start is handed out as an empty payload. It was never sent, so it is left
            // out of the comparison.
            if (!payload.isEmpty()) {
                received.append(payload);
            }
        }
        return received.size() >= 40;
    });
    EXPECT_EQ(received, sent);
}

// Sets one disturbance before each tick and then checks the whole sequence at once. Since packets
// keep their order on the line, the arrival of id 8 means that all earlier effects have been seen.
TEST_F(SerialPacketConnection, KnobsOfTheSimulatedDeviceShowInTheStream)
{
    ASSERT_TRUE(openConnection());
    connection->writePacket(VrastCommandConverter::createStartSamplingStreamCommand());
    ASSERT_TRUE(waitFor([&] { return peer.model().isStreaming(); }));

    LogCapture log;
    peer.setSplitWrites(5);
    peer.tick(1); // 1
    peer.model().dropNext();
    peer.tick(1); // 2 dropped
    peer.model().duplicateNext();
    peer.tick(1); // 3 twice
    peer.model().reorderNext();
    peer.tick(2); // 5 before 4
    peer.model().corruptNextChecksum();
    peer.tick(1); // 6 rejected
    // Both starts in here are implausible, FF 7E for its version and FF 01 05 for a length under
    // 6. They vanish without an empty payload, so the rejected count stays at 1.
    peer.model().sendGarbage(hexBytes("00 FF 7E FF 01 05 13"));
    peer.model().sendParameterChange({ { 13, hexBytes("23") } });
    peer.model().setSilent(true);
    // The model goes on numbering while silent, which is why the next packet is 8 and not 7.
    peer.tick(1); // 7 never sent
    peer.model().setSilent(false);
    peer.tick(1); // 8

    QList<quint32> ids;
    int rejected = 0;
    bool parameterSeen = false;
    waitFor([&] {
        for (const QByteArray& payload : readAll()) {
            if (payload.isEmpty()) {
                ++rejected;
            } else if (payload.at(0) == 0x17) {
                ids.append(VrastCommandConverter::parseSampleDataPacket(payload).packetId());
            } else if (payload.at(0) == 0x52) {
                parameterSeen = VrastCommandConverter::parseParameterChangePacket(payload)
                    == QList<VrastParameterRecord> { { 13, hexBytes("23") } };
            }
        }
        return ids.contains(8);
    });
    // 2 was dropped, 3 doubled, 5 and 4 swapped, 6 rejected for its checksum and 7 kept back,
    // which leaves this list.
    EXPECT_EQ(ids, (QList<quint32> { 1, 3, 3, 5, 4, 8 }));
    EXPECT_EQ(rejected, 1);
    EXPECT_TRUE(parameterSeen);
}

TEST_F(SerialPacketConnection, FailedOpenReportsThePortError)
{
    // Declared before the connection that uses it, so it is still there when that connection is
    // destroyed.
    QSerialPort missing;
    missing.setPortName(dir.filePath("no-such-tty"));
    FFProtoDeviceConnection failing(&missing, DeviceConnectionType::UART, "no-such-tty");
    QSignalSpy opened(&failing, &VrastPacketConnection::opened);
    QSignalSpy errors(&failing, &VrastPacketConnection::errorOccurred);
    LogCapture log;
    failing.open();
    EXPECT_EQ(opened.count(), 0);
    // An assertion that ends the test, because first() below needs an entry. The error has to come
    // from within open(), as no event loop has run.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().at(0).toInt(), 0);
    EXPECT_EQ(errors.first().at(1).toString(), "Ошибка открытия устройства" + missing.errorString());
    // Without this check an empty port error would let the comparison above pass on the fixed text
    // alone.
    EXPECT_FALSE(missing.errorString().isEmpty());
    EXPECT_TRUE(log.contains(missing.errorString()));
    EXPECT_FALSE(failing.isOpen());

    // Closing a connection that is not open emits nothing.
    QSignalSpy closed(&failing, &VrastPacketConnection::closed);
    failing.close();
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(SerialPacketConnection, AHangUpGivesOneErrorAndClosed)
{
    ASSERT_TRUE(openConnection());
    // The spies stand before the hang-up so that an error emitted ahead of closed is not missed.
    QSignalSpy errors(connection.get(), &VrastPacketConnection::errorOccurred);
    QSignalSpy closed(connection.get(), &VrastPacketConnection::closed);
    QSignalSpy ready(&port, &QIODevice::readyRead);
    LogCapture log;
    peer.hangUp();
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_FALSE(port.isOpen()) << "a closed port has no notifier left to spin on";
    // Further rounds of events give a second error or a second closed the chance to appear before
    // the counts are checked.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().at(0).toInt(), 0);
    EXPECT_TRUE(errors.first().at(1).toString().startsWith("Ошибка устройства: "))
        << errors.first().at(1).toString().toStdString();
    // The end of the line must not be taken for incoming data.
    EXPECT_EQ(ready.count(), 0);

    // Writing to the closed connection writes nothing and reports nothing.
    connection->writePacket(VrastCommandConverter::createPingCommand());
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(SerialPacketConnection, CapturesEveryByteReadUntilTheFirstClose)
{
    ASSERT_TRUE(openConnection());
    EXPECT_EQ(connection->captureFilePath(), QDir(dir.path()).filePath("quonconn.dat"));
    // Holds garbage, a good frame and false starts, because the capture has to keep the raw bytes
    // and not just the frames found in them.
    QByteArray line = hexBytes("00 11 22 FF 01 06 00 03 09 FF FF 7E");
    for (int i = 0; i < 20; ++i) {
        line += FFprotocol::encode(QByteArray(1 + i, static_cast<char>(i)));
    }
    peer.writeRaw(line);
    // The line may come in several reads, so the wait is for the file size and not for a single
    // readyRead. It also needs the bytes to be in the file while the connection is still open.
    ASSERT_TRUE(waitFor([&] { return captured().size() >= line.size(); }));
    EXPECT_EQ(captured(), line);

    connection->close();
    ASSERT_TRUE(openConnection());
    peer.writeRaw(hexBytes("FF 01 06 00 AA B0"));
    // The bytes must have been read before the file is compared, or the check would pass only
    // because nothing had come yet.
    ASSERT_TRUE(waitForRead());
    EXPECT_EQ(captured(), line) << "after a close the capture is over";
}

// Sends two payloads that must write nothing and then a ping. Bytes keep their order, so anything
// written for the first two would stand before the ping's frame.
TEST_F(SerialPacketConnection, WritesOnlyWhatFitsAFrame)
{
    ASSERT_TRUE(openConnection());
    LogCapture log;
    connection->writePacket(QByteArray());
    // 251 bytes and the 5 bytes around them make 256, one more than the length byte can express.
    connection->writePacket(QByteArray(251, 'x'));
    connection->writePacket(VrastCommandConverter::createPingCommand());
    ASSERT_TRUE(waitFor([&] { return !peer.received().isEmpty(); }));
    EXPECT_EQ(hexText(peer.received()), "FF 01 06 00 AA B0");
}

TEST(PacketCapture, AProbeWritesNoCaptureAndLeavesTheFileAlone)
{
    QTemporaryDir dir;
    // The path root must already point here when the probe is built, so that a capture would hit
    // exactly the file prepared below.
    EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
    QFile existing(QDir(dir.path()).filePath("quonconn.dat"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("streaming device data");
    existing.close();

    QSerialPort port;
    FFProtoDeviceConnection probe(&port, DeviceConnectionType::UART, "probe", nullptr,
        VrastPacketConnection::CaptureMode::NoCapture);
    EXPECT_TRUE(probe.captureFilePath().isEmpty());
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "streaming device data");
}

TEST(PacketCapture, StopsAt64MiBWithOneLine)
{
    QTemporaryDir dir;
    EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
    PacketCaptureFile capture;
    capture.open("capture.dat");
    ASSERT_TRUE(capture.isOpen());
    const QByteArray chunk(1 << 20, '\x5A');
    LogCapture log;
    // 64 chunks of 1 MiB fill the limit exactly. The 65th finds no room and is the one that stops
    // the capture.
    for (int i = 0; i < 65; ++i) {
        capture.write(chunk);
    }
    // A write after the stop must neither make the file grow nor log a second line.
    capture.write("more");
    // Closed before the size is taken, so that no bytes are still waiting in a write buffer.
    capture.close();
    EXPECT_EQ(QFile(capture.filePath()).size(), PacketCaptureFile::SizeLimit);
    EXPECT_EQ(log.lines().filter("capture stopped").size(), 1);
}

} // namespace
