// The command-graph builders of the serial device base, run over a
// pseudo-terminal against the simulated device through a small device of
// the tests' own.
#include "devices/legacycompounddevice.h"
#include "devices/namedcommandrouterstate.h"
#include "devices/startnamedcommandevent.h"

#include "settings/environmentsettingssource.h"
#include "support/legacydevicesimulator.h"
#include "support/logcapture.h"

#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Variant = LegacyDeviceSimulator::Variant;

// Drives the machine the way the serial devices do, with a command router as
// the idle state and every failure leading straight back to it.
class TestLegacyDevice : public LegacyCompoundDevice
{
public:
    explicit TestLegacyDevice(QSerialPort* port)
        : LegacyCompoundDevice(port)
    {
        // Parenting the port to the device hands over ownership: open() creates it with new and
        // keeps no other handle, so deleting the device deletes the port as well.
        port->setParent(this);
        router = new NamedCommandRouterState(stateMachine());
        setIdleState(router);
        stateMachine()->setInitialState(router);
        addPassthrough(failureState(), router);
        // The port's own signals are turned into the device's signals here, because the steps of a
        // command graph wait on the device and not on the port.
        connect(port, &QSerialPort::readyRead, this, [this] { emit dataAvailable(); });
        // allDataSent goes out once the port's write buffer is empty, so a step waiting for it
        // cannot move on while bytes are still queued. A packet written byte by byte gives one
        // such signal per byte.
        connect(port, &QSerialPort::bytesWritten, this, [this] {
            if (serialPort()->bytesToWrite() == 0)
                emit allDataSent();
        });
        // QSerialPort also emits this signal with NoError, for instance when its error is cleared;
        // passing that on would throw a running command into the failure state.
        connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            if (e != QSerialPort::NoError)
                emit errorOccurred();
        });
    }

    // Raises the same signal as a real port error, which lets a test break off a running step at a
    // chosen moment while the line itself stays intact.
    void fail() { emit errorOccurred(); }
    // A reply function that gets raw bytes has to end each call with a verdict: required() asks
    // for another round of data, processed() finishes the step.
    void required() { emit dataRequired(); }
    void processed() { emit dataProcessed(); }
    // The machine takes ownership of the event and handles it later from the event loop. On return
    // the command has not begun yet, so the router may still be the active state.
    void run(const QString& name) { stateMachine()->postEvent(new StartNamedCommandEvent(name)); }
    void speed(int baud) { setLineSpeed(baud); }

    NamedCommandRouterState* router = nullptr;
};

// open() has to come first, since the other helpers use the device it creates. Then a test builds
// its states, registers them with command(), calls start() and triggers them with device->run().
// Further commands can be registered while the machine sits in the router, as the test of the
// cut-off packet does.
class LegacyCompoundDeviceTest : public ::testing::Test
{
protected:
    // Returns void because the ASSERT macros need that. The simulator must be started before the
    // port is made, as the name of its pseudo-terminal is known from then on.
    void open(Variant variant = Variant::ThreeChannel)
    {
        peer = std::make_unique<LegacyDeviceSimulator>(variant);
        ASSERT_TRUE(peer->start()) << peer->errorString().toStdString();
        auto* port = new QSerialPort(peer->portName());
        port->setBaudRate(peer->normalSpeed());
        ASSERT_TRUE(port->open(QIODevice::ReadWrite)) << port->errorString().toStdString();
        device = std::make_unique<TestLegacyDevice>(port);
    }

    // Registers a graph under `name` from `first` to `last`, which returns
    // to the router.
    void command(const QString& name, QState* first, QState* last)
    {
        // Entry and way back are set together: the router leads to the first state when the name
        // is posted, and the last state passes straight on to the router, which is what idle()
        // looks for.
        device->router->addState(name, first);
        device->addPassthrough(last, device->router);
    }

