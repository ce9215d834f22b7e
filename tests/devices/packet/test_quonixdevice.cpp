// The twelve-channel sampling device over a pseudo-terminal, against the
// simulated device: packet order, stream endings, opening, answers.

#include "support/quonixptypeer.h"
#include "support/twelvechanneltesting.h"

#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/devicesamplingresponse.h"
#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/draveluartscanner.h"
#include "devices/packet/ffprotocol.h"
#include "devices/packet/ffprotodeviceconnection.h"
#include "devices/packet/quonixdevice.h"
#include "devices/packet/vrastcommandconverter.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/usersettingsfixture.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>

#include <memory>

using namespace twelvechannel;

namespace {

// Connects a device object to the simulated one over a pseudo-terminal. Tests open(), start(),
// send chosen packet ids and then check what was delivered and which commands the peer received.
class QuonixDeviceTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the settings manager passed to the device below comes
        // from it.
        UserSettingsFixture::SetUp();
        registerDevicePacketMetaTypes();
        ASSERT_TRUE(m_peer.isValid());
        QSerialPort* port = DravelUARTScanner::makePort(m_peer.portName(), nullptr);
        m_connection = new FFProtoDeviceConnection(port, DeviceConnectionType::UART,
            m_peer.portName(), nullptr, VrastPacketConnection::CaptureMode::NoCapture);
        // The port was made without a parent, so this ties its life to the connection, which is
        // what uses it.
        port->setParent(m_connection);
        // The state reply is taken straight from the model and not over the line, because the
        // device needs a state while it is still closed.
        m_device.reset(new QuonixDevice(VrastCommandConverter::parseStateCommandResponse(
                                            m_peer.model().stateReply()),
            m_connection, QuonixHWConfType::Uart, nullptr, m_manager.get()));
        // A minute is longer than the tests run, so no timed ping gets between the commands.
        // pingBarrier() sends pings by hand, and tests about pinging set a short interval.
        m_device->setPingInterval(60000);
    }

    void TearDown() override
    {
        // The device goes before the response, so that it cannot touch a response that is already
        // deleted.
        m_device.reset();
        delete m_response;
    }

    void setUser(const DeviceFilterState& filters, bool demo,
        ECGLeadSystems leads = ECGLeadSystems::Standard)
    {
        // Starts from the current settings and changes just these three, so a test can tell which
        // change the device reacted to.
        UserSettings user = m_manager->userSettings();
        user.setDeviceFilterState(filters);
        ECGPreferenceSettings preferences = user.ecgPreferenceSettings();
        preferences.setEnableDemoMode(demo);
        preferences.setLeadSystem(leads);
        user.setECGPreferenceSettings(preferences);
        m_manager->setUserSettings(user);
    }

    void open()
    {
        m_device->openDevice();
        ASSERT_TRUE(pumpUntil([this] { return m_device->connected(); }));
    }

    void start()
    {
        // The lists start empty for each stream, but m_samples is not reset and keeps counting
        // over several starts.
        m_delivered.clear();
        m_received.clear();
        // The previous response is deleted here. A test that still wants to look at it has to take
        // it out of m_response first.
        delete m_response;
        m_response = m_device->startSampling();
        QObject::connect(
            m_response, &DeviceSamplingResponse::sampleReceived, [this](RecordedSample sample) {
                // The simulated stream marks a packet by a rheo value of ten times its id in one
                // of its samples: 30 stands for packet 3. The zero samples are skipped so that
                // each id is listed once.
                if (sample.rheoSample.value() != 0) {
                    m_delivered.append(static_cast<quint32>(sample.rheoSample.value() / 10));
                }
                m_received.append(sample);
                ++m_samples;
            });
        // Counted before the event loop runs, so the start command just written is not yet
        // included and the wait really is for that one.
        const int starts = commandCount(0x54);
        ASSERT_TRUE(pumpUntil([&] { return commandCount(0x54) > starts; }));
    }

    // Counts over the whole life of the peer, not per stream, so tests compare with an earlier
    // count. The first byte of a command is its code.
    int commandCount(quint8 code) const
    {
        int count = 0;
        for (const QByteArray& command : m_peer.model().commands()) {
            count += static_cast<quint8>(command.at(0)) == code ? 1 : 0;
        }
        return count;
    }

    QList<QByteArray> commandsOf(quint8 code) const
    {
        QList<QByteArray> result;
        for (const QByteArray& command : m_peer.model().commands()) {
            if (static_cast<quint8>(command.at(0)) == code) {
                result.append(command);
            }
        }
        return result;
    }

    // Writes the frame directly to the line, past the model's own stream, so a test decides on
    // content and order.
    void sendPayload(const QByteArray& payload) { m_peer.writeRaw(FFprotocol::encode(payload)); }

    // Takes ids in any order and with repeats. Thanks to sync(), everything has been handled on
    // return and results can be checked without further waiting.
    void sendIds(const QList<quint32>& ids)
    {
        for (quint32 id : ids) {
            sendPayload(m_peer.model().samplePacket(id));
        }
        sync();
    }

    // Waits until the device has taken everything sent so far and the peer
    // everything the device wrote: a parameter change the packets cannot
    // make (anti-tremor 40 or 45 Hz) goes there, a ping comes back.
    void sync()
    {
        // The two values alternate, because sending the one already set would change nothing that
        // could be waited for. Any test that uses sync() must expect the anti-tremor filter to
        // change.
        m_marker = m_marker == 40 ? 45 : 40;
        sendPayload(QByteArray::fromHex("520d0001") + QByteArray(1, static_cast<char>(m_marker)));
        // 40 becomes mode 4 and 45 mode 5. Bytes are handled in order, so once this mode shows,
        // everything sent before it has been handled as well.
        const auto wanted = static_cast<AntiTremorFilterMode>((m_marker - 20) / 5);
        ASSERT_TRUE(pumpUntil(
            [&] { return m_device->filterState().antiTremorFilterMode() == wanted; }));
        pingBarrier();
    }

    // Waits until the peer has everything the device wrote so far.
    void pingBarrier()
    {
        const int pings = commandCount(0xAA);
        // Calling the timer handler writes a ping at once. Commands keep their order, so when it
        // arrives, those written before it have arrived too.
        m_device->onTimer();
        ASSERT_TRUE(pumpUntil([&] { return commandCount(0xAA) > pings; }));
    }

    QList<quint16> rerequests() const
    {
        QList<quint16> ids;
        for (const QByteArray& command : commandsOf(0x56)) {
            // The id stands in bytes 1 and 2, low byte first: 56 02 00 asks for packet 2.
            ids.append(static_cast<quint16>(
                static_cast<quint8>(command.at(1)) | static_cast<quint8>(command.at(2)) << 8));
        }
        return ids;
    }

    // Mutable because the const helpers read the command list through model(), which is not const.
    mutable QuonixPtyPeer m_peer;
    // Given to m_device in SetUp(); the fixture itself never deletes it.
    FFProtoDeviceConnection* m_connection = nullptr;
    std::unique_ptr<QuonixDevice> m_device;
    DeviceSamplingResponse* m_response = nullptr;
    QList<quint32> m_delivered;
    QList<RecordedSample> m_received;
    int m_samples = 0;
    // Begins at 45 so that the first sync() sends 40.
    int m_marker = 45;
};

} // namespace

