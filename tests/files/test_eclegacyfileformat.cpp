/*
 * Tests the reader of the old ".ecg" record: a header of 54 bytes within a 512 byte head, then
 * frames of eight 16-bit values, and sometimes a trailing block. Each test describes a head, lets
 * the fixtures build the file bytes, and compares the resulting document with values worked out by
 * hand. The version word decides both the scale of the leads and which patient fields are read.
 * The rest covers fixed-width texts and their encodings, how far a claimed sample count may exceed
 * the data, and the header words themselves.
 */
#include "files/eclegacyfileformat.h"

#include "model/leadsystemconversion.h"

#include "legacyfixtures.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <array>
#include <cmath>
#include <vector>

using namespace legacyfixtures;

namespace {

// The expected lead arrays below are written in this order, so changing it changes the meaning of
// each of them.
constexpr ECGChannelNames StandardLeads[] = {
    ECGChannelNames::I,
    ECGChannelNames::II,
    ECGChannelNames::III,
    ECGChannelNames::aVR,
    ECGChannelNames::aVL,
    ECGChannelNames::aVF,
    ECGChannelNames::V1,
    ECGChannelNames::V2,
    ECGChannelNames::V3,
    ECGChannelNames::V4,
    ECGChannelNames::V5,
    ECGChannelNames::V6,
};

using Leads = std::array<int, 12>;

Leads leadsOf(const RecordedSample& sample)
{
    Leads leads {};
    for (int i = 0; i < 12; ++i)
        leads[static_cast<std::size_t>(i)] = sample.ecgSample[StandardLeads[i]];
    return leads;
}

// Fields not set here keep the defaults of LegacyHead. Some tests rely on them, for instance on
// the recording time of 4 March 2015, 10:20:30.
LegacyHead headOf(quint16 version, qint32 count)
{
    LegacyHead head;
    head.version = version;
    head.sampleCount = count;
    return head;
}

// Windows-1251 bytes of the texts used below.
const QByteArray Kardio("\xCA\xE0\xF0\xE4\xE8\xEE"); // Кардио
const QByteArray Ivanov("\xC8\xE2\xE0\xED\xEE\xE2"); // Иванов
const QByteArray Norma("\xCD\xEE\xF0\xEC\xE0"); // Норма
const QByteArray P17("\xCF-17"); // П-17

} // namespace

