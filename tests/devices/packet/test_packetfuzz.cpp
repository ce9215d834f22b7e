// Bounded, seeded fuzzing of the frame codec and the reply readers.
#include "support/fastrandom.h"

#include "devices/packet/ffprotocol.h"
#include "devices/packet/vrastcommandconverter.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

namespace {

// Checks that decode() undoes encode() for all allowed lengths, and that FF stays reserved for the
// start of a frame.
TEST(PacketFuzz, RandomPayloadsRoundTrip)
{
    FastRandom random(20240611);
    for (int i = 0; i < 100000; ++i) {
        const int size = random.between(1, FFprotocol::MaxPayloadSize);
        const QByteArray payload = random.bytes(size, random.between(0, 60));
        const QByteArray frame = FFprotocol::encode(payload);
        ASSERT_EQ(frame.size(), payload.size() + 5);
        // The search begins at index 3 because the length byte at index 2 may itself be FF, namely
        // in a frame of 255 bytes.
        ASSERT_EQ(frame.indexOf('\xFF', 3), -1)
            << "an FF after the header would open a false frame";
        ASSERT_EQ(FFprotocol::decode(frame), payload) << i;
    }
}

// Damages valid frames in several ways and accepts either verdict. What must hold is that an
// accepted payload agrees in size with the frame it came from.
TEST(PacketFuzz, RandomAndMutatedFramesNeverBreakTheDecoder)
{
    FastRandom random(777);
    LogCapture quiet;
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        QByteArray frame
            = FFprotocol::encode(random.bytes(random.between(1, FFprotocol::MaxPayloadSize), 10));
        // The offset is drawn from the frame's size at the moment of the call. The cases that use
        // it still have the full encoded frame, so the range is never empty.
        const auto offset = [&] { return random.between(0, frame.size() - 1); };
        const auto byte = [&] { return random.between(0, 255); };
        switch (random.between(0, 5)) {
        case 0: // wholly random bytes behind a plausible header
            frame = random.bytes(random.between(0, 300), 5);
            if (frame.size() >= 3) {
                frame[0] = '\xFF';
                frame[1] = 1;
                // Only the low 8 bits fit: 300 bytes give a length byte of 44, which contradicts
                // the real size.
                frame[2] = static_cast<char>(frame.size());
            }
            break;
        case 1: // one changed byte
            frame[offset()] = static_cast<char>(byte());
            break;
        case 2: // a few flipped bits
            for (int flips = 0; flips < 3; ++flips) {
                const int at = offset();
                frame[at] = static_cast<char>(frame.at(at) ^ (1 << (byte() % 8)));
            }
            break;
        case 3: // cut short or grown, with the length byte made to agree
            // The length byte is corrected afterwards so that the frame is not refused for its
            // length alone. Above 255 bytes it wraps and disagrees again.
            frame.resize(random.between(0, 260));
            if (frame.size() >= 3) {
                frame[2] = static_cast<char>(frame.size());
            }
            break;
        case 4: // a broken chain
            frame[3] = static_cast<char>(byte());
            break;
        default: // untouched
            break;
        }
        const QByteArray payload = FFprotocol::decode(frame);
        if (!payload.isEmpty()) {
            ++accepted;
            // Both sizes are compared, since a frame whose length byte disagrees with its real
            // length must be refused.
            ASSERT_EQ(payload.size(), static_cast<quint8>(frame.at(2)) - 5) << i;
            ASSERT_EQ(payload.size(), frame.size() - 5) << i;
        }
        quiet.clear();
    }
    // About one frame in six is left untouched, roughly 16,600 of 100,000, so 10,000 leaves ample
    // room for the random choice.
    EXPECT_GT(accepted, 10000) << "the untouched frames at least are accepted";
}

TEST(PacketFuzz, ReplyReadersTakeAnyBytes)
{
    FastRandom random(4242);
    const char codes[] = { '\x03', '\x17', '\x52', '\xCC', '\x00' };
    LogCapture quiet;
    for (int i = 0; i < 20000; ++i) {
        QByteArray data = random.bytes(random.between(0, 300), 5);
        if (!data.isEmpty()) {
            // Mostly known first bytes, so that the readers reach the fields behind the code; the
            // zero is there for an unexpected one.
            data[0] = codes[random.between(0, 4)];
        }

        const GenericECCommandResponse generic = VrastCommandConverter::parseGenericResponse(data);
        if (generic.isOK()) {
            ASSERT_TRUE(data.size() >= 4 && data.at(0) == '\xCC');
        }

        const VrastSampleDataPacket packet = VrastCommandConverter::parseSampleDataPacket(data);
        // A packet object has its eight samples even when the bytes are too short or of another
        // kind, so callers may index them without asking.
        ASSERT_EQ(packet.samples().size(), 8);
        ASSERT_LE(packet.charge(), 127);

        int recordBytes = 0;
        for (const VrastParameterRecord& record :
            VrastCommandConverter::parseParameterChangePacket(data)) {
            // A record takes three bytes before its value. In 52 0D 00 01 23 that is 3 + 1 = 4,
            // all that is left after the first byte. A larger sum would mean that a value was read
            // beyond the data.
            recordBytes += 3 + record.value().size();
        }
        ASSERT_LE(recordBytes, qMax(0, data.size() - 1));

        const VrastState state = VrastCommandConverter::parseStateCommandResponse(data);
        // The state is read completely or not at all: either 20 entries from a reply of sufficient
        // size, or none.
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