    void start()
    {
        // Starting a state machine is asynchronous, and an event posted before it runs is not
        // accepted, so this waits until the router has been entered.
        device->stateMachine()->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return device->router->active(); }, 2000));
    }

    bool idle(int timeout = 2000)
    {
        // Directly after run() this can be true at once, because the posted event has not left the
        // router yet. Wait first for something that shows the command at work, such as an active
        // state, a count or a reply.
        return QTest::qWaitFor([&] { return device->router->active(); }, timeout);
    }

    // The machine is the parent, so it owns the state and the tests never delete one.
    QState* state() { return new QState(device->stateMachine()); }

    // The device goes before the simulator so that the host port is closed while its other end
    // still exists; the other way round the port would see the line vanish. The device is null if
    // open() failed before creating it.
    void TearDown() override
    {
        if (device)
            device->stateMachine()->stop();
        device.reset();
        peer.reset();
    }

    // Declared first, so it is built before the simulator and the device and destroyed after them,
    // and the messages of their whole lifetime fall within its own.
    LogCapture log;
    std::unique_ptr<LegacyDeviceSimulator> peer;
    std::unique_ptr<TestLegacyDevice> device;
};

TEST_F(LegacyCompoundDeviceTest, PacketGoesOutOneByteAtATimeFromOneMakerCall)
{
    open();
    int made = 0;
    QState* first = state();
    QState* done = device->addSend(
        first,
        [&](int) {
            ++made;
            return QByteArray("hello");
        },
        nullptr);
    // The value -1 means that the last state has not been entered. On entry it takes the number of
    // allDataSent signals so far: 5 for "hello", which shows that the step waited for the final
    // byte too.
    int sentBeforeDone = -1;
    QSignalSpy sent(device.get(), &LegacyCompoundDevice::allDataSent);
    QObject::connect(done, &QState::entered, [&] { sentBeforeDone = sent.count(); });
    command(QStringLiteral("packet"), first, done);
    start();

    device->run(QStringLiteral("packet"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentBeforeDone >= 0; }, 2000));
    EXPECT_EQ(sentBeforeDone, 5);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(device->bytesReportedWritten(), 5);
    // A byte reported as written has left the host port but may not have been read by the
    // simulator yet, hence a second wait before comparing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->receivedBytes().size() == 5; }, 2000));
    EXPECT_EQ(peer->receivedBytes(), QByteArray("hello"));
    EXPECT_EQ(log.lines().count(QStringLiteral("sending: [h]\n")), 1);
}

TEST_F(LegacyCompoundDeviceTest, PacketCutOffByAnErrorIsDroppedAndMadeAfresh)
{
    open();
    int made = 0;
    QState* first = state();
    QState* done = device->addSend(
        first,
        [&](int) {
            ++made;
            // Different contents per call make it visible on the wire whether the second run asked
            // the maker again or carried on with what was left of the first packet.
            return made == 1 ? QByteArray("hello") : QByteArray("world");
        },
        nullptr);
    command(QStringLiteral("packet"), first, done);
    int sent = 0;
    QObject::connect(device.get(), &LegacyCompoundDevice::allDataSent, [&] {
        // The error strikes once, at the second byte. The counter keeps rising afterwards, so the
        // second packet passes undisturbed.
        if (++sent == 2)
            device->fail();
    });
    start();

    device->run(QStringLiteral("packet"));
    // Both conditions are needed: the router alone could still be active from before the command
    // began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent >= 2 && device->router->active(); }, 2000));
    device->run(QStringLiteral("packet"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->receivedBytes().endsWith("world"); }, 2000));
    ASSERT_TRUE(idle());
    EXPECT_EQ(made, 2);
    const QByteArray wire = peer->receivedBytes();
    // What went out of the first packet is a part of it; none of its rest
    // stands in front of the second.
    EXPECT_TRUE(QByteArray("hello").startsWith(wire.left(wire.size() - 5)));
    // The last five bytes are "world" and whatever precedes them came from the first packet. With
    // "he" sent, the wire holds "heworld", 7 bytes; had the rest been sent as well, it would be
    // "helloworld" with 10.
    EXPECT_LT(wire.size(), 10);

    // A stop of the machine forgets a half-sent packet too.
    QState* second = state();
    QState* rest = device->addSend(second, [](int) { return QByteArray("abc"); }, nullptr);
    command(QStringLiteral("stopped"), second, rest);
    bool stopOnSent = true;
    QObject::connect(device.get(), &LegacyCompoundDevice::allDataSent, [&] {
        // One stop is enough, so the flag is cleared before the machine is stopped; otherwise the
        // run after the restart would be cut off as well.
        if (stopOnSent && second->active()) {
            stopOnSent = false;
            device->stateMachine()->stop();
        }
    });
    peer->clearReceived();
    device->run(QStringLiteral("stopped"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !device->stateMachine()->isRunning(); }, 2000));
    device->stateMachine()->start();
    ASSERT_TRUE(idle());
    device->run(QStringLiteral("stopped"));
    // The stop takes effect after a byte or two; the rest is not sent first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->receivedBytes().endsWith("abc"); }, 2000));
    const QByteArray again = peer->receivedBytes();
    // One byte before the stop gives "a" + "abc", two give "ab" + "abc". A remembered rest would
    // show up as "a" + "bc", which also ends in "abc", so the whole content is compared.
    EXPECT_TRUE(again == "aabc" || again == "ababc") << again.constData();
}

