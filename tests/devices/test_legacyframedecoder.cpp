#include "devices/legacyframedecoder.h"

#include "support/legacydevicesimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Fields = LegacyDeviceSimulator::FrameFields;

QByteArray frame(qint16 a, qint16 b, std::array<qint16, 6> chest = {})
{
    Fields fields;
    fields.a = a;
    fields.b = b;
    fields.chest = chest;
    return LegacyDeviceSimulator::makeFrame(fields);
}

struct Decoded
{
    std::vector<RecordedSample> samples;
    // Heart rates and samples in the order the sink saw them: a rate is
    // recorded as -rate, a sample as its index.
    std::vector<int> order;
};

struct Collector
{
    Decoded result;
    LegacyFrameDecoder::Sink sink()
    {
        return [this](const RecordedSample& sample, quint8 rate) {
            if (rate != 0)
                result.order.push_back(-rate);
            result.order.push_back(static_cast<int>(result.samples.size()));
            result.samples.push_back(sample);
        };
    }
};

short lead(const RecordedSample& sample, ECGChannelNames channel)
{
    return sample.ecgSample[channel];
}

struct LeadCase
{
    double scale;
    qint16 a;
    qint16 b;
    std::array<qint16, 6> chest;
    // I, II, III, aVR, aVL, aVF, V1
    std::array<int, 7> expected;
};

TEST(LegacyFrameDecoderTest, LeadsAreScaledTruncatedTowardZeroAndSaturated)
{
    const LeadCase cases[] = {
        // 161.25 gives 161, -241.875 gives -241.
        { 1.6125, 100, 200, {}, { 161, 322, 161, -241, 0, 241, 161 } },
        { 1.9, 100, 200, {}, { 190, 380, 190, -285, 0, 285, 190 } },
        // Beyond 16 bits the value is held at the limit, never wrapped:
        // II = -48375 would keep its low bits as +17161.
        { 1.6125, 30000, -30000, {}, { -32768, -32768, 32767, 32767, -32768, 0, 0 } },
        { 1.6125, -32768, -32768, { 32767 }, { 0, -32768, -32768, 26419, 26419, -32768, -32768 } },
        // V1 = ((a + b) / 3 - c1) * k: (300 / 3 - 40) * 1.9 = 114.
        { 1.9, 100, 200, { 40 }, { 190, 380, 190, -285, 0, 285, 114 } },
    };
    for (const LeadCase& c : cases) {
        LegacyFrameDecoder decoder(c.scale);
        Collector collect;
        ASSERT_TRUE(decoder.write(frame(c.a, c.b, c.chest), collect.sink()));
        ASSERT_EQ(collect.result.samples.size(), 1u);
        const RecordedSample& s = collect.result.samples[0];
        const ECGChannelNames channels[] = { ECGChannelNames::I, ECGChannelNames::II,
            ECGChannelNames::III, ECGChannelNames::aVR, ECGChannelNames::aVL, ECGChannelNames::aVF,
            ECGChannelNames::V1 };
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(lead(s, channels[i]), c.expected[i])
                << "scale " << c.scale << " a " << c.a << " b " << c.b << " lead " << i;
    }
}

TEST(LegacyFrameDecoderTest, MarksWiresAndHeartRate)
{
    LegacyFrameDecoder decoder(1.6125);
    Collector collect;
    QByteArray stream;
    for (int i = 0; i < 140; ++i) {
        Fields fields;
        fields.beat = (i == 0 || i == 100 || i == 137) ? 1 : 0;
        if (i == 1)
            fields.wires = 0x01;
        if (i == 2)
            fields.wires = 0xFF;
        if (i == 3)
            fields.deviceMark = -1;
        if (i == 4)
            fields.pacemaker = 5;
        if (i == 5)
            fields.heartRate = 72;
        stream.append(LegacyDeviceSimulator::makeFrame(fields));
    }
    ASSERT_TRUE(decoder.write(stream, collect.sink()));
    const auto& s = collect.result.samples;
    ASSERT_EQ(s.size(), 140u);
    EXPECT_EQ(decoder.frameCount(), 140);

    // Beat marks on frames 0 and 137; frame 100 is within 136 frames of 0.
    std::vector<int> beats;
    for (int i = 0; i < 140; ++i) {
        if (s[i].ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat))
            beats.push_back(i);
    }
    EXPECT_EQ(beats, (std::vector<int> { 0, 137 }));
    EXPECT_EQ(decoder.lastBeatIndex(), 137);

    // Wire byte 0: all nine attached, no mark.
    EXPECT_EQ(s[0].cableFlags, ECGCableFlags(true, true, true, true, true, true, true, true, true));
    EXPECT_FALSE(s[0].ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWLeadBreak));
    // Bit 0 is L: only L is off, and the lead-break mark is set.
    EXPECT_EQ(s[1].cableFlags, ECGCableFlags(true, false, true, true, true, true, true, true, true));
    EXPECT_EQ(s[1].ecgSample.hwMarks(), 1u << 3);
    // Every bit set: F stays attached.
    EXPECT_EQ(
        s[2].cableFlags, ECGCableFlags(false, false, true, false, false, false, false, false, false));
    EXPECT_EQ(s[3].ecgSample.hwMarks(), 1u << 4);
    EXPECT_EQ(s[4].ecgSample.hwMarks(), 1u << 2);
    EXPECT_FALSE(s[5].rheoSample.isValid());

    // Heart rate 72 comes before its sample; a 0 byte never comes.
    std::vector<int> expectedOrder;
    for (int i = 0; i < 140; ++i) {
        if (i == 5)
            expectedOrder.push_back(-72);
        expectedOrder.push_back(i);
    }
    EXPECT_EQ(collect.result.order, expectedOrder);
}

