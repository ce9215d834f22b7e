// The sampling device's stream under trouble: a seeded impaired UDP link,
// and random payloads straight into both twelve-channel devices.

#include "support/fastrandom.h"
#include "support/quonixudppeer.h"
#include "support/twelvechanneltesting.h"

#include "devices/devicesamplingresponse.h"
#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/draveldevice.h"
#include "devices/packet/ffprotoudpconnection.h"
#include "devices/packet/quonixdevice.h"
#include "devices/packet/vrastcommandconverter.h"
#include "support/logcapture.h"
#include "support/usersettingsfixture.h"

#include <QSet>

#include <memory>

using namespace twelvechannel;

namespace {

class QuonixStreamTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        registerDevicePacketMetaTypes();
    }
};

// Payloads handed to a device as if a transport had received them.
class PayloadConnection : public VrastPacketConnection
{
public:
    bool isOpen() const override { return m_open; }
    bool hasPackets() const override { return !m_incoming.isEmpty(); }
    bool readPacket(QByteArray& out) override
    {
        if (m_incoming.isEmpty()) {
            return false;
        }
        out = m_incoming.takeFirst();
        return true;
    }
    void writePacket(const QByteArray& arr) override { m_written.append(arr); }
    void open() override
    {
        m_open = true;
        emit opened();
    }
    void close() override
    {
        m_open = false;
        emit closed();
    }
    void deliver(const QByteArray& payload)
    {
        m_incoming.append(payload);
        emit packetReceived();
    }
    int writtenCount() const { return m_written.size(); }

private:
    bool m_open = false;
    QList<QByteArray> m_incoming;
    QList<QByteArray> m_written;
};

} // namespace

TEST_F(QuonixStreamTest, AnImpairedLinkDeliversEverySampleOnceAndInOrder)
{
    LoopbackOnly loopback;
    LogCapture quiet;
    const quint16 port = freshPort();
    QuonixUdpPeer peer(deviceAddress(), port);
    ASSERT_TRUE(peer.isBound());
    QuonixUdpPeer::Impairments impairments;
    impairments.lossPercent = 3;
    impairments.duplicatePercent = 3;
    impairments.reorderPercent = 3;
    impairments.reorderDistance = 5;
    impairments.splitPercent = 3;
    impairments.garbagePercent = 3;
    peer.setImpairments(impairments, 31);

    auto* connection = new FFProtoUDPConnection(hostAddress(), deviceAddress(), port, nullptr,
        VrastPacketConnection::CaptureMode::NoCapture);
    QuonixDevice device(VrastState(), connection, QuonixHWConfType::Lan, nullptr, m_manager.get());
    device.setPingInterval(60000);
    device.openDevice();
    ASSERT_TRUE(pumpUntil([&] { return device.connected(); }));

    constexpr int Packets = 3000;
    std::unique_ptr<DeviceSamplingResponse> response(device.startSampling());
    QList<RecordedSample> samples;
    QObject::connect(response.get(), &DeviceSamplingResponse::sampleReceived,
        [&](RecordedSample sample) { samples.append(sample); });
    ASSERT_TRUE(pumpUntil([&] { return peer.model().isStreaming(); }));
    const int wanted = Packets * VrastCommandConverter::SamplesPerPacket;
    ASSERT_TRUE(pumpUntil(
        [&] {
            peer.tick(4);
            return samples.size() >= wanted;
        },
        30000));
    EXPECT_FALSE(response->isError()) << response->errorText().toStdString();
    EXPECT_LE(device.reorderBufferPeak(), QuonixDevice::ReorderBufferLimit);
    EXPECT_GT(device.reorderBufferPeak(), 0); // the impairments did bite
    EXPECT_FALSE(quiet.contains(QStringLiteral("WARNING: lost packet")));

    for (quint32 id = 1; id <= Packets; ++id) {
        const QList<RecordedSample> sent =
            VrastCommandConverter::parseSampleDataPacket(peer.model().samplePacket(id)).samples();
        for (int k = 0; k < sent.size(); ++k) {
            const RecordedSample& got = samples.at(static_cast<int>(id - 1) * 8 + k);
            ASSERT_EQ(got.ecgSample, sent.at(k).ecgSample) << "packet " << id << " sample " << k;
            ASSERT_EQ(got.rheoSample.value(), sent.at(k).rheoSample.value());
        }
    }
}