TEST_F(LegacyCompoundDeviceTest, ByteWaitConsumesOnlyItsByteAndIgnoresAWrongFirstOne)
{
    open();
    QByteArray nextRead;
    QState* first = state();
    QState* gotIt = device->addAfterReceived(first, quint8(0x88));
    QState* done = device->addAfterReceived(
        gotIt,
        [&](const QByteArray& bytes) {
            // The three bytes may come in one read or in several, so they are gathered across
            // calls, and more is asked for until all are there.
            nextRead += bytes;
            if (nextRead.size() >= 3)
                device->processed();
            else
                device->required();
        },
        nullptr);
    command(QStringLiteral("wait"), first, done);
    start();

    device->run(QStringLiteral("wait"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->active(); }, 2000));
    // The literal is split because a hex escape takes in every hex digit that follows, and a, b
    // and c are hex digits.
    peer->sendRaw(QByteArray("\x88" "abc"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(nextRead, QByteArray("abc"));
    // The log prints the peeked byte in decimal: 136 is 0x88.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("peek from port=136\n")));

    // A wrong first byte stays in front: the awaited byte behind it never
    // counts, and only an error ends the wait.
    device->run(QStringLiteral("wait"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->active(); }, 2000));
    peer->sendRaw(QByteArray("\x01"));
    QTest::qWait(50);
    peer->sendRaw(QByteArray("\x88"));
    QTest::qWait(100);
    EXPECT_TRUE(first->active());
    // Both 0x01 and 0x88 are still unread, so the wait looked at the first byte without taking it
    // out of the port.
    EXPECT_EQ(device->serialPort()->bytesAvailable(), 2);
    QSignalSpy failed(device->failureState(), &QState::entered);
    device->fail();
    ASSERT_TRUE(idle());
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(LegacyCompoundDeviceTest, FixedLengthReplies)
{
    open();
    QList<QByteArray> replies;
    QState* first = state();
    // The length counts the leading 0x11: one byte plus 16 characters makes 17.
    QState* done = device->addAfterReceived(first, quint8(0x11), 17,
        [&](const QByteArray& bytes) { replies.append(bytes); });
    command(QStringLiteral("serial"), first, done);
    QSignalSpy required(device.get(), &LegacyCompoundDevice::dataRequired);
    QSignalSpy failed(device->failureState(), &QState::entered);
    start();

    const QByteArray reply = QByteArray("\x11") + "0123456789ABCDEF";
    // 5, 5 and 7 bytes: two rounds for more, one call with all 17.
    device->run(QStringLiteral("serial"));
    for (int at : { 0, 5, 10 }) {
        peer->sendRaw(reply.mid(at, at == 10 ? 7 : 5));
        if (at < 10) {
            // Waiting for the matching dataRequired (1 after the first part, 2 after the second)
            // keeps the parts from merging into a single read, which would skip the rounds under
            // test.
            ASSERT_TRUE(QTest::qWaitFor([&] { return required.count() == at / 5 + 1; }, 2000));
        }
    }
    ASSERT_TRUE(idle());
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0], reply);
    EXPECT_EQ(required.count(), 2);

    // More than the length: all of it goes to the reply function.
    device->run(QStringLiteral("serial"));
    peer->sendRaw(reply.left(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return required.count() == 3; }, 2000));
    // The second part is 7 + 4 bytes, so the total jumps from 10 to 21 and passes 17 without ever
    // being equal to it.
    peer->sendRaw(reply.mid(10) + "tail");
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, 2000));
    EXPECT_EQ(replies[1], reply + "tail");
    ASSERT_TRUE(idle());

    // A wrong first byte fails at once, and the next run starts empty.
    device->run(QStringLiteral("serial"));
    // The length is right here, 17 bytes, so the failure can come from the first byte alone.
    peer->sendRaw(QByteArray("\x12") + "0123456789ABCDEF");
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 2000));
    ASSERT_TRUE(idle());
    device->run(QStringLiteral("serial"));
    peer->sendRaw(reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 3; }, 2000));
    EXPECT_EQ(replies[2], reply);

    // A reply cut off by an error (say, a time-out) leaves nothing behind.
    device->run(QStringLiteral("serial"));
    peer->sendRaw(reply.left(10));
    // The fourth request in all: two from the reply in three parts, one from the overlong reply,
    // one from here. The wrong first byte failed without asking for more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return required.count() == 4; }, 2000));
    device->fail();
    ASSERT_TRUE(idle());
    device->run(QStringLiteral("serial"));
    peer->sendRaw(reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 4; }, 2000));
    EXPECT_EQ(replies[3], reply);
    EXPECT_EQ(failed.count(), 2);
}