TEST(ECLegacyFileFormat, DerivesTheTwelveLeadsByVersion)
{
    struct Case
    {
        const char* name;
        quint16 version;
        Frame frame;
        Leads expected;
    };
    const Frame frame { 100, 200, 10, 20, 30, 40, 50, 60 };
    // For this frame, unscaled: II = c1 = 200, III = c0 = 100, I = II - III = 100, aVR = -(I + II)
    // / 2 = -150, aVL = (I - III) / 2 = 0, aVF = (II + III) / 2 = 150 and V1 = (c0 + c1) / 3 - c2
    // = 90. Versions 1 and 2 then scale the result, and the fraction is cut off towards zero: at
    // version 2, 100 / 0.52 = 192.3 gives 192 and -150 / 0.52 = -288.5 gives -288.
    const Case cases[] = {
        { "version 1", 0x0100, frame, { 155, 310, 155, -232, 0, 232, 139, 124, 108, 93, 77, 62 } },
        { "version 2", 0x0200, frame, { 192, 384, 192, -288, 0, 288, 173, 153, 134, 115, 96, 76 } },
        { "other version", 0x0300, frame, { 100, 200, 100, -150, 0, 150, 90, 80, 70, 60, 50, 40 } },
        // I = 65535 and aVR = -49151 keep their low 16 bits; aVL = 49151.5
        // truncates first; V1..V6 = -1/3 truncate to 0.
        { "no saturation", 0x0300, { -32768, 32767, 0, 0, 0, 0, 0, 0 },
            { -1, 32767, -32768, 16385, -16385, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        ECLegacyFileFormat format;
        const ECGDocument document
            = format.DeserializeDocument(ecgFile(headOf(c.version, 1), { c.frame }));
        const RecordedSampleArray array = document.sampleArray();
        ASSERT_EQ(array.numECGSamples(), 1) << c.name;
        EXPECT_EQ(leadsOf(array.rawSamples().front()), c.expected) << c.name;
        EXPECT_EQ(array.samplingFrequency(), 800);
        EXPECT_EQ(array.leadSystem(), LeadSystemConversion(ECGLeadSystems::Standard, false));
    }
}

TEST(ECLegacyFileFormat, HeadFieldsReachTheRecord)
{
    struct Case
    {
        const char* name;
        quint16 version;
        QString deviceVersion;
        PatientRecord patient;
        QString conclusion;
    };
    PatientRecord v1;
    v1.setIdent(QStringLiteral("П-17"));
    PatientRecord v2;
    v2.setFamilyName(QStringLiteral("Иванов"));
    v2.setIdent(QStringLiteral("A-17"));
    // A value above 127 shows that the byte is read as unsigned; as a signed one it would come out
    // as -56.
    v2.setSex(200);
    v2.setBirthDate(QDate(1961, 5, 12));
    // The device version is the high byte, a point and the low byte, so 0x0105 gives "1.5". That
    // word is not 0x0100, and the record is therefore read without any patient fields, not as a
    // kind of version 1.
    const Case cases[] = {
        { "version 1", 0x0100, "1.0", v1, QString() },
        { "version 2", 0x0200, "2.0", v2, QStringLiteral("Норма") },
        { "other version", 0x0105, "1.5", PatientRecord(), QString() },
    };
    for (const Case& c : cases) {
        // All the fields are filled in whatever the version, so that a field read for the wrong
        // version would show in the comparison.
        LegacyHead head = headOf(c.version, 2);
        head.deviceName = Kardio;
        head.serial = "SN-0042";
        head.identV1 = P17;
        head.familyName = Ivanov;
        head.birthDate = "12.05.1961";
        head.sex = 200;
        head.identV2 = "A-17";
        head.conclusion = Norma;

        ECLegacyFileFormat format;
        const ECGDocument document = format.DeserializeDocument(
            ecgFile(head, { Frame { 1, 2, 3, 4, 5, 6, 7, 8 }, Frame {} }));

        EXPECT_EQ(document.deviceRecord().name(), QStringLiteral("Кардио")) << c.name;
        EXPECT_EQ(document.deviceRecord().serial(), "SN-0042") << c.name;
        EXPECT_EQ(document.deviceRecord().version(), c.deviceVersion) << c.name;
        EXPECT_EQ(document.deviceRecord().filterState(), DeviceFilterState()) << c.name;
        EXPECT_EQ(document.study().acquired(),
            QDateTime(QDate(2015, 3, 4), QTime(10, 20, 30), Qt::LocalTime))
            << c.name;
        EXPECT_EQ(document.study().conclusion(), c.conclusion) << c.name;
        const PatientRecord patient = document.patientRecord();
        EXPECT_EQ(patient.familyName(), c.patient.familyName()) << c.name;
        EXPECT_EQ(patient.ident(), c.patient.ident()) << c.name;
        EXPECT_EQ(patient.sex(), c.patient.sex()) << c.name;
        EXPECT_EQ(patient.birthDate(), c.patient.birthDate()) << c.name;
        // The patient's ident goes to the patient record only; the document's own ident code stays
        // empty.
        EXPECT_TRUE(document.identCode().isEmpty()) << c.name;
        EXPECT_EQ(document.sampleArray().numECGSamples(), 2) << c.name;
    }
}

TEST(ECLegacyFileFormat, ReadsFixedWidthTexts)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int size;
        bool windows1251;
        QString expected;
    };
    // The texts with zeros inside need their explicit length, since a bare literal would end at
    // the first zero.
    const Case cases[] = {
        { "full width, no terminator", "ABCDEFGHIJ", 10, false, "ABCDEFGHIJ" },
        { "ends at the first zero", QByteArray("ABC\0\0\0", 6), 6, false, "ABC" },
        { "zero in the middle", QByteArray("A\0BC", 4), 4, false, "A" },
        { "trailing spaces kept", "AB  ", 4, false, "AB  " },
        { "Windows-1251", Ivanov + QByteArray(4, '\0'), 10, true, QStringLiteral("Иванов") },
        { "field longer than the data", "XY", 8, false, "XY" },
    };
    for (const Case& c : cases) {
        // A marker byte after a complete field shows that the whole field is
        // consumed, whatever the text's length.
        const bool complete = c.size <= c.bytes.size();
        // A short field gets no marker, because the marker would be read as part of its text: "XY"
        // would become "XYZ".
        const QByteArray bytes = complete ? c.bytes + "Z" : c.bytes;
        QDataStream in(bytes);
        ECLegacyFileFormat format;
        EXPECT_EQ(format.ReadFixedString(in, c.size, c.windows1251), c.expected) << c.name;
        if (complete) {
            char next = 0;
            ASSERT_EQ(in.readRawData(&next, 1), 1) << c.name;
            EXPECT_EQ(next, 'Z') << c.name;
        }
    }
}

