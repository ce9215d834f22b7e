/*
 * Tests the buffer that cuts a stream of bytes into frames, without any port or event loop.
 * append() takes in bytes and at once drops what cannot start a frame, and readPacket() then hands
 * out one payload per call until it returns false. A frame with a wrong checksum still counts as a
 * packet, but its payload is empty and the search goes on behind its first bytes. The streams
 * range from short hand-made ones to long random ones with garbage between the frames.
 */
#include "support/fastrandom.h"
#include "packettestbytes.h"

#include "devices/packet/ffprotocol.h"
#include "devices/packet/ffreceivebuffer.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The limit counts payloads, empty ones included, so a buffer that hands out the same bad frame
// for ever ends in a failure and not in a hang.
QList<QByteArray> readAll(FFReceiveBuffer& buffer, int limit = 100000)
{
    QList<QByteArray> payloads;
    QByteArray payload;
    while (buffer.readPacket(payload)) {
        payloads.append(payload);
        if (--limit == 0) {
            ADD_FAILURE() << "the reading loop does not end";
            break;
        }
    }
    return payloads;
}

TEST(FFReceiveBuffer, DropsImplausibleFrameStartsAtOnce)
{
    struct Case
    {
        const char* bytes;
        const char* left;
    };
    // A start is kept only as long as it can still become a frame. In FF 01 05 FF the length 5 is
    // below the smallest frame of 6 bytes, so the first three bytes go, and the last FF stays
    // because the next byte might be 01.
    const Case cases[] = {
        { "00 11 22", "" },
        { "00 11 FF", "FF" },
        { "00 FF 01", "FF 01" },
        { "FF 02 FF 01 06", "FF 01 06" },       // version not 01
        { "FF 01 00 00 FF 01 06", "FF 01 06" }, // length byte 0
        { "FF 01 05 FF", "FF" },                // length byte under 6
        { "FF FF FF 01", "FF 01" },
        { "FF 01 C8 00", "FF 01 C8 00" }, // a large length waits for its bytes
    };
    for (const Case& c : cases) {
        FFReceiveBuffer buffer;
        buffer.append(hexBytes(c.bytes));
        // Looked at before any read, so the dropping has to happen in append() itself.
        EXPECT_EQ(hexText(buffer.bytes()), c.left) << c.bytes;
        EXPECT_FALSE(buffer.hasPackets()) << c.bytes;
    }
}

TEST(FFReceiveBuffer, ALengthByteOfZeroEndsTheReadingLoop)
{
    FFReceiveBuffer buffer;
    LogCapture log;
    // The first FF 01 00 is dropped together with the 00 03 09 behind it, the middle frame yields
    // 03, and the last FF 01 00 goes as well, which leaves the buffer empty.
    buffer.append(hexBytes("FF 01 00 00 03 09 FF 01 06 00 03 09 FF 01 00"));
    EXPECT_EQ(readAll(buffer), QList<QByteArray> { hexBytes("03") });
    EXPECT_EQ(buffer.size(), 0);
}

TEST(FFReceiveBuffer, AFalseStartLosesNoFrameBehindIt)
{
    // C8 promises 200 bytes. The 40 frames come to 320 bytes, so the false frame is sure to fill
    // up and be judged.
    QByteArray stream = hexBytes("FF 01 C8");
    QList<QByteArray> sent;
    for (int i = 0; i < 40; ++i) {
        sent.append(QByteArray(1 + i % 5, static_cast<char>(i)));
        stream += FFprotocol::encode(sent.last());
    }
    FFReceiveBuffer buffer;
    LogCapture log;
    QList<QByteArray> received;
    // Pieces of 7 bytes cut headers, payloads and checksums at changing places. The false frame is
    // complete only at the 29th piece, when 203 bytes are in, and until then nothing can be read.
    for (int at = 0; at < stream.size(); at += 7) {
        buffer.append(stream.mid(at, 7));
        for (const QByteArray& payload : readAll(buffer)) {
            // The rejected false frame gives an empty payload, which is no frame that was sent.
            if (!payload.isEmpty()) {
                received.append(payload);
            }
        }
    }
    EXPECT_EQ(received, sent);
    EXPECT_EQ(buffer.size(), 0);
    EXPECT_TRUE(log.contains("FFprotocol::decode CRC error")) << "the false start was judged";
}

