// The single- and three-channel serial devices against the simulated device
// on a pseudo-terminal: the bytes on the wire, the line speeds, the
// responses, and how every failure ends.
#include "devices/devicegetfilecommandcontext.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/legacyfilelistresponse.h"
#include "devices/legacysamplingresponsecontext.h"
#include "devices/namedcommandrouterstate.h"
#include "devices/paskdevice.h"
#include "devices/zelkdevice.h"
#include "files/devicecontainerprovider.h"
#include "files/ecxfileformat.h"
#include "files/eczfileformat.h"
#include "files/inmemorydocumentcontainer.h"

#include "support/legacydevicesimulator.h"
#include "support/logcapture.h"
#include "support/testdata.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Variant = LegacyDeviceSimulator::Variant;

// Wire bytes are written as hex text, two digits for each byte: "6361" is 0x63, 0x61.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Makes file contents in which a lost or repeated block shows. The bytes run 5, 18, 31 and so on,
// and wrap at 256: index 19 gives 252, index 20 gives 265 - 256 = 9. As 13 is odd, the values
// repeat only after 256 bytes, and 3000 is not a multiple of that, so a shift by one block changes
// the contents.
QByteArray fileOf(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((i * 13 + 5) & 0xFF));
    return bytes;
}

// Runs a device object against a simulator at the other end of a pseudo-terminal. A command has
// two ends: its response settles, and later the device is idle again, after it has left memory
// mode. So the tests call settle() for the result first and wireWhenIdle() for the bytes
// afterwards.
class LegacySerialDeviceTest : public ::testing::Test
{
protected:
    // Starts a new simulator and connects a device of the matching kind. A test may call this
    // again, but closes the device first, because the old simulator is replaced before the old
    // device is. A failed assertion in here ends only this function and not the test that called
    // it.
    void open(Variant variant, int commandTimeoutMs = 3000)
    {
        registry.RegisterProvider(&ecx);
        registry.RegisterProvider(&ecz);
        peer = std::make_unique<LegacyDeviceSimulator>(variant);
        ASSERT_TRUE(peer->start()) << peer->errorString().toStdString();
        auto* port = new QSerialPort(peer->portName());
        // Each kind has its own normal speed, and the simulator knows it; the fixture does not
        // repeat the numbers.
        port->setBaudRate(peer->normalSpeed());
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);
        if (variant == Variant::SingleChannel)
            device = std::make_unique<ZelkDevice>(port, &registry);
        else
            device = std::make_unique<PaskDevice>(port, &registry);
        device->setTimeouts(commandTimeoutMs, 100, 200);
        // The spy is set up before openDevice(), so the signal is counted even if it comes during
        // the call.
        QSignalSpy connected(device.get(), &CompoundDevice::deviceConnected);
        device->openDevice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 1; }, 2000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return device->router()->active(); }, 2000));
        // Drops what the opening logged, so speedLines() reports only changes made by the commands
        // of the test.
        log.clear();
    }

    // True as soon as the response has either completed or failed; only the caller's next check
    // tells which. False means that it did neither in time, which for a device command is a
    // failure in itself.
    static bool settle(DeviceResponseBase* response, int timeout = 5000)
    {
        return QTest::qWaitFor(
            [&] { return response->isComplete() || response->isError(); }, timeout);
    }

    // The router being active means that it is ready for a command, not that it is busy with one.
    // On a closed device it is not active, so waiting there would only run out the time.
    bool idle(int timeout = 5000)
    {
        return QTest::qWaitFor([&] { return device->router()->active(); }, timeout);
    }

    // The wire once the device is idle again and the peer has read it all.
    QByteArray wireWhenIdle(const QByteArray& expectedEnd)
    {
        const bool rested = idle();
        // A separate wait, because the device can be idle while its last byte is still on the way
        // to the peer. Only the end is awaited; the caller compares the returned bytes, which
        // reach back to the last clearReceived().
        const bool ended
            = QTest::qWaitFor([&] { return peer->receivedBytes().endsWith(expectedEnd); }, 3000);
        EXPECT_TRUE(rested && ended);
        return peer->receivedBytes();
    }

    // Each line names the speed and the number of bytes written before the change, so a test can
    // tell between which bytes it happened. Log lines end in a newline, hence the trimming.
    QStringList speedLines() const
    {
        QStringList lines;
        for (const QString& line : log.lines()) {
            if (line.startsWith(QStringLiteral("line speed ")))
                lines << line.trimmed();
        }
        return lines;
    }

    void TearDown() override
    {
        // The device goes before the peer, so it can still send its last bytes and close the port
        // while the other end exists.
        if (device)
            device->closeDevice();
        device.reset();
        peer.reset();
    }

    LogCapture log;
    DeviceContainerProvider registry;
    // Both formats are registered by address, so they have to live as long as the registry is
    // used.
    ECXFileFormat ecx;
    ECZFileFormat ecz;
    std::unique_ptr<LegacyDeviceSimulator> peer;
    // Held by the common base class, so the same tests and helpers work for both kinds of device.
    std::unique_ptr<LegacySerialDevice> device;
};

