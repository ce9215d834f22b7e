// The Bluetooth LE transport, its devices and its scanner over our fake GATT
// peer; one smoke test over the platform's stack (no adapter here).

#include "fakeblepeer.h"
#include "support/twelvechanneltesting.h"

#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/dravelblescanner.h"
#include "devices/packet/draveldevice.h"
#include "devices/packet/ffprotobleconnection.h"
#include "devices/packet/ffprotocol.h"
#include "devices/packet/quonixdevice.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/usersettingsfixture.h"

#include <QBluetoothAddress>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <memory>
#include <vector>

using namespace twelvechannel;

namespace {

// The fixture's peer and the device info given to connections both use this address, which is how
// a connection made in a test reaches m_peer.
const QString DeviceAddress = QStringLiteral("00:11:22:33:44:55");

// Gives each test a fresh fake world holding one peer at DeviceAddress. Connections, devices and
// scanners are locals of the test bodies, so they are destroyed while m_world still exists; keep
// that order when adding members here.
class BleTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        // Signal spies keep arguments as QVariant, so the custom types in these signals must be
        // registered before a spy is made.
        registerDevicePacketMetaTypes();
        m_world.reset(new FakeBleWorld);
        m_peer = m_world->addPeer(DeviceAddress);
    }

    // Returns a connection that has not been opened, so a test can attach its spies or shorten the
    // set-up time before the first signal can come.
    std::unique_ptr<FFProtoBLEConnection> makeConnection()
    {
        return std::unique_ptr<FFProtoBLEConnection>(
            new FFProtoBLEConnection(FakeBleWorld::deviceInfo(DeviceAddress, true),
                FFProtoBLEConnection::ServiceUuid, FFProtoBLEConnection::CharacteristicUuid));
    }

    std::unique_ptr<FakeBleWorld> m_world;
    // Borrowed from m_world and valid only as long as it.
    FakeBlePeer* m_peer = nullptr;
};

// Gives the unframed commands the peer's model took in, so they compare directly with what was
// passed to writePacket(). The peer's pieces hold the raw framed bytes instead.
QList<QByteArray> payloadsOf(FakeBlePeer& peer)
{
    return peer.model().commands();
}

} // namespace

// Opening is asynchronous: isOpen() must still be false when open() returns, and turns true with
// the confirmed descriptor write, which comes while events are pumped.
TEST_F(BleTest, OpensWhenTheNotificationSwitchIsConfirmed)
{
    auto connection = makeConnection();
    QSignalSpy opened(connection.get(), &VrastPacketConnection::opened);
    connection->open();
    EXPECT_FALSE(connection->isOpen());
    bool openAtTheSwitch = true;
    // Samples the state inside the signal itself. A listener that starts writing from its opened()
    // handler relies on isOpen() being true by then, not just after the handlers have returned.
    QObject::connect(connection.get(), &VrastPacketConnection::opened, [&] {
        openAtTheSwitch = connection->isOpen();
    });
    ASSERT_TRUE(pumpUntil([&] { return opened.count() == 1; }));
    // 0100 is the value 1 in little-endian order, which turns notifications on in the standard
    // client configuration descriptor. The list comparison also fails if it is written twice.
    EXPECT_EQ(m_peer->descriptorWrites, QList<QByteArray> { QByteArray::fromHex("0100") });
    EXPECT_TRUE(openAtTheSwitch);
    EXPECT_TRUE(connection->isOpen());
    EXPECT_EQ(connection->address(), DeviceAddress);
    EXPECT_EQ(connection->connectionType(), DeviceConnectionType::BLE);
}