TEST_F(LegacyCompoundDeviceTest, ReplyThatCameBeforeItsWaitIsTakenAtOnce)
{
    open();
    peer->setSerial("E2731K5508");
    QList<QByteArray> replies;
    QTimer pause;
    pause.setSingleShot(true);
    QState* first = state();
    QState* asked = device->addSend(first, quint8(0x11));
    // The whole reply arrives during the pause; nothing arrives after it.
    QState* waited = device->addAfterDelay(asked, &pause, 150, nullptr);
    // When this state is entered the bytes already lie in the port and no further readyRead is
    // coming, so the step can finish only by checking for waiting data on entry.
    QState* done = device->addAfterReceived(waited, quint8(0x11), 17,
        [&](const QByteArray& bytes) { replies.append(bytes); });
    command(QStringLiteral("getSerial"), first, done);
    start();

    device->run(QStringLiteral("getSerial"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 1; }, 2000));
    // The ten characters of the serial are padded with six spaces to 16, which with the leading
    // 0x11 gives the 17 bytes awaited.
    EXPECT_EQ(replies[0], QByteArray("\x11") + "E2731K5508      ");
}

TEST_F(LegacyCompoundDeviceTest, BytesArrivingWhileIdleDelayNoLaterWait)
{
    open();
    QState* first = state();
    QState* waiting = device->addSend(first, quint8(0x60));
    QState* open = device->addAfterReceived(waiting, quint8(0x88));
    QState* done = device->addSend(open, quint8(0x61));
    command(QStringLiteral("memory"), first, done);
    start();

    // Frames come in while the device is idle (say, the tail of a stream
    // after its stop byte) and nobody reads them.
    QByteArray frames;
    for (int i = 0; i < 20; ++i)
        frames += LegacyDeviceSimulator::makeFrame({});
    peer->sendRaw(frames);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(QStringLiteral("unread bytes while idle\n")); }, 2000));
    // An empty port shows that the idle device has thrown the frames away. Left there, their first
    // byte would block the wait for 0x88, which does not skip a wrong byte in front.
    ASSERT_TRUE(QTest::qWaitFor([&] { return device->serialPort()->bytesAvailable() == 0; }, 2000));

    // They do not stand in front of the memory-open reply.
    QSignalSpy failed(device->failureState(), &QState::entered);
    QSignalSpy opened(open, &QState::entered);
    device->run(QStringLiteral("memory"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 2000));
    ASSERT_TRUE(idle());
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(peer->receivedBytes(), QByteArray("\x60\x61"));
}

TEST_F(LegacyCompoundDeviceTest, SpeedIsSetBeforeTheNextStepAndLoggedWithTheBytesWritten)
{
    open(Variant::SingleChannel);
    int speedOnEntry = 0;
    QState* first = state();
    QState* sent = device->addSend(first, quint8(0x60));
    // The order matters: 0x60 must be fully written at the old speed before the switch, and the
    // switch must be done before the reply is awaited.
    QState* memory = device->addAfterBaudRate(sent, 3000000);
    QObject::connect(memory, &QState::entered,
        [&] { speedOnEntry = device->serialPort()->baudRate(); });
    QState* open = device->addAfterReceived(memory, quint8(0x88));
    QState* closed = device->addSend(open, quint8(0x61));
    command(QStringLiteral("memory"), first, closed);
    // The router is entered at start as well as after the command, so the normal speed is set both
    // times.
    QObject::connect(device->router, &QState::entered, [&] { device->speed(230400); });
    start();

    device->run(QStringLiteral("memory"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device->bytesReportedWritten() == 2; }, 2000));
    ASSERT_TRUE(idle());
    EXPECT_EQ(speedOnEntry, 3000000);
    EXPECT_TRUE(peer->wrongSpeedReports().isEmpty());
    // 0x60 went out at 230400, the memory-open reply came at 3000000, and
    // the line is back at 230400 once 0x61 is written.
    const QStringList lines = log.lines();
    const int memorySet = lines.indexOf(QStringLiteral("line speed 3000000 after 1 bytes written\n"));
    // The router's first entry comes before any byte is written, so this text with its 2 bytes can
    // only match the return after 0x61.
    const int normalSet = lines.indexOf(QStringLiteral("line speed 230400 after 2 bytes written\n"));
    EXPECT_GE(memorySet, 0);
    EXPECT_GT(normalSet, memorySet);
    EXPECT_EQ(device->serialPort()->baudRate(), 230400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->receivedBytes() == QByteArray("\x60\x61"); }, 2000));
}