// Follows one whole download: the contents, the exact bytes sent and the two changes of the line
// speed.
TEST_F(LegacySerialDeviceTest, SingleChannelFetchesAFileAtMemorySpeed)
{
    open(Variant::SingleChannel);
    const QByteArray file = fileOf(100);
    peer->setFile(QStringLiteral("A1.ecx"), file);
    std::unique_ptr<DeviceFileResponse> response(device->getFile(QStringLiteral("A1.ecx")));
    ASSERT_TRUE(settle(response.get()));
    ASSERT_TRUE(response->isComplete()) << response->errorText().toStdString();
    // The container belongs to whoever takes it from the response, so each test that gets one has
    // to delete it.
    std::unique_ptr<ECGDocumentContainer> container(response->container());
    auto* memory = dynamic_cast<InMemoryDocumentContainer*>(container.get());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->bytes(), file);

    // The string literals are kept apart on purpose: written together, the A and the 1 of the name
    // would be read as further hex digits of \x65.
    EXPECT_EQ(wireWhenIdle(hex("61")), hex("60") + "\x65" "A1.ecx" "\x7c" + hex("63636461"));
    // 0x60 at 230400, the rest at 3000000, and back at 230400 after 0x61.
    const QStringList speeds = speedLines();
    // The number of changes in between is left open; only the first and the last are fixed.
    ASSERT_GE(speeds.size(), 2);
    EXPECT_EQ(speeds.first(), QStringLiteral("line speed 3000000 after 1 bytes written"));
    // All 13 bytes are out by then: one for 0x60, eight for the 0x65, the six-letter name and the
    // 0x7c, and four for 63 63 64 61.
    EXPECT_EQ(speeds.last(), QStringLiteral("line speed 230400 after 13 bytes written"));
    EXPECT_TRUE(peer->wrongSpeedReports().isEmpty());
    EXPECT_EQ(device->serialPort()->baudRate(), 230400);
}

// Two ways in which a transfer can arrive and still be no use. An unknown format is reported only
// after the complete exchange; a bad header ends it at the first block.
TEST_F(LegacySerialDeviceTest, UnknownFormatAndBadHeader)
{
    open(Variant::SingleChannel);
    peer->setFile(QStringLiteral("N.txt"), fileOf(100));
    std::unique_ptr<DeviceFileResponse> unknown(device->getFile(QStringLiteral("N.txt")));
    ASSERT_TRUE(settle(unknown.get()));
    EXPECT_EQ(unknown->errorText(), QStringLiteral("file format not supported"));
    // The same four closing bytes as for a good file.
    EXPECT_TRUE(wireWhenIdle(hex("61")).endsWith(hex("63636461")));

    // Both downloads use one simulator, and the next comparison is of the whole wire, so the bytes
    // of the first must go.
    peer->clearReceived();
    peer->setFile(QStringLiteral("B.ecx"), fileOf(100));
    // Spoils a single byte near the start of the transfer, which leaves the rest of the file
    // intact.
    peer->setTransferByte(8, 'x');
    std::unique_ptr<DeviceFileResponse> bad(device->getFile(QStringLiteral("B.ecx")));
    ASSERT_TRUE(settle(bad.get()));
    EXPECT_EQ(bad->errorText(), QStringLiteral("bad file header"));
    // Memory mode is left; no further block is asked for.
    EXPECT_EQ(wireWhenIdle(hex("61")), hex("60") + "\x65" "B.ecx" "\x7c" + hex("6361"));
}