TEST(ECLegacyFileFormat, FieldSizesOutsideTheTextLimitKeepTheOffsets)
{
    // A size above 4096 gives no text, but the field's bytes are passed over,
    // so the next field is read from its own offset.
    const QByteArray bytes = QByteArray(5000, 'x') + "Z";
    ECLegacyFileFormat format;
    {
        QDataStream in(bytes);
        EXPECT_TRUE(format.ReadFixedString(in, 5000, false).isEmpty());
        EXPECT_EQ(format.ReadFixedString(in, 1, false), "Z");
    }
    // Sizes of 0 or less consume nothing.
    for (const int size : { 0, -1, -100000 }) {
        QDataStream in(bytes.right(1));
        EXPECT_TRUE(format.ReadFixedString(in, size, true).isEmpty()) << size;
        EXPECT_EQ(format.ReadFixedString(in, 1, false), "Z") << size;
    }
    // A field running past the end skips no further than the data.
    {
        QDataStream in(QByteArray("abc"));
        // The huge size must lead neither to a buffer of that length nor to an endless skip: the
        // stream stops at its end, and a further read gives an empty text.
        EXPECT_TRUE(format.ReadFixedString(in, 1 << 30, false).isEmpty());
        EXPECT_TRUE(in.atEnd());
        EXPECT_TRUE(format.ReadFixedString(in, 4, false).isEmpty());
    }
}

