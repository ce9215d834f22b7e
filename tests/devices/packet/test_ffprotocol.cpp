/*
 * Checks the framing of packets and the parsing of drawing frames against worked bytes. A frame
 * starts with FF, a version and its total length, and ends with a checksum; the byte at offset 3
 * starts a chain of distances to the places where an FF was replaced, so that past the length byte
 * no FF remains. The packet tests go from encoding through each rejection to exhaustive
 * single-byte changes. The drawing-frame tests build their input with ubpFrame(), which applies
 * the same replacement independently of the code under test, and then look at the filled packet.
 */
#include "packettestbytes.h"

#include "devices/packet/ffprotocol.h"
#include "support/logcapture.h"
#include "model/ubppacket.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The checksum is the low byte of the sum taken with the FF bytes in place and the link byte as 0.
// For 17 FF 02 the header FF 01 08 adds up to 08 and the payload to 18, giving 20. Link 2 at
// offset 3 leads to offset 5, where the FF became 00 and ends the chain.
TEST(FFprotocol, EncodesAndDecodesTheWorkedFrames)
{
    struct Case
    {
        const char* payload;
        const char* frame;
    };
    const Case cases[] = {
        { "03", "FF 01 06 00 03 09" },
        { "AA", "FF 01 06 00 AA B0" },
        { "56 34 12", "FF 01 08 00 56 34 12 A4" },
        { "17 FF 02", "FF 01 08 02 17 00 02 20" },
        { "FF FF", "FF 01 07 01 01 00 05" },
        { "52 A6", "FF 01 07 03 52 A6 00" }, // checksum FF travels as 0
    };
    for (const Case& c : cases) {
        const QByteArray payload = hexBytes(c.payload);
        // Comparing hex text instead of raw bytes makes a failure readable.
        EXPECT_EQ(hexText(FFprotocol::encode(payload)), hexText(hexBytes(c.frame))) << c.payload;
        EXPECT_EQ(hexText(FFprotocol::decode(hexBytes(c.frame))), hexText(payload)) << c.frame;
    }
}

// 250 payload bytes make a 255-byte frame, so the length byte is itself FF. It stands before the
// link byte and must not be replaced.
TEST(FFprotocol, LongestPayloadsRoundTripWithTheLengthByteLeftAsFF)
{
    QByteArray mixed(FFprotocol::MaxPayloadSize, '\0');
    for (int i = 0; i < mixed.size(); ++i) {
        // Puts an FF at each third position; the other values stop at 249, so they can't add one
        // by accident. Here links jump over data, while in the all-FF payload each link is 1 until
        // the last, which is 0.
        mixed[i] = static_cast<char>(i % 3 == 0 ? 0xFF : i);
    }
    for (const QByteArray& payload : { QByteArray(FFprotocol::MaxPayloadSize, '\xFF'), mixed }) {
        const QByteArray frame = FFprotocol::encode(payload);
        ASSERT_EQ(frame.size(), 255);
        EXPECT_EQ(static_cast<quint8>(frame.at(2)), 0xFF);
        EXPECT_EQ(frame.mid(3).count('\xFF'), 0) << "only the header may hold FF";
        EXPECT_EQ(FFprotocol::decode(frame), payload);
    }
}

// The limits on both sides: 0 and 251 bytes give an empty result and a log line, and 1 byte gives
// the smallest frame, 6 bytes.
TEST(FFprotocol, PayloadsThatDoNotFitAFrameEncodeToNothing)
{
    LogCapture log;
    EXPECT_TRUE(FFprotocol::encode(QByteArray()).isEmpty());
    EXPECT_TRUE(FFprotocol::encode(QByteArray(251, 'x')).isEmpty());
    EXPECT_TRUE(log.contains("FFprotocol::encode"));
    EXPECT_EQ(FFprotocol::encode(QByteArray(1, 'x')).size(), 6);
}