// The request is the same whether the file exists or not; only the answer differs. Either way
// memory mode is left with 0x61, and a removal needs no 0x63 or 0x64.
TEST_F(LegacySerialDeviceTest, RemoveFoundAndMissing)
{
    open(Variant::SingleChannel);
    peer->setFile(QStringLiteral("R.ecx"), fileOf(10));
    std::unique_ptr<DeviceRemoveFileResponse> removed(device->removeFile(QStringLiteral("R.ecx")));
    ASSERT_TRUE(settle(removed.get()));
    EXPECT_TRUE(removed->isComplete());
    EXPECT_EQ(wireWhenIdle(hex("61")), hex("60") + "\x66" "R.ecx" "\x7c" + hex("61"));
    EXPECT_FALSE(peer->hasFile(QStringLiteral("R.ecx")));

    peer->clearReceived();
    std::unique_ptr<DeviceRemoveFileResponse> missing(device->removeFile(QStringLiteral("R.ecx")));
    ASSERT_TRUE(settle(missing.get()));
    EXPECT_EQ(missing->errorText(), QStringLiteral("Файл R.ecx не найден"));
    EXPECT_EQ(wireWhenIdle(hex("61")), hex("60") + "\x66" "R.ecx" "\x7c" + hex("61"));
}

TEST_F(LegacySerialDeviceTest, FileListOfBothDevices)
{
    open(Variant::SingleChannel);
    peer->setFile(QStringLiteral("ONE.ecx"), fileOf(1));
    peer->setFile(QStringLiteral("ДВА.ecx"), fileOf(1));
    std::unique_ptr<DeviceFileListResponse> list(device->fileList());
    ASSERT_TRUE(settle(list.get()));
    ASSERT_TRUE(list->isComplete());
    // Names come in the order in which the files were set, and letters outside ASCII survive the
    // way there and back.
    EXPECT_EQ(list->fileNames(), (QStringList { "ONE.ecx", QStringLiteral("ДВА.ecx") }));
    EXPECT_EQ(wireWhenIdle(hex("61")), hex("6062636461"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("successfully received file list\n")));

    // The three-channel device sends no 0x64, and 0x61 only after a pause.
    device->closeDevice();
    open(Variant::ThreeChannel);
    peer->setFile(QStringLiteral("ONE.ecz"), fileOf(1));
    // Replaces the first response, which has settled and been checked by now.
    list.reset(device->fileList());
    ASSERT_TRUE(settle(list.get()));
    EXPECT_EQ(list->fileNames(), QStringList { "ONE.ecz" });
    EXPECT_EQ(wireWhenIdle(hex("61")), hex("60626361"));
    const auto received = peer->received();
    // The four bytes are 60 62 63 61, so the entries 2 and 3 compared below are the 0x63 and the
    // 0x61.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_GE(received[3].elapsedMs - received[2].elapsedMs, 190);
}

TEST_F(LegacySerialDeviceTest, ThreeChannelTransferAndSpeeds)
{
    open(Variant::ThreeChannel);
    const QByteArray file = fileOf(100);
    peer->setFile(QStringLiteral("P.ecz"), file);
    std::unique_ptr<DeviceFileResponse> response(device->getFile(QStringLiteral("P.ecz")));
    ASSERT_TRUE(settle(response.get()));
    ASSERT_TRUE(response->isComplete()) << response->errorText().toStdString();
    std::unique_ptr<ECGDocumentContainer> container(response->container());
    EXPECT_EQ(dynamic_cast<InMemoryDocumentContainer*>(container.get())->bytes(), file);
    // One 0x63 more than the single-channel device sends for a file of the same size.
    EXPECT_EQ(wireWhenIdle(hex("61")), hex("60") + "\x65" "P.ecz" "\x7c" + hex("6363636461"));
    // This device uses one speed for everything: whatever is set during the transfer must be
    // 921600.
    for (const QString& line : speedLines())
        EXPECT_TRUE(line.startsWith(QStringLiteral("line speed 921600 "))) << line.toStdString();
    EXPECT_EQ(device->deviceSerial(), QStringLiteral("C3862M7140"));
    EXPECT_EQ(device->modelName(), device->deviceName());
}