TEST_F(LegacyCompoundDeviceTest, DelayStepLeftByAnErrorStopsItsTimer)
{
    open();
    QTimer pause;
    pause.setSingleShot(true);
    QState* first = state();
    QState* done = device->addAfterDelay(first, &pause, 80, nullptr);
    QSignalSpy after(done, &QState::entered);
    command(QStringLiteral("pause"), first, done);
    start();

    device->run(QStringLiteral("pause"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->active(); }, 2000));
    EXPECT_TRUE(pause.isActive());
    device->fail();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(pause.isActive());
    // Longer than the 80 ms delay, so a timer left running would have fired and entered the last
    // state by now.
    QTest::qWait(150);
    EXPECT_EQ(after.count(), 0);

    // The same timer must still serve a later run after having been stopped early.
    device->run(QStringLiteral("pause"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return after.count() == 1; }, 2000));
}

TEST_F(LegacyCompoundDeviceTest, TransitionFormsAndCustomErrorTargets)
{
    open();
    QState* first = state();
    // This state passes straight on to the router and is active too briefly to be polled, so a spy
    // counts its entries.
    QState* elsewhere = state();
    device->addPassthrough(elsewhere, device->router);
    QSignalSpy routed(elsewhere, &QState::entered);
    // A transition out of each state leads to the state the builder makes.
    auto onEntry = [](QState* s) { return new QSignalTransition(s, SIGNAL(entered()), s); };
    // Each helper transition fires on its state's own entered signal, so the step begins as soon
    // as the state is reached. It has no target yet; the builder supplies that.
    QState* afterByte = device->addSend(onEntry(first), quint8(0x5A), elsewhere);
    QState* afterSpeed = device->addAfterBaudRate(onEntry(afterByte), 921600);
    // This form takes an action that writes to the port itself, in place of a byte or a packet
    // maker.
    QState* afterAction = device->addSend(
        onEntry(afterSpeed), [&] { device->serialPort()->write("\xA5", 1); });
    QState* waited = device->addAfterReceived(onEntry(afterAction), quint8(0x99), elsewhere);
    command(QStringLiteral("forms"), first, waited);
    start();

    device->run(QStringLiteral("forms"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->receivedBytes() == QByteArray("\x5A\xA5"); }, 2000));
    // The simulator can have both bytes before the host has handled its last write report. The
    // pause lets the machine reach the wait, whose error target is the one under test.
    QTest::qWait(20);
    device->fail(); // the wait for 0x99 goes to its own error target
    ASSERT_TRUE(idle());
    EXPECT_EQ(routed.count(), 1);
}

TEST_F(LegacyCompoundDeviceTest, BaseAnswersAndDebugFile)
{
    open();
    EXPECT_EQ(device->connectionType(), DeviceConnectionType::UART);
    EXPECT_TRUE(device->hasFileAPI());
    EXPECT_EQ(device->deviceSerial(), QString());

    QTemporaryDir dir;
    // Declared after the temporary directory, so the redirection of paths ends before the
    // directory is removed.
    EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
    device->saveDebugFile(QStringLiteral("../dump.bin"), QByteArray("\x01\x02", 2));
    QFile file(dir.path() + QStringLiteral("/dump.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(log.contains(QStringLiteral("wrote file ")));
    // A name ending in a slash denotes a directory and cannot be opened as a file; the failure is
    // expected in the log.
    device->saveDebugFile(QStringLiteral("missing/"), QByteArray("x"));
    EXPECT_TRUE(log.contains(QStringLiteral("failed to save file ")));
}

} // namespace
