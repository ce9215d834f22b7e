// Bounded, seeded fuzzing of the frame codec and the reply readers.
#include "devices/packet/ffprotocol.h"
#include "devices/packet/vrastcommandconverter.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray randomBytes(std::mt19937& random, int size, int ffPercent)
{
    QByteArray bytes(size, '\0');
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(percent(random) < ffPercent ? 0xFF : byte(random));
    }
    return bytes;
}

TEST(PacketFuzz, RandomPayloadsRoundTrip)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> size(1, FFprotocol::MaxPayloadSize);
    std::uniform_int_distribution<int> ffShare(0, 60);
    for (int i = 0; i < 100000; ++i) {
        const QByteArray payload = randomBytes(random, size(random), ffShare(random));
        const QByteArray frame = FFprotocol::encode(payload);
        ASSERT_EQ(frame.size(), payload.size() + 5);
        ASSERT_EQ(frame.indexOf('\xFF', 3), -1)
            << "an FF after the header would open a false frame";
        ASSERT_EQ(FFprotocol::decode(frame), payload) << i;
    }
}

TEST(PacketFuzz, RandomAndMutatedFramesNeverBreakTheDecoder)
{
    std::mt19937 random(777);
    std::uniform_int_distribution<int> payloadSize(1, FFprotocol::MaxPayloadSize);
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<int> byte(0, 255);
    LogCapture quiet;
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        QByteArray frame = FFprotocol::encode(randomBytes(random, payloadSize(random), 10));
        std::uniform_int_distribution<int> offset(0, frame.size() - 1);
        switch (kind(random)) {
        case 0: // wholly random bytes behind a plausible header
            frame = randomBytes(random, std::uniform_int_distribution<int>(0, 300)(random), 5);
            if (frame.size() >= 3) {
                frame[0] = '\xFF';
                frame[1] = 1;
                frame[2] = static_cast<char>(frame.size());
            }
            break;
        case 1: // one changed byte
            frame[offset(random)] = static_cast<char>(byte(random));
            break;
        case 2: // a few flipped bits
            for (int flips = 0; flips < 3; ++flips) {
                const int at = offset(random);
                frame[at] = static_cast<char>(frame.at(at) ^ (1 << (byte(random) % 8)));
            }
            break;
        case 3: // cut short or grown, with the length byte made to agree
            frame.resize(std::uniform_int_distribution<int>(0, 260)(random));
            if (frame.size() >= 3) {
                frame[2] = static_cast<char>(frame.size());
            }
            break;
        case 4: // a broken chain
            frame[3] = static_cast<char>(byte(random));
            break;
        default: // untouched
            break;
        }
        const QByteArray payload = FFprotocol::decode(frame);
        if (!payload.isEmpty()) {
            ++accepted;
            ASSERT_EQ(payload.size(), static_cast<quint8>(frame.at(2)) - 5) << i;
            ASSERT_EQ(payload.size(), frame.size() - 5) << i;
        }
        quiet.clear();
    }
    EXPECT_GT(accepted, 10000) << "the untouched frames at least are accepted";
}

TEST(PacketFuzz, ReplyReadersTakeAnyBytes)
{
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> size(0, 300);
    std::uniform_int_distribution<int> code(0, 4);
    const char codes[] = { '\x03', '\x17', '\x52', '\xCC', '\x00' };
    LogCapture quiet;
    for (int i = 0; i < 20000; ++i) {
        QByteArray data = randomBytes(random, size(random), 5);
        if (!data.isEmpty()) {
            data[0] = codes[code(random)];
        }

        const GenericECCommandResponse generic = VrastCommandConverter::parseGenericResponse(data);
        if (generic.isOK()) {
            ASSERT_TRUE(data.size() >= 4 && data.at(0) == '\xCC');
        }

        const VrastSampleDataPacket packet = VrastCommandConverter::parseSampleDataPacket(data);
        ASSERT_EQ(packet.samples().size(), 8);
        ASSERT_LE(packet.charge(), 127);

        int recordBytes = 0;
        for (const VrastParameterRecord& record :
            VrastCommandConverter::parseParameterChangePacket(data)) {
            recordBytes += 3 + record.value().size();
        }
        ASSERT_LE(recordBytes, qMax(0, data.size() - 1));

        const VrastState state = VrastCommandConverter::parseStateCommandResponse(data);
        if (state.isValid()) {
            ASSERT_EQ(state.entries().size(), 20);
            ASSERT_GE(data.size(), VrastCommandConverter::StateReplySize);
        } else {
            ASSERT_TRUE(state.entries().isEmpty());
        }
        quiet.clear();
    }
}

} // namespace