// Each frame breaks one rule, and the first logged line must name it. The declared length has to
// equal the number of bytes received: 05, 00 and 07 are refused for 6 bytes, and so is 06 for 7
// bytes.
TEST(FFprotocol, EachRejectionLogsItsLine)
{
    struct Case
    {
        const char* frame;
        const char* line;
    };
    const Case cases[] = {
        { "", "FFprotocol::decode no data" },
        { "FF 01 06 00 03", "FFprotocol::decode no data" },
        { "FE 01 06 00 03 09", "FFprotocol::decode no FF signature" },
        { "FF 02 06 00 03 09", "FFprotocol::decode invalid version" },
        { "FF 01 05 00 03 09", "FFprotocol::decode size error" },
        { "FF 01 00 00 03 09", "FFprotocol::decode size error" },
        { "FF 01 07 00 03 09", "FFprotocol::decode size error" },
        { "FF 01 06 00 03 09 00", "FFprotocol::decode size error" },
        { "FF 01 06 00 03 0A", "FFprotocol::decode CRC error" },
        // Sum 00 with a chain ending at the checksum: only a sum of FF travels
        // as that 0.
        { "FF 01 07 03 F8 01 00", "FFprotocol::decode CRC error" },
        // Sum FF with a received 0 that ends no chain.
        { "FF 01 07 00 52 A6 00", "FFprotocol::decode CRC error" },
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_TRUE(FFprotocol::decode(hexBytes(c.frame)).isEmpty()) << c.frame;
        // Stops here if nothing was logged, because first() on an empty list is invalid.
        ASSERT_FALSE(log.lines().isEmpty()) << c.frame;
        EXPECT_TRUE(log.lines().first().contains(c.line)) << c.frame << " logged "
                                                          << log.lines().first().toStdString();
    }
}

// Flipping one bit shifts the sum by 16 up or down, so it can't match by chance. The rejection
// logs the error, then the bytes as received, then the decoded form.
TEST(FFprotocol, AChangedPayloadByteFailsTheChecksumWithThreeLines)
{
    const QByteArray frame = FFprotocol::encode(hexBytes("17 FF 02 40 41"));
    // Offset 4 and 6 hold data (offset 5 holds a link); change each data byte.
    for (int offset : { 4, 6, 7, 8 }) {
        QByteArray changed = frame;
        changed[offset] = static_cast<char>(changed.at(offset) ^ 0x10);
        LogCapture log;
        EXPECT_TRUE(FFprotocol::decode(changed).isEmpty()) << offset;
        ASSERT_EQ(log.lines().size(), 3) << offset;
        EXPECT_TRUE(log.lines().at(0).contains("FFprotocol::decode CRC error"));
        EXPECT_TRUE(log.lines().at(1).contains("encoded:"));
        EXPECT_TRUE(log.lines().at(1).contains(QString::fromLatin1(changed.toHex(' '))));
        EXPECT_TRUE(log.lines().at(2).contains("decoded:"));
    }
}

// Every byte that holds no link, changed to each other value, makes the frame
// fail, for payloads whose sums are 00 and FF (where a replaced checksum and a
// real 0 meet) as well as others.
TEST(FFprotocol, EveryChangedDataByteIsRejected)
{
    const char* const payloads[] = { "52 A6", "F8 01", "F9 01", "FF FF", "17 FF 02 40 41",
        "00", "FA", "FB", "FF 00 FF 00" };
    LogCapture quiet;
    for (const char* text : payloads) {
        const QByteArray frame = FFprotocol::encode(hexBytes(text));
        ASSERT_EQ(FFprotocol::decode(frame), hexBytes(text)) << text;
        // The positions on the chain, the link byte included.
        QList<int> links { 3 };
        // Follows the distances from offset 3 until a 0 ends the chain. For 52 A6 the link 3 leads
        // to offset 6, so there the checksum position is a link too and is left out below.
        for (int position = 3; frame.at(position) != 0;) {
            position += static_cast<quint8>(frame.at(position));
            links.append(position);
        }
        for (int offset = 4; offset < frame.size(); ++offset) {
            if (links.contains(offset)) {
                continue;
            }
            for (int value = 0; value < 256; ++value) {
                if (value == static_cast<quint8>(frame.at(offset))) {
                    continue;
                }
                QByteArray changed = frame;
                changed[offset] = static_cast<char>(value);
                ASSERT_TRUE(FFprotocol::decode(changed).isEmpty())
                    << text << " offset " << offset << " value " << value;
            }
        }
    }
}

