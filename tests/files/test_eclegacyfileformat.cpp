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
    v2.setSex(200);
    v2.setBirthDate(QDate(1961, 5, 12));
    const Case cases[] = {
        { "version 1", 0x0100, "1.0", v1, QString() },
        { "version 2", 0x0200, "2.0", v2, QStringLiteral("Норма") },
        { "other version", 0x0105, "1.5", PatientRecord(), QString() },
    };
    for (const Case& c : cases) {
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

TEST(ECLegacyFileFormat, ReadsOnlyTheSampleArea)
{
    // Frame k carries k + 1 in c1 (lead II), so each sample shows where it came from.
    std::vector<Frame> frames;
    for (int k = 0; k < 40; ++k)
        frames.push_back(Frame { 0, static_cast<qint16>(k + 1), 0, 0, 0, 0, 0, 0 });
    const QByteArray trailing(10844, '\x55');
    LegacyHead trailingHead = headOf(0x0200, 50);
    trailingHead.flags = 0x0001;

    struct Case
    {
        const char* name;
        QByteArray file;
        int expectedCount;
        int framesRead;
        double factor;
    };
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
        { "count 0", ecgFile(headOf(0x0300, 0), frames), 0, 0, 1.0 },
        { "negative count", ecgFile(headOf(0x0300, -3), frames), 0, 0, 1.0 },
        { "count above the buffer capacity", ecgFile(headOf(0x0300, 8000001), frames), 0, 0, 1.0 },
        { "head only", buildHead(headOf(0x0100, 3)), 3, 0, 1.0 },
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
    LegacyHead head = headOf(0x0200, 2000000000);
    head.familyName = Ivanov;
    ECLegacyFileFormat format;
    const LogCapture log;
    const ECGDocument document = format.DeserializeDocument(ecgFile(head, { Frame {} }));
    EXPECT_TRUE(log.contains("ECLegacyFileFormat::ReadStandardSamples: sample count 2000000000"));
    EXPECT_TRUE(document.isEmpty());
    EXPECT_EQ(document.patientRecord().familyName(), QStringLiteral("Иванов"));
}

TEST(ECLegacyFileFormat, OffersReadingOfEcgFilesOnly)
{
    ECLegacyFileFormat format;
    EXPECT_FALSE(format.canSerialize());
    EXPECT_TRUE(format.canDeserialize());
    EXPECT_TRUE(format.SerializeDocument(ECGDocument()).isEmpty());
    EXPECT_EQ(format.supportedSchemeName(), QStringLiteral("Файлы старого формата (*.ecg)"));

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