// Streams one repeated frame and follows it from the simulator to the signals of the device, then
// stops the stream and checks that only the start and stop bytes were sent.
TEST_F(LegacySerialDeviceTest, SamplesAreScaledAndStopSendsTheStopByte)
{
    open(Variant::ThreeChannel);
    LegacyDeviceSimulator::FrameFields fields;
    fields.a = 100;
    fields.b = 200;
    fields.heartRate = 75;
    peer->setFrames({ LegacyDeviceSimulator::makeFrame(fields) });
    QList<RecordedSample> samples;
    QObject::connect(device.get(), &CompoundDevice::sampleReceived,
        [&](RecordedSample s) { samples.append(s); });
    QSignalSpy rates(device.get(), &CompoundDevice::heartRateReceived);
    std::unique_ptr<DeviceSamplingResponse> response(device->startSampling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples.size() >= 50; }, 3000));
    // The three-channel device scales by 1.9: 200 * 1.9 = 380.
    EXPECT_EQ(samples[0].ecgSample[ECGChannelNames::II], 380);
    // Each frame carries a rate other than 0, so there is one rate for each sample.
    EXPECT_EQ(rates.count(), samples.size());
    device->stopSampling();
    ASSERT_TRUE(settle(response.get()));
    EXPECT_TRUE(response->isComplete());
    EXPECT_EQ(wireWhenIdle(hex("a5")), hex("5aa5"));
    // The line is never set again on the way: even the same speed passes
    // it through another one for a moment, which garbles the stop byte.
    EXPECT_TRUE(speedLines().isEmpty()) << speedLines().join("|").toStdString();
}

// Plays recorded data through the device and checks each value, where the other tests use one
// made-up frame. It is skipped on a machine without the recordings.
TEST_F(LegacySerialDeviceTest, RecordingStreamsThroughTheSingleChannelDevice)
{
    const QString dir = testdata::recordingsDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    const auto values = LegacyDeviceSimulator::recordingValues(dir, 2400);
    ASSERT_EQ(values.size(), 2400u);
    open(Variant::SingleChannel);
    peer->setFrames(LegacyDeviceSimulator::recordingFrames(dir, 2400));
    peer->setFrameRate(8000);
    QList<RecordedSample> samples;
    std::unique_ptr<DeviceSamplingResponse> response(device->startSampling());
    // Connecting after the start loses nothing: samples arrive through the event loop, which first
    // runs again in the wait below.
    QObject::connect(response.get(), &DeviceSamplingResponse::sampleReceived,
        [&](RecordedSample s) { samples.append(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples.size() >= 2400; }, 5000));
    device->stopSampling();
    ASSERT_TRUE(settle(response.get()));
    // More than 2400 samples may have come in before the stop; the surplus is not looked at.
    for (int i = 0; i < 2400; ++i) {
        // The single-channel scale is 1.6125 and the fraction is cut off toward zero, not rounded:
        // 100 gives 161.25 and so 161, and -100 gives -161.
        ASSERT_EQ(samples[i].ecgSample[ECGChannelNames::II],
            static_cast<short>(std::trunc(values[i][1] * 1.6125)))
            << "sample " << i;
    }
}

