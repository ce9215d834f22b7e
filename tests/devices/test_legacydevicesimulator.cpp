// The simulated older serial device against a bare serial port: the peer
// must answer the way the host code expects before it can judge that code.
#include "support/legacydevicesimulator.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Variant = LegacyDeviceSimulator::Variant;

// The host end: a serial port on the slave and a log of what came back.
class HostLine
{
public:
    // The handlers run inside the event loop, so the counters and the input change only while a
    // test waits.
    explicit HostLine(const QString& name)
        : port(name)
    {
        QObject::connect(&port, &QSerialPort::bytesWritten, [this](qint64 n) {
            ++writesReported;
            bytesReported += n;
        });
        // Everything is moved out of the port at once. Tests therefore look at this buffer, and
        // the port's own count of available bytes says nothing about what came back.
        QObject::connect(&port, &QSerialPort::readyRead, [this] { in.append(port.readAll()); });
        QObject::connect(&port, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
            if (e != QSerialPort::NoError)
                ++errors;
        });
    }

    bool open(int speed)
    {
        port.setBaudRate(speed);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        return port.open(QIODevice::ReadWrite);
    }

    // One write per byte, each after the previous one was reported written.
    bool sendBytewise(const QByteArray& bytes)
    {
        // The count is compared with its value before the write, so it need not start from zero.
        // Replies can already arrive during these waits. A byte not reported within two seconds
        // ends the sending with false, leaving the rest unsent.
        for (char byte : bytes) {
            const int before = writesReported;
            port.write(&byte, 1);
            if (!QTest::qWaitFor([&] { return writesReported > before; }, 2000))
                return false;
        }
        return true;
    }

    bool waitFor(int count, int timeout = 3000)
    {
        // More bytes than asked for also count as success; the surplus stays in the buffer for the
        // next take().
        return QTest::qWaitFor([&] { return in.size() >= count; }, timeout);
    }

    QByteArray take(int count)
    {
        // Yields fewer bytes if fewer are there, so callers wait for the count first.
        const QByteArray head = in.left(count);
        in.remove(0, count);
        return head;
    }

    QSerialPort port;
    QByteArray in;
    int writesReported = 0;
    qint64 bytesReported = 0;
    int errors = 0;
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(LegacyDeviceSimulatorTest, NamePacketsArriveBytewiseAndTheFileTravelsInBlocks)
{
    LegacyDeviceSimulator peer(Variant::ThreeChannel);
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    QByteArray file;
    // Since 7 is odd, the low bytes of these 100 products all differ, and they pass 0x7F, so lost,
    // swapped or sign-damaged bytes would show.
    for (int i = 0; i < 100; ++i)
        file.append(static_cast<char>(i * 7));
    peer.setFile(QStringLiteral("A1"), file);
    // Declared after the simulator, so it is destroyed first and the port closes while its peer
    // still exists.
    HostLine host(peer.portName());
    ASSERT_TRUE(host.open(921600)) << host.port.errorString().toStdString();

    ASSERT_TRUE(host.sendBytewise(hex("60")));
    ASSERT_TRUE(host.waitFor(1));
    EXPECT_EQ(host.take(1), hex("88"));

    peer.clearReceived();
    host.writesReported = 0;
    // Four bytes: the command 0x65, the name "A1" as 41 31, and 0x7C, the character |, as the end
    // mark.
    ASSERT_TRUE(host.sendBytewise(hex("6541317c")));
    EXPECT_EQ(host.writesReported, 4);
    ASSERT_TRUE(host.waitFor(1));
    EXPECT_EQ(host.take(1), hex("80"));
    EXPECT_EQ(peer.receivedBytes(), hex("6541317c"));

    ASSERT_TRUE(host.sendBytewise(hex("63")));
    ASSERT_TRUE(host.waitFor(3000));
    const QByteArray head = host.take(3000);
    // The header is 12 bytes: four 0x7C, the length 100 as 64 00 00 00 with the low byte first,
    // and four more 0x7C. The file follows at offset 12.
    EXPECT_EQ(head.left(12), hex("7c7c7c7c640000007c7c7c7c"));
    EXPECT_EQ(head.mid(12, 100), file);
    ASSERT_TRUE(host.sendBytewise(hex("63")));
    ASSERT_TRUE(host.waitFor(3000));
    host.take(3000);
    // The block after the last one: nothing, unless asked for.
    ASSERT_TRUE(host.sendBytewise(hex("63")));
    QTest::qWait(50);
    EXPECT_TRUE(host.in.isEmpty());
    ASSERT_TRUE(host.sendBytewise(hex("64")));
    ASSERT_TRUE(host.waitFor(1));
    EXPECT_EQ(host.take(1), hex("79"));
    ASSERT_TRUE(host.sendBytewise(hex("61")));
    // Closing with 0x61 is checked through the simulator's state, as the host waits for no reply
    // to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !peer.isInMemoryMode(); }, 1000));
}