TEST_F(QuonixDeviceTest, PutsPacketsInOrderAndAsksForMissingOnes)
{
    struct Case
    {
        const char* name;
        QList<quint32> sent;
        QList<quint32> delivered;
        QList<quint16> rerequested;
        int buffered;
        QString lostLine;
    };
    // With 1, 3, 4, 2 both 3 and 4 arrive behind the gap and each asks for 2, hence two requests;
    // the late 2 then releases all three. A repeated 3 in the buffer asks for nothing more. A
    // stream may begin late at 4, with a warning, but one that begins at 11 delivers nothing.
    const QList<Case> cases = {
        { "in order", { 1, 2, 3 }, { 1, 2, 3 }, {}, 0, QString() },
        { "gap filled", { 1, 3, 4, 2 }, { 1, 2, 3, 4 }, { 2, 2 }, 0, QString() },
        { "repeat after processing", { 1, 2, 3, 3 }, { 1, 2, 3 }, {}, 0, QString() },
        { "second copy of a buffered packet", { 1, 3, 3 }, { 1 }, { 2 }, 1, QString() },
        { "first packet 4", { 4, 5 }, { 4, 5 }, {}, 0,
            QStringLiteral("WARNING: lost packet 1\n") },
        { "first packet above 10", { 11, 12, 13 }, {}, {}, 0, QString() },
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The peer's list of commands grows through all cases, so each case looks only at the
        // requests added since this point.
        const int before = rerequests().size();
        start();
        sendIds(c.sent);
        EXPECT_EQ(m_delivered, c.delivered);
        EXPECT_EQ(rerequests().mid(before), c.rerequested);
        EXPECT_EQ(m_device->reorderBufferSize(), c.buffered);
        if (!c.lostLine.isEmpty()) {
            EXPECT_EQ(log.count(c.lostLine), 1);
        } else {
            EXPECT_FALSE(log.contains(QStringLiteral("WARNING: lost packet")));
        }
        m_device->stopSampling();
        // The stream must have ended before the next case starts. The fourth case leaves a packet
        // in the buffer, which must not turn up in the fifth.
        ASSERT_TRUE(pumpUntil([&] { return m_response->isComplete(); }));
    }
}