// Breaks one set-up step at a time through the peer's knobs. The first error carries the text of
// that step, while the link stays held until the set-up time runs out and adds its own error.
// Numeric knobs appear in the text, so controllerError = 3 ends in "3".
TEST_F(BleTest, EachSetUpFailureGivesItsText)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeBlePeer::Knobs&)> knob;
        QString text;
    };
    const QList<Case> cases = {
        { "no service", [](FakeBlePeer::Knobs& k) { k.missingService = true; },
            QStringLiteral("Ошибка подключения: служба BLE не обнаружена") },
        { "invalid service", [](FakeBlePeer::Knobs& k) { k.invalidService = true; },
            QStringLiteral("Некорректно указана служба!") },
        { "no characteristic", [](FakeBlePeer::Knobs& k) { k.missingCharacteristic = true; },
            QStringLiteral("Не найдена указанная характеристика") },
        { "no descriptor", [](FakeBlePeer::Knobs& k) { k.missingDescriptor = true; },
            QStringLiteral("Не найден дескриптор настройки указанной характеристики") },
        { "controller error", [](FakeBlePeer::Knobs& k) { k.controllerError = 3; },
            QStringLiteral("Ошибка устройства: 3") },
        { "service error", [](FakeBlePeer::Knobs& k) { k.serviceError = 2; },
            QStringLiteral("Ошибка службы: 2") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer is shared by all the cases, so the previous failure has to be cleared or it
        // would mask the next one.
        m_peer->knobs = FakeBlePeer::Knobs();
        c.knob(m_peer->knobs);
        auto connection = makeConnection();
        connection->setSetUpTimeout(200);
        QSignalSpy errors(connection.get(), &VrastPacketConnection::errorOccurred);
        QSignalSpy opened(connection.get(), &VrastPacketConnection::opened);
        QSignalSpy closed(connection.get(), &VrastPacketConnection::closed);
        connection->open();
        // Waits for at least one error rather than exactly one, because the time-out error follows
        // the first and may already have arrived.
        ASSERT_TRUE(pumpUntil([&] { return errors.count() >= 1; }));
        // The signal carries a code, 0 for each of these failures, and then the text.
        EXPECT_EQ(errors.at(0).at(0).toInt(), 0);
        EXPECT_EQ(errors.at(0).at(1).toString(), c.text);
        // The set-up time then lets go of the link.
        ASSERT_TRUE(pumpUntil([&] { return !connection->holdsLink(); }));
        EXPECT_EQ(errors.last().at(1).toString(), QStringLiteral("Устройство не отвечает"));
        // A link that never opened must not report a closing either; listeners get errors alone.
        EXPECT_EQ(opened.count(), 0);
        EXPECT_EQ(closed.count(), 0);
    }
}

// Packets written while the link is still being set up are queued. Nothing may reach the peer
// before the opening completes, and then both go out in the order written.
TEST_F(BleTest, FramesWrittenBeforeOpeningFollowItInOrder)
{
    auto connection = makeConnection();
    QSignalSpy received(connection.get(), &VrastPacketConnection::packetReceived);
    connection->open();
    connection->writePacket(QByteArray::fromHex("03"));
    connection->writePacket(QByteArray::fromHex("aa"));
    EXPECT_TRUE(m_peer->pieces.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return payloadsOf(*m_peer).size() == 2; }));
    EXPECT_EQ(payloadsOf(*m_peer), (QList<QByteArray> { QByteArray::fromHex("03"),
                                       QByteArray::fromHex("aa") }));
    // The state reply comes back in notifications of 20 bytes.
    ASSERT_TRUE(pumpUntil([&] { return received.count() >= 1 && connection->hasPackets(); }));
    QByteArray payload;
    ASSERT_TRUE(connection->readPacket(payload));
    EXPECT_EQ(payload, m_peer->model().stateReply());
}

// Runs the same traffic with and without write confirmations from the peer. Without them the
// sender has to move to its next piece on its own, yet the split and the order must be the same.
TEST_F(BleTest, UnconfirmedWritesStillGoOutPieceByPieceInOrder)
{
    for (bool confirm : { true, false }) {
        SCOPED_TRACE(confirm);
        m_peer->knobs.confirmWrites = confirm;
        // The peer outlives each round's connection, so the pieces of the previous round would
        // spoil the count of 3.
        m_peer->pieces.clear();
        auto connection = makeConnection();
        QSignalSpy opened(connection.get(), &VrastPacketConnection::opened);
        connection->open();
        ASSERT_TRUE(pumpUntil([&] { return opened.count() == 1; }));
        QSignalSpy sent(connection.get(), &VrastPacketConnection::packetSent);
        const QByteArray payload(35, '\x11');
        const QByteArray frame = FFprotocol::encode(payload);
        // 35 payload bytes plus 5 bytes of framing. The frame therefore splits into 16, 16 and 8,
        // leaving room in the last piece for the next frame.
        ASSERT_EQ(frame.size(), 40);
        connection->writePacket(payload);
        connection->writePacket(QByteArray::fromHex("aa"));
        // The second frame joins the queue behind the first: 16, 16, 8 + 6.
        ASSERT_TRUE(pumpUntil([&] { return m_peer->pieces.size() == 3; }));
        // Gives a surplus or repeated piece time to show up before the exact count is checked
        // again.
        pumpFor(20);
        ASSERT_EQ(m_peer->pieces.size(), 3);
        EXPECT_EQ(m_peer->pieces.at(0), frame.mid(0, 16));
        EXPECT_EQ(m_peer->pieces.at(1), frame.mid(16, 16));
        // The last piece holds the 8 remaining bytes and the whole 6-byte frame of "aa", 14 in
        // all. Pieces are cut from one byte queue and not from each frame separately.
        EXPECT_EQ(m_peer->pieces.at(2), frame.mid(32, 8) + FFprotocol::encode(QByteArray::fromHex("aa")));
        EXPECT_GE(sent.count(), 1);
        connection->close();
        // Lets the closing run its events before the next round connects to the same peer.
        pumpFor(10);
    }
}