TEST(FFReceiveBuffer, ARejectedFrameGivesAnEmptyPayloadAndIsGone)
{
    QByteArray bad = FFprotocol::encode(hexBytes("17 01 02 03"));
    // Index 4 holds the first payload byte, so this turns 01 into 55 while the checksum still
    // belongs to the old payload.
    bad[5] = 0x55;
    FFReceiveBuffer buffer;
    LogCapture log;
    buffer.append(bad + FFprotocol::encode(hexBytes("AA")));
    // Filled beforehand to show that a rejected frame clears the variable, whereas a call that
    // returns false leaves it alone, as the last two checks prove.
    QByteArray payload = "untouched";
    ASSERT_TRUE(buffer.readPacket(payload));
    EXPECT_TRUE(payload.isEmpty());
    ASSERT_TRUE(buffer.readPacket(payload));
    EXPECT_EQ(hexText(payload), "AA");
    EXPECT_FALSE(buffer.readPacket(payload));
    EXPECT_EQ(hexText(payload), "AA");
}

TEST(FFReceiveBuffer, HoldsAtMost64KiBAndKeepsTheNewestBytes)
{
    QByteArray stream;
    int frames = 0;
    while (stream.size() < 100 * 1024) {
        // 200 bytes of payload make a frame of 205, and 500 such frames pass the 100 KiB mark,
        // well beyond the capacity.
        stream += FFprotocol::encode(QByteArray(200, static_cast<char>(frames++ % 200)));
    }
    const QByteArray last = FFprotocol::encode(hexBytes("AA BB"));
    stream += last;

    // Small pieces overflow the buffer again and again, while the second size delivers the whole
    // stream in a single append().
    for (int chunk : { 1000, 1 << 20 }) {
        FFReceiveBuffer buffer;
        LogCapture log;
        for (int at = 0; at < stream.size(); at += chunk) {
            buffer.append(stream.mid(at, chunk));
            ASSERT_LE(buffer.size(), FFReceiveBuffer::Capacity);
        }
        EXPECT_TRUE(log.contains("oldest bytes dropped"));
        // Dropping the oldest bytes usually cuts through a frame. What remains of it has no start
        // and is dropped too, so up to one frame of 205 bytes may be missing from a full buffer.
        EXPECT_GE(buffer.size(), FFReceiveBuffer::Capacity - 205);
        const QList<QByteArray> payloads = readAll(buffer);
        ASSERT_FALSE(payloads.isEmpty());
        EXPECT_EQ(hexText(payloads.last()), "AA BB");
        // With 65536 bytes this asks for 65536 / 205 - 1 = 318 frames; the one subtracted allows
        // for the frame that was cut.
        EXPECT_GE(payloads.size(), FFReceiveBuffer::Capacity / 205 - 1);
    }
}

TEST(FFReceiveBuffer, OpenClearsIt)
{
    FFReceiveBuffer buffer;
    buffer.append(hexBytes("FF 01 06 00"));
    buffer.clear();
    // Without clear() these bytes would complete FF 01 06 00 03 09. Alone they start no frame and
    // are dropped.
    buffer.append(hexBytes("03 09"));
    EXPECT_EQ(buffer.size(), 0);
}