TEST(LegacyDeviceSimulatorTest, ListRemoveAndSerial)
{
    LegacyDeviceSimulator peer(Variant::ThreeChannel);
    ASSERT_TRUE(peer.start());
    peer.setFile(QStringLiteral("ONE.ecz"), QByteArray(10, 'x'));
    peer.setFile(QStringLiteral("Юя"), QByteArray(10, 'y'));
    HostLine host(peer.portName());
    ASSERT_TRUE(host.open(921600));

    ASSERT_TRUE(host.sendBytewise(hex("6062")));
    // Two commands were sent but one byte is awaited: 0x88 answers 0x60, while the list asked for
    // by 0x62 is fetched with 0x63 as a block of 3000 bytes.
    ASSERT_TRUE(host.waitFor(1));
    EXPECT_EQ(host.take(1), hex("88"));
    ASSERT_TRUE(host.sendBytewise(hex("63")));
    ASSERT_TRUE(host.waitFor(3000));
    const QByteArray block = host.take(3000);
    EXPECT_TRUE(block.startsWith(QByteArray("<\x01ONE.ecz\x02><\x01") + QStringLiteral("Юя").toUtf8()
        + "\x02>\0"));

    // A two-letter Cyrillic name: a packet of 1 + 4 + 1 bytes.
    peer.clearReceived();
    const QByteArray packet = QByteArray("\x66") + QStringLiteral("Юя").toUtf8() + "|";
    ASSERT_TRUE(host.sendBytewise(packet));
    EXPECT_EQ(peer.receivedBytes().size(), 6);
    ASSERT_TRUE(host.waitFor(1));
    EXPECT_EQ(host.take(1), hex("81"));
    EXPECT_EQ(peer.fileNames(), QStringList { "ONE.ecz" });
    // A name that is not stored gets 0x78, where the successful removal above got 0x81.
    ASSERT_TRUE(host.sendBytewise(QByteArray("\x66") + "nothing|"));
    ASSERT_TRUE(host.waitFor(1));
    EXPECT_EQ(host.take(1), hex("78"));
    // Memory mode is closed before the serial is requested, so 0x11 is sent outside it.
    ASSERT_TRUE(host.sendBytewise(hex("61")));

    peer.setSerial("E2731K5508");
    ASSERT_TRUE(host.sendBytewise(hex("11")));
    ASSERT_TRUE(host.waitFor(17));
    EXPECT_EQ(host.take(17), QByteArray("\x11") + "E2731K5508      ");
}

TEST(LegacyDeviceSimulatorTest, MemoryOpenWaitsForMemorySpeed)
{
    LegacyDeviceSimulator peer(Variant::SingleChannel);
    ASSERT_TRUE(peer.start());
    HostLine host(peer.portName());
    ASSERT_TRUE(host.open(230400));

    // The host never switches: no reply, and the peer says why.
    ASSERT_TRUE(host.sendBytewise(hex("60")));
    // Waiting for the report marks the moment the simulator has judged the speed; an empty buffer
    // checked earlier would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.wrongSpeedReports().isEmpty(); }, 2000));
    EXPECT_TRUE(peer.wrongSpeedReports().first().contains(QStringLiteral("230400")));
    QTest::qWait(20);
    EXPECT_TRUE(host.in.isEmpty());
    EXPECT_FALSE(peer.isInMemoryMode());

    // Switching once 0x60 is written brings the reply.
    ASSERT_TRUE(host.sendBytewise(hex("60")));
    // sendBytewise() returns after 0x60 is reported written, so the switch cannot overtake the
    // byte.
    host.port.setBaudRate(3000000);
    ASSERT_TRUE(host.waitFor(1));
    EXPECT_EQ(host.take(1), hex("88"));
    // Still the one report from the first attempt. The log holds both 0x60 bytes, and index 1 is
    // the one that was answered.
    EXPECT_EQ(peer.wrongSpeedReports().size(), 1);
    const auto log = peer.received();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].byte, 0x60);
    EXPECT_EQ(peer.currentSpeed(), 3000000);
}