// Covers the four combinations of a disconnect that is or isn't reported and a descriptor
// confirmation that comes once or twice. Listeners must see one opened() and one closed() in each:
// a missing notice may not swallow closed(), and a repeated one may not bring a second opened().
TEST_F(BleTest, EveryOpeningEndsWithExactlyOneOpenedAndOneClosed)
{
    struct Case
    {
        bool disconnectNotice;
        bool repeatedDescriptorNotice;
    };
    for (const Case c : { Case { true, false }, Case { false, false }, Case { true, true },
             Case { false, true } }) {
        SCOPED_TRACE(testing::Message() << "notice " << c.disconnectNotice << " repeated "
                                        << c.repeatedDescriptorNotice);
        m_peer->knobs.disconnectNotice = c.disconnectNotice;
        m_peer->knobs.repeatDescriptorNotice = c.repeatedDescriptorNotice;
        m_peer->descriptorWrites.clear();
        auto connection = makeConnection();
        QSignalSpy opened(connection.get(), &VrastPacketConnection::opened);
        QSignalSpy closed(connection.get(), &VrastPacketConnection::closed);
        connection->open();
        // Accepts more than one signal so that a double opened() fails the exact check below
        // instead of timing out here.
        ASSERT_TRUE(pumpUntil([&] { return opened.count() >= 1; }));
        // The repeated notice is queued right behind the first.
        pumpFor(30);
        EXPECT_EQ(opened.count(), 1);
        connection->close();
        // Checked before any event is pumped, so close() has to write the switch-off value itself
        // while the link is still usable.
        EXPECT_EQ(m_peer->descriptorWrites.last(), QByteArray::fromHex("0000"));
        ASSERT_TRUE(pumpUntil([&] { return closed.count() == 1; }));
        // A late disconnect notice could bring a second closed(); this leaves time for it.
        pumpFor(30);
        EXPECT_EQ(opened.count(), 1);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(connection->holdsLink());
        // The peer counts the controller objects still alive, so this catches one left behind
        // after the connection reports itself closed.
        EXPECT_EQ(m_peer->centralsAlive, 0);
    }
}

// Stalls the set-up once before and once after discovery. No step reports a failure here, so the
// time-out gives the one error and has to release the link at both stages.
TEST_F(BleTest, AStallBeforeTheServiceExistsEndsWithNoAnswerAndNothingHeld)
{
    for (bool beforeDiscovery : { true, false }) {
        SCOPED_TRACE(beforeDiscovery);
        m_peer->knobs = FakeBlePeer::Knobs();
        m_peer->knobs.stallBeforeDiscovery = beforeDiscovery;
        m_peer->knobs.stallAfterDiscovery = !beforeDiscovery;
        auto connection = makeConnection();
        connection->setSetUpTimeout(100);
        QSignalSpy errors(connection.get(), &VrastPacketConnection::errorOccurred);
        connection->open();
        ASSERT_TRUE(pumpUntil([&] { return errors.count() == 1; }));
        EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Устройство не отвечает"));
        // The link is let go by the time the error is seen, but the controller object may be
        // deleted later from the event loop, which is why the count below is waited for.
        EXPECT_FALSE(connection->holdsLink());
        ASSERT_TRUE(pumpUntil([&] { return m_peer->centralsAlive == 0; }));
    }
    // A close during the set-up lets go at once.
    m_peer->knobs.stallBeforeDiscovery = true;
    auto connection = makeConnection();
    connection->open();
    connection->close();
    // No events are pumped between close() and this check, so the release can't depend on the
    // set-up timer.
    EXPECT_FALSE(connection->holdsLink());
}