// A series of failures, each at a later or different point of a command. For each one the response
// must settle with its own text, and the bytes show whether memory mode was left; this is needed
// only once the device has confirmed that it was entered.
TEST_F(LegacySerialDeviceTest, EveryFailureSettlesItsResponseAndLeavesMemoryMode)
{
    open(Variant::SingleChannel, 1000);
    // No memory-open reply: the time-out, nothing more is sent.
    peer->dropReply(0x88);
    std::unique_ptr<DeviceFileListResponse> list(device->fileList());
    ASSERT_TRUE(settle(list.get()));
    EXPECT_EQ(list->errorText(), QStringLiteral("Устройство не отвечает"));
    // The lone 0x60 was never answered, so no 0x61 follows it.
    EXPECT_EQ(wireWhenIdle(hex("60")), hex("60"));
    // The next case needs a simulator that answers 0x60 again, so everything is opened anew.
    device->closeDevice();

    // No file-ready reply after 0x88: memory mode is left.
    open(Variant::SingleChannel, 1000);
    peer->setFile(QStringLiteral("A.ecx"), fileOf(5));
    peer->dropReply(0x80);
    std::unique_ptr<DeviceFileResponse> file(device->getFile(QStringLiteral("A.ecx")));
    ASSERT_TRUE(settle(file.get()));
    EXPECT_EQ(file->errorText(), QStringLiteral("Устройство не отвечает"));
    // The 0x7c ends the file name, so the device went straight from the request to leaving, with
    // no 0x63 in between.
    EXPECT_TRUE(wireWhenIdle(hex("61")).endsWith(hex("7c61")));
    EXPECT_FALSE(peer->isInMemoryMode());

    // A list block that does not parse.
    peer->clearReceived();
    // One good entry, then an empty one that cannot be parsed. With the filling this makes 3008
    // bytes, so the 3000-byte block is sure to fill and the failure comes from the contents, not
    // from a time-out.
    peer->setListBlock(QByteArray("<\x01ok\x02><>") + QByteArray(3000, '\xFF'));
    list.reset(device->fileList());
    ASSERT_TRUE(settle(list.get()));
    EXPECT_EQ(list->errorText(), QStringLiteral("Неверный список файлов"));
    // The names read before the bad entry are kept although the response has failed.
    EXPECT_EQ(list->fileNames(), QStringList { "ok" });
    // A list that parses ends in 63 64 61 on this device; here the 0x64 is left out.
    EXPECT_EQ(wireWhenIdle(hex("61")), hex("60626361"));

    // File not found on get-file.
    peer->clearReceived();
    file.reset(device->getFile(QStringLiteral("none.ecx")));
    ASSERT_TRUE(settle(file.get()));
    EXPECT_EQ(file->errorText(), QStringLiteral("Файл none.ecx не найден"));
    EXPECT_TRUE(wireWhenIdle(hex("61")).endsWith(hex("7c61")));

    // A name the device would cut at "|": refused, nothing sent.
    peer->clearReceived();
    // The bar is 0x7c, the byte that ends a name on the wire, so the device would take this for a
    // file named A.
    std::unique_ptr<DeviceRemoveFileResponse> removed(device->removeFile(QStringLiteral("A|B")));
    ASSERT_TRUE(settle(removed.get()));
    EXPECT_EQ(removed->errorText(), QStringLiteral("Недопустимое имя файла"));
    // That nothing is sent cannot be waited for, so a stray byte is given 50 ms to show up.
    QTest::qWait(50);
    EXPECT_TRUE(peer->receivedBytes().isEmpty());
}

// Asks for work in two ways: all at once, where commands queue up behind the running one, and one
// by one, each from the completion of the one before.
TEST_F(LegacySerialDeviceTest, CommandsAskedWhileOneRunsWaitTheirTurn)
{
    open(Variant::SingleChannel);
    for (int i = 0; i < 4; ++i)
        peer->setFile(QStringLiteral("F%1.ecx").arg(i), fileOf(50 + i));
    std::unique_ptr<DeviceFileListResponse> list(device->fileList());
    std::vector<std::unique_ptr<DeviceFileResponse>> files;
    for (int i = 0; i < 4; ++i)
        files.emplace_back(device->getFile(QStringLiteral("F%1.ecx").arg(i)));
    // Asked while the list runs and four files wait, and refused as busy. A refusal comes through
    // the response like any other error and does not disturb the commands already accepted.
    std::unique_ptr<DeviceRemoveFileResponse> refused(device->removeFile(QStringLiteral("F0.ecx")));
    ASSERT_TRUE(settle(refused.get()));
    EXPECT_EQ(refused->errorText(), QStringLiteral("Устройство занято"));
    ASSERT_TRUE(settle(list.get()));
    EXPECT_EQ(list->fileNames().size(), 4);
    for (auto& file : files) {
        ASSERT_TRUE(settle(file.get()));
        EXPECT_TRUE(file->isComplete()) << file->errorText().toStdString();
        delete file->container();
    }

    // Each file asked for from the previous one's completion.
    ASSERT_TRUE(idle());
    // The last 0x61 of the first part must have arrived before the bytes are cleared, or it would
    // be counted in the second part.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->receivedBytes().endsWith('\x61'); }, 2000));
    QTest::qWait(20);
    peer->clearReceived();
    int fetched = 0;
    std::unique_ptr<DeviceFileResponse> current;
    // Fetches one file and calls itself again when that file is complete. It needs a named
    // std::function type because the lambda refers to itself. A download that failed would not
    // continue the chain, and the wait below would run out.
    std::function<void()> next = [&] {
        if (fetched == 4)
            return;
        current.reset(device->getFile(QStringLiteral("F%1.ecx").arg(fetched)));
        QObject::connect(current.get(), &DeviceResponseBase::complete, [&] {
            // Has to happen before next(), which puts a new response in the place of this one.
            delete current->container();
            ++fetched;
            next();
        });
    };
    next();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched == 4; }, 8000));
    ASSERT_TRUE(idle());
    // One 0x61 for each of the four downloads. The count works on plain bytes because the names
    // F0.ecx to F3.ecx contain no letter a, which is 0x61 as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer->receivedBytes().count('\x61') == 4; }, 2000));
    QTest::qWait(20);
    // Counted again after a short pause, since the wait above would also be satisfied just before
    // a fifth one arrives.
    EXPECT_EQ(peer->receivedBytes().count('\x61'), 4);
}

