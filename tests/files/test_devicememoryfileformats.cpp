/*
 * Checks the readers of two packed record files, ".ecx" and ".ecz", against the plain old record
 * that each unpacks to. The fixtures pack synthetic frames into a file, DecompressFile must give
 * back the head followed by those frames times eight, and DeserializeDocument must turn the result
 * into header texts, samples and a sample count. Further tests cover the trailing block, damaged
 * and short files, sample counts that claim too much, and the file names each format accepts.
 */
#include "files/ecxfileformat.h"
#include "files/eczfileformat.h"

#include "legacyfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace legacyfixtures;

namespace {

// The devices' values: slow waves of a few hundred units, different per channel.
std::vector<Frame> deviceValues(int count)
{
    // An amplitude of 300 and channel offsets from -150 to 130 keep the values between -450 and
    // 430. Eight times that is at most 3600 in size, so no rebuilt sample wraps at 16 bits and the
    // lead helpers can work on the rebuilt frame directly.
    std::vector<Frame> frames;
    for (int k = 0; k < count; ++k) {
        Frame frame {};
        for (int ch = 0; ch < 8; ++ch)
            frame[static_cast<std::size_t>(ch)] = static_cast<qint16>(
                std::lround(300 * std::sin(k / (9.0 + 2 * ch)) + 40 * ch - 150));
        frames.push_back(frame);
    }
    return frames;
}

LegacyHead versionTwoHead(qint32 count, quint16 flags)
{
    LegacyHead head;
    head.version = 0x0200;
    head.sampleCount = count;
    // Bit 0 of the flags, found at byte 54 of the file, announces a trailing block of 10844 bytes.
    head.flags = flags;
    head.deviceName = "ECX-1";
    head.familyName = QByteArray("\xCF\xE5\xF2\xF0\xEE\xE2"); // Петров
    head.conclusion = "ok";
    return head;
}

// Lead II of a rebuilt frame: c1 at the version 2 scale.
int leadII(const Frame& rebuilt)
{
    // The factor is written as a product with 1.0 / 0.52. Dividing by 0.52 could round differently
    // beside a whole number, as at 13 / 0.52 = 25, and the truncation would turn that into a
    // difference of one.
    return static_cast<int>(std::trunc(rebuilt[1] * (1.0 / 0.52)));
}

// Lead III is c0, at the same scale as c1.
int leadIII(const Frame& rebuilt)
{
    return static_cast<int>(std::trunc(rebuilt[0] * (1.0 / 0.52)));
}

} // namespace

TEST(DeviceMemoryFileFormats, RebuildTheOldRecordFile)
{
    const std::vector<Frame> values = deviceValues(3000);
    const LegacyHead head = versionTwoHead(3000, 0);
    // The whole 512 byte head is expected in front of the samples for both formats, although an
    // ".ecx" file keeps just its first 54 bytes ahead of the codes.
    const QByteArray expected = buildHead(head) + frameBytes(timesEight(values));

    struct Case
    {
        const char* name;
        std::unique_ptr<ECLegacyFileFormat> format;
        QByteArray file;
    };
    Case cases[] = {
        { "ecx", std::make_unique<ECXFileFormat>(), ecxFile(head, values) },
        { "ecz", std::make_unique<ECZFileFormat>(), eczFile(head, values) },
    };
    for (Case& c : cases) {
        // A file no smaller than the plain record would mean the fixture stored the frames without
        // packing them, and the comparison below would prove little.
        ASSERT_LT(c.file.size(), expected.size()) << c.name << ": the fixture should be packed";
        // Comparing inside EXPECT_TRUE keeps a failure from printing both arrays, each of 512 +
        // 3000 * 16 = 48512 bytes.
        EXPECT_TRUE(c.format->DecompressFile(c.file) == expected) << c.name;

        const ECGDocument document = c.format->DeserializeDocument(c.file);
        EXPECT_EQ(document.patientRecord().familyName(), QStringLiteral("Петров")) << c.name;
        EXPECT_EQ(document.study().conclusion(), "ok") << c.name;
        EXPECT_EQ(document.deviceRecord().version(), "2.0") << c.name;
        const std::vector<RecordedSample> samples = document.sampleArray().rawSamples();
        ASSERT_EQ(samples.size(), 3000u) << c.name;
        // The decoder multiplies the stored values by eight, so the leads are derived from the
        // scaled frames and not from the device's own values.
        const std::vector<Frame> rebuilt = timesEight(values);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            ASSERT_EQ(samples[k].ecgSample[ECGChannelNames::II], leadII(rebuilt[k])) << c.name << k;
            ASSERT_EQ(samples[k].ecgSample[ECGChannelNames::III], leadIII(rebuilt[k]))
                << c.name << k;
        }
    }
}