TEST(ECLegacyFileFormat, ReadsOnlyTheSampleArea)
{
    // Frame k carries k + 1 in c1 (lead II), so each sample shows where it came from.
    std::vector<Frame> frames;
    for (int k = 0; k < 40; ++k)
        frames.push_back(Frame { 0, static_cast<qint16>(k + 1), 0, 0, 0, 0, 0, 0 });
    // Non-zero filler, so that samples wrongly read from the block would not look like the zeros
    // expected after the last frame.
    const QByteArray trailing(10844, '\x55');
    LegacyHead trailingHead = headOf(0x0200, 50);
    trailingHead.flags = 0x0001;

    struct Case
    {
        const char* name;
        QByteArray file;
        // The first framesRead samples must carry their own number and the others, up to
        // expectedCount, must be zero.
        int expectedCount;
        int framesRead;
        double factor;
    };
    // In the second case the file has 512 + 30 * 16 = 992 bytes, fewer than the 10844 of the
    // block, so nothing is cut off and all 30 frames count. In the first, instants 41 to 50 would
    // fall into the block and must read as zero instead.
    const Case cases[] = {
        { "count reaching into the trailing block", ecgFile(trailingHead, frames, trailing), 50, 40,
            1.0 / 0.52 },
        { "trailing flag on a file shorter than the block",
            ecgFile(trailingHead, std::vector<Frame>(frames.begin(), frames.begin() + 30)), 50, 30,
            1.0 / 0.52 },
        { "count beyond the data", ecgFile(headOf(0x0300, 45), frames), 45, 40, 1.0 },
        { "count below the data", ecgFile(headOf(0x0300, 7), frames), 7, 7, 1.0 },
        // The second frame ends after c0 and the low byte of c1: a value cut
        // short reads as zero, so that frame is all zero.
        { "cut inside a value", ecgFile(headOf(0x0300, 3), frames).left(512 + 16 + 3), 3, 1,
            1.0 },
        // A recording cut near its end: up to one second (800 instants)
        // beyond the data reads as zero; more is refused.
        { "one second beyond the data", ecgFile(headOf(0x0300, 840), frames), 840, 40, 1.0 },
        { "more than one second beyond the data", ecgFile(headOf(0x0300, 841), frames), 0, 0, 1.0 },
        { "head only", buildHead(headOf(0x0100, 800)), 800, 0, 1.0 },
        { "count 0", ecgFile(headOf(0x0300, 0), frames), 0, 0, 1.0 },
        { "negative count", ecgFile(headOf(0x0300, -3), frames), 0, 0, 1.0 },
        { "count above the buffer capacity", ecgFile(headOf(0x0300, 8000001), frames), 0, 0, 1.0 },
        { "cut inside the header", buildHead(headOf(0x0200, 3)).left(30), 0, 0, 1.0 },
        { "empty file", QByteArray(), 0, 0, 1.0 },
    };
    for (const Case& c : cases) {
        ECLegacyFileFormat format;
        const std::vector<RecordedSample> samples
            = format.DeserializeDocument(c.file).sampleArray().rawSamples();
        ASSERT_EQ(static_cast<int>(samples.size()), c.expectedCount) << c.name;
        for (int k = 0; k < c.expectedCount; ++k) {
            const int ii = samples[static_cast<std::size_t>(k)].ecgSample[ECGChannelNames::II];
            // With the version 2 factor, frame 0 holds 1 and gives 1.92, cut to 1, so even the
            // smallest value differs from the zero of a missing frame.
            if (k < c.framesRead)
                EXPECT_EQ(ii, static_cast<int>(std::trunc((k + 1) * c.factor)))
                    << c.name << " " << k;
            else
                EXPECT_TRUE(samples[static_cast<std::size_t>(k)].ecgSample.isZero())
                    << c.name << " " << k;
        }
    }
}

TEST(ECLegacyFileFormat, KeepsTheHeadOfARefusedSampleCount)
{
    // At 16 bytes a frame this count would need 32,000,000,000 bytes, more than a 32-bit size can
    // hold, so it has to be refused before any such size is worked out.
    LegacyHead head = headOf(0x0200, 2000000000);
    head.familyName = Ivanov;
    ECLegacyFileFormat format;
    // Must exist before the document is read, since the message is logged during that call.
    const LogCapture log;
    const ECGDocument document = format.DeserializeDocument(ecgFile(head, { Frame {} }));
    EXPECT_TRUE(log.contains("ECLegacyFileFormat::ReadStandardSamples: sample count 2000000000"));
    // The document counts as empty because it has no samples, even though its patient record is
    // filled.
    EXPECT_TRUE(document.isEmpty());
    EXPECT_EQ(document.patientRecord().familyName(), QStringLiteral("Иванов"));
}

TEST(ECLegacyFileFormat, AHeaderAloneClaimingTheLargestCountGivesNoSamples)
{
    // 54 bytes whose header claims 8,000,000 instants, the capacity: zero
    // filling would make a record of about 414 MB out of nothing.
    LegacyHead head = headOf(0x0200, 8000000);
    head.deviceName = Kardio;
    head.serial = "SN-0042";
    // Cut right after the header, so there is no sample data at all and the message must name 0
    // instants as held.
    const QByteArray file = buildHead(head).left(54);
    ASSERT_EQ(file.size(), 54);

    ECLegacyFileFormat format;
    const LogCapture log;
    const ECGDocument document = format.DeserializeDocument(file);
    // The count equals the capacity and passes that limit; what refuses it is the comparison with
    // the data held.
    EXPECT_TRUE(log.contains("ECLegacyFileFormat::ReadStandardSamples: sample count 8000000 exceeds the 0"))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(document.sampleArray().numECGSamples(), 0);
    EXPECT_EQ(document.deviceRecord().name(), QStringLiteral("Кардио"));
    EXPECT_EQ(document.deviceRecord().serial(), "SN-0042");
    EXPECT_EQ(document.study().acquired(), QDateTime(QDate(2015, 3, 4), QTime(10, 20, 30), Qt::LocalTime));
}