// Two streams that do not end neatly: one sends on after the stop byte, the other never sends a
// frame. Neither may hold up the stop or the next command.
TEST_F(LegacySerialDeviceTest, StreamTailAndStalledStream)
{
    open(Variant::SingleChannel);
    // Frames still coming after 0xA5 do not hold up the next command.
    peer->setFramesAfterStop(200);
    std::unique_ptr<DeviceSamplingResponse> sampling(device->startSampling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->framesSent() > 20; }, 2000));
    device->stopSampling();
    ASSERT_TRUE(settle(sampling.get()));
    // The tail arrives while the device is idle; without the reading-away
    // it would stand in front of the memory-open reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer->isStreaming(); }, 2000));
    QTest::qWait(30);
    std::unique_ptr<DeviceFileListResponse> list(device->fileList());
    ASSERT_TRUE(settle(list.get()));
    EXPECT_TRUE(list->isComplete()) << list->errorText().toStdString();
    ASSERT_TRUE(idle());

    // A stream that stalled stops at once.
    peer->setFramesAfterStop(0);
    peer->setFrames({});
    sampling.reset(device->startSampling());
    QTest::qWait(100);
    device->stopSampling();
    // The limit of 1 s is shorter than the command time-out of 3 s set by open(), so a stop that
    // had to wait for that time-out would fail here.
    ASSERT_TRUE(settle(sampling.get(), 1000));
    EXPECT_TRUE(sampling->isComplete());
}

TEST_F(LegacySerialDeviceTest, SlowBlocksArriveUnderAShortTimeOut)
{
    // Ten blocks 150 ms apart take 1.5 s, beyond the time-out; each whole
    // block starts it again. The time-out leaves room for a slow machine.
    open(Variant::SingleChannel, 1000);
    // This makes 29888 bytes: more than nine blocks hold (27000), and even with 12 bytes added
    // less than ten (30000).
    const QByteArray file = fileOf(10 * 3000 - 12 - 100);
    peer->setFile(QStringLiteral("S.ecx"), file);
    peer->setBlockDelay(150);
    std::unique_ptr<DeviceFileResponse> response(device->getFile(QStringLiteral("S.ecx")));
    ASSERT_TRUE(settle(response.get(), 8000));
    ASSERT_TRUE(response->isComplete()) << response->errorText().toStdString();
    std::unique_ptr<ECGDocumentContainer> container(response->container());
    EXPECT_EQ(dynamic_cast<InMemoryDocumentContainer*>(container.get())->bytes(), file);
}

TEST_F(LegacySerialDeviceTest, HangUpDuringADownloadDisconnects)
{
    open(Variant::SingleChannel);
    peer->setFile(QStringLiteral("H.ecx"), fileOf(9000));
    // The line drops inside the second block: 3000 bytes complete the first, and 1000 of the next
    // arrive.
    peer->hangUpAfterTransferBytes(4000);
    QSignalSpy disconnected(device.get(), &CompoundDevice::deviceDisconnected);
    // The cast picks one of the overloads of errorOccurred; the plain name would be ambiguous.
    QSignalSpy errors(device.get(),
        static_cast<void (CompoundDevice::*)(int, QString)>(&CompoundDevice::errorOccurred));
    std::unique_ptr<DeviceFileResponse> response(device->getFile(QStringLiteral("H.ecx")));
    ASSERT_TRUE(settle(response.get()));
    EXPECT_TRUE(response->isError());
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected.count() == 1; }, 2000));
    // Gives a repeated report the time to arrive: one lost line must lead to one disconnect and
    // one error.
    QTest::qWait(50);
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(device->connected());
    // A closed device refuses work.
    std::unique_ptr<DeviceFileListResponse> list(device->fileList());
    ASSERT_TRUE(settle(list.get()));
    EXPECT_EQ(list->errorText(), QStringLiteral("Устройство не подключено"));
}