// Runs a whole DravelDevice over the fake link: opening, the first commands, the state request,
// the state reply taken into the device, and the pings after it.
TEST_F(BleTest, TheConfigurationDeviceWorksOverTheLink)
{
    auto* connection = new FFProtoBLEConnection(FakeBleWorld::deviceInfo(DeviceAddress, true),
        FFProtoBLEConnection::ServiceUuid, FFProtoBLEConnection::CharacteristicUuid);
    DravelDevice device(VrastState(), connection, nullptr, m_manager.get());
    // Shortens the ping interval so that three pings arrive within the pumping time.
    device.setPingInterval(30);
    EXPECT_FALSE(device.hasECGSampler());
    EXPECT_FALSE(device.hasRheography());
    device.openDevice();
    ASSERT_TRUE(pumpUntil([&] { return device.connected(); }));
    // 18 and 1D went after opened(); the 18 acknowledged asks for the state.
    ASSERT_TRUE(pumpUntil([&] { return payloadsOf(*m_peer).contains(QByteArray::fromHex("03")); }));
    const QList<QByteArray> commands = payloadsOf(*m_peer);
    // Compares only the first byte of each command, as the rest of the payload isn't what this
    // test is about. The order 18 then 1D does matter.
    EXPECT_EQ(static_cast<quint8>(commands.at(0).at(0)), 0x18);
    EXPECT_EQ(static_cast<quint8>(commands.at(1).at(0)), 0x1D);
    // The filter mode comes from the peer's state reply, so this proves the way back through the
    // connection into the device.
    ASSERT_TRUE(pumpUntil([&] { return device.filterState().mainsFilterMode() == MainsFilterMode::M50Hz; }));
    // Pings go on.
    ASSERT_TRUE(pumpUntil([&] {
        return payloadsOf(*m_peer).count(QByteArray::fromHex("aa")) >= 3;
    }));

    // This link is never opened: hasECGSampler() has to answer from the kind of connection alone.
    auto* quonixLink = new FFProtoBLEConnection(FakeBleWorld::deviceInfo(DeviceAddress, true),
        FFProtoBLEConnection::ServiceUuid, FFProtoBLEConnection::CharacteristicUuid);
    QuonixDevice quonix(VrastState(), quonixLink, QuonixHWConfType::Lan, nullptr, m_manager.get());
    EXPECT_FALSE(quonix.hasECGSampler());
}

// Over the platform's stack with no adapter: the set-up ends, in an error or
// a time-out, and holds nothing.
TEST(BlePlatform, OpeningAMadeUpAddressEndsWithinTheSetUpTime)
{
    registerDevicePacketMetaTypes();
    LogCapture log;
    QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("00:11:22:33:44:66")),
        QStringLiteral("nobody"), 0);
    // Marks the made-up device as Low Energy, the kind of device a Low Energy controller is meant
    // for.
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    FFProtoBLEConnection connection(
        info, FFProtoBLEConnection::ServiceUuid, FFProtoBLEConnection::CharacteristicUuid);
    connection.setSetUpTimeout(500);
    QSignalSpy errors(&connection, &VrastPacketConnection::errorOccurred);
    QElapsedTimer timer;
    timer.start();
    connection.open();
    // Both conditions are needed, since an error can come before the link is released. The 3000 ms
    // limit leaves ample room beyond the 500 ms set-up time.
    ASSERT_TRUE(pumpUntil([&] { return errors.count() >= 1 && !connection.holdsLink(); }, 3000))
        << "errors: " << errors.count();
    // Let a controller error and the time-out both come.
    pumpFor(600);
    EXPECT_FALSE(connection.holdsLink());
    EXPECT_FALSE(connection.isOpen());
    std::cout << "platform reported:";
    for (const QList<QVariant>& error : errors) {
        std::cout << " [" << error.at(1).toString().toStdString() << "]";
    }
    std::cout << std::endl;
}

