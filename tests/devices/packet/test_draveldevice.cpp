// The twelve-channel configuration device over UDP on loopback, against the
// simulated device.

#include "support/quonixudppeer.h"
#include "support/twelvechanneltesting.h"

#include "devices/devicesamplingresponse.h"
#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/draveldevice.h"
#include "devices/packet/ffprotocol.h"
#include "devices/packet/ffprotoudpconnection.h"
#include "devices/packet/vrastcommandconverter.h"
#include "support/qtprinters.h"
#include "support/usersettingsfixture.h"

#include <QSignalSpy>

#include <memory>

using namespace twelvechannel;

namespace {

// A connection of a given type that is never opened.
class TypedConnection : public VrastPacketConnection
{
public:
    explicit TypedConnection(DeviceConnectionType type)
        : m_type(type)
    { }
    DeviceConnectionType connectionType() const override { return m_type; }

private:
    DeviceConnectionType m_type;
};

VrastState stateWithFilterByte(quint8 filters)
{
    SimulatedQuonixDevice model;
    model.setSerial(QStringLiteral("D0000042"));
    model.setFilterByte(filters);
    return VrastCommandConverter::parseStateCommandResponse(model.stateReply());
}

class DravelDeviceTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        registerDevicePacketMetaTypes();
        m_port = freshPort();
        m_peer.reset(new QuonixUdpPeer(deviceAddress(), m_port));
        ASSERT_TRUE(m_peer->isBound());
        m_peer->model().setSerial(QStringLiteral("D0000042"));
        auto* connection = new FFProtoUDPConnection(hostAddress(), deviceAddress(), m_port,
            nullptr, VrastPacketConnection::CaptureMode::NoCapture);
        // The device starts with filter byte 0x0D while the peer's model reports 0x05. They differ
        // in the 0x08 bit alone, which shows as AD050 against AD005, so a state read back from the
        // peer can be told from the initial one.
        m_device.reset(new DravelDevice(stateWithFilterByte(0x0D), connection, nullptr,
            m_manager.get()));
        // The long interval keeps timer pings out of the way; pingBarrier calls onTimer itself
        // when it needs one.
        m_device->setPingInterval(60000);
    }

    int commandCount(quint8 code)
    {
        int count = 0;
        for (const QByteArray& command : m_peer->model().commands()) {
            // The first byte is the command code. char may be signed, so without the cast 0xAA
            // would read as -86 and never equal 170. The command must not be empty, as at(0) needs
            // a byte.
            count += static_cast<quint8>(command.at(0)) == code ? 1 : 0;
        }
        return count;
    }

    void open()
    {
        m_device->openDevice();
        ASSERT_TRUE(pumpUntil([this] { return m_device->connected(); }));
        // The opening's filters (18) and demo mode (1D) are answered.
        ASSERT_TRUE(pumpUntil([this] { return commandCount(0x1D) == 1; }));
    }

    // Waits until the state the opening asked for (the peer's filters 0x05)
    // has been read back, so that a spy made after it hears only later reads:
    // the device announces its filters at every state reply.
    void waitForOpeningState()
    {
        // The count shows only that the request reached the peer; the second wait is for the reply
        // to reach the device.
        ASSERT_TRUE(pumpUntil([this] { return commandCount(0x03) == 1; }));
        ASSERT_TRUE(pumpUntil([this] {
            return m_device->filterState()
                == DeviceFilterState(MainsFilterMode::M50Hz, AntiTremorFilterMode::AT35Hz,
                    AntiDriftFilterMode::AD005);
        }));
    }

    // Waits until the peer has everything the device wrote so far.
    void pingBarrier()
    {
        const int pings = commandCount(0xAA);
        // The ping is sent after the earlier commands, so its arrival shows that they are through.
        // The short pump then gives late answers time to come in.
        m_device->onTimer();
        ASSERT_TRUE(pumpUntil([&] { return commandCount(0xAA) > pings; }));
        pumpFor(10);
    }

    LoopbackOnly m_loopback;
    quint16 m_port = 0;
    std::unique_ptr<QuonixUdpPeer> m_peer;
    // Declared last, so the device is destroyed before the peer it talks to.
    std::unique_ptr<DravelDevice> m_device;
};

} // namespace