TEST_F(LegacySerialDeviceTest, LineLostWhileTheFileListIsReadClosesTheDevice)
{
    open(Variant::SingleChannel);
    peer->setFile(QStringLiteral("L.ecx"), fileOf(10));
    // The 3000-byte list block trickles out, 16 bytes every 20 ms.
    peer->setSplitWrites(16, 20);
    QSignalSpy disconnected(device.get(), &CompoundDevice::deviceDisconnected);
    QSignalSpy errors(device.get(),
        static_cast<void (CompoundDevice::*)(int, QString)>(&CompoundDevice::errorOccurred));
    std::unique_ptr<DeviceFileListResponse> list(device->fileList());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesSent() >= 300; }, 5000));
    // Checks the condition of the test: the list must still be under way when the line is cut.
    ASSERT_FALSE(list->isComplete() || list->isError());
    peer->hangUp();

    ASSERT_TRUE(settle(list.get()));
    ASSERT_TRUE(list->isError());
    // The system's own text, behind the prefix the other transports give it.
    const QString prefix = QStringLiteral("Ошибка устройства: ");
    EXPECT_TRUE(list->errorText().startsWith(prefix)) << list->errorText().toStdString();
    // The text after the prefix depends on the system, so it is only required to be there.
    EXPECT_GT(list->errorText().size(), prefix.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected.count() == 1; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(disconnected.count(), 1);
    // An assertion and not an expectation, because errors[0] is read next.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toInt(), 0);
    EXPECT_EQ(errors[0][1].toString(), list->errorText());
    EXPECT_FALSE(device->connected());
    EXPECT_FALSE(device->serialPort()->isOpen());
    // The router must not offer itself for commands once the port is closed.
    EXPECT_FALSE(device->router()->active());
}

TEST_F(LegacySerialDeviceTest, ClosingDuringSamplingStopsTheStreamFirst)
{
    open(Variant::SingleChannel);
    std::unique_ptr<DeviceSamplingResponse> sampling(device->startSampling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->framesSent() > 10; }, 2000));
    device->closeDevice();
    // Checked without waiting: the sampling response is settled by the time closeDevice() returns.
    EXPECT_TRUE(sampling->isComplete());
    EXPECT_FALSE(device->connected());
    // The port may be closed (and its speed given back) before the peer
    // reads the byte, so every byte counts here, whatever the speed.
    auto everything = [&] {
        QByteArray bytes;
        for (const auto& entry : peer->received())
            bytes.append(static_cast<char>(entry.byte));
        return bytes;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return everything() == hex("5aa5"); }, 2000))
        << everything().toHex().constData();
    // 165 is the stop byte 0xA5 in decimal.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("last byte 165 sent before closing\n")));
}

// Covers a device that answers the last 0x63 with data. The result must not suffer, as the file is
// complete by then; only the way out of memory mode takes longer.
TEST_F(LegacySerialDeviceTest, ExtraConfirmAnsweredWithABlock)
{
    // The file is delivered; the wait for 0x79 then sees the block and ends
    // by the time-out, which still leaves memory mode.
    open(Variant::ThreeChannel, 1000);
    peer->setAnswerExtraConfirm(true);
    peer->setFile(QStringLiteral("X.ecz"), fileOf(100));
    std::unique_ptr<DeviceFileResponse> response(device->getFile(QStringLiteral("X.ecz")));
    ASSERT_TRUE(settle(response.get()));
    EXPECT_TRUE(response->isComplete());
    delete response->container();
    // The same closing bytes as in a normal three-channel transfer, so the unexpected block
    // changes nothing on the wire.
    EXPECT_TRUE(wireWhenIdle(hex("6461")).endsWith(hex("6363636461")));
}

TEST_F(LegacySerialDeviceTest, IdentityAndCapabilities)
{
    open(Variant::SingleChannel);
    EXPECT_EQ(device->deviceSerial(), QStringLiteral("E2731K5508"));
    EXPECT_EQ(device->modelName(), device->deviceName());
    // Passed through a QSerialPort so that both names have the same short form.
    EXPECT_EQ(device->deviceAddress(), QSerialPort(peer->portName()).portName());
    EXPECT_TRUE(device->hasECGSampler());
    EXPECT_TRUE(device->hasFileAPI());
    EXPECT_FALSE(device->hasRheography());
    EXPECT_EQ(device->baseSamplingFrequency(), 800);
    EXPECT_EQ(device->connectionType(), DeviceConnectionType::UART);
    device->stopSampling(); // nothing runs: nothing happens
    QTest::qWait(30);
    EXPECT_TRUE(peer->receivedBytes().isEmpty());
}

} // namespace