// A beat byte counts again once more than 136 frames lie between it and the
// last beat mark: one frame below, at and above the boundary, and a beat
// ignored inside the window does not move it.
TEST(LegacyFrameDecoderTest, BeatRefractoryEndsAfterExactly136Frames)
{
    struct Case
    {
        std::vector<int> beatBytes;
        std::vector<int> marks;
    };
    const Case cases[] = {
        { { 0, 135 }, { 0 } },
        { { 0, 136 }, { 0 } },
        { { 0, 137 }, { 0, 137 } },
        { { 0, 136, 137 }, { 0, 137 } },
        { { 0, 137, 273, 274 }, { 0, 137, 274 } },
    };
    for (const Case& c : cases) {
        LegacyFrameDecoder decoder(1.0);
        Collector collect;
        QByteArray stream;
        for (int i = 0; i < 300; ++i) {
            Fields fields;
            fields.beat = std::find(c.beatBytes.begin(), c.beatBytes.end(), i) != c.beatBytes.end()
                ? 1
                : 0;
            stream.append(LegacyDeviceSimulator::makeFrame(fields));
        }
        ASSERT_TRUE(decoder.write(stream, collect.sink()));
        std::vector<int> marks;
        const auto& samples = collect.result.samples;
        for (size_t i = 0; i < samples.size(); ++i) {
            if (samples[i].ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat))
                marks.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(marks, c.marks) << "beat bytes up to " << c.beatBytes.back();
    }
}

TEST(LegacyFrameDecoderTest, ChunksAroundFrames)
{
    const QByteArray f1 = frame(1, 2);
    const QByteArray f2 = frame(3, 4);
    const QByteArray f3 = frame(5, 6);
    {
        // Two and a half frames: two samples, the half kept from its sync on.
        LegacyFrameDecoder decoder(1.0);
        Collector collect;
        EXPECT_TRUE(decoder.write(f1 + f2 + f3.left(12), collect.sink()));
        EXPECT_EQ(collect.result.samples.size(), 2u);
        EXPECT_EQ(decoder.pending(), f3.left(12));
        EXPECT_TRUE(decoder.write(f3.mid(12), collect.sink()));
        ASSERT_EQ(collect.result.samples.size(), 3u);
        EXPECT_EQ(lead(collect.result.samples[2], ECGChannelNames::II), 6);
        EXPECT_TRUE(decoder.pending().isEmpty());
    }
    {
        // Five bytes of garbage, then a frame.
        LegacyFrameDecoder decoder(1.0);
        Collector collect;
        EXPECT_TRUE(decoder.write(QByteArray("\x01\x02\x0F\xF0\x00", 5) + f1, collect.sink()));
        EXPECT_EQ(collect.result.samples.size(), 1u);
        EXPECT_TRUE(decoder.pending().isEmpty());
    }
    {
        // No sync pair: everything goes, nothing is decoded.
        LegacyFrameDecoder decoder(1.0);
        Collector collect;
        EXPECT_FALSE(decoder.write(QByteArray("\x0F\x01\x02\xF0\x00\x0F", 6), collect.sink()));
        EXPECT_TRUE(decoder.pending().isEmpty());
        EXPECT_FALSE(decoder.write(QByteArray("\x05", 1), collect.sink()));
        EXPECT_TRUE(collect.result.samples.empty());
    }
    {
        // Garbage that ends in 0xF0, then the rest of that frame: decoded.
        LegacyFrameDecoder decoder(1.0);
        Collector collect;
        EXPECT_FALSE(decoder.write(QByteArray("\x33\x44") + f1.left(1), collect.sink()));
        EXPECT_EQ(decoder.pending(), f1.left(1));
        EXPECT_TRUE(decoder.write(f1.mid(1), collect.sink()));
        EXPECT_EQ(collect.result.samples.size(), 1u);
    }
    {
        // A frame followed by garbage and another frame in the same chunk:
        // both are decoded by this call.
        LegacyFrameDecoder decoder(1.0);
        Collector collect;
        EXPECT_TRUE(decoder.write(f1 + QByteArray("xyz") + f2, collect.sink()));
        EXPECT_EQ(collect.result.samples.size(), 2u);
    }
}