// A link that leads outside the frame is logged but doesn't reject the frame by itself; the result
// depends on whether the sum still agrees.
TEST(FFprotocol, AChainPastThePayloadIsLoggedAndJudgedByTheChecksum)
{
    // Link 9 points past a 1-byte payload; the checksum still holds.
    {
        LogCapture log;
        // Link 9 at offset 3 would lead to offset 12 of a 6-byte frame. No byte needed restoring,
        // so the sum is still 09 and the payload comes through.
        EXPECT_EQ(hexText(FFprotocol::decode(hexBytes("FF 01 06 09 03 09"))), "03");
        EXPECT_TRUE(log.contains("FFPOS error:"));
    }
    // A chain whose second link points past the payload: the byte it left
    // replaced makes the checksum fail.
    {
        LogCapture log;
        // Payload FF 10 FF; the first link is changed to point far away.
        ASSERT_EQ(hexText(FFprotocol::encode(hexBytes("FF 10 FF"))), "FF 01 08 01 02 10 00 16");
        // The link at offset 4 went from 02 to 40 and now leads to offset 68. Offset 6 is never
        // reached and stays 00 instead of FF, so the sum can't come to 16.
        EXPECT_TRUE(FFprotocol::decode(hexBytes("FF 01 08 01 40 10 00 16")).isEmpty());
        EXPECT_TRUE(log.contains("FFPOS error:"));
        EXPECT_TRUE(log.contains("FFprotocol::decode CRC error"));
    }
}

// The 39-byte drawing frame: header, twelve channels, counter, flags, value,
// checksum, with FF bytes replaced as in the packet frames.
QByteArray ubpFrame(const std::array<qint16, 12>& channels, quint32 counter, quint32 flags,
    quint16 value)
{
    QByteArray frame(FFprotocol::UbpFrameSize, '\0');
    frame[0] = '\xFF';
    frame[1] = 1;
    frame[2] = static_cast<char>(FFprotocol::UbpFrameSize);
    auto putLE = [&](int offset, quint32 number, int width) {
        for (int i = 0; i < width; ++i) {
            frame[offset + i] = static_cast<char>((number >> (8 * i)) & 0xFF);
        }
    };
    for (int i = 0; i < 12; ++i) {
        putLE(4 + 2 * i, static_cast<quint16>(channels[static_cast<size_t>(i)]), 2);
    }
    putLE(28, counter, 4);
    putLE(32, flags, 4);
    putLE(36, value, 2);
    quint8 sum = 0;
    for (int i = 0; i < 38; ++i) {
        sum = static_cast<quint8>(sum + static_cast<quint8>(frame.at(i)));
    }
    frame[38] = static_cast<char>(sum);
    // Starts at the link byte and moves to each replaced position, so a place gets its distance
    // only when the next FF is found. The last one keeps its 0 and ends the chain. The checksum is
    // included in the walk.
    int previous = 3;
    for (int i = 4; i < frame.size(); ++i) {
        if (frame.at(i) == '\xFF') {
            frame[i] = 0;
            frame[previous] = static_cast<char>(i - previous);
            previous = i;
        }
    }
    return frame;
}