TEST(ECZFileFormat, KeepsTheTrailingBlockOutOfTheCodeStream)
{
    const std::vector<Frame> values = deviceValues(500);
    QByteArray trailing(10844, '\0');
    // Bit 7 is set in each byte, so no value taken from this block by mistake could pass for the
    // zero samples expected below.
    for (int i = 0; i < trailing.size(); ++i)
        trailing[i] = static_cast<char>(0x80 | (i % 97));

    ECZFileFormat format;
    // Byte 54 odd: the last 10844 bytes are not decoded and come back unchanged
    // after the samples, where the version 2 reading leaves them out.
    const LegacyHead withBlock = versionTwoHead(520, 0x0001);
    const QByteArray file = eczFile(withBlock, values, trailing);
    EXPECT_TRUE(format.DecompressFile(file)
        == buildHead(withBlock) + frameBytes(timesEight(values)) + trailing);
    const std::vector<RecordedSample> samples
        = format.DeserializeDocument(file).sampleArray().rawSamples();
    ASSERT_EQ(samples.size(), 520u);
    EXPECT_EQ(samples[499].ecgSample[ECGChannelNames::II], leadII(timesEight(values)[499]));
    for (std::size_t k = 500; k < samples.size(); ++k)
        EXPECT_TRUE(samples[k].ecgSample.isZero()) << k;

    // Byte 54 even: everything from offset 512 is the code stream.
    const LegacyHead withoutBlock = versionTwoHead(500, 0x0006);
    EXPECT_TRUE(format.DecompressFile(eczFile(withoutBlock, values))
        == buildHead(withoutBlock) + frameBytes(timesEight(values)));
}

TEST(ECXFileFormat, TrailingFlagCutsItsSamplesShort)
{
    // No block is appended for ".ecx", so the version 2 reading takes the last
    // 10844 bytes of the samples for it: 1000 frames leave 5156 bytes, that is
    // 322 whole frames and c0, c1 of the next.
    const std::vector<Frame> values = deviceValues(1000);
    const std::vector<Frame> rebuilt = timesEight(values);
    ECXFileFormat format;
    const std::vector<RecordedSample> samples
        = format.DeserializeDocument(ecxFile(versionTwoHead(1000, 0x0001), values))
              .sampleArray()
              .rawSamples();
    // All 1000 claimed instants remain: 678 of them lack data, which is within the 800 that may
    // read as zero.
    ASSERT_EQ(samples.size(), 1000u);
    for (std::size_t k = 0; k < 322; ++k)
        ASSERT_EQ(samples[k].ecgSample[ECGChannelNames::II], leadII(rebuilt[k])) << k;
    // Leads II and III need c1 and c0 alone, so instant 322 still has true values for them
    // although its remaining channels were cut off.
    EXPECT_EQ(samples[322].ecgSample[ECGChannelNames::II], leadII(rebuilt[322]));
    EXPECT_EQ(samples[322].ecgSample[ECGChannelNames::III], leadIII(rebuilt[322]));
    for (std::size_t k = 323; k < samples.size(); ++k)
        ASSERT_TRUE(samples[k].ecgSample.isZero()) << k;
}

TEST(DeviceMemoryFileFormats, MalformedCodeStreamReachesTheCaller)
{
    // The explicit length keeps the final zero byte; built from the bare literal, the array would
    // end before it.
    const QByteArray badCodes("\x41\x81\x00", 3); // 258 right after the first code
    const QByteArray head = buildHead(versionTwoHead(10, 0));
    ECXFileFormat ecx;
    ECZFileFormat ecz;
    // The codes start at byte 54 in ".ecx" and at byte 512 in ".ecz", hence the two different
    // heads. The decoder's std::range_error must leave DeserializeDocument unchanged rather than
    // end in an empty document.
    EXPECT_THROW(ecx.DeserializeDocument(head.left(54) + badCodes), std::range_error);
    EXPECT_THROW(ecz.DeserializeDocument(head + badCodes), std::range_error);
}