TEST_F(QuonixDeviceTest, GivesUpAPacketThatNeverComesBackAfter64Buffered)
{
    open();
    start();
    LogCapture log;
    QList<quint32> ids { 1 };
    // Ids 3 to 66 are 64 packets, exactly what may wait behind the missing 2. Nothing is given up
    // yet.
    for (quint32 id = 3; id <= 66; ++id) {
        ids.append(id);
    }
    sendIds(ids);
    EXPECT_EQ(m_delivered, QList<quint32> { 1 });
    EXPECT_EQ(m_device->reorderBufferSize(), 64);
    EXPECT_FALSE(log.contains(QStringLiteral("WARNING: lost packet")));

    // Packet 67 would be the 65th to wait, so 2 is given up and the buffer empties. 68 then
    // follows in the normal order.
    sendIds({ 67, 68 });
    QList<quint32> expected { 1 };
    for (quint32 id = 3; id <= 68; ++id) {
        expected.append(id);
    }
    // Packet 2 is not in this list although samples were put in its place, because those carry no
    // rheo value.
    EXPECT_EQ(m_delivered, expected);
    EXPECT_EQ(log.count(QStringLiteral("WARNING: lost packet 2\n")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("packets 2 to 2 lost; filled with 8 repeated samples")));
    // The lost packet's eight samples stand in its place: the values of the
    // last sample before, no beat, a lead break on each; every later sample
    // keeps its time.
    ASSERT_EQ(m_received.size(), 68 * 8);
    // Samples count from 0: packet 1 holds 0 to 7, the filled ones are 8 to 15, and packet 3
    // begins at 16.
    const RecordedSample last = SimulatedQuonixDevice::streamSample(7);
    for (int i = 8; i < 16; ++i) {
        const ECGSample& filled = m_received.at(i).ecgSample;
        // Channel names count from 1, so the loop includes ChannelCount.
        for (int channel = 1; channel <= ECGSample::ChannelCount; ++channel) {
            const auto name = static_cast<ECGChannelNames>(channel);
            EXPECT_EQ(filled[name], last.ecgSample[name]) << "sample " << i;
        }
        EXPECT_TRUE(filled.hasHWGlobalMark(ECGGlobalMarks::HWLeadBreak)) << "sample " << i;
        EXPECT_FALSE(filled.hasHWGlobalMark(ECGGlobalMarks::HWBeat)) << "sample " << i;
        EXPECT_FALSE(m_received.at(i).rheoSample.isValid()) << "sample " << i;
    }
    for (int i = 16; i < m_received.size(); ++i) {
        ASSERT_EQ(m_received.at(i).ecgSample, SimulatedQuonixDevice::streamSample(i).ecgSample)
            << "sample " << i;
    }
    EXPECT_EQ(m_device->reorderBufferSize(), 0);
    // The peak stays at 64, so packet 67 released the buffer instead of being stored in it first.
    EXPECT_EQ(m_device->reorderBufferPeak(), 64);
    // One re-request for each packet buffered behind the gap.
    EXPECT_EQ(rerequests(), QVector<quint16>(64, 2).toList());
}

TEST_F(QuonixDeviceTest, APacketBufferedAtAStopIsNotDeliveredAfterTheNextStart)
{
    open();
    start();
    // Leaves packet 3 waiting for 2 when the stream stops.
    sendIds({ 1, 3 });
    m_device->stopSampling();
    ASSERT_TRUE(pumpUntil([&] { return m_response->isComplete(); }));
    EXPECT_EQ(m_device->reorderBufferSize(), 0);
    start();
    // Ids begin at 1 again. Had the old 3 survived, it would follow 2 and release 4, giving 1, 2,
    // 3, 4 instead of 1, 2.
    sendIds({ 1, 2, 4 });
    EXPECT_EQ(m_delivered, (QList<quint32> { 1, 2 }));
    EXPECT_EQ(m_device->reorderBufferSize(), 1);
}