// Checks each field at the edges of its range. Channel values of 20000 and 32767 come out as -1
// while 19999 and negative values pass unchanged, and -1, 255 and -256 put FF bytes in the low,
// high or both halves of a channel.
TEST(FFprotocol, ParsesTheDrawingFrame)
{
    const std::array<qint16, 12> channels
        = { 100, -1, 19999, 20000, 32767, -300, 0, 255, -256, 1, 2, 3 };
    // Bits 1, 5, 6, 7, 8, 10-15: all eleven flags; bit 18 the mark; gain code 1.
    const quint32 flags = (1u << 1) | (0x1F << 5) | (0x3Fu << 10) | (1u << 16) | (1u << 18);
    QByteArray frame = ubpFrame(channels, 0x01020304, flags, 72);
    // Channel 1 is -1, two FF bytes at offsets 6 and 7, so the link byte should be 3 here. Without
    // a chain the restoring would go untested.
    ASSERT_NE(frame.at(3), 0) << "the fixture must hold replaced bytes";

    UBPpacket packet;
    ASSERT_TRUE(FFprotocol::ParseFF2UbpPacket(
        reinterpret_cast<unsigned char*>(frame.data()), frame.size(), packet));
    const qint16 expected[12] = { 100, -1, 19999, -1, -1, -300, 0, 255, -256, 1, 2, 3 };
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(packet.channels[i], expected[i]) << i;
    }
    EXPECT_EQ(packet.resp, 0x01020304);
    EXPECT_EQ(packet.heartRate, 72);
    EXPECT_TRUE(packet.statusFlag && packet.pacemaker && packet.wireR && packet.wireL
        && packet.wireF && packet.wireC1 && packet.wireC2 && packet.wireC3 && packet.wireC4
        && packet.wireC5 && packet.wireC6);
    EXPECT_TRUE(packet.qrs);
    EXPECT_EQ(packet.gain, 5);
    // The parser writes into the caller's buffer: it puts the FF bytes back and clears the link,
    // so the frame no longer has its transmitted form afterwards.
    EXPECT_EQ(static_cast<quint8>(frame.at(3)), 0) << "restored in place";
}

// The gain code sits in bits 16 and 17. Codes 0, 1 and 3 give 10, 5 and 3, while code 2 keeps the
// gain already in the packet, here 42. Flags are set but not cleared, so a caller that reuses a
// packet has to reset it first.
TEST(FFprotocol, DrawingFrameGainCodesAndUnsetFlags)
{
    struct Case
    {
        quint32 code;
        qint16 gain;
    };
    for (const Case c : { Case { 0, 10 }, Case { 1, 5 }, Case { 2, 42 }, Case { 3, 3 } }) {
        QByteArray frame = ubpFrame({}, 0, c.code << 16, 0);
        UBPpacket packet;
        packet.gain = 42;
        packet.wireR = true; // a flag whose bit is 0 is left as it was
        ASSERT_TRUE(FFprotocol::ParseFF2UbpPacket(
            reinterpret_cast<unsigned char*>(frame.data()), frame.size(), packet));
        EXPECT_EQ(packet.gain, c.gain) << c.code;
        EXPECT_TRUE(packet.wireR);
        EXPECT_FALSE(packet.qrs || packet.pacemaker);
    }
}

// A refused frame must not leave a half-filled packet. The packet starts with marker values that
// differ from what the frames carry, so an early write would show.
TEST(FFprotocol, ABadDrawingFrameLeavesThePacketUntouched)
{
    UBPpacket untouched;
    untouched.channels[0] = 7;
    untouched.gain = 99;

    // All flag bits are set so that a premature flag write can't go unnoticed.
    QByteArray badSum = ubpFrame({ 1, 2, 3 }, 5, 0xFFFFFFFF, 6);
    // Offset 20 lies in a zero channel and off the chain, which runs from offset 3 to the flag
    // bytes at 32 to 35. The sum becomes 35 in hex against the 34 in the frame.
    badSum[20] = static_cast<char>(badSum.at(20) + 1);
    QByteArray shortFrame = ubpFrame({ 1, 2, 3 }, 5, 0, 6);
    // The second input is a valid 39-byte frame announced as 38 bytes, so the size argument alone
    // has to cause the refusal.
    for (const auto& input : { std::make_pair(badSum, 39), std::make_pair(shortFrame, 38) }) {
        QByteArray bytes = input.first;
        UBPpacket packet = untouched;
        LogCapture log;
        EXPECT_FALSE(FFprotocol::ParseFF2UbpPacket(
            reinterpret_cast<unsigned char*>(bytes.data()), input.second, packet));
        EXPECT_EQ(packet.channels[0], 7);
        EXPECT_EQ(packet.channels[1], 0);
        EXPECT_EQ(packet.gain, 99);
        EXPECT_EQ(packet.resp, 0);
        EXPECT_FALSE(packet.statusFlag || packet.wireR || packet.qrs);
    }
    UBPpacket packet;
    // A null pointer with the correct size must be refused without being read.
    EXPECT_FALSE(FFprotocol::ParseFF2UbpPacket(nullptr, 39, packet));
}

} // namespace