TEST_F(DravelDeviceTest, TheFilterByteOfTheStateSetsTheFilterState)
{
    EXPECT_EQ(m_device->filterState(),
        DeviceFilterState(MainsFilterMode::M50Hz, AntiTremorFilterMode::AT35Hz,
            AntiDriftFilterMode::AD050));
    QList<VrastStateEntry> entries = stateWithFilterByte(0x0D).entries();
    QList<VrastStateEntry> withoutFilters;
    for (const VrastStateEntry& entry : entries) {
        if (entry.role() != VrastStateEntryRole::Filters) {
            withoutFilters.append(entry);
        }
    }
    // Without a filter entry the filter state is the default one. The constructor takes a null
    // connection for this.
    DravelDevice bare(VrastState(withoutFilters), nullptr, nullptr, m_manager.get());
    EXPECT_EQ(bare.filterState(), DeviceFilterState());
}

TEST_F(DravelDeviceTest, AnAcknowledgedFilterChangeReadsTheStateBack)
{
    open();
    // The opening's own 18 was acknowledged: the state was asked for.
    waitForOpeningState();

    QSignalSpy changed(m_device.get(), &CompoundDevice::deviceFilterStateChanged);
    // The new byte is set before the acknowledgement goes out, since the state reply that follows
    // must already carry it.
    m_peer->model().setFilterByte(0x02);
    m_peer->model().sendPayload(QByteArray::fromHex("cc180000"));
    m_peer->flush();
    // The 2 is the opening's own request plus this one. The pump after the first signal gives a
    // second one time to show up.
    ASSERT_TRUE(pumpUntil([this] { return commandCount(0x03) == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return changed.count() == 1; }));
    pumpFor(20);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_device->filterState(),
        DeviceFilterState(MainsFilterMode::M60Hz, AntiTremorFilterMode::ATDisabled,
            AntiDriftFilterMode::AD005));

    // Refused: nothing is asked.
    m_peer->model().sendPayload(QByteArray::fromHex("cc180100"));
    m_peer->flush();
    // That nothing was asked can be checked only once a request would have had time to arrive.
    pingBarrier();
    EXPECT_EQ(commandCount(0x03), 2);
}

TEST_F(DravelDeviceTest, AnInvalidStateReplyIsIgnored)
{
    open();
    waitForOpeningState();
    QSignalSpy changed(m_device.get(), &CompoundDevice::deviceFilterStateChanged);
    const QString serial = m_device->deviceSerial();
    // First a reply code with no body, then a real reply cut to 100 bytes. The whole reply must be
    // longer than that, or it would be valid and announce the filters.
    m_peer->model().sendPayload(QByteArray::fromHex("03"));
    m_peer->model().sendPayload(m_peer->model().stateReply().left(100));
    m_peer->flush();
    pingBarrier();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_device->deviceSerial(), serial);
}

TEST_F(DravelDeviceTest, Answers)
{
    EXPECT_EQ(m_device->modelName(), QStringLiteral("Дравел-03"));
    EXPECT_EQ(m_device->rheographyStep(), 8);
    EXPECT_EQ(m_device->baseSamplingFrequency(), 500);
    EXPECT_EQ(m_device->deviceAddress(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(m_device->connectionType(), DeviceConnectionType::LAN);
    EXPECT_TRUE(m_device->hasECGSampler());
    EXPECT_TRUE(m_device->hasRheography());
    EXPECT_FALSE(m_device->hasHeartRateMeter());
    open();
    pingBarrier();
    EXPECT_EQ(m_device->deviceChargePercent(), 0);
    EXPECT_EQ(m_device->lastHeartRate(), 0);
    // That sampling is not available is told by the text of a response object, not by a null
    // pointer; the caller owns the object.
    std::unique_ptr<DeviceSamplingResponse> sampling(m_device->startSampling());
    EXPECT_EQ(sampling->errorText(), QStringLiteral("sampling is not implemented"));

    // Both answers were true for the LAN device above; here the connection is BLE and the state is
    // empty.
    auto* ble = new TypedConnection(DeviceConnectionType::BLE);
    DravelDevice overBle(VrastState(), ble, nullptr, m_manager.get());
    EXPECT_FALSE(overBle.hasECGSampler());
    EXPECT_FALSE(overBle.hasRheography());
}