TEST(DeviceMemoryFileFormats, ShortFilesGiveWhatTheyHold)
{
    // The flag is set for all the cases, but a file cut to 54 bytes ends just before byte 54 and
    // so cannot show it: the "ecz cut at byte 54" case gets no trailing block and stays at 54
    // bytes.
    const QByteArray head = buildHead(versionTwoHead(4, 0x0001));
    ECXFileFormat ecx;
    ECZFileFormat ecz;
    struct Case
    {
        const char* name;
        // Points at the formats declared above; the table does not own them.
        ECLegacyFileFormat* format;
        QByteArray file;
        int rebuiltSize;
        // A complete header yields its claimed 4 instants, all of them zero, even with no sample
        // data behind it; a header cut at 20 bytes yields none.
        int sampleCount;
    };
    const Case cases[] = {
        { "empty ecx", &ecx, QByteArray(), 0, 0 },
        { "ecx header only", &ecx, head.left(54), 54, 4 },
        { "ecx cut in its header", &ecx, head.left(20), 20, 0 },
        { "empty ecz", &ecz, QByteArray(), 0, 0 },
        { "ecz cut at byte 54", &ecz, head.left(54), 54, 4 },
        // Byte 54 is odd, so the file's last 10844 bytes (here all of it) are
        // appended as the trailing block.
        { "ecz head only", &ecz, head, 512 + 512, 4 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format->DecompressFile(c.file).size(), c.rebuiltSize) << c.name;
        EXPECT_EQ(
            c.format->DeserializeDocument(c.file).sampleArray().numECGSamples(), c.sampleCount)
            << c.name;
    }
}

TEST(DeviceMemoryFileFormats, FollowTheOldRecordFilesCountRule)
{
    // The decoded stream holds 100 instants: up to one second (800) more
    // read as zero, a header that claims more gives no samples.
    const std::vector<Frame> values = deviceValues(100);
    ECXFileFormat ecx;
    ECZFileFormat ecz;
    struct Case
    {
        const char* name;
        ECLegacyFileFormat* format;
        // A plain function pointer, so that each case can build its file with its own claimed
        // count inside the loop.
        QByteArray (*file)(const LegacyHead&, const std::vector<Frame>&);
        qint32 claimed;
        int sampleCount;
    };
    // Lambdas without captures convert to the pointer type above. They also settle the call on two
    // arguments, since eczFile is used elsewhere with the trailing block as a third.
    const auto ecxOf = [](const LegacyHead& head, const std::vector<Frame>& v) { return ecxFile(head, v); };
    const auto eczOf = [](const LegacyHead& head, const std::vector<Frame>& v) { return eczFile(head, v); };
    // With 100 instants held, 900 is the last count accepted (100 + 800) and 901 the first
    // refused. The count of 8000000 is far beyond it and must be refused before that many samples
    // are made.
    const Case cases[] = {
        { "ecx one second beyond", &ecx, ecxOf, 900, 900 },
        { "ecx more than one second beyond", &ecx, ecxOf, 901, 0 },
        { "ecx the largest count", &ecx, ecxOf, 8000000, 0 },
        { "ecz one second beyond", &ecz, eczOf, 900, 900 },
        { "ecz more than one second beyond", &ecz, eczOf, 901, 0 },
        { "ecz the largest count", &ecz, eczOf, 8000000, 0 },
    };
    for (const Case& c : cases) {
        const ECGDocument document = c.format->DeserializeDocument(c.file(versionTwoHead(c.claimed, 0), values));
        EXPECT_EQ(document.sampleArray().numECGSamples(), c.sampleCount) << c.name;
        // Refusing the count drops the samples only; the patient and device texts are still read.
        EXPECT_EQ(document.patientRecord().familyName(), QStringLiteral("Петров")) << c.name;
        EXPECT_EQ(document.deviceRecord().name(), "ECX-1") << c.name;
    }
}

TEST(DeviceMemoryFileFormats, OfferReadingOfTheirOwnFilesOnly)
{
    ECXFileFormat ecx;
    ECZFileFormat ecz;
    EXPECT_EQ(ecx.supportedSchemeName(), QStringLiteral("Файлы Зелк (*.ecx)"));
    EXPECT_EQ(ecz.supportedSchemeName(), QStringLiteral("Файлы Паск (*.ecz)"));
    // The casts give both list elements one type, without which the loop could not deduce its
    // list. They also make the calls go through the base class.
    for (ECLegacyFileFormat* format :
        { static_cast<ECLegacyFileFormat*>(&ecx), static_cast<ECLegacyFileFormat*>(&ecz) }) {
        EXPECT_FALSE(format->canSerialize());
        EXPECT_TRUE(format->canDeserialize());
    }

    struct Case
    {
        const char* name;
        bool ecx;
        bool ecz;
    };
    // Letter case is ignored and only the last suffix counts. The plain ".ecg" name is refused by
    // both, although they share their base class with the reader of such files.
    const Case cases[] = {
        { "memory.ecx", true, false },
        { "MEMORY.ECX", true, false },
        { "m.EcZ", false, true },
        { "m.ecz", false, true },
        { "m.ecg", false, false },
        { "m.ecx.tmp", false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ecx.supports(c.name), c.ecx) << c.name;
        EXPECT_EQ(ecz.supports(c.name), c.ecz) << c.name;
    }
}