TEST(LegacyFrameDecoderTest, GarbledFrameWithIntactSyncIsDecodedAsItStands)
{
    QByteArray garbled = frame(100, 200);
    garbled[10] = static_cast<char>(0x7F); // channel B's low byte
    LegacyFrameDecoder decoder(1.0);
    Collector collect;
    EXPECT_TRUE(decoder.write(garbled, collect.sink()));
    ASSERT_EQ(collect.result.samples.size(), 1u);
    EXPECT_EQ(lead(collect.result.samples[0], ECGChannelNames::II), 0x7F);
}

// Seeded, bounded: a clean stream cut anywhere gives the same samples; a
// stream with garbage never crashes and holds little.
TEST(LegacyFrameDecoderFuzzTest, AnyChunkingGivesTheSameSamplesAndGarbageIsBounded)
{
    std::mt19937 random(20261217);
    QByteArray clean;
    for (int i = 0; i < 1000; ++i) {
        Fields fields;
        fields.a = static_cast<qint16>(random());
        fields.b = static_cast<qint16>(random());
        for (auto& c : fields.chest)
            c = static_cast<qint16>(random());
        fields.beat = static_cast<qint8>(random() % 3 == 0);
        fields.wires = static_cast<quint8>(random() % 4 == 0 ? random() : 0);
        fields.heartRate = static_cast<quint8>(random() % 5 == 0 ? random() : 0);
        clean.append(LegacyDeviceSimulator::makeFrame(fields));
    }
    LegacyFrameDecoder whole(1.6125);
    Collector reference;
    ASSERT_TRUE(whole.write(clean, reference.sink()));
    ASSERT_EQ(reference.result.samples.size(), 1000u);

    for (int round = 0; round < 60; ++round) {
        LegacyFrameDecoder decoder(1.6125);
        Collector collect;
        const int maxChunk = 1 + static_cast<int>(random() % (round < 20 ? 30 : 3000));
        for (int pos = 0; pos < clean.size();) {
            const int size = qMin(1 + static_cast<int>(random() % maxChunk), clean.size() - pos);
            decoder.write(clean.mid(pos, size), collect.sink());
            pos += size;
            ASSERT_LT(decoder.pending().size(), LegacyFrameDecoder::FrameSize);
        }
        ASSERT_EQ(collect.result.order, reference.result.order) << "round " << round;
        ASSERT_TRUE(collect.result.samples == reference.result.samples) << "round " << round;
    }

    for (int round = 0; round < 200; ++round) {
        QByteArray noisy = clean.left(24 * 50);
        const int edits = static_cast<int>(random() % 40);
        for (int e = 0; e < edits; ++e) {
            const int at = static_cast<int>(random() % noisy.size());
            switch (random() % 3) {
            case 0:
                noisy[at] = static_cast<char>(random());
                break;
            case 1:
                noisy.insert(at, QByteArray(1 + static_cast<int>(random() % 30),
                                     static_cast<char>(random() % 2 ? 0xF0 : random())));
                break;
            default:
                noisy.remove(at, 1 + static_cast<int>(random() % 30));
                break;
            }
        }
        LegacyFrameDecoder decoder(1.9);
        Collector collect;
        for (int pos = 0; pos < noisy.size();) {
            const int size = qMin(1 + static_cast<int>(random() % 100), noisy.size() - pos);
            decoder.write(noisy.mid(pos, size), collect.sink());
            pos += size;
            ASSERT_LT(decoder.pending().size(), LegacyFrameDecoder::FrameSize);
        }
        EXPECT_LE(static_cast<int>(collect.result.samples.size()), noisy.size() / 24);
    }
}

} // namespace