// Packets that never come back, on a lossy link: each is given up and its
// eight samples are put in its place, so the stream holds eight samples for
// every packet from its first to its last, and every received sample stands
// at its own time.
TEST_F(QuonixStreamTest, PacketsLostForGoodKeepTheTimeBase)
{
    LoopbackOnly loopback;
    LogCapture log;
    const quint16 port = freshPort();
    QuonixUdpPeer peer(deviceAddress(), port);
    ASSERT_TRUE(peer.isBound());
    QuonixUdpPeer::Impairments impairments;
    impairments.lossPercent = 3;
    impairments.reorderPercent = 3;
    peer.setImpairments(impairments, 47);
    const QList<quint32> lost { 150, 151, 600, 1111 };
    for (quint32 id : lost) {
        peer.model().loseForever(id);
    }

    auto* connection = new FFProtoUDPConnection(hostAddress(), deviceAddress(), port, nullptr,
        VrastPacketConnection::CaptureMode::NoCapture);
    QuonixDevice device(VrastState(), connection, QuonixHWConfType::Lan, nullptr, m_manager.get());
    device.setPingInterval(60000);
    device.openDevice();
    ASSERT_TRUE(pumpUntil([&] { return device.connected(); }));

    constexpr int Packets = 1500;
    std::unique_ptr<DeviceSamplingResponse> response(device.startSampling());
    QList<RecordedSample> samples;
    QObject::connect(response.get(), &DeviceSamplingResponse::sampleReceived,
        [&](RecordedSample sample) { samples.append(sample); });
    ASSERT_TRUE(pumpUntil([&] { return peer.model().isStreaming(); }));
    constexpr int PerPacket = SimulatedQuonixDevice::SamplesPerPacket;
    ASSERT_TRUE(pumpUntil(
        [&] {
            peer.tick(4);
            return samples.size() >= Packets * PerPacket;
        },
        30000));
    EXPECT_FALSE(response->isError()) << response->errorText().toStdString();

    // The first packet may have been lost on the way too; the stream starts
    // with the first one that came (its respiration value says which).
    ASSERT_TRUE(samples.first().rheoSample.isValid());
    const qint64 first = (samples.first().rheoSample.value() / 10 - 1) * PerPacket;
    ASSERT_LE(first, 9 * PerPacket);
    // A filled packet repeats the last sample received before it, without
    // its beat, as a lead break. A packet the link lost next to one lost for
    // good may be given up with it (the device asks again only for the
    // packet after the last one it has), so the lost ones are filled and
    // perhaps a few more; every other sample is the one sent at its time.
    QSet<quint32> filledIds;
    RecordedSample lastReceived;
    for (int j = 0; j < samples.size(); ++j) {
        const qint64 n = first + j;
        const auto id = static_cast<quint32>(n / PerPacket + 1);
        const RecordedSample& got = samples.at(j);
        if (got.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWLeadBreak)) {
            filledIds.insert(id);
            ASSERT_FALSE(got.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat)) << n;
            ASSERT_FALSE(got.rheoSample.isValid()) << n;
            for (int channel = 1; channel <= ECGSample::ChannelCount; ++channel) {
                const auto name = static_cast<ECGChannelNames>(channel);
                ASSERT_EQ(got.ecgSample[name], lastReceived.ecgSample[name]) << n;
            }
            continue;
        }
        const RecordedSample sent = SimulatedQuonixDevice::streamSample(n);
        ASSERT_EQ(got.ecgSample, sent.ecgSample) << "sample " << n;
        ASSERT_EQ(got.rheoSample.value(), sent.rheoSample.value()) << "sample " << n;
        lastReceived = got;
    }
    for (quint32 id : lost) {
        EXPECT_TRUE(filledIds.contains(id)) << id;
    }
    EXPECT_LE(filledIds.size(), lost.size() + 4);
    // Whole packets only, each at its place.
    EXPECT_EQ(samples.size() % PerPacket, 0);
    for (const char* line : { "WARNING: lost packet 150", "WARNING: lost packet 600",
             "WARNING: lost packet 1111" }) {
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("packets 150 to ")));
    EXPECT_TRUE(log.contains(QStringLiteral("repeated samples marked as lead breaks")));
}

TEST_F(QuonixStreamTest, RandomPayloadsNeitherCrashNorOverfillTheBuffer)
{
    LogCapture quiet;
    SimulatedQuonixDevice model;
    for (quint64 seed : { 1ull, 2ull }) {
        FastRandom random(seed);
        auto* quonixLink = new PayloadConnection;
        auto* dravelLink = new PayloadConnection;
        QuonixDevice quonix(VrastState(), quonixLink, QuonixHWConfType::Lan, nullptr,
            m_manager.get());
        DravelDevice dravel(VrastState(), dravelLink, nullptr, m_manager.get());
        quonix.openDevice();
        dravel.openDevice();
        ASSERT_TRUE(pumpUntil([&] { return quonix.connected() && dravel.connected(); }));
        std::unique_ptr<DeviceSamplingResponse> response(quonix.startSampling());
        ASSERT_TRUE(pumpUntil([&] { return quonixLink->writtenCount() >= 3; }));
        quint32 base = 1;
        for (int i = 0; i < 4000; ++i) {
            QByteArray payload;
            switch (random.between(0, 4)) {
            case 0: { // a sample packet near the stream's position, maybe cut
                const quint32 id = base + static_cast<quint32>(random.between(0, 90));
                payload = model.samplePacket(id);
                if (random.between(0, 9) == 0) {
                    payload.truncate(random.between(1, payload.size()));
                }
                base += static_cast<quint32>(random.between(0, 2));
                break;
            }
            case 1:
                payload = model.stateReply();
                payload.truncate(random.between(1, payload.size()));
                break;
            default:
                payload = random.bytes(random.between(0, 260), 5);
                if (!payload.isEmpty() && random.between(0, 1) == 0) {
                    const char heads[] = { '\x17', '\x52', '\xCC', '\x03' };
                    payload[0] = heads[random.between(0, 3)];
                }
                break;
            }
            quonixLink->deliver(payload);
            dravelLink->deliver(payload);
            ASSERT_LE(quonix.reorderBufferSize(), QuonixDevice::ReorderBufferLimit);
        }
        EXPECT_LE(quonix.reorderBufferPeak(), QuonixDevice::ReorderBufferLimit);
    }
}