TEST(ECLegacyFileFormat, LongRecordingsMayRunOnePercentBeyondTheirData)
{
    // For 90,000 instants 1 % (900) is more than one second (800).
    const std::vector<Frame> frames(89100, Frame { 1, 2, 3, 4, 5, 6, 7, 8 });
    const QByteArray file = ecgFile(headOf(0x0300, 90000), frames);
    ECLegacyFileFormat format;
    const std::vector<RecordedSample> samples = format.DeserializeDocument(file).sampleArray().rawSamples();
    ASSERT_EQ(samples.size(), 90000u);
    EXPECT_EQ(samples[89099].ecgSample[ECGChannelNames::II], 2);
    EXPECT_TRUE(samples[89100].ecgSample.isZero());
    EXPECT_TRUE(samples.back().ecgSample.isZero());

    // One frame fewer leaves 901 instants missing, one more than allowed, so all the samples are
    // dropped and not just the surplus.
    const QByteArray shorter = ecgFile(headOf(0x0300, 90000), std::vector<Frame>(frames.begin(), frames.end() - 1));
    EXPECT_EQ(format.DeserializeDocument(shorter).sampleArray().numECGSamples(), 0);
}

TEST(ECLegacyFileFormat, NewHeaderWords)
{
    const QDateTime before = QDateTime::currentDateTime();
    const ECLFileHeader header;
    EXPECT_EQ(header.word24(), 100);
    EXPECT_EQ(header.word26(), 0);
    EXPECT_EQ(header.version(), 0);
    EXPECT_EQ(header.word44(), 0);
    EXPECT_EQ(header.word46(), 0);
    EXPECT_EQ(header.sampleCount(), 0);
    EXPECT_EQ(header.word52(), 0);
    EXPECT_TRUE(header.deviceName().isEmpty());
    EXPECT_TRUE(header.deviceSerial().isEmpty());
    // A new header is stamped with the current time, which can only be checked as lying between
    // two readings of the clock.
    EXPECT_GE(header.acquired(), before);
    EXPECT_LE(header.acquired(), QDateTime::currentDateTime());

    // Read from a file, the words are those of the file.
    QByteArray bytes = buildHead(headOf(0x0200, 5));
    // The patched words are stored low byte first: 34 12 is 0x1234, and FE FF is -2 because word26
    // is signed.
    bytes[24] = 0x34;
    bytes[25] = 0x12;
    bytes[26] = static_cast<char>(0xFE);
    bytes[27] = static_cast<char>(0xFF);
    QDataStream in(bytes);
    // ReadHeader is called directly here, on a stream that QDataStream starts as big-endian, so
    // the order is set first; otherwise 34 12 would read as 0x3412.
    in.setByteOrder(QDataStream::LittleEndian);
    ECLegacyFileFormat format;
    const ECLFileHeader read = format.ReadHeader(in);
    EXPECT_EQ(read.word24(), 0x1234);
    EXPECT_EQ(read.word26(), -2);
    EXPECT_EQ(read.version(), 0x0200);
    // The 7, 9 and 11 checked here are not set in this test; they come with the head that the
    // fixture builds.
    EXPECT_EQ(read.word44(), 7);
    EXPECT_EQ(read.word46(), 9);
    EXPECT_EQ(read.sampleCount(), 5);
    EXPECT_EQ(read.word52(), 11);
}