TEST(LegacyDeviceSimulatorTest, BytesAtASpeedTheVariantNeverUsesAreIgnored)
{
    LegacyDeviceSimulator peer(Variant::ThreeChannel);
    ASSERT_TRUE(peer.start());
    HostLine host(peer.portName());
    ASSERT_TRUE(host.open(230400));
    ASSERT_TRUE(host.sendBytewise(hex("5a60")));
    // Ignored bytes still appear in received(), marked as such, but are left out of
    // receivedBytes(). At an accepted speed 0x5A would start the stream and 0x60 open the memory.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().size() == 2; }, 2000));
    QTest::qWait(150);
    EXPECT_TRUE(host.in.isEmpty());
    EXPECT_TRUE(peer.receivedBytes().isEmpty());
    EXPECT_TRUE(peer.received()[0].ignored);
    EXPECT_FALSE(peer.isStreaming());
}

TEST(LegacyDeviceSimulatorTest, StreamsFramesFromStartToStop)
{
    LegacyDeviceSimulator peer(Variant::SingleChannel);
    ASSERT_TRUE(peer.start());
    HostLine host(peer.portName());
    ASSERT_TRUE(host.open(230400));
    ASSERT_TRUE(host.sendBytewise(hex("5a")));
    // Frames are 24 bytes long here, so this waits for 40 of them, 960 bytes.
    ASSERT_TRUE(host.waitFor(24 * 40));
    EXPECT_TRUE(host.in.startsWith(hex("f00f")));
    ASSERT_TRUE(host.sendBytewise(hex("a5")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.isStreaming(); }, 1000));
    // Gives frames sent before the stop time to reach the host, so that the byte count can match
    // the frame count exactly.
    QTest::qWait(30);
    const qint64 sent = peer.framesSent();
    EXPECT_EQ(host.in.size(), sent * 24);
    QTest::qWait(30);
    EXPECT_EQ(peer.framesSent(), sent);
}

TEST(LegacyDeviceSimulatorTest, HangUpReachesTheHostAsPortErrors)
{
    LegacyDeviceSimulator peer(Variant::ThreeChannel);
    ASSERT_TRUE(peer.start());
    peer.setFile(QStringLiteral("big"), QByteArray(9000, 'z'));
    // The first block of 3000 bytes passes whole, and the line drops 1000 bytes into the second.
    peer.hangUpAfterTransferBytes(4000);
    HostLine host(peer.portName());
    ASSERT_TRUE(host.open(921600));
    ASSERT_TRUE(host.sendBytewise(hex("60")));
    ASSERT_TRUE(host.waitFor(1));
    host.take(1);
    ASSERT_TRUE(host.sendBytewise(QByteArray("\x65") + "big|"));
    ASSERT_TRUE(host.waitFor(1));
    EXPECT_EQ(host.take(1), hex("80"));
    ASSERT_TRUE(host.sendBytewise(hex("63")));
    ASSERT_TRUE(host.waitFor(3000));
    host.take(3000);
    // A plain write, because sendBytewise() would depend on a write report from a line that is
    // about to go away.
    host.port.write(hex("63"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.errors > 0; }, 3000));
    EXPECT_TRUE(peer.hasHungUp());
    // At most 4000 - 3000 = 1000 bytes of the second block can arrive; fewer are accepted, since
    // the hang-up may cut off bytes still on their way.
    EXPECT_LE(host.in.size(), 1000);
    host.port.close();
}

} // namespace