// Frames with garbage bursts between them, cut at random points.
void fuzzStream(bool garbageWithFF, unsigned seed)
{
    FastRandom random(seed);
    const auto byte = [&] { return random.between(0, 255); };
    const auto percent = [&] { return random.between(0, 99); };

    // mustArrive marks the frames that no false start can swallow, so losing one is an error.
    // Other frames may be lost by chance.
    struct Sent
    {
        QByteArray payload;
        bool mustArrive;
    };
    QList<Sent> sent;
    QByteArray stream;
    // Far enough below zero that frames sent before the first burst count as out of its reach.
    qint64 burstEnd = -100000;
    for (int i = 0; i < 2000; ++i) {
        if (percent() < 15) {
            const int size = random.between(1, 700);
            for (int k = 0; k < size; ++k) {
                char c = static_cast<char>(byte());
                // One mode makes about every fifth garbage byte FF. The other replaces each FF
                // with 01, so its garbage holds no frame start at all.
                if (garbageWithFF ? percent() < 20 : c == '\xFF') {
                    c = garbageWithFF ? '\xFF' : '\x01';
                }
                // Plausible headers make false starts common.
                if (garbageWithFF && k > 0 && stream.endsWith('\xFF') && percent() < 50) {
                    c = '\x01';
                }
                stream.append(c);
            }
            burstEnd = stream.size();
        }
        // A payload that names its frame: a tag, the number, random bytes.
        QByteArray payload = "\x42\x24";
        payload.append(reinterpret_cast<const char*>(&i), sizeof i);
        const int size = random.between(6, FFprotocol::MaxPayloadSize);
        while (payload.size() < size) {
            // Bytes of FF are made more common than chance, since they are the ones the encoding
            // has to hide.
            payload.append(static_cast<char>(percent() < 10 ? 0xFF : byte()));
        }
        // A false start claims at most 255 bytes. If a burst ends at 1000, a frame at 1100 may be
        // swallowed by one whose checksum happens to fit, but a frame at 1255 cannot.
        sent.append({ payload, stream.size() - burstEnd >= 255 || !garbageWithFF });
        stream += FFprotocol::encode(payload);
    }

    FFReceiveBuffer buffer;
    LogCapture quiet;
    QList<int> received;
    int foreign = 0;
    for (qint64 at = 0; at < stream.size();) {
        const int size = random.between(1, 400);
        buffer.append(stream.mid(static_cast<int>(at), size));
        at += size;
        ASSERT_LE(buffer.size(), FFReceiveBuffer::Capacity);
        QByteArray payload;
        while (buffer.readPacket(payload)) {
            int number = -1;
            // The size is checked before the copy, because a payload found by chance may be
            // shorter than the tag and number.
            if (payload.size() >= 6 && payload.startsWith("\x42\x24")) {
                std::memcpy(&number, payload.constData() + 2, sizeof number);
            }
            // The number alone proves little, so the whole payload must match before the frame
            // counts as received.
            if (number >= 0 && number < sent.size() && sent.at(number).payload == payload) {
                received.append(number);
            } else if (!payload.isEmpty()) {
                ++foreign;
            }
        }
        // Rejected frames write log lines, and clearing them on each round keeps the captured log
        // small.
        quiet.clear();
    }

    // A strictly rising sequence rules out duplicates as well as swaps, and the single walk over
    // both lists below depends on it.
    for (int k = 1; k < received.size(); ++k) {
        ASSERT_LT(received.at(k - 1), received.at(k)) << "once and in order";
    }
    int index = 0;
    for (int number = 0; number < sent.size(); ++number) {
        // The index moves only on a match. With 0 and 2 received it waits at 2 while frame 1 is
        // found missing, then matches again.
        const bool arrived = index < received.size() && received.at(index) == number;
        if (arrived) {
            ++index;
        } else {
            EXPECT_FALSE(sent.at(number).mustArrive) << "frame " << number << " lost";
        }
    }
    // Garbage without FF can hide nothing and imitate nothing, so every frame arrives and no other
    // payload appears.
    if (!garbageWithFF) {
        EXPECT_EQ(received.size(), sent.size());
        EXPECT_EQ(foreign, 0);
    }
}

TEST(FFReceiveBuffer, StreamsWithGarbageBurstsDeliverTheirFrames)
{
    for (unsigned seed : { 1u, 2u }) {
        SCOPED_TRACE(seed);
        fuzzStream(true, seed);
        fuzzStream(false, seed);
    }
}

} // namespace