// Scanning over BLE reports started and finished within the call without starting the agent, so
// the discoveries below are emitted by hand. Of the two devices found, the one flagged false must
// get no connection at all.
TEST_F(BleTest, TheScannerReportsAtOnceAndProbesOnlyAdvertisingDevices)
{
    DravelBLEScanner scanner;
    scanner.setUserSettingsManager(m_manager.get());
    // The agent exists once the scanner has been constructed, so it can be fetched only after
    // that.
    FakeBleAgent* agent = m_world->lastAgent();
    ASSERT_NE(agent, nullptr);
    QSignalSpy started(&scanner, &AbstractDeviceScanner::scanningStarted);
    QSignalSpy finished(&scanner, &AbstractDeviceScanner::scanningFinished);
    QSignalSpy stopped(&scanner, &AbstractDeviceScanner::scanningStopped);
    scanner.scanDevices(DeviceConnectionType::BLE);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(agent->starts, 0);
    scanner.stopScan(); // the agent is not active: nothing
    EXPECT_EQ(stopped.count(), 0);
    EXPECT_EQ(finished.count(), 1);

    // A discovery as the agent would report it.
    m_peer->model().setSerial(QStringLiteral("E0000001"));
    m_world->addPeer(QStringLiteral("00:11:22:33:44:77"));
    std::vector<std::unique_ptr<CompoundDevice>> found;
    // The handler takes over the reported device, and the vector deletes it when the test ends.
    QObject::connect(&scanner, &AbstractDeviceScanner::deviceFound,
        [&](CompoundDevice* device) { found.emplace_back(device); });
    emit agent->deviceDiscovered(FakeBleWorld::deviceInfo(DeviceAddress, true));
    emit agent->deviceDiscovered(FakeBleWorld::deviceInfo(QStringLiteral("00:11:22:33:44:77"), false));
    EXPECT_EQ(scanner.activeConnections().size(), 1);
    emit agent->finished();
    // The first finished() came from scanDevices(). The second has to wait for the running probe,
    // although the agent is already done.
    ASSERT_TRUE(pumpUntil([&] { return finished.count() == 2; }));
    pumpFor(30);
    EXPECT_EQ(finished.count(), 2);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_NE(qobject_cast<DravelDevice*>(found.front().get()), nullptr);
    EXPECT_TRUE(found.front()->deviceSerial().startsWith(QStringLiteral("E0000001")));
    EXPECT_EQ(m_world->peer(QStringLiteral("00:11:22:33:44:77"))->centralsMade, 0);
    EXPECT_TRUE(scanner.activeConnections().isEmpty());
}

// A probe has to leave the active list whether its link fails, never gets set up, or opens without
// an answer. One finished() is expected for each of the two rounds; scanDevices() isn't called
// here, so the count starts at 0.
TEST_F(BleTest, TheScannerRemovesFailedAndTimedOutProbes)
{
    DravelBLEScanner scanner;
    FakeBleAgent* agent = m_world->lastAgent();
    QSignalSpy finished(&scanner, &AbstractDeviceScanner::scanningFinished);
    m_peer->knobs.controllerError = 7;
    emit agent->deviceDiscovered(FakeBleWorld::deviceInfo(DeviceAddress, true));
    emit agent->finished();
    ASSERT_TRUE(pumpUntil([&] { return scanner.activeConnections().isEmpty(); }));
    EXPECT_EQ(finished.count(), 1);

    // Probes that never answer go with the scan time-out's handler.
    FakeBlePeer* silent = m_world->addPeer(QStringLiteral("00:11:22:33:44:88"));
    silent->knobs.stallBeforeDiscovery = true;
    FakeBlePeer* quiet = m_world->addPeer(QStringLiteral("00:11:22:33:44:99"));
    quiet->model().setSilent(true);
    emit agent->deviceDiscovered(FakeBleWorld::deviceInfo(QStringLiteral("00:11:22:33:44:88"), true));
    emit agent->deviceDiscovered(FakeBleWorld::deviceInfo(QStringLiteral("00:11:22:33:44:99"), true));
    emit agent->finished();
    // One descriptor write means the quiet peer has got as far as having notifications switched
    // on, while the silent one is still stuck before discovery. The time-out then meets probes at
    // two different stages.
    ASSERT_TRUE(pumpUntil([&] { return quiet->descriptorWrites.size() == 1; }));
    pumpFor(30);
    ASSERT_EQ(scanner.activeConnections().size(), 2);
    // Calls the handler directly instead of waiting for the scan timer to run out.
    scanner.onTimeout();
    ASSERT_TRUE(pumpUntil([&] { return scanner.activeConnections().isEmpty(); }));
    pumpFor(30);
    EXPECT_EQ(finished.count(), 2);
}
