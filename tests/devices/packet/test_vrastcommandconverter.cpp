/*
 * Checks the wire format of the device protocol byte by byte, with plain function calls and no
 * device, connection or event loop. Most tests walk a table of cases whose bytes are written as
 * hex text. Sample packets are assembled by a local builder that does not use the converter, so
 * the parser is checked against an independent layout first, and the converter's own packet
 * builder is then checked against the same bytes. The tests share no state and can run in any
 * order.
 */
#include "packettestbytes.h"

#include "devices/packet/vrastcommandconverter.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

namespace {

using MF = MainsFilterMode;
using AT = AntiTremorFilterMode;
using AD = AntiDriftFilterMode;

// Covers the exact bytes of each outgoing command. The packet request carries its 16-bit id low
// byte first, so 0x1234 becomes 34 12, the opposite of the byte order in sample packets.
TEST(VrastCommandConverter, BuildsTheCommands)
{
    struct Case
    {
        QByteArray payload;
        const char* expected;
    };
    // In the filter byte, bit 0 is 50 Hz, bit 1 is 60 Hz, bit 2 is anti-tremor and bit 3 is set
    // for AD050. So 60 Hz with anti-tremor gives 02 + 04 = 06, and 50 Hz with anti-tremor and
    // AD050 gives 01 + 04 + 08 = 0D. Both anti-tremor frequencies set the same bit, so the choice
    // between them is lost on the wire.
    const Case cases[] = {
        { VrastCommandConverter::createStateCommand(), "03" },
        { VrastCommandConverter::createPingCommand(), "AA" },
        { VrastCommandConverter::createStartSamplingStreamCommand(), "54" },
        { VrastCommandConverter::createStopSamplingStreamCommand(), "55" },
        { VrastCommandConverter::createSetDemoModeCommand(false), "1D 00" },
        { VrastCommandConverter::createSetDemoModeCommand(true), "1D 01" },
        { VrastCommandConverter::createQuonixPacketRequestCommand(0x1234), "56 34 12" },
        { VrastCommandConverter::createQuonixPacketRequestCommand(0xFF00), "56 00 FF" },
        { VrastCommandConverter::createSetFiltersCommand(
              DeviceFilterState(MF::M60Hz, AT::AT35Hz, AD::AD005)),
            "18 06" },
        { VrastCommandConverter::createSetFiltersCommand(
              DeviceFilterState(MF::MDisabled, AT::ATDisabled, AD::ADDisabled)),
            "18 00" },
        { VrastCommandConverter::createSetFiltersCommand(
              DeviceFilterState(MF::M50Hz, AT::AT25Hz, AD::AD050)),
            "18 0D" },
        // Unknown modes: the mains bits stay clear, anti-tremor counts as on.
        { VrastCommandConverter::createSetFiltersCommand(
              DeviceFilterState(MF::MUnknown, AT::ATUnknown, AD::ADUnknown)),
            "18 04" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexText(c.payload), c.expected);
    }
}

// The filter byte the devices send in packets and state records reads back
// as the state the workstation would send as that byte: 50 Hz wins over
// 60 Hz, anti-tremor on is 35 Hz.
TEST(VrastCommandConverter, FilterBytesReadAsTheStateTheySend)
{
    struct Case
    {
        quint8 byte;
        DeviceFilterState state;
        // Differs from the byte read when that byte says more than a state can hold: 0x03 has both
        // mains bits and comes back as 0x01, and 0xFE loses its upper four bits and comes back as
        // 0x0E.
        quint8 sentBack;
    };
    const Case cases[] = {
        { 0x00, DeviceFilterState(MF::MDisabled, AT::ATDisabled, AD::AD005), 0x00 },
        { 0x01, DeviceFilterState(MF::M50Hz, AT::ATDisabled, AD::AD005), 0x01 },
        { 0x02, DeviceFilterState(MF::M60Hz, AT::ATDisabled, AD::AD005), 0x02 },
        { 0x03, DeviceFilterState(MF::M50Hz, AT::ATDisabled, AD::AD005), 0x01 },
        { 0x04, DeviceFilterState(MF::MDisabled, AT::AT35Hz, AD::AD005), 0x04 },
        { 0x08, DeviceFilterState(MF::MDisabled, AT::ATDisabled, AD::AD050), 0x08 },
        { 0xFE, DeviceFilterState(MF::M60Hz, AT::AT35Hz, AD::AD050), 0x0E },
    };
    for (const Case& c : cases) {
        const DeviceFilterState read = VrastCommandConverter::filterStateFromByte(c.byte);
        EXPECT_EQ(read, c.state) << int(c.byte);
        EXPECT_EQ(VrastCommandConverter::filterByte(read), c.sentBack) << int(c.byte);
    }
}

TEST(VrastCommandConverter, ReadsGenericReplies)
{
    struct Case
    {
        const char* reply;
        quint8 command;
        quint8 status;
        bool overflow;
        bool ok;
    };
    // A reply is CC, the command, the status, then a byte whose bit 0 reports overflow. It is OK
    // only with status 0 and no overflow. A short reply or a wrong first byte yields command 0
    // with status 0xFF, so an unreadable reply cannot pass for success.
    const Case cases[] = {
        { "CC AA 00 00", 0xAA, 0, false, true },
        { "CC AA 00 01", 0xAA, 0, true, false },
        { "CC 18 02 00", 0x18, 2, false, false },
        { "CC 1D 00 FE 99 99", 0x1D, 0, false, true }, // only bit 0 and four bytes count
        { "CC AA 00", 0, 0xFF, false, false },
        { "CD AA 00 00", 0, 0xFF, false, false },
        { "", 0, 0xFF, false, false },
    };
    for (const Case& c : cases) {
        const GenericECCommandResponse reply
            = VrastCommandConverter::parseGenericResponse(hexBytes(c.reply));
        EXPECT_EQ(static_cast<quint8>(reply.command()), c.command) << c.reply;
        EXPECT_EQ(static_cast<quint8>(reply.status()), c.status) << c.reply;
        EXPECT_EQ(reply.isBufferOverflow(), c.overflow) << c.reply;
        EXPECT_EQ(reply.isOK(), c.ok) << c.reply;
    }
}

// A sample packet with distinct values everywhere.
QByteArray samplePacket(quint32 id, quint8 battery, quint8 filters, qint32 respiration,
    quint16 heartRate, const quint16 (&flags)[8])
{
    QByteArray data;
    // Appends the low bytes of the value, highest first: 0x01020304 in width 4 gives 01 02 03 04.
    // Negative numbers go in as two's complement, so -3 in width 2 gives FF FD.
    auto putBE = [&](quint32 value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            data.append(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    putBE(0x17, 1);
    putBE(id, 4);
    putBE(battery, 1);
    putBE(filters, 1);
    putBE(static_cast<quint32>(respiration), 4);
    putBE(heartRate, 2);
    // Channels add 0 to 77 within a sample while samples lie 100 apart, so all 96 values differ
    // and a swapped channel or sample shows up. The total is 13 header bytes plus 8 times 26, or
    // 221.
    for (int k = 0; k < 8; ++k) {
        for (int channel = 0; channel < 12; ++channel) {
            putBE(static_cast<quint16>(static_cast<qint16>(-100 * k + channel * 7 - 3)), 2);
        }
        putBE(flags[k], 2);
    }
    return data;
}

TEST(VrastCommandConverter, ReadsASamplePacket)
{
    // Bits 0 and 13 together give the beat and pacemaker marks, and bit 14 gives mark 4. Wires
    // occupy bits 1 to 10 with bit 4 skipped, so bit 1 is wire 0, bit 7 is wire 5 and bit 10 is
    // wire 8.
    const quint16 flags[8] = { 0x2001, 0x07FE, 0x4000, 0x0002, 0x0400, 0x9890, 0, 0xFFFF };
    const QByteArray data = samplePacket(0x01020304, 0xC9, 0x05, -77, 72, flags);
    ASSERT_EQ(data.size(), VrastCommandConverter::SampleDataPacketSize);

    const VrastSampleDataPacket packet = VrastCommandConverter::parseSampleDataPacket(data);
    EXPECT_EQ(packet.packetId(), 0x01020304u);
    EXPECT_TRUE(packet.isCharging());
    // The battery byte holds the charge above a charging flag in bit 0: 0xC9 is 201, that is 2 *
    // 100 + 1.
    EXPECT_EQ(packet.charge(), 100);
    EXPECT_TRUE(packet.is50HzEnabled());
    EXPECT_FALSE(packet.is60HzEnabled());
    EXPECT_TRUE(packet.isATEnabled());
    EXPECT_FALSE(packet.isADEnabled());
    EXPECT_EQ(packet.hr(), 72);

    const QList<RecordedSample> samples = packet.samples();
    ASSERT_EQ(samples.size(), 8);
    for (int k = 0; k < 8; ++k) {
        const RecordedSample& sample = samples.at(k);
        for (int channel = 0; channel < 12; ++channel) {
            // Channel names count from 1 while the packet's columns count from 0, hence the + 1.
            EXPECT_EQ(sample.ecgSample[static_cast<ECGChannelNames>(channel + 1)],
                -100 * k + channel * 7 - 3);
        }
        // A packet has a single respiration value for its eight samples, and only the first sample
        // carries it; the others must be invalid rather than zero.
        EXPECT_EQ(sample.rheoSample.isValid(), k == 0) << k;
    }
    EXPECT_EQ(samples.at(0).rheoSample.value(), -77);

    struct Expected
    {
        quint32 marks;
        int wireBits;
    };
    // Marks: bit 1 beat, bit 2 pacemaker, bit 4 mark 4. Wires in ECGCableFlags
    // order R L F C1..C6 as bits 0..8 of the expected value.
    const Expected expected[8] = {
        { (1u << 1) | (1u << 2), 0 },
        { 0, 0x1FF },
        { 1u << 4, 0 },
        { 0, 0x001 },
        { 0, 0x100 },
        { 0, 0x020 }, // 0x9890: C3; bits 4, 11, 12 and 15 are not read
        { 0, 0 },
        { (1u << 1) | (1u << 2) | (1u << 4), 0x1FF },
    };
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(samples.at(k).ecgSample.hwMarks(), expected[k].marks) << k;
        for (int wire = 0; wire < 9; ++wire) {
            EXPECT_EQ(samples.at(k).cableFlags.isAttached(wire),
                (expected[k].wireBits & (1 << wire)) != 0)
                << k << " wire " << wire;
        }
    }
    EXPECT_FALSE(packet.isZero());
}

TEST(VrastCommandConverter, BuildsTheSamplePacketItReads)
{
    // These are the flags of the reading test with bits 4, 11, 12 and 15 cleared, for example
    // 0xFFFF becoming 0x67EF. Unread bits would not survive the round trip and the byte comparison
    // would fail.
    const quint16 flags[8] = { 0x2001, 0x07EE, 0x4000, 0x0002, 0x0400, 0x0080, 0, 0x67EF }; // only bits that are read;
    const QByteArray data = samplePacket(0xFFFEFDFC, 0x81, 0x0A, -123456, 0xFFFF, flags);
    EXPECT_EQ(hexText(VrastCommandConverter::createSampleDataPacket(
                  VrastCommandConverter::parseSampleDataPacket(data)))
                  .toStdString(),
        hexText(data).toStdString());
    // Missing samples travel as zero samples with every wire off.
    const QByteArray empty = VrastCommandConverter::createSampleDataPacket(VrastSampleDataPacket());
    ASSERT_EQ(empty.size(), VrastCommandConverter::SampleDataPacketSize);
    // The one byte that is not zero is the leading 0x17.
    EXPECT_EQ(empty.count('\0'), VrastCommandConverter::SampleDataPacketSize - 1);
}

TEST(VrastCommandConverter, AShortSamplePacketStillHoldsEightSamples)
{
    // Cut inside the heart rate: the id and battery are read, the rest is 0.
    const quint16 flags[8] = {};
    // Twelve bytes hold the 11 bytes up to the end of the respiration value and just the first of
    // the two heart rate bytes.
    const QByteArray data = samplePacket(7, 0x03, 0x0F, 5, 60, flags).left(12);
    const VrastSampleDataPacket packet = VrastCommandConverter::parseSampleDataPacket(data);
    EXPECT_EQ(packet.packetId(), 7u);
    EXPECT_TRUE(packet.isCharging());
    EXPECT_EQ(packet.charge(), 1);
    EXPECT_TRUE(packet.isADEnabled());
    EXPECT_EQ(packet.hr(), 0);
    ASSERT_EQ(packet.samples().size(), 8);
    EXPECT_TRUE(packet.isZero());
    EXPECT_TRUE(packet.hasZero());
    // A default-built packet tells the two checks apart: isZero holds for it but hasZero does not,
    // while the eight filled-in samples above satisfy both.
    EXPECT_TRUE(VrastSampleDataPacket().isZero());
    EXPECT_FALSE(VrastSampleDataPacket().hasZero());
}

TEST(VrastCommandConverter, ReadsParameterChangeRecords)
{
    struct Case
    {
        const char* packet;
        QList<VrastParameterRecord> records;
    };
    // After the leading 52, each record is a 16-bit id with its low byte first, a length byte and
    // that many value bytes. A length of 0 is a valid record with an empty value. A record
    // announcing more bytes than remain is dropped whole: 05 followed by a single byte yields
    // nothing.
    const Case cases[] = {
        { "52 0D 00 01 23", { { 13, hexBytes("23") } } },
        { "52 0C 00 00 0E 00 02 01 02", { { 12, {} }, { 14, hexBytes("01 02") } } },
        { "52 34 12 00", { { 0x1234, {} } } },
        { "52 0D 00", {} }, // under 4 bytes: nothing
        { "52", {} },
        // Cut records stop the reading; the earlier ones stand.
        { "52 0D 00 01 23 0E 00 02 01", { { 13, hexBytes("23") } } },
        { "52 0D 00 01 23 0E 00", { { 13, hexBytes("23") } } },
        { "52 0D 00 05 01", {} },
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(VrastCommandConverter::parseParameterChangePacket(hexBytes(c.packet)),
            c.records)
            << c.packet;
    }
    // An empty value reads as 0, so callers need no length check first. 0xFE must come back as
    // 254, not as a negative char.
    EXPECT_EQ(VrastParameterRecord(1, {}).firstByte(), 0);
    EXPECT_EQ(VrastParameterRecord(1, hexBytes("FE 01")).firstByte(), 0xFE);
}

TEST(VrastCommandConverter, FormatsAddresses)
{
    struct Case
    {
        const char* bytes;
        const char* mac;
        const char* ip;
    };
    // The MAC text uses at most six bytes and the IP text at most four; extra bytes are ignored
    // and fewer bytes give fewer parts. IP parts below 10 are padded with a space to two
    // characters, so 7 becomes " 7".
    const Case cases[] = {
        { "0A 1B 2C 3D 4E 5F", "0a:1b:2c:3d:4e:5f", "10.27.44.61" },
        { "C0 A8 01 05", "c0:a8:01:05", "192.168. 1. 5" },
        { "AB C8 00 FF 10 01 99", "ab:c8:00:ff:10:01", "171.200. 0.255" },
        { "07", "07", " 7" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VrastCommandConverter::macAddrToString(hexBytes(c.bytes)), c.mac);
        EXPECT_EQ(VrastCommandConverter::ipToString(hexBytes(c.bytes)), c.ip);
    }
}

} // namespace