TEST(ECLegacyFileFormat, CyrillicTextsByTheirOwnEncodings)
{
    // Texts of the Windows-1251 fields (device name, family name, conclusion,
    // version 1 ident) are Cyrillic in practice; the 8-bit fields (serial,
    // version 2 ident) are read as UTF-8, so the same bytes read otherwise.
    const QByteArray conclusion1251 = QByteArray(
        "\xD1\xE8\xED\xF3\xF1\xEE\xE2\xFB\xE9 \xF0\xE8\xF2\xEC, \xB8\xEB\xEA\xE0 "
        "\xA8\xCB\xCA\xC0 \xFD\xFE\xFF \xDD\xDE\xDF \xB9 5678"); // 40 bytes, no terminator
    ASSERT_EQ(conclusion1251.size(), 40);
    const QString conclusion = QStringLiteral("Синусовый ритм, ёлка ЁЛКА эюя ЭЮЯ № 5678");
    // This name and the conclusion fill their fields to the last byte, so the reader must stop at
    // the field's width without finding a zero.
    const QByteArray family1251("\xD9\xE5\xF0\xE1\xE0\xEA\xEE\xE2\xE0-\xC3\xF0\xE8\xE3\xEE\xF0\xFC\xE5\xE2\xE0"); // the full 20 bytes
    const QString family = QStringLiteral("Щербакова-Григорьева");
    const QByteArray identUtf8 = QStringLiteral("№5-Ж").toUtf8();

    struct Case
    {
        const char* name;
        quint16 version;
        QString familyName;
        QString ident;
        QString conclusion;
    };
    const Case cases[] = {
        { "version 1", 0x0100, QString(), QStringLiteral("Ёж-1"), QString() },
        { "version 2", 0x0200, family, QStringLiteral("№5-Ж"), conclusion },
    };
    for (const Case& c : cases) {
        LegacyHead head = headOf(c.version, 1);
        head.deviceName = QByteArray("\xDD\xCA\xC3-12 \xB8"); // ЭКГ-12 ё
        // The same UTF-8 bytes go into the serial and the version 2 ident, so both fields must be
        // read by the one rule.
        head.serial = identUtf8;
        head.identV1 = QByteArray("\xA8\xE6-1"); // Ёж-1
        head.familyName = family1251;
        head.identV2 = identUtf8;
        // Set for version 1 as well, where the expected conclusion is empty: that version does not
        // read the field.
        head.conclusion = conclusion1251;

        ECLegacyFileFormat format;
        const ECGDocument document = format.DeserializeDocument(ecgFile(head, { Frame {} }));
        EXPECT_EQ(document.deviceRecord().name(), QStringLiteral("ЭКГ-12 ё")) << c.name;
        EXPECT_EQ(document.deviceRecord().serial(), QStringLiteral("№5-Ж")) << c.name;
        EXPECT_EQ(document.patientRecord().familyName(), c.familyName) << c.name;
        EXPECT_EQ(document.patientRecord().ident(), c.ident) << c.name;
        EXPECT_EQ(document.study().conclusion(), c.conclusion) << c.name;
    }
}

TEST(ECLegacyFileFormat, OffersReadingOfEcgFilesOnly)
{
    ECLegacyFileFormat format;
    EXPECT_FALSE(format.canSerialize());
    EXPECT_TRUE(format.canDeserialize());
    // Serialising is not offered, and calling it all the same gives no bytes and no exception.
    EXPECT_TRUE(format.SerializeDocument(ECGDocument()).isEmpty());
    EXPECT_EQ(format.supportedSchemeName(), QStringLiteral("Файлы старого формата (*.ecg)"));

    // Only the last suffix of the file name counts, in either letter case. A folder called
    // "dir.ecg" does not make the file inside it acceptable, and an empty name is refused.
    const std::pair<const char*, bool> names[] = {
        { "record.ecg", true },
        { "/data/RECORD.ECG", true },
        { "a.b.Ecg", true },
        { "record.ecg.bak", false },
        { "record", false },
        { "/data/dir.ecg/record", false },
        { "record.ecx", false },
        { "", false },
    };
    for (const auto& [name, accepted] : names)
        EXPECT_EQ(format.supports(name), accepted) << name;
}