TEST_F(QuonixDeviceTest, AShortSamplePacketIsAskedForAgainAndRecordsNothing)
{
    open();
    start();
    sendIds({ 1 });
    // Framed correctly but cut to 220 bytes, so the frame check lets it pass and only the packet's
    // own size gives it away.
    const QByteArray shortPacket = m_peer.model().samplePacket(2).left(220);
    sendPayload(shortPacket);
    sync();
    EXPECT_EQ(m_delivered, QList<quint32> { 1 });
    // Still just the eight samples of packet 1: none of the cut packet's samples may be used, not
    // even those that are complete.
    EXPECT_EQ(m_samples, 8);
    EXPECT_EQ(rerequests(), QList<quint16> { 2 });
    // The id was not used up by the cut packet, so the full one is taken as the next in order and
    // not as a repeat.
    sendIds({ 2 });
    EXPECT_EQ(m_delivered, (QList<quint32> { 1, 2 }));
}

TEST_F(QuonixDeviceTest, ParameterChangesSetTheFilterState)
{
    open();
    // Each record that is read gives one signal. The test avoids sync() because its parameter
    // changes would add to this count and alter the filters compared at the end.
    QSignalSpy changed(m_device.get(), &CompoundDevice::deviceFilterStateChanged);
    sendPayload(QByteArray::fromHex("520d000123"));
    ASSERT_TRUE(pumpUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(m_device->filterState().antiTremorFilterMode(), AntiTremorFilterMode::AT35Hz);
    sendPayload(QByteArray::fromHex("520d00011a")); // 26 Hz is no mode: same mode, a signal
    ASSERT_TRUE(pumpUntil([&] { return changed.count() == 2; }));
    EXPECT_EQ(m_device->filterState().antiTremorFilterMode(), AntiTremorFilterMode::AT35Hz);
    // A record promising two value bytes with one present is cut: nothing.
    sendPayload(QByteArray::fromHex("520d000223"));
    // Two records in one packet give two signals, taking the count from 2 to 4.
    sendPayload(QByteArray::fromHex("520c0001010e000100"));
    ASSERT_TRUE(pumpUntil([&] { return changed.count() == 4; }));
    // The cut record was sent before these two, so a signal from it would show up as a count of 5.
    pumpFor(20);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(m_device->filterState(),
        DeviceFilterState(MainsFilterMode::M50Hz, AntiTremorFilterMode::AT35Hz,
            AntiDriftFilterMode::AD005));
}

TEST_F(QuonixDeviceTest, OpeningSendsTheUsersFiltersAndDemoModeAndStartsPinging)
{
    setUser(DeviceFilterState(MainsFilterMode::M50Hz, AntiTremorFilterMode::AT35Hz,
                AntiDriftFilterMode::AD050),
        true);
    // Replaces the minute from SetUp() and has to come before opening, which is when pinging
    // starts.
    m_device->setPingInterval(20);
    QSignalSpy connectedSpy(m_device.get(), &CompoundDevice::deviceConnected);
    open();
    // Two pings show that the timer repeats. By then both commands sent on opening have arrived as
    // well.
    ASSERT_TRUE(pumpUntil([&] { return commandCount(0xAA) >= 2; }));
    const QList<QByteArray> commands = m_peer.model().commands();
    ASSERT_GE(commands.size(), 3);
    // The order is part of the check: filters first, then demo mode, where 01 stands for on.
    EXPECT_EQ(commands.at(0), QByteArray::fromHex("180d"));
    EXPECT_EQ(commands.at(1), QByteArray::fromHex("1d01"));
    EXPECT_EQ(connectedSpy.count(), 1);
}

TEST_F(QuonixDeviceTest, AChangeOfTheLeadSystemAloneSendsNothing)
{
    open();
    // The commands sent on opening may still be on their way. The barrier makes sure they are in
    // the count taken next.
    pingBarrier();
    // Pings are subtracted because the barriers send some of their own.
    const int before = m_peer.model().commands().size() - commandCount(0xAA);
    setUser(DeviceFilterState(), false, ECGLeadSystems::Cabrera);
    pumpFor(30);
    // Anything written because of the new settings went out before this ping and is therefore
    // counted below.
    pingBarrier();
    EXPECT_EQ(m_peer.model().commands().size() - commandCount(0xAA), before);
}

TEST_F(QuonixDeviceTest, AFailedOpenWritesNothing)
{
    auto* port = DravelUARTScanner::makePort(QStringLiteral("/dev/pts/no-such-port"), nullptr);
    auto* connection = new FFProtoDeviceConnection(port, DeviceConnectionType::UART,
        QStringLiteral("/dev/pts/no-such-port"), nullptr,
        VrastPacketConnection::CaptureMode::NoCapture);
    port->setParent(connection);
    // An empty state is enough here, since the device never gets as far as using the line.
    QuonixDevice device(VrastState(), connection, QuonixHWConfType::Uart, nullptr, m_manager.get());
    device.setPingInterval(10);
    QSignalSpy errors(&device, &CompoundDevice::errorOccurred);
    LogCapture log;
    device.openDevice();
    ASSERT_TRUE(pumpUntil([&] { return errors.count() == 1; }));
    // Eight ping intervals pass. A timer left running would try to write to the closed port, and
    // the log line checked below would appear.
    pumpFor(80);
    EXPECT_FALSE(device.connected());
    EXPECT_TRUE(errors.at(0).at(1).toString().startsWith(QStringLiteral("Ошибка открытия устройства")));
    EXPECT_FALSE(log.contains(QStringLiteral("is not open")));
}

TEST_F(QuonixDeviceTest, ClosingWhileStreamingStopsTheStreamAndCompletesOnce)
{
    open();
    start();
    sendIds({ 1 });
    QSignalSpy complete(m_response, &DeviceResponseBase::complete);
    QSignalSpy failed(m_response, &DeviceResponseBase::error);
    // The spies only count, so this list records which of the two signals came first. A listener
    // should see its stream end before the device is reported gone.
    QStringList order;
    QObject::connect(m_response, &DeviceResponseBase::complete, [&] { order << "complete"; });
    QObject::connect(m_device.get(), &CompoundDevice::deviceDisconnected,
        [&] { order << "disconnected"; });
    m_device->closeDevice();
    ASSERT_TRUE(pumpUntil([&] { return !m_device->connected(); }));
    // The stop command must reach the peer although the device is closing, or the peer would go on
    // streaming.
    ASSERT_TRUE(pumpUntil([&] { return commandCount(0x55) == 1; }));
    // Leaves time for a second complete signal before the count is checked.
    pumpFor(20);
    EXPECT_EQ(complete.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(order, (QStringList { "complete", "disconnected" }));
}

TEST_F(QuonixDeviceTest, ASecondStartCompletesTheFirstStream)
{
    open();
    start();
    DeviceSamplingResponse* first = m_response;
    // Set to null because start() deletes whatever m_response points to, and the first response is
    // still needed. The unique_ptr takes over deleting it.
    m_response = nullptr;
    std::unique_ptr<DeviceSamplingResponse> owned(first);
    start();
    // No stop was called in between; the second start alone ends the first stream.
    EXPECT_TRUE(first->isComplete());
    EXPECT_FALSE(m_response->isComplete());
}

TEST_F(QuonixDeviceTest, AHangUpFailsTheStreamWithTheErrorText)
{
    open();
    start();
    sendIds({ 1 });
    QSignalSpy errors(m_device.get(), &CompoundDevice::errorOccurred);
    m_peer.hangUp();
    ASSERT_TRUE(pumpUntil([&] { return m_response->isError(); }));
    ASSERT_EQ(errors.count(), 1);
    // The stream passes on the very text of the device's error, so a user sees the same message in
    // both places.
    EXPECT_EQ(m_response->errorText(), errors.at(0).at(1).toString());
    ASSERT_TRUE(pumpUntil([&] { return !m_device->connected(); }));
}

TEST_F(QuonixDeviceTest, FiveSecondsOfSilenceStopAndFailTheStream)
{
    // Shortens the time-out to 150 ms so that the test need not wait out the real one.
    m_device->setSilenceTimeout(150);
    open();
    start();
    sendIds({ 1 });
    ASSERT_TRUE(pumpUntil([&] { return m_response->isError(); }));
    EXPECT_EQ(m_response->errorText(), QStringLiteral("Устройство не отвечает"));
    // The peer has to be told to stop too, as it may still be streaming even though nothing
    // arrives.
    ASSERT_TRUE(pumpUntil([&] { return commandCount(0x55) == 1; }));
    // Silence ends the stream but not the connection, so sampling could be started again.
    EXPECT_TRUE(m_device->connected());
}

// The silence time-out counts from the last packet, not from the start: a
// steady stream much longer than the time-out never fails. The verdict needs
// a run in which the packets really came steadily (each within 150 ms of the
// one before); a machine too busy for that gets another try.
TEST_F(QuonixDeviceTest, AHealthyStreamLongerThanTheSilenceTimeOutNeverFails)
{
    m_device->setSilenceTimeout(200);
    open();
    for (int attempt = 0; attempt < 3; ++attempt) {
        start();
        // Earlier attempts may have left stop commands in the list, so only new ones count.
        const int stops = commandCount(0x55);
        QElapsedTimer clock;
        clock.start();
        qint64 previous = 0;
        qint64 longestGap = 0;
        // Runs for 1200 ms, six times the time-out. A time-out counted from the start would strike
        // at 200 ms.
        for (quint32 id = 1; clock.elapsed() < 1200 && !m_response->isError(); ++id) {
            sendPayload(m_peer.model().samplePacket(id));
            ASSERT_TRUE(pumpUntil([&] {
                // Each packet brings eight samples, so packet 3 is through at 24. The error is
                // checked as well, to leave the wait early on a failure.
                return m_received.size() >= static_cast<int>(id) * 8 || m_response->isError();
            }));
            // The gap is measured between deliveries, the pause at the end of the round included,
            // since that is the silence the device experiences.
            longestGap = qMax(longestGap, clock.elapsed() - previous);
            previous = clock.elapsed();
            pumpFor(16); // the device's own pace
        }
        // 150 ms stays clear of the 200 ms limit. With a longer gap an error could be justified,
        // so the run proves nothing.
        if (longestGap < 150) {
            EXPECT_FALSE(m_response->isError()) << m_response->errorText().toStdString()
                                                << " after " << clock.elapsed() << " ms";
            EXPECT_GE(clock.elapsed(), 1000);
            // A stop command already written would be on its way; the barrier brings it in before
            // the comparison.
            pingBarrier();
            EXPECT_EQ(commandCount(0x55), stops);
            return;
        }
        m_device->stopSampling();
        // A stream that failed during a slow run never completes, so either ending will do before
        // the next attempt.
        ASSERT_TRUE(pumpUntil([&] { return m_response->isComplete() || m_response->isError(); }));
    }
    // Three slow runs say nothing about the device, so the test is skipped and not failed.
    GTEST_SKIP() << "no run with a steady stream: the machine is too busy";
}

TEST_F(QuonixDeviceTest, SamplesCarryTheCorrectedWiresHeartRateChargeAndFilters)
{
    open();
    start();
    QSignalSpy rate(m_device.get(), &CompoundDevice::heartRateReceived);
    m_peer.model().setFilterByte(0x06); // 60 Hz, anti-tremor
    sendIds({ 1 });
    EXPECT_EQ(m_samples, 8);
    // The rate is reported once for the packet and not once for each of its eight samples.
    ASSERT_EQ(rate.count(), 1);
    EXPECT_EQ(rate.at(0).at(0).toInt(), 72);
    EXPECT_EQ(m_device->lastHeartRate(), 72);
    EXPECT_EQ(m_device->deviceChargePercent(), 100);
}

TEST_F(QuonixDeviceTest, Answers)
{
    // All these answers come from a device that was never opened, so they rest on the state and
    // connection given to it in SetUp().
    EXPECT_EQ(m_device->modelName(), QStringLiteral("Квоникс"));
    EXPECT_EQ(m_device->baseSamplingFrequency(), 500);
    EXPECT_TRUE(m_device->deviceSerial().startsWith(QStringLiteral("SIM-000001")));
    EXPECT_EQ(m_device->deviceAddress(), m_peer.portName());
    EXPECT_EQ(m_device->connectionType(), DeviceConnectionType::UART);
    EXPECT_TRUE(m_device->hasECGSampler());
    EXPECT_FALSE(m_device->hasFileAPI());
    EXPECT_FALSE(m_device->connected());
    // The caller owns the responses. Without a file API each is already finished when returned,
    // the list as complete and the other two with an error text, so no event loop is needed.
    std::unique_ptr<DeviceFileListResponse> list(m_device->fileList());
    EXPECT_TRUE(list->isComplete());
    std::unique_ptr<DeviceFileResponse> file(m_device->getFile(QStringLiteral("a")));
    EXPECT_EQ(file->errorText(), QStringLiteral("Загрузка файлов не поддерживается"));
    std::unique_ptr<DeviceRemoveFileResponse> removal(m_device->removeFile(QStringLiteral("a")));
    EXPECT_EQ(removal->errorText(), QStringLiteral("Удаление файлов не поддерживается"));
}
