/*
 * Pins down the byte format that NelvoFileFormat reads and writes. ContainerBytes builds
 * containers by hand, independently of the writer, so reading, writing and record codes can each
 * be checked against known bytes instead of only against each other. The tests go from lead
 * systems, samples and single-value records to the numbering of the analysis records, then to a
 * complete record compared byte for byte, random round trips, damaged input and parallel use.
 * codesOf() and recordOf() take a written container apart again, and documentWith() supplies the
 * small record most tests start from.
 */
#include "files/nelvofileformat.h"

#include "files/cardiofile.h"
#include "files/filedocumentcontainer.h"
#include "files/inmemorydocumentcontainer.h"
#include "support/logcapture.h"
#include "support/oneleadrecord.h"
#include "support/randomecgdocument.h"
#include "support/recordcomparison.h"
#include "settings/environmentsettingssource.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ios>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Source = ECGParameterSource;
using Ch = ECGChannelNames;
using LocalType = ECGComplexLocalParameterTypes;
using GlobalType = ECGComplexGlobalParameterTypes;
using StatType = ECGComplexGlobalStatisticsTypes;

// ---------------------------------------------------------------------------
// Container bytes made by hand: 01, then per record 22 <code:2> 22 3A 20 22
// <n:4> <data> 22, records divided by 2C 0A, then the CRC-32 of all bytes
// before it; everything little-endian.
// ---------------------------------------------------------------------------

quint32 crc32(const QByteArray& bytes)
{
    // This is the usual reflected CRC-32: the register starts with all ones, takes the bits lowest
    // first and is inverted at the end. The ASCII text "123456789" gives CBF43926, which is a
    // quick check after a change here.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Without the cast a char such as 0xFF could be sign-extended to 0xFFFFFFFF and disturb
        // the upper 24 bits of the register as well.
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Takes an int so that signed values and unsigned ones up to 0xFFFF go through one function; only
// the low 16 bits are kept. -150 is FF6A in two's complement and gives the bytes 6A FF.
QByteArray le16(int value)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
    return bytes;
}

// The wide parameter lets the CRC, an unsigned 32-bit number, pass beside negative values without
// a change of sign. 500 gives F4 01 00 00 and -1 gives four bytes FF.
QByteArray le32(qint64 value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// Array records hold their values back to back without a count, so the number of values follows
// from the record length: two bytes each here, four each in le32s().
QByteArray le16s(const std::vector<int>& values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes += le16(value);
    return bytes;
}

QByteArray le32s(const std::vector<qint64>& values)
{
    QByteArray bytes;
    for (const qint64 value : values)
        bytes += le32(value);
    return bytes;
}

// Takes ints because a literal such as 0xFF in a braced list of char would be a narrowing
// conversion, which the compiler rejects where char is signed.
QByteArray byteList(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// Collects records in the order of the add() calls and never sorts or merges them. Tests rely on
// this to place records in an unusual order or to leave some out.
class ContainerBytes
{
public:
    // The separator goes in front of every record but the first, so the body never ends with one.
    // add(2, byteList({1})) gives 22 02 00 22 3A 20 22 01 00 00 00 01 22: a head of 11 bytes, the
    // data and a closing quote. The returned reference allows calls to be chained.
    ContainerBytes& add(int code, const QByteArray& data)
    {
        if (m_count++ > 0)
            m_body += byteList({0x2C, 0x0A});
        m_body += byteList({0x22}) + le16(code) + byteList({0x22, 0x3A, 0x20, 0x22}) + le32(data.size()) + data
            + byteList({0x22});
        return *this;
    }
    // Text is stored as UTF-8, so the length field counts bytes: a Cyrillic name of six letters
    // has the length 12.
    ContainerBytes& add(int code, const QString& text) { return add(code, text.toUtf8()); }

    // The checksum covers the version byte and the whole body but not itself. Nothing is changed
    // here, so more records can be added afterwards and the bytes taken again. Without any record
    // the result is five bytes long.
    QByteArray bytes() const
    {
        const QByteArray head = byteList({0x01}) + m_body;
        return head + le32(crc32(head));
    }

private:
    QByteArray m_body;
    int m_count = 0;
};

cardioFile containerOf(const QByteArray& bytes)
{
    cardioFile file;
    file.loadFromBuffer(bytes);
    return file;
}

// Keeps the order and any duplicates, which lets the tests compare the sequence in which the
// writer puts its records.
QList<quint16> codesOf(const QByteArray& bytes)
{
    QList<quint16> codes;
    for (const cardioRecord& record : containerOf(bytes).records())
        codes.append(record.code);
    return codes;
}

// An empty record gives empty bytes here, so tests that care whether a record is present at all
// ask codesOf() instead of looking at this result.
QByteArray recordOf(const QByteArray& bytes, quint16 code)
{
    const std::vector<uint8_t> data = containerOf(bytes).getRecordByCode(code);
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
}

class NelvoFileFormatTest : public ::testing::Test
{
protected:
    // Starts each test with an empty log, so that lines logged while the fixture was being built
    // are not counted.
    void SetUp() override { m_log.clear(); }

    LogCapture m_log;
    NelvoFileFormat m_format;
};

// A record of a few samples, with all other records left at their defaults.
ECGDocument documentWith(const LeadSystemConversion& conversion, int sampleCount = 16)
{
    std::vector<RecordedSample> samples(static_cast<std::size_t>(sampleCount));
    for (int i = 0; i < sampleCount; ++i) {
        for (int raw = 1; raw <= 12; ++raw)
            samples[static_cast<std::size_t>(i)].ecgSample.setValue(static_cast<Ch>(raw),
                                                                    static_cast<short>(raw * 100 + i));
        // Respiration has one value in every 8th sample, matching the step of 8 given to the array
        // below. The default 16 samples carry two values, 1000 and 1008.
        if (conversion.hasResp() && i % 8 == 0)
            samples[static_cast<std::size_t>(i)].rheoSample.SetValue(1000 + i);
    }
    ECGDocument document;
    document.setSampleArray(RecordedSampleArray(conversion, samples, 500, 8));
    return document;
}

// The analysis records that every record has, whatever it holds: the R
// counts, the QRS counts, the statistics and the QTc formula numbers.
std::set<quint16> alwaysWrittenAnalysisCodes(int userLeadCount)
{
    // USER blocks are not evenly spaced. Most starts are 82 apart, but after blocks 2, 5, 8 and 11
    // the distance is 98, because 16 codes are left out inside those blocks. The table holds
    // twelve starts, so userLeadCount must not exceed 12.
    static const int userStarts[12] = {1074, 1156, 1254, 1336, 1418, 1516, 1598, 1680, 1778, 1860, 1942, 2040};
    std::set<quint16> codes;
    for (int k = 1; k <= 12; ++k)
        codes.insert(static_cast<quint16>(60 + 82 * (k - 1) + 30));
    for (int k = 1; k <= userLeadCount; ++k)
        codes.insert(static_cast<quint16>(userStarts[k - 1] + 30));
    for (const int code : {1064, 1065, 1066, 1067, 1073, 2126, 2127, 2128, 2129, 2135, 2165, 2168})
        codes.insert(static_cast<quint16>(code));
    return codes;
}

bool isAnalysisCode(quint16 code)
{
    // The gap from 2136 to 2162 holds records that are not analysis results, such as the
    // respiration rate, the respiration samples, the axis angles and parts of the patient's name.
    // 12575 and 13887 are two codes that lie outside the blocks they belong to.
    return (code >= 60 && code <= 2135) || (code >= 2163 && code <= 2180) || code == 12575 || code == 13887;
}

std::set<quint16> analysisCodesOf(const QByteArray& bytes)
{
    std::set<quint16> codes;
    for (const quint16 code : codesOf(bytes)) {
        if (isAnalysisCode(code))
            codes.insert(code);
    }
    return codes;
}

// ---------------------------------------------------------------------------
// Names and capabilities
// ---------------------------------------------------------------------------

TEST_F(NelvoFileFormatTest, SupportsTheFourExtensionsBySuffixInLowerCase)
{
    // The suffix is what follows the last dot of the file name, compared without regard to case. A
    // dot in a folder name, a further suffix such as ".bak" and a bare "iecg" without a dot
    // therefore do not count.
    const struct {
        const char* name;
        bool supported;
    } cases[] = {
        {"a.IECG", true},           {"x.vecg", true},    {"/data/2024/rec.decg", true}, {"rec.GeCg", true},
        {"dir.iecg/record", false}, {"a.iecg.bak", false}, {"iecg", false},           {"record.", false},
        {"", false},                {"a.ecg", false},    {"a.iecgx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_format.supports(QString::fromUtf8(c.name)), c.supported) << c.name;

    EXPECT_EQ(m_format.supportedSchemeName(),
        QStringLiteral("Файлы ЭКГ Nelvo (*.vecg *.decg *.gecg *.iecg)"));
    EXPECT_TRUE(m_format.canSerialize());
    EXPECT_TRUE(m_format.canDeserialize());

    NelvoFileFormat* shared = NelvoFileFormat::instance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, NelvoFileFormat::instance());
    // The shared instance has no parent, so no other QObject deletes it while callers still hold
    // the pointer.
    EXPECT_EQ(shared->parent(), nullptr);
}

// ---------------------------------------------------------------------------
// Lead system and samples
// ---------------------------------------------------------------------------

TEST_F(NelvoFileFormatTest, LeadSystemRecordReadsAsItsTableSays)
{
    const struct {
        const char* name;
        bool present;
        QByteArray record;
        ECGLeadSystems system;
        QList<Ch> channels;
    } cases[] = {
        {"missing", false, {}, ECGLeadSystems::Standard,
         {Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF, Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6, Ch::Resp}},
        {"empty", true, {}, ECGLeadSystems::Standard,
         {Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF, Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6, Ch::Resp}},
        {"[0]", true, byteList({0}), ECGLeadSystems::Standard,
         {Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF, Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6}},
        {"[0, 30]", true, byteList({0, 30}), ECGLeadSystems::Standard,
         {Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF, Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6, Ch::Resp}},
        {"[0, 17, 19]: only byte 30 counts after a built-in code", true, byteList({0, 17, 19}),
         ECGLeadSystems::Standard,
         {Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF, Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6}},
        {"[4]", true, byteList({4}), ECGLeadSystems::Cabrera,
         {Ch::I, Ch::II, Ch::III, Ch::invAVR, Ch::aVL, Ch::aVF, Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6}},
        {"[1, 30]", true, byteList({1, 30}), ECGLeadSystems::Nab, {Ch::Dor, Ch::Ant, Ch::Inf, Ch::Resp}},
        {"[5, 17, 18, 29, 30]", true, byteList({5, 17, 18, 29, 30}), ECGLeadSystems::Custom,
         {Ch::I, Ch::II, Ch::invAVR, Ch::Resp}},
        {"custom list with bytes that name no channel", true, byteList({5, 16, 28, 0, 31, 255, 20, 28}),
         ECGLeadSystems::Custom, {Ch::V6, Ch::aVR, Ch::V6}},
        {"[5]", true, byteList({5}), ECGLeadSystems::Custom, {}},
        {"[6]", true, byteList({6}), ECGLeadSystems::Standard,
         {Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF, Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6, Ch::Resp}},
        {"[255] is -1", true, byteList({255, 30}), ECGLeadSystems::Standard,
         {Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF, Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6, Ch::Resp}},
    };
    for (const auto& c : cases) {
        ContainerBytes bytes;
        if (c.present)
            bytes.add(22, c.record);
        const LeadSystemConversion conversion = m_format.ReadLeadSystemConversion(containerOf(bytes.bytes()));
        EXPECT_EQ(conversion.leadSystemType(), c.system) << c.name;
        EXPECT_EQ(conversion.channelTypes(), c.channels) << c.name;
    }

    // Each channel found is logged with its display name.
    m_log.clear();
    // The name in the log is "-aVR" for byte 29, so the test sees the display name and not the
    // name of the enum value.
    m_format.ReadLeadSystemConversion(containerOf(ContainerBytes().add(22, byteList({5, 29})).bytes()));
    EXPECT_TRUE(m_log.lines().join('\n').contains(QStringLiteral("found channel")));
    EXPECT_TRUE(m_log.lines().join('\n').contains(QStringLiteral("-aVR")));
}

TEST_F(NelvoFileFormatTest, ADamagedChannelListIsCappedAndLoggedOnce)
{
    // A list that repeats its channels is read up to the most a list holds.
    QByteArray repeated(1, char(5));
    QList<Ch> listed;
    // Cycles through the 14 known channel bytes and goes ten entries past the limit. Only the
    // entries up to the limit are expected back, so the list is cut there and not refused as a
    // whole.
    for (std::size_t n = 0; n < NelvoFileFormat::MostListedChannels + 10; ++n) {
        const auto& entry = NelvoFileFormat::custom_channel_entries[n % 14];
        repeated += char(entry.byte);
        if (n < NelvoFileFormat::MostListedChannels)
            listed << entry.channel;
    }
    EXPECT_EQ(m_format.ReadLeadSystemConversion(containerOf(ContainerBytes().add(22, repeated).bytes()))
                  .channelTypes(),
              listed);

    // A long damaged list, of bytes that name nothing or of channel bytes
    // without end, gives one line of what was skipped, not one a byte.
    const QByteArray nothing(200000, char(0xFF));
    // Every byte of this list names lead I, so the limit on channels has to stop it. The other
    // tail names no channel at all and never reaches that limit, which is why both are tried.
    QByteArray endless(200000, char(17));
    endless[0] = char(5);
    for (const QByteArray& tail : {QByteArray(1, char(5)) + nothing, endless}) {
        m_log.clear();
        const LeadSystemConversion conversion
            = m_format.ReadLeadSystemConversion(containerOf(ContainerBytes().add(22, tail).bytes()));
        const int most = static_cast<int>(NelvoFileFormat::MostListedChannels);
        EXPECT_LE(conversion.channelTypes().size(), most);
        // A line for each channel read, the one of what was skipped and
        // the container's own.
        const QStringList lines = m_log.lines();
        EXPECT_LE(lines.size(), most + 2);
        EXPECT_EQ(lines.filter(QStringLiteral("skipped")).size(), 1) << lines.join('\n').left(500).toStdString();
    }
}

// These two codes are the exception to the fallback for unknown codes: they are recognised and
// refused. The message is compared as UTF-8, since what() returns plain bytes.
TEST_F(NelvoFileFormatTest, FrankAndSlopakCodesRaiseInvalidArgument)
{
    for (const int code : {2, 3}) {
        const QByteArray bytes =
            ContainerBytes().add(22, byteList({code, 30})).add(25, le32(500)).add(0, QStringLiteral("Иванов")).bytes();
        try {
            m_format.DeserializeDocument(bytes);
            ADD_FAILURE() << "no exception for code " << code;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Данная система отведений не поддерживается"));
        }
    }
}

TEST_F(NelvoFileFormatTest, ALeadLongerThanARecordIsRefusedNotCut)
{
    // Returns true only for the expected exception type and message. The message is compared by
    // its beginning because std::ios_base::failure may add the text of its error code to what().
    // An exception of another type leaves the lambda and fails the test.
    const auto refused = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const std::ios_base::failure& error) {
            return QString::fromUtf8(error.what()).startsWith(QLatin1String(NelvoFileFormat::TooManySamplesMessage));
        }
        return false;
    };

    // One sample more than the maximum is the smallest length that must be refused, which catches
    // a limit that is off by one.
    const QByteArray tooLong = oneleadrecord::bytes(RecordedSampleArray::MaxSamples + 1);
    EXPECT_TRUE(refused([&] { m_format.DeserializeDocument(tooLong); }));
    // The refusal reaches the caller of a container, which gets no record.
    InMemoryDocumentContainer container(tooLong, &m_format);
    EXPECT_TRUE(refused([&] { container.LoadDocument(); }));

    // The same file of a readable length reads whole.
    const ECGDocument document = m_format.DeserializeDocument(oneleadrecord::bytes(3000));
    ASSERT_EQ(document.sampleArray().numECGSamples(), 3000);
    EXPECT_EQ(document.sampleArray().ReadLSChannel(Ch::I).back(), 999);
}

TEST_F(NelvoFileFormatTest, LeadRecordsFollowTheLeadSystem)
{
    const struct {
        const char* name;
        LeadSystemConversion conversion;
        QByteArray record22;
        QList<quint16> leadCodes; // in the order written
        LeadSystemConversion readBack;
    } cases[] = {
        {"Standard", LeadSystemConversion(ECGLeadSystems::Standard, false), byteList({0}),
         {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38}, LeadSystemConversion(ECGLeadSystems::Standard, false)},
        {"Standard with respiration", LeadSystemConversion(ECGLeadSystems::Standard, true), byteList({0, 30}),
         {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 2137}, LeadSystemConversion(ECGLeadSystems::Standard, true)},
        {"Cabrera", LeadSystemConversion(ECGLeadSystems::Cabrera, false), byteList({4}),
         {27, 28, 29, 54, 31, 32, 33, 34, 35, 36, 37, 38}, LeadSystemConversion(ECGLeadSystems::Cabrera, false)},
        {"Nab with respiration", LeadSystemConversion(ECGLeadSystems::Nab, true), byteList({1, 30}),
         {51, 52, 53, 2137}, LeadSystemConversion(ECGLeadSystems::Nab, true)},
        {"Nab", LeadSystemConversion(ECGLeadSystems::Nab, false), byteList({1}), {51, 52, 53},
         LeadSystemConversion(ECGLeadSystems::Nab, false)},
        {"Custom with channels that have no byte or record",
         LeadSystemConversion(QList<Ch>{Ch::V2, Ch::S1, Ch::invAVR, Ch::Resp, Ch::Dor, Ch::aVR}),
         byteList({5, 24, 29, 30, 20}), {34, 54, 30, 2137},
         LeadSystemConversion(QList<Ch>{Ch::V2, Ch::invAVR, Ch::Resp, Ch::aVR})},
    };
    for (const auto& c : cases) {
        const ECGDocument document = documentWith(c.conversion);
        const QByteArray bytes = m_format.SerializeDocument(document);
        EXPECT_EQ(recordOf(bytes, 22), c.record22) << c.name;

        QList<quint16> leadCodes;
        for (const quint16 code : codesOf(bytes)) {
            if ((code >= 27 && code <= 54) || code == 2137)
                leadCodes.append(code);
        }
        EXPECT_EQ(leadCodes, c.leadCodes) << c.name;

        m_log.clear();
        const RecordedSampleArray restored = m_format.DeserializeDocument(bytes).sampleArray();
        const RecordedSampleArray original = document.sampleArray();
        EXPECT_EQ(restored.leadSystem(), c.readBack) << c.name;
        ASSERT_EQ(restored.numECGSamples(), original.numECGSamples()) << c.name;
        // Goes through the channels that are read back, not those of the original, because
        // channels without a byte in record 22, here S1 and Dor, are gone after a round trip.
        for (const Ch lead : c.readBack.channelTypes())
            EXPECT_EQ(restored.ReadLSChannel(lead), original.ReadLSChannel(lead))
                << c.name << " " << LeadSystemConversion::GetChannelName(lead).toStdString();
    }

    // A lead record that is missing reads as zeros and cuts none of the
    // others; channels of a list without a sample record are reported.
    const QByteArray missingInf =
        ContainerBytes().add(22, byteList({1})).add(25, le32(500)).add(51, le16s({1, 2, 3})).add(52, le16s({4, 5, 6})).bytes();
    const RecordedSampleArray withoutInf = m_format.DeserializeDocument(missingInf).sampleArray();
    EXPECT_EQ(withoutInf.ReadLSChannel(Ch::Dor), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(withoutInf.ReadLSChannel(Ch::Ant), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(withoutInf.ReadLSChannel(Ch::Inf), (std::vector<int>{0, 0, 0}));

    const cardioFile file = containerOf(
        ContainerBytes().add(25, le32(500)).add(27, le16s({1, 2, 3})).add(28, le16s({7, 8, 9})).bytes());
    m_log.clear();
    // Called directly so that a lead without a sample record, S1, can be asked for. Record 28 is
    // present but lead II is not in the list, so its values 7, 8, 9 stay unread and the raw
    // channel holds zeros.
    const RecordedSampleArray withS1 = m_format.ReadSampleArray(file, LeadSystemConversion(QList<Ch>{Ch::I, Ch::S1}));
    EXPECT_EQ(withS1.ReadLSChannel(Ch::I), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(withS1.ReadECGRawChannel(Ch::II), (std::vector<short>{0, 0, 0}));
    EXPECT_TRUE(m_log.lines().join('\n').contains(QStringLiteral("cannot find:")));
    EXPECT_TRUE(m_log.lines().join('\n').contains(QStringLiteral("S1")));
}

TEST_F(NelvoFileFormatTest, RespirationRecordIsWrittenAlsoWhenEmpty)
{
    // A record with respiration writes record 2137 right after its lead
    // records even when it holds no respiration value; one without writes none.
    const struct {
        const char* name;
        LeadSystemConversion conversion;
        QList<quint16> firstCodes; // the record's codes up to the patient's given name
    } cases[] = {
        {"Standard with respiration", LeadSystemConversion(ECGLeadSystems::Standard, true),
         {22, 25, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 2137, 2143}},
        {"Nab with respiration", LeadSystemConversion(ECGLeadSystems::Nab, true), {22, 25, 51, 52, 53, 2137, 2143}},
        {"Custom list with respiration", LeadSystemConversion(QList<Ch>{Ch::I, Ch::Resp, Ch::V6}),
         {22, 25, 27, 38, 2137, 2143}},
        {"Standard", LeadSystemConversion(ECGLeadSystems::Standard, false),
         {22, 25, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 2143}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = m_format.SerializeDocument(documentWith(c.conversion, 0));
        EXPECT_EQ(codesOf(bytes).mid(0, c.firstCodes.size()), c.firstCodes);
        const std::vector<cardioRecord> records = containerOf(bytes).records();
        // Searches the records themselves because recordOf() would give the same empty bytes for a
        // missing record 2137 and for an empty one, and this test is about that difference.
        const auto respiration = std::find_if(records.begin(), records.end(),
                                              [](const cardioRecord& r) { return r.code == 2137; });
        ASSERT_EQ(respiration != records.end(), c.firstCodes.contains(2137));
        if (respiration != records.end()) {
            EXPECT_TRUE(respiration->data.empty());
        }
    }
}

// The longest lead sets the number of samples and shorter ones are filled with zeros. Respiration
// sets the length only when no lead has a value: 3 values with a step of 8 make 24 samples, while
// 9 values, enough for 72 samples, add nothing to leads of 20.
TEST_F(NelvoFileFormatTest, SampleCountFollowsTheLongestLead)
{
    const auto values16 = [](int count, int base) {
        // The base is the record code in the first container, so a value also tells its lead: V6
        // (code 38) holds 38 + 999 at sample 3999 and 38 + 3 at sample 4003.
        std::vector<int> values;
        for (int i = 0; i < count; ++i)
            values.push_back(base + i % 1000);
        return values;
    };
    const auto values32 = [](int count) {
        std::vector<qint64> values;
        for (int i = 0; i < count; ++i)
            values.push_back(100000 + i);
        return values;
    };

    // Twelve leads of 4004 values, 500 respiration values (the last one at
    // sample 3992): 4004 samples, the respiration in its places.
    ContainerBytes twelve;
    twelve.add(22, byteList({0, 30})).add(25, le32(500));
    for (int code = 27; code <= 38; ++code)
        twelve.add(code, le16s(values16(4004, code)));
    twelve.add(2137, le32s(values32(500)));
    const RecordedSampleArray full = m_format.DeserializeDocument(twelve.bytes()).sampleArray();
    ASSERT_EQ(full.numECGSamples(), 4004);
    EXPECT_EQ(full.samplingFrequency(), 500);
    EXPECT_EQ(full.rheographyStep(), 8);
    // Value k belongs to sample 8k, so the last of 500 lies at 499 * 8 = 3992. Sample 4000 is on
    // the same grid but has no value left, and it must read as not valid instead of as 0.
    EXPECT_EQ(full.ReadRespRawChannel().size(), 500u);
    EXPECT_EQ(full.samples()[8].rheoSample.value(), 100001);
    EXPECT_FALSE(full.samples()[9].rheoSample.isValid());
    EXPECT_EQ(full.samples()[3992].rheoSample.value(), 100499);
    EXPECT_FALSE(full.samples()[4000].rheoSample.isValid());
    EXPECT_EQ(full.ReadECGRawChannel(Ch::V6)[3999], static_cast<short>(38 + 999));
    EXPECT_EQ(full.ReadECGRawChannel(Ch::V6)[4003], static_cast<short>(38 + 3));

    const struct {
        const char* name;
        QByteArray bytes;
        int samples;
        ECGLeadSystems system;
    } cases[] = {
        {"leads of 10, 6 and 8 values", ContainerBytes()
                                             .add(22, byteList({1}))
                                             .add(25, le32(250))
                                             .add(51, le16s(values16(10, 1)))
                                             .add(52, le16s(values16(6, 1)))
                                             .add(53, le16s(values16(8, 1)))
                                             .bytes(),
         10, ECGLeadSystems::Nab},
        {"an empty lead record cuts nothing", ContainerBytes()
                                                  .add(22, byteList({1}))
                                                  .add(25, le32(250))
                                                  .add(51, le16s(values16(10, 1)))
                                                  .add(52, QByteArray())
                                                  .add(53, le16s(values16(7, 1)))
                                                  .bytes(),
         10, ECGLeadSystems::Nab},
        {"respiration longer than the leads", ContainerBytes()
                                                  .add(22, byteList({1, 30}))
                                                  .add(25, le32(250))
                                                  .add(51, le16s(values16(20, 1)))
                                                  .add(52, le16s(values16(20, 1)))
                                                  .add(53, le16s(values16(20, 1)))
                                                  .add(2137, le32s(values32(9)))
                                                  .bytes(),
         20, ECGLeadSystems::Nab},
        {"respiration alone is as long as its values take", ContainerBytes()
                                                                .add(22, byteList({1, 30}))
                                                                .add(25, le32(250))
                                                                .add(51, QByteArray())
                                                                .add(2137, le32s(values32(3)))
                                                                .bytes(),
         24, ECGLeadSystems::Nab},
        {"a lead record of an odd byte count: its whole values", ContainerBytes()
                                                                     .add(22, byteList({1}))
                                                                     .add(25, le32(250))
                                                                     .add(51, le16s(values16(4, 1)).append('\x7F'))
                                                                     .add(52, le16s(values16(2, 1)))
                                                                     .bytes(),
         4, ECGLeadSystems::Nab},
        {"no sampling frequency: no samples whatever else is there", ContainerBytes()
                                                                         .add(22, byteList({1, 30}))
                                                                         .add(51, le16s(values16(20, 1)))
                                                                         .add(2137, le32s(values32(9)))
                                                                         .bytes(),
         0, ECGLeadSystems::Standard},
        {"a sampling frequency of three bytes counts as missing", ContainerBytes()
                                                                      .add(22, byteList({1}))
                                                                      .add(25, byteList({0xF4, 0x01, 0}))
                                                                      .add(51, le16s(values16(20, 1)))
                                                                      .bytes(),
         0, ECGLeadSystems::Standard},
    };
    // The two rows without a usable frequency also lose their lead system: record 22 says Nab, yet
    // an empty array with the Standard system comes back.
    for (const auto& c : cases) {
        const RecordedSampleArray array = m_format.DeserializeDocument(c.bytes).sampleArray();
        EXPECT_EQ(array.numECGSamples(), c.samples) << c.name;
        EXPECT_EQ(array.leadSystem().leadSystemType(), c.system) << c.name;
    }
    // A lead shorter than the record reads as 0 past its end.
    const std::vector<int> shorter = m_format.DeserializeDocument(cases[0].bytes).sampleArray().ReadLSChannel(Ch::Ant);
    EXPECT_EQ(shorter, (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    const RecordedSampleArray alone = m_format.DeserializeDocument(cases[3].bytes).sampleArray();
    EXPECT_EQ(alone.ReadRespRawChannel(), (std::vector<int>{100000, 100001, 100002}));
    EXPECT_TRUE(alone.samples()[16].rheoSample.isValid());
    EXPECT_FALSE(alone.samples()[23].rheoSample.isValid());
}

TEST_F(NelvoFileFormatTest, HardwareMarksTravelAsSampleIndexes)
{
    std::vector<RecordedSample> samples(40);
    // Beats lie 10 samples apart at 10 Hz, which is one second, and the heart rate checked below
    // is 60.
    for (const int i : {0, 10, 20, 30})
        samples[static_cast<std::size_t>(i)].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
    samples[5].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
    samples[6].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWMark4);
    ECGDocument document;
    document.setSampleArray(RecordedSampleArray(LeadSystemConversion(ECGLeadSystems::Standard, false), samples, 10, 8));

    // Each kind of mark has a record of its own with the indexes of the marked samples: 55 for
    // beats, 56 for the pacemaker, 57 for a lead break. HWMark4 has none and is lost, and a kind
    // without any mark writes no record.
    const QByteArray bytes = m_format.SerializeDocument(document);
    EXPECT_EQ(recordOf(bytes, 55), le32s({0, 10, 20, 30}));
    EXPECT_EQ(recordOf(bytes, 56), le32s({5}));
    EXPECT_FALSE(codesOf(bytes).contains(57));

    const RecordedSampleArray restored = m_format.DeserializeDocument(bytes).sampleArray();
    EXPECT_EQ(restored.getHWMarkedSamples(ECGGlobalMarks::HWBeat), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_TRUE(restored.getHWMarkedSamples(ECGGlobalMarks::HWMark4).empty());
    EXPECT_DOUBLE_EQ(restored.hwHR(), 60.0);
    EXPECT_TRUE(restored.hwPacemaker());

    // Indexes outside the samples are skipped.
    const QByteArray outside = ContainerBytes()
                                   .add(22, byteList({1}))
                                   .add(25, le32(10))
                                   .add(51, le16s({1, 2, 3, 4}))
                                   .add(52, le16s({1, 2, 3, 4}))
                                   .add(53, le16s({1, 2, 3, 4}))
                                   .add(57, le32s({-1, 2, 4, 2147483647}))
                                   .bytes();
    EXPECT_EQ(m_format.DeserializeDocument(outside).sampleArray().getHWMarkedSamples(ECGGlobalMarks::HWLeadBreak),
              (std::vector<int>{2}));
}

// ---------------------------------------------------------------------------
// Patient, device, study and the single-value records
// ---------------------------------------------------------------------------

TEST_F(NelvoFileFormatTest, FilterModesAreOneByteRecordsPerMode)
{
    // Records 12 and 13 are the mains modes 50 and 60 Hz, 14 to 18 the tremor modes, 19 and 20 the
    // drift modes; the byte of the chosen mode is 1 and the others are 0. Unknown and disabled
    // modes both leave their group at zeros, so the file cannot tell them apart.
    const struct {
        MainsFilterMode mains;
        AntiTremorFilterMode tremor;
        AntiDriftFilterMode drift;
        QByteArray bytes12To20; // records 12 ... 20 in code order
        DeviceFilterState readBack;
    } cases[] = {
        {MainsFilterMode::M60Hz, AntiTremorFilterMode::AT35Hz, AntiDriftFilterMode::AD005,
         byteList({0, 1, 0, 0, 1, 0, 0, 1, 0}),
         {MainsFilterMode::M60Hz, AntiTremorFilterMode::AT35Hz, AntiDriftFilterMode::AD005}},
        {MainsFilterMode::M50Hz, AntiTremorFilterMode::AT45Hz, AntiDriftFilterMode::AD050,
         byteList({1, 0, 0, 0, 0, 0, 1, 0, 1}),
         {MainsFilterMode::M50Hz, AntiTremorFilterMode::AT45Hz, AntiDriftFilterMode::AD050}},
        {MainsFilterMode::MUnknown, AntiTremorFilterMode::ATUnknown, AntiDriftFilterMode::ADUnknown,
         byteList({0, 0, 0, 0, 0, 0, 0, 0, 0}), {}},
        {MainsFilterMode::MDisabled, AntiTremorFilterMode::AT25Hz, AntiDriftFilterMode::ADDisabled,
         byteList({0, 0, 1, 0, 0, 0, 0, 0, 0}),
         {MainsFilterMode::MDisabled, AntiTremorFilterMode::AT25Hz, AntiDriftFilterMode::ADDisabled}},
    };
    for (const auto& c : cases) {
        ECGDocument document;
        document.setDeviceRecord(DeviceRecord(QStringLiteral("K17"), QStringLiteral("Квоникс"), QStringLiteral("v0.01"),
                                              DeviceFilterState(c.mains, c.tremor, c.drift)));
        const QByteArray bytes = m_format.SerializeDocument(document);
        QByteArray written;
        for (quint16 code = 12; code <= 20; ++code)
            written += recordOf(bytes, code);
        EXPECT_EQ(written, c.bytes12To20) << static_cast<int>(c.mains);

        // The drift pair is written 20 before 19.
        const QList<quint16> codes = codesOf(bytes);
        EXPECT_EQ(codes.mid(codes.indexOf(10), 11), (QList<quint16>{10, 9, 12, 13, 14, 15, 16, 17, 18, 20, 19}));

        const DeviceRecord device = m_format.DeserializeDocument(bytes).deviceRecord();
        EXPECT_EQ(device.filterState(), c.readBack);
        EXPECT_EQ(device.serial(), QStringLiteral("K17"));
        EXPECT_EQ(device.name(), QStringLiteral("Квоникс"));
        // The version given above is not stored in the file, so it must come back empty while
        // serial number and name survive.
        EXPECT_TRUE(device.version().isEmpty());
    }

    // Files that set more than one mode of a group: the first set record wins;
    // any non-zero byte counts as set.
    const DeviceFilterState both = m_format
                                       .DeserializeDocument(ContainerBytes()
                                                                .add(13, byteList({1}))
                                                                .add(12, byteList({1}))
                                                                .add(17, byteList({2}))
                                                                .add(15, byteList({0xFF}))
                                                                .add(20, byteList({1}))
                                                                .add(19, byteList({1}))
                                                                .bytes())
                                       .deviceRecord()
                                       .filterState();
    EXPECT_EQ(both, DeviceFilterState(MainsFilterMode::M50Hz, AntiTremorFilterMode::AT30Hz, AntiDriftFilterMode::AD005));
}

// The writer uses two bytes for each angle, and the reader goes by the length of the record. The
// byte F6 read as signed gives -10; read as unsigned it would be 246.
TEST_F(NelvoFileFormatTest, AxisAnglesInTwoOrFourBytes)
{
    ECGDocument document;
    document.setAutoGlobalEcgParameters(AutoGlobalEcgParameters(150, -150, -32768));
    const QByteArray bytes = m_format.SerializeDocument(document);
    EXPECT_EQ(recordOf(bytes, 2139), le16(150));
    EXPECT_EQ(recordOf(bytes, 2140), le16(-150));
    EXPECT_EQ(recordOf(bytes, 2141), le16(-32768));
    EXPECT_EQ(m_format.DeserializeDocument(bytes).autoGlobalEcgParameters(), AutoGlobalEcgParameters(150, -150, -32768));

    // Four-byte records (older files hold such), a one-byte record read as a
    // signed byte, an empty or missing record as 0.
    const QByteArray other = ContainerBytes()
                                 .add(2139, le32(150))
                                 .add(2140, byteList({0xF6}))
                                 .add(2141, QByteArray())
                                 .bytes();
    EXPECT_EQ(m_format.DeserializeDocument(other).autoGlobalEcgParameters(), AutoGlobalEcgParameters(150, -10, 0));
    EXPECT_EQ(m_format.DeserializeDocument(ContainerBytes().add(2140, le32(-150)).bytes()).autoGlobalEcgParameters(),
              AutoGlobalEcgParameters(0, -150, 0));
}

// Dates are stored without a check and judged on reading: a year before 1800 or after 2100 is
// dropped then, while the record itself is still written. A birth date that is missing or out of
// range reads as the current date, but an acquisition time in that state reads as invalid.
TEST_F(NelvoFileFormatTest, PatientAndStudyDatesThatCannotBeStored)
{
    const QDate today = QDate::currentDate();
    const struct {
        const char* name;
        QDate birth;
        QDateTime acquired;
        bool hasRecord1;
        bool hasRecord11;
        QDate birthRead;
        QDateTime acquiredRead;
    } cases[] = {
        {"valid", QDate(1990, 2, 1), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), true, true,
         QDate(1990, 2, 1), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))},
        {"null dates", QDate(), QDateTime(), false, false, today, QDateTime()},
        {"before 1800", QDate(1799, 5, 5), QDateTime(QDate(1700, 1, 1), QTime(1, 2, 3)), true, true, today,
         QDateTime()},
        {"after 2100", QDate(2101, 1, 1), QDateTime(QDate(2100, 12, 31), QTime(0, 0, 0)), true, true, today,
         QDateTime(QDate(2100, 12, 31), QTime(0, 0, 0))},
    };
    for (const auto& c : cases) {
        ECGDocument document;
        PatientRecord patient;
        patient.setBirthDate(c.birth);
        document.setPatientRecord(patient);
        document.setStudy(ECGStudy(c.acquired, QStringLiteral("Заключение")));
        const QByteArray bytes = m_format.SerializeDocument(document);
        EXPECT_EQ(codesOf(bytes).contains(1), c.hasRecord1) << c.name;
        EXPECT_EQ(codesOf(bytes).contains(11), c.hasRecord11) << c.name;
        const ECGDocument restored = m_format.DeserializeDocument(bytes);
        EXPECT_EQ(restored.patientRecord().birthDate(), c.birthRead) << c.name;
        EXPECT_EQ(restored.study().acquired(), c.acquiredRead) << c.name;
        EXPECT_EQ(restored.study().conclusion(), QStringLiteral("Заключение")) << c.name;
    }
    // The stored order is day, month, year in two bytes, hour, minute, second: 31 is 1F, 12 is 0C,
    // 2023 is 07E7 with the low byte first, then 17 3B 3B for 23:59:59.
    EXPECT_EQ(recordOf(m_format.SerializeDocument([] {
                           ECGDocument document;
                           PatientRecord patient;
                           patient.setBirthDate(QDate(1990, 2, 1));
                           document.setPatientRecord(patient);
                           document.setStudy(ECGStudy(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), QString()));
                           return document;
                       }()),
                       11),
              byteList({0x1F, 0x0C, 0xE7, 0x07, 0x17, 0x3B, 0x3B}));

    // An acquisition record that holds only a date gives no time; a birth
    // record that holds a date and a time gives no date.
    const ECGDocument odd = m_format.DeserializeDocument(
        ContainerBytes().add(11, byteList({1, 2, 0xC6, 7})).add(1, byteList({1, 2, 0xC6, 7, 1, 2, 3})).bytes());
    EXPECT_FALSE(odd.study().acquired().isValid());
    EXPECT_FALSE(odd.patientRecord().birthDate().isValid());
}

TEST_F(NelvoFileFormatTest, SexHeightWeightAndInterpretationCodes)
{
    ECGDocument document;
    PatientRecord patient;
    // 0x1FF keeps its low byte FF, which is read back as a signed number and gives -1. Height and
    // weight use four signed bytes and therefore survive at their extremes.
    patient.setSex(0x1FF); // only the low 8 bits are stored
    patient.setHeight(-5);
    patient.setWeight(2147483647);
    document.setPatientRecord(patient);
    const QByteArray noCodes = m_format.SerializeDocument(document);
    // Record 26 is written even without interpretation codes, with no data in it. The presence is
    // tested first, because empty bytes alone would not show it.
    EXPECT_TRUE(codesOf(noCodes).contains(26));
    EXPECT_TRUE(recordOf(noCodes, 26).isEmpty());
    EXPECT_EQ(recordOf(noCodes, 2), byteList({0xFF}));
    const ECGDocument restored = m_format.DeserializeDocument(noCodes);
    EXPECT_TRUE(restored.getInterpretationCodes().isEmpty());
    EXPECT_EQ(restored.patientRecord().sex(), -1);
    EXPECT_EQ(restored.patientRecord().height(), -5);
    EXPECT_EQ(restored.patientRecord().weight(), 2147483647);

    document.setInterpretaionCodes({0xFFFF, 0, 0x8000, 7});
    const QByteArray withCodes = m_format.SerializeDocument(document);
    EXPECT_EQ(recordOf(withCodes, 26), le16s({0xFFFF, 0, 0x8000, 7}));
    EXPECT_EQ(m_format.DeserializeDocument(withCodes).getInterpretationCodes(),
              (QList<unsigned short>{65535, 0, 32768, 7}));
}

// ---------------------------------------------------------------------------
// The whole record as bytes
// ---------------------------------------------------------------------------

// A small record of the Nab system with respiration, every kind of record
// and analysis values of both sources.
ECGDocument goldenDocument()
{
    std::vector<RecordedSample> samples(12);
    for (int i = 0; i < 12; ++i) {
        RecordedSample& sample = samples[static_cast<std::size_t>(i)];
        // The Nab leads take their samples from the raw channels I, II and III, so what is set
        // here appears in goldenBytes() as Dor, Ant and Inf. The third ramp runs from -20000 to
        // 13000 and stays within 16 bits.
        sample.ecgSample.setValue(Ch::I, static_cast<short>(100 + i));
        sample.ecgSample.setValue(Ch::II, static_cast<short>(-3 * i));
        sample.ecgSample.setValue(Ch::III, static_cast<short>(i * 3000 - 20000));
    }
    samples[0].rheoSample.SetValue(70000);
    samples[8].rheoSample.SetValue(-5);
    samples[2].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
    samples[9].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
    samples[5].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
    samples[7].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWMark4);
    RecordedSampleArray array(LeadSystemConversion(ECGLeadSystems::Nab, true), samples, 500, 8);

    array.setMarkArray(Source::AUTO, Ch::II, ECGLocalMarks::R, {3, 10});
    array.setMarkArray(Source::USER, Ch::Dor, ECGLocalMarks::T, {6});
    array.setNumR(Source::AUTO, Ch::II, 2);
    array.setNumR(Source::USER, Ch::Dor, 1);
    array.setMarkArray(Source::AUTO, ECGGlobalMarks::nQRS, {1, 9});
    array.setMarkArray(Source::USER, ECGGlobalMarks::eT, {11});
    array.setNumQRS(Source::AUTO, 2);
    array.setNumQRS(Source::USER, 3);

    ECGComplexParameters parameters;
    ECGComplexLocalParameters autoV3;
    ECGComplexLocalParameters userAnt;
    for (int t = 0; t < 52; ++t) {
        const auto type = static_cast<LocalType>(t);
        // Types 0 to 25 are durations and get fractions that need the storage in thousandths; from
        // 26 on they are amplitudes and get whole numbers. The value depends on the type, so a
        // parameter stored under a neighbour's code shows up in the bytes.
        autoV3.setParameter(type, t <= 25 ? (t + 1) * 1.5 : -10.0 * t);
        userAnt.setParameter(type, t <= 25 ? (t + 1) * 0.25 : 7.0 * t + 1);
    }
    parameters.insertComplex(Source::AUTO, Ch::V3, 0, autoV3);
    parameters.insertComplex(Source::USER, Ch::Ant, 0, userAnt);
    for (int i = 0; i < 2; ++i) {
        ECGComplexGlobalParameters global;
        global.setParameter(GlobalType::GdP, 100.5 + i);
        global.setParameter(GlobalType::GdPQ, 160.0 + i);
        global.setParameter(GlobalType::GdQRS, 90.25 + i);
        global.setParameter(GlobalType::GdQT, 380.0 + i);
        global.setParameter(GlobalType::GRR, 1000.0 + i);
        global.setParameter(GlobalType::GdQTc, 400.125 + i);
        parameters.insertComplex(Source::AUTO, i, global);
    }
    ECGComplexGlobalParameters userGlobal;
    userGlobal.setParameter(GlobalType::GdQRS, 88.0);
    userGlobal.setParameter(GlobalType::GRR, 990.0);
    parameters.insertComplex(Source::USER, 0, userGlobal);
    // Setting a number for AUTO also sets it for USER: the golden bytes hold 2 for the P and PQ
    // numbers of USER, which are not set here. USER values must therefore be set after the AUTO
    // ones, as with the QRS number 3 and then 5.
    parameters.setStatisticParameter(Source::AUTO, StatType::global_P_number, 2);
    parameters.setStatisticParameter(Source::AUTO, StatType::global_PQ_number, 2);
    parameters.setStatisticParameter(Source::AUTO, StatType::global_QRS_number, 3);
    parameters.setStatisticParameter(Source::USER, StatType::global_QRS_number, 5);
    parameters.setGlobalQtcFormula(Source::AUTO, 1);
    parameters.setGlobalQtcFormula(Source::USER, 2);

    const PatientRecord patient(QStringLiteral("Иван"), QStringLiteral("Петров"), QStringLiteral("Сергеевич"),
                                QStringLiteral("P-42"), 1, QDate(1990, 2, 1), 180, 75, QStringLiteral("аспирин"));
    const DoctorRecord doctor(QStringLiteral("Клиника №1"), QStringLiteral("Dr. Smith"));
    const DeviceRecord device(QStringLiteral("C021234567"), QStringLiteral("Паскер"), QStringLiteral("v0.01"),
                              DeviceFilterState(MainsFilterMode::M60Hz, AntiTremorFilterMode::AT35Hz,
                                                AntiDriftFilterMode::AD005));
    const ECGStudy study(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), QStringLiteral("Норма"));
    return ECGDocument(array, doctor, patient, device, study, AutoGlobalEcgParameters(150, -150, 45),
                       AutoGlobalRheoParameters(18), parameters, ECGIndex::createFromIdent(QStringLiteral("K1700001a")),
                       QStringLiteral("ignored checksum"), {1, 0xFFFF, 513}, QStringLiteral("K1700001a"));
}

// The bytes of goldenDocument(), record by record in the documented order.
QByteArray goldenBytes()
{
    ContainerBytes c;
    // Samples: lead system, frequency, leads in channel order, respiration,
    // hardware marks.
    c.add(22, byteList({1, 30}));
    // The order of the add() calls is part of the expectation. Moving a call changes the expected
    // bytes even if the same records remain.
    c.add(25, le32(500));
    std::vector<int> dor, ant, inf;
    for (int i = 0; i < 12; ++i) {
        dor.push_back(100 + i);
        ant.push_back(-3 * i);
        inf.push_back(i * 3000 - 20000);
    }
    c.add(51, le16s(dor)).add(52, le16s(ant)).add(53, le16s(inf));
    c.add(2137, le32s({70000, -5}));
    // The mark at sample 7 is absent, since HWMark4 has no record, and so is record 57, since no
    // lead break was set.
    c.add(55, le32s({2, 9})).add(56, le32s({5}));
    // Patient.
    c.add(2143, QStringLiteral("Иван")).add(0, QStringLiteral("Петров")).add(2144, QStringLiteral("Сергеевич"));
    c.add(6, QStringLiteral("P-42")).add(5, QStringLiteral("аспирин"));
    c.add(1, byteList({0x01, 0x02, 0xC6, 0x07})).add(2, byteList({1})).add(3, le32(180)).add(4, le32(75));
    // Ident, doctor, device with M60Hz, AT35Hz, AD005.
    c.add(24, QStringLiteral("K1700001a"));
    c.add(7, QStringLiteral("Dr. Smith")).add(8, QStringLiteral("Клиника №1"));
    c.add(10, QStringLiteral("Паскер")).add(9, QStringLiteral("C021234567"));
    c.add(12, byteList({0})).add(13, byteList({1}));
    c.add(14, byteList({0})).add(15, byteList({0})).add(16, byteList({1})).add(17, byteList({0})).add(18, byteList({0}));
    c.add(20, byteList({0})).add(19, byteList({1}));
    // Study, axes, respiration rate, interpretation codes.
    c.add(11, byteList({0x1F, 0x0C, 0xE7, 0x07, 0x17, 0x3B, 0x3B})).add(2142, QStringLiteral("Норма"));
    c.add(2139, le16(150)).add(2140, le16(-150)).add(2141, le16(45));
    c.add(2136, le32(18));
    c.add(26, le16s({1, 0xFFFF, 513}));

    // AUTO blocks: block k starts at 60 + 82 (k - 1); marks at 0..29, the R
    // count at 30, durations 0..25 at 31 + t, amplitudes 26..43 at 31 + t,
    // 45..51 at 30 + t.
    for (int k = 1; k <= 12; ++k) {
        const int start = 60 + 82 * (k - 1);
        if (k == 2)
            c.add(start + 10, le32s({3, 10})); // R marks of lead II
        // The R count is written for all twelve AUTO leads although this record has only the Nab
        // leads; without results it is 0. Lead II is block 2, which starts at 142, so its marks
        // are at 152 and its count of 2 is at 172.
        c.add(start + 30, le32(k == 2 ? 2 : 0));
        if (k == 9) { // one complex on V3
            for (int t = 0; t <= 25; ++t)
                c.add(start + 31 + t, le32(1500 * (t + 1)));
            // Under the block rule type 38 of block 9 would be at 716 + 31 + 38 = 785, but it has
            // the separate code 12575. Type 44 lies outside the blocks, so from type 45 on the
            // offset is one less.
            for (int t = 26; t <= 43; ++t)
                c.add(t == 38 ? 12575 : start + 31 + t, le32(-10 * t));
            for (int t = 45; t <= 51; ++t)
                c.add(start + 30 + t, le32(-10 * t));
        }
    }
    c.add(1043 + 9, le32(-440)); // AUTO aST2 of V3
    // AUTO global durations, statistics, marks, QRS count.
    c.add(1060, le32s({100500, 101500})).add(1061, le32s({160000, 161000}));
    c.add(1062, le32s({90250, 91250})).add(1063, le32s({380000, 381000}));
    c.add(1064, le32(2)).add(1065, le32(2)).add(1066, le32(3)).add(1067, le32(-1));
    c.add(1070, le32s({1, 9}));
    c.add(1073, le32(2));
    // USER blocks of Dor, Ant, Inf, Resp (indexes 1..4); the other indexes
    // have no channel.
    c.add(1074 + 26, le32s({6})); // T marks of Dor
    c.add(1104, le32(1));
    c.add(1186, le32(0));
    for (int t = 0; t <= 25; ++t) // one complex on Ant: codes 1187..1231, then 1248..1253
        c.add(1187 + t, le32(250 * (t + 1)));
    for (int t = 26; t <= 43; ++t)
        c.add(1187 + t, le32(7 * t + 1));
    for (int t = 45; t <= 51; ++t) {
        const int code = 1156 + 30 + t;
        // The block of Ant starts at 1156. Type 45 falls on 1231, the last code before the gap;
        // type 46 would fall on 1232 and moves 16 further to 1248, and type 51 ends at 1253.
        c.add(code >= 1232 ? code + 16 : code, le32(7 * t + 1));
    }
    c.add(1284, le32(0)).add(1366, le32(0));
    // USER globals.
    c.add(2122, le32s({0})).add(2123, le32s({0})).add(2124, le32s({88000})).add(2125, le32s({0}));
    c.add(2126, le32(2)).add(2127, le32(2)).add(2128, le32(5)).add(2129, le32(-1));
    c.add(2134, le32s({11}));
    c.add(2135, le32(3));
    // RR, QTc and the QTc formula of AUTO, then of USER; USER aST2.
    c.add(2163, le32s({1000000, 1001000})).add(2164, le32s({400125, 401125})).add(2165, le32(1));
    c.add(2166, le32s({990000})).add(2167, le32s({0})).add(2168, le32(2));
    // Type 44 of USER lead index k has the code 2168 + k. Ant is index 2, and its value is 7 * 44
    // + 1 = 309.
    c.add(2168 + 2, le32(7 * 44 + 1));
    return c.bytes();
}

TEST_F(NelvoFileFormatTest, HandBuiltRecordSerialisesToTheDocumentedBytes)
{
    const ECGDocument document = goldenDocument();
    const QByteArray expected = goldenBytes();
    const QByteArray actual = m_format.SerializeDocument(document);
    // The record order first: a difference there is easier to read.
    EXPECT_EQ(codesOf(actual), codesOf(expected));
    EXPECT_EQ(actual.size(), expected.size());
    // Compared through a bool so that a difference does not print two whole containers; the checks
    // of codes and size above say more about where it lies.
    EXPECT_TRUE(actual == expected);
    EXPECT_EQ(NelvoFileFormat::instance()->SerializeDocument(document), expected);

    // And the documented bytes read back into the same record.
    const ECGDocument restored = m_format.DeserializeDocument(expected);
    expectSameRecord(restored, document);
    EXPECT_TRUE(restored.importedFileChecksum().isEmpty());
    // The identifier is built from the nine ASCII characters of the ident, placed at the end of
    // the 16 bytes with zeros in front: 4B is "K", 31 is "1", and the last byte 61 is "a".
    EXPECT_EQ(restored.ecgIndex().ecgId(), QUuid(QStringLiteral("00000000-0000-004b-3137-303030303161")));
}

// ---------------------------------------------------------------------------
// Analysis records
// ---------------------------------------------------------------------------

TEST_F(NelvoFileFormatTest, EachAnalysisValueHasItsOwnCode)
{
    const LeadSystemConversion standard(ECGLeadSystems::Standard, true);
    // A case knows how to put one value into a record and how to recognise it after reading. The
    // helper lambdas below build both functions and leave name and code to named(), so that the
    // table stays one line for each entry.
    struct Case {
        const char* name;
        quint16 code;
        std::function<void(RecordedSampleArray&, ECGComplexParameters&)> set;
        std::function<bool(const ECGDocument&)> restored;
    };
    const auto localParameter = [](Source source, Ch lead, LocalType type, double value) {
        // The captures are by value because the functions are called long after the arguments of
        // this helper have gone.
        return Case{nullptr, 0,
                    [=](RecordedSampleArray&, ECGComplexParameters& p) {
                        ECGComplexLocalParameters complex;
                        complex.setParameter(type, value);
                        p.insertComplex(source, lead, 0, complex);
                    },
                    [=](const ECGDocument& d) {
                        return d.complexParameters().getParameterArray(source, lead, type) == QList<double>{value};
                    }};
    };
    const auto localMarks = [](Source source, Ch lead, ECGLocalMarks type) {
        return Case{nullptr, 0,
                    [=](RecordedSampleArray& a, ECGComplexParameters&) { a.setMarkArray(source, lead, type, {4, 2}); },
                    [=](const ECGDocument& d) {
                        return d.sampleArray().getMarkArray(source, lead, type) == QList<int>{4, 2};
                    }};
    };
    const auto named = [](const char* name, quint16 code, Case c) {
        c.name = name;
        c.code = code;
        return c;
    };
    // The gaps of the USER blocks lie at a fixed place in the code range and so at a different
    // offset in each block. Block 5 starts at 1418, so its aS, type 39, would be 1418 + 31 + 39 =
    // 1488; that is the first code left out, and 16 more give 1504.
    const std::vector<Case> cases = {
        named("AUTO P1 of III", 226, localMarks(Source::AUTO, Ch::III, ECGLocalMarks::P1)),
        named("AUTO Ph of III", 227, localMarks(Source::AUTO, Ch::III, ECGLocalMarks::Ph)),
        named("AUTO T2 of V6", 60 + 82 * 11 + 29, localMarks(Source::AUTO, Ch::V6, ECGLocalMarks::T2)),
        named("USER P0 of index 12", 2040, localMarks(Source::USER, Ch::V6, ECGLocalMarks::P0)),
        named("USER dR1 of index 2", 1204, localParameter(Source::USER, Ch::II, LocalType::dR1, 12.5)),
        named("USER dR2 of index 2", 1205, localParameter(Source::USER, Ch::II, LocalType::dR2, 12.5)),
        named("USER dT2 of index 3", 1298, localParameter(Source::USER, Ch::III, LocalType::dT2, 12.5)),
        named("USER dr of index 3", 1299, localParameter(Source::USER, Ch::III, LocalType::dr, 12.5)),
        named("USER ar of index 3", 1317, localParameter(Source::USER, Ch::III, LocalType::ar, -40)),
        named("USER aT2 of index 3", 1333, localParameter(Source::USER, Ch::III, LocalType::aT2, -40)),
        named("USER aTm of index 2", 1253, localParameter(Source::USER, Ch::II, LocalType::aTm, 300)),
        named("USER aS of index 5", 1504, localParameter(Source::USER, Ch::aVL, LocalType::aS, 300)),
        named("USER arh of index 8", 1760, localParameter(Source::USER, Ch::V2, LocalType::arh, 300)),
        named("USER aP of index 11", 2016, localParameter(Source::USER, Ch::V5, LocalType::aP, 300)),
        named("USER ash of index 11", 2027, localParameter(Source::USER, Ch::V5, LocalType::ash, 300)),
        named("AUTO ash of V3", 12575, localParameter(Source::AUTO, Ch::V3, LocalType::ash, -77)),
        named("AUTO ash of V4", 13887, localParameter(Source::AUTO, Ch::V4, LocalType::ash, -77)),
        named("AUTO ash of V5", 60 + 82 * 10 + 69, localParameter(Source::AUTO, Ch::V5, LocalType::ash, -77)),
        named("AUTO aST2 of I", 1044, localParameter(Source::AUTO, Ch::I, LocalType::aST2, 5)),
        named("AUTO aST3 of I", 60 + 75, localParameter(Source::AUTO, Ch::I, LocalType::aST3, 5)),
        named("USER aST2 of index 12", 2180, localParameter(Source::USER, Ch::V6, LocalType::aST2, 5)),
        named("AUTO INTDEF of aVF", 470 + 56, localParameter(Source::AUTO, Ch::aVF, LocalType::INTDEF, 3.5)),
        named("AUTO GRR", 2163,
              Case{nullptr, 0,
                   [](RecordedSampleArray&, ECGComplexParameters& p) {
                       p.setParameterArray(Source::AUTO, GlobalType::GRR, {800.5});
                   },
                   [](const ECGDocument& d) {
                       return d.complexParameters().getParameterArray(Source::AUTO, GlobalType::GRR)
                           == QList<double>{800.5};
                   }}),
        named("USER GdQTc", 2167,
              Case{nullptr, 0,
                   [](RecordedSampleArray&, ECGComplexParameters& p) {
                       p.setParameterArray(Source::USER, GlobalType::GdQTc, {420.0});
                   },
                   [](const ECGDocument& d) {
                       return d.complexParameters().getParameterArray(Source::USER, GlobalType::GdQTc)
                           == QList<double>{420.0};
                   }}),
        named("USER eT marks", 2134,
              Case{nullptr, 0,
                   [](RecordedSampleArray& a, ECGComplexParameters&) {
                       a.setMarkArray(Source::USER, ECGGlobalMarks::eT, {7, 7, 1});
                   },
                   [](const ECGDocument& d) {
                       return d.sampleArray().getMarkArray(Source::USER, ECGGlobalMarks::eT) == QList<int>{7, 7, 1};
                   }}),
    };

    for (const Case& c : cases) {
        ECGDocument document = documentWith(standard);
        RecordedSampleArray array = document.sampleArray();
        ECGComplexParameters parameters;
        c.set(array, parameters);
        document.setSampleArray(array);
        document.setComplexParameters(parameters);

        // A local complex writes one record per type; the one of the case
        // is the only one holding a value other than 0.
        const QByteArray bytes = m_format.SerializeDocument(document);
        std::set<quint16> nonZero;
        for (const quint16 code : analysisCodesOf(bytes)) {
            // A local complex writes a zero for each type it does not set, and the counts and
            // numbers are always there. Once both are filtered out, only the record of the case
            // may remain.
            if (alwaysWrittenAnalysisCodes(12).count(code) == 0 && recordOf(bytes, code) != le32(0))
                nonZero.insert(code);
        }
        EXPECT_EQ(nonZero, std::set<quint16>{c.code}) << c.name;

        // Read from a container holding that record alone.
        const QByteArray single =
            ContainerBytes().add(22, byteList({0, 30})).add(25, le32(500)).add(c.code, recordOf(bytes, c.code)).bytes();
        EXPECT_TRUE(c.restored(m_format.DeserializeDocument(single))) << c.name;
    }

    // Records at the codes that AUTO ash of V3 and V4 would have under the
    // block rule belong to nothing.
    const QByteArray stray = ContainerBytes().add(785, le32(5)).add(867, le32(6)).add(21, byteList({3})).bytes();
    const ECGDocument strayRecord = m_format.DeserializeDocument(stray);
    EXPECT_TRUE(strayRecord.complexParameters() == ECGComplexParameters());
    EXPECT_TRUE(strayRecord.sampleArray().localMarkEntries().isEmpty());
}

TEST_F(NelvoFileFormatTest, AFullRecordUsesEveryAnalysisCodeOnce)
{
    // Every mark type, count and parameter of every lead of both sources.
    const LeadSystemConversion standard(ECGLeadSystems::Standard, false);
    ECGDocument document = documentWith(standard);
    RecordedSampleArray array = document.sampleArray();
    ECGComplexParameters parameters;
    for (const Source source : {Source::AUTO, Source::USER}) {
        for (int lead = 1; lead <= 12; ++lead) {
            // The mark types run from 1 to 30 and the parameter types from 0 to 51. Every value
            // differs from zero, so a value that is lost cannot pass for a default one.
            for (int m = 1; m <= 30; ++m)
                array.setMarkArray(source, static_cast<Ch>(lead), static_cast<ECGLocalMarks>(m), {m});
            ECGComplexLocalParameters complex;
            for (int t = 0; t < 52; ++t)
                complex.setParameter(static_cast<LocalType>(t), t + 1);
            parameters.insertComplex(source, static_cast<Ch>(lead), 0, complex);
        }
        for (const auto mark : {ECGGlobalMarks::nP, ECGGlobalMarks::eP, ECGGlobalMarks::nQRS, ECGGlobalMarks::eQRS,
                                ECGGlobalMarks::eT, ECGGlobalMarks::GlobalMark7, ECGGlobalMarks::HWBeat})
            array.setMarkArray(source, mark, {1});
        ECGComplexGlobalParameters global;
        for (int t = 0; t < 9; ++t)
            global.setParameter(static_cast<GlobalType>(t), 10 + t);
        parameters.insertComplex(source, 0, global);
    }
    document.setSampleArray(array);
    document.setComplexParameters(parameters);

    const QByteArray bytes = m_format.SerializeDocument(document);
    const QList<quint16> codes = codesOf(bytes);
    QList<quint16> analysis;
    for (const quint16 code : codes) {
        if (isAnalysisCode(code))
            analysis.append(code);
    }
    const std::set<quint16> distinct(analysis.begin(), analysis.end());
    // Per source: 12 blocks of 82, 12 aST2, 6 global durations, 4
    // statistics, 5 global marks, the QRS count and the QTc formula.
    EXPECT_EQ(analysis.size(), 2 * (12 * 82 + 12 + 6 + 4 + 5 + 1 + 1));
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(analysis.size()));
    for (const quint16 code : analysis) {
        // These are the four gaps of 16 codes inside the USER blocks 2, 5, 8 and 11. No record may
        // use them, nor the two codes that ash of V3 and V4 would have under the AUTO block rule.
        const bool skipped = (code >= 1232 && code <= 1247) || (code >= 1488 && code <= 1503)
            || (code >= 1744 && code <= 1759) || (code >= 2000 && code <= 2015);
        EXPECT_FALSE(skipped) << code;
        EXPECT_FALSE(code == 785 || code == 867 || (code >= 1056 && code <= 1059)) << code;
    }
    EXPECT_EQ(analysis.first(), 60);
    EXPECT_EQ(analysis.last(), 2180);
    EXPECT_TRUE(distinct.count(2121) && distinct.count(1043) && distinct.count(1074));

    // Everything comes back.
    expectSameRecord(m_format.DeserializeDocument(bytes), [&] {
        // Global marks of other types and global types 1..3 are not kept.
        ECGDocument expected = document;
        RecordedSampleArray kept = expected.sampleArray();
        ECGComplexParameters keptParameters = expected.complexParameters();
        for (const Source source : {Source::AUTO, Source::USER}) {
            kept.setMarkArray(source, ECGGlobalMarks::GlobalMark7, {});
            kept.setMarkArray(source, ECGGlobalMarks::HWBeat, {});
            // The types without a record come back as 0 and not as an empty array, because the
            // complex they belong to still exists through its other values.
            for (const auto type : {GlobalType::GdReserved1, GlobalType::GdReserved2, GlobalType::GdReserved3})
                keptParameters.setParameterArray(source, type, {0.0});
        }
        expected.setSampleArray(kept);
        expected.setComplexParameters(keptParameters);
        return expected;
    }());
}

// Durations are multiplied by 1000 and cut towards zero: -0.0015 becomes -1.5 and then -1. A value
// that does not fit 32 bits, an infinity or a NaN is stored as the smallest 32-bit number.
// 2147483647.9 still fits as an amplitude, since the cut comes before the limit.
TEST_F(NelvoFileFormatTest, ComplexValuesAreStoredTruncatedInThousandthsAndMicrovolts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const qint64 smallest = std::numeric_limits<qint32>::min();
    const struct {
        double value;
        bool duration;
        qint64 stored;
        double readBack;
    } cases[] = {
        {80.0004, true, 80000, 80.0},
        {-0.0015, true, -1, -0.001},
        {0.0009, true, 0, 0.0},
        {2147483.647, true, 2147483647, 2147483.647},
        {2147484.0, true, smallest, -2147483.648},
        {-2147483.648, true, smallest, -2147483.648},
        {nan, true, smallest, -2147483.648},
        {-inf, true, smallest, -2147483.648},
        {123.9, false, 123, 123.0},
        {-123.9, false, -123, -123.0},
        {2147483647.9, false, 2147483647, 2147483647.0},
        {2147483648.0, false, smallest, -2147483648.0},
        {nan, false, smallest, -2147483648.0},
    };
    for (const auto& c : cases) {
        ECGDocument document = documentWith(LeadSystemConversion(ECGLeadSystems::Standard, false));
        ECGComplexParameters parameters;
        const LocalType type = c.duration ? LocalType::QRS : LocalType::aR;
        parameters.setParameterArray(Source::AUTO, Ch::V1, type, {c.value});
        document.setComplexParameters(parameters);
        const QByteArray bytes = m_format.SerializeDocument(document);
        // V1 is block 7 (start 552); QRS (9) sits at 31 + 9, aR (34) at 31 + 34.
        const quint16 code = static_cast<quint16>(552 + 31 + static_cast<int>(type));
        EXPECT_EQ(recordOf(bytes, code), le32(c.stored)) << c.value;
        const QList<double> restored =
            m_format.DeserializeDocument(bytes).complexParameters().getParameterArray(Source::AUTO, Ch::V1, type);
        ASSERT_EQ(restored.size(), 1) << c.value;
        EXPECT_DOUBLE_EQ(restored.first(), c.readBack) << c.value;
    }
}

// Even an unanalysed record has its counts, written as 0, and its statistics and QTc formula
// numbers, written as -1. The number of USER counts follows the lead list, in which respiration
// takes an index and a repeated lead takes two. With Standard and respiration, respiration would
// be the 13th and has none.
TEST_F(NelvoFileFormatTest, RecordWithoutAnalysisResultsWritesOnlyCountsAndNumbers)
{
    const struct {
        LeadSystemConversion conversion;
        int userLeads;
    } cases[] = {
        {LeadSystemConversion(ECGLeadSystems::Standard, true), 12},
        {LeadSystemConversion(ECGLeadSystems::Nab, false), 3},
        {LeadSystemConversion(ECGLeadSystems::Nab, true), 4},
        {LeadSystemConversion(QList<Ch>{Ch::V1, Ch::V1}), 2},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = m_format.SerializeDocument(documentWith(c.conversion));
        EXPECT_EQ(analysisCodesOf(bytes), alwaysWrittenAnalysisCodes(c.userLeads)) << c.userLeads;
        for (const quint16 code : alwaysWrittenAnalysisCodes(c.userLeads)) {
            const bool numberOrFormula = (code >= 1064 && code <= 1067) || (code >= 2126 && code <= 2129)
                || code == 2165 || code == 2168;
            EXPECT_EQ(recordOf(bytes, code), le32(numberOrFormula ? -1 : 0)) << code;
        }
    }
}

TEST_F(NelvoFileFormatTest, PerLeadIndexesOfTheTwoSources)
{
    // Cabrera: AUTO index 4 is aVR, USER index 4 is invAVR.
    ECGDocument cabrera = documentWith(LeadSystemConversion(ECGLeadSystems::Cabrera, false));
    RecordedSampleArray array = cabrera.sampleArray();
    array.setNumR(Source::AUTO, Ch::aVR, 11);
    // The numbers 99 and 98 are set where the source has no index for the lead. They must vanish;
    // finding one of them in a record would mean that the two index rules were mixed up.
    array.setNumR(Source::AUTO, Ch::invAVR, 99); // AUTO has no invAVR
    array.setNumR(Source::USER, Ch::invAVR, 12);
    array.setNumR(Source::USER, Ch::aVR, 98); // not a channel of Cabrera
    cabrera.setSampleArray(array);
    QByteArray bytes = m_format.SerializeDocument(cabrera);
    // AUTO index 4 has its count at 60 + 3 * 82 + 30 = 336 and USER index 4 at 1336 + 30 = 1366.
    // Both belong to the fourth lead, which is aVR for one source and the inverted aVR for the
    // other.
    EXPECT_EQ(recordOf(bytes, 336), le32(11));
    EXPECT_EQ(recordOf(bytes, 1366), le32(12));
    const RecordedSampleArray restored = m_format.DeserializeDocument(bytes).sampleArray();
    EXPECT_EQ(restored.getNumR(Source::AUTO, Ch::aVR), 11);
    EXPECT_EQ(restored.getNumR(Source::USER, Ch::invAVR), 12);
    EXPECT_EQ(restored.getNumR(Source::AUTO, Ch::invAVR), 0);
    EXPECT_EQ(restored.getNumR(Source::USER, Ch::aVR), 0);

    // Nab: USER indexes 1..3, and 4 for respiration when present. A record
    // at index 4 of a Nab file without respiration is not read.
    for (const bool withResp : {false, true}) {
        ECGDocument nab = documentWith(LeadSystemConversion(ECGLeadSystems::Nab, withResp));
        RecordedSampleArray nabArray = nab.sampleArray();
        nabArray.setMarkArray(Source::USER, Ch::Inf, ECGLocalMarks::R, {1});
        nabArray.setMarkArray(Source::USER, Ch::Resp, ECGLocalMarks::R, {2});
        nabArray.setMarkArray(Source::AUTO, Ch::Dor, ECGLocalMarks::R, {3}); // AUTO has no Dor
        nab.setSampleArray(nabArray);
        bytes = m_format.SerializeDocument(nab);
        EXPECT_EQ(recordOf(bytes, 1254 + 10), le32s({1}));
        EXPECT_EQ(codesOf(bytes).contains(1336 + 10), withResp);

        // Built by hand because the writer never produces index 4 for a Nab record without
        // respiration, yet the reader has to ignore it when it is there.
        const ECGDocument back = m_format.DeserializeDocument(
            ContainerBytes()
                .add(22, withResp ? byteList({1, 30}) : byteList({1}))
                .add(25, le32(500))
                .add(1336 + 10, le32s({5}))
                .bytes());
        EXPECT_EQ(back.sampleArray().getMarkArray(Source::USER, Ch::Resp, ECGLocalMarks::R),
                  withResp ? QList<int>{5} : QList<int>{});
        EXPECT_EQ(back.sampleArray().localMarkEntries().size(), withResp ? 1 : 0);
    }

    // Custom: USER index k is the k-th lead of the list that record 22 keeps.
    // Respiration keeps its place in that list; a channel without a byte is
    // not kept and takes no index.
    const struct {
        const char* name;
        QList<Ch> leads;
        QByteArray record22;
        QList<Ch> stored;
    } custom[] = {
        {"respiration in the middle", {Ch::I, Ch::Resp, Ch::V6, Ch::II}, byteList({5, 17, 30, 28, 18}),
         {Ch::I, Ch::Resp, Ch::V6, Ch::II}},
        {"respiration first", {Ch::Resp, Ch::I, Ch::V6, Ch::II}, byteList({5, 30, 17, 28, 18}),
         {Ch::Resp, Ch::I, Ch::V6, Ch::II}},
        {"respiration last", {Ch::I, Ch::V6, Ch::II, Ch::Resp}, byteList({5, 17, 28, 18, 30}),
         {Ch::I, Ch::V6, Ch::II, Ch::Resp}},
        {"channels without a byte", {Ch::S1, Ch::I, Ch::Dor, Ch::Resp, Ch::II}, byteList({5, 17, 30, 18}),
         {Ch::I, Ch::Resp, Ch::II}},
    };
    for (const auto& c : custom) {
        SCOPED_TRACE(c.name);
        ECGDocument document = documentWith(LeadSystemConversion(c.leads));
        RecordedSampleArray leads = document.sampleArray();
        // The number comes from the place in the original list, so it names the lead whatever
        // index it gets. In the last row I, respiration and II hold 21, 23 and 24 and are expected
        // at the indexes 1, 2 and 3.
        const auto countOf = [&c](Ch lead) { return 20 + static_cast<int>(c.leads.indexOf(lead)); };
        for (const Ch lead : c.leads) {
            leads.setNumR(Source::USER, lead, countOf(lead));
            leads.setMarkArray(Source::USER, lead, ECGLocalMarks::Rh, {countOf(lead)});
        }
        document.setSampleArray(leads);
        bytes = m_format.SerializeDocument(document);
        EXPECT_EQ(recordOf(bytes, 22), c.record22);
        for (int k = 1; k <= 12; ++k) {
            const quint16 code = NelvoFileFormat::localKolRCode(Source::USER, k);
            if (k <= c.stored.size())
                EXPECT_EQ(recordOf(bytes, code), le32(countOf(c.stored[k - 1]))) << k;
            else
                EXPECT_FALSE(codesOf(bytes).contains(code)) << k;
        }

        const RecordedSampleArray restored = m_format.DeserializeDocument(bytes).sampleArray();
        EXPECT_EQ(restored.leadSystem(), LeadSystemConversion(c.stored));
        for (const Ch lead : c.stored) {
            const std::string name = LeadSystemConversion::GetChannelName(lead).toStdString();
            EXPECT_EQ(restored.getNumR(Source::USER, lead), countOf(lead)) << name;
            EXPECT_EQ(restored.getMarkArray(Source::USER, lead, ECGLocalMarks::Rh), QList<int>{countOf(lead)})
                << name;
        }
    }
}

// Reads into a record that already holds values. A missing, empty or too short record leaves its
// value as it was, and bytes beyond the last whole value are ignored: the six bytes for P give the
// single mark 5.
TEST_F(NelvoFileFormatTest, ReadingLeavesValuesWhereRecordsAreMissingOrShort)
{
    ECGDocument document = documentWith(LeadSystemConversion(ECGLeadSystems::Standard, false));
    RecordedSampleArray array = document.sampleArray();
    array.setMarkArray(Source::AUTO, Ch::I, ECGLocalMarks::P, {7, 8});
    array.setMarkArray(Source::AUTO, Ch::I, ECGLocalMarks::Q, {9});
    array.setNumR(Source::AUTO, Ch::II, 4);
    array.setNumQRS(Source::AUTO, 20);
    array.setNumQRS(Source::USER, 21);
    document.setSampleArray(array);
    ECGComplexParameters parameters;
    parameters.setStatisticParameter(Source::AUTO, StatType::global_QT_number, 40);
    parameters.setParameterArray(Source::USER, GlobalType::GdQT, {1.0, 2.0});
    document.setComplexParameters(parameters);

    cardioFile file = containerOf(ContainerBytes()
                                      .add(61, byteList({5, 0, 0, 0, 9, 9})) // P of I: one mark
                                      .add(66, byteList({1, 2, 3})) // Q of I: too short
                                      .add(172, byteList({1, 2})) // R count of II: too short
                                      .add(1073, le32(10)) // AUTO QRS count, no USER record
                                      .add(1064, le32(6)) // AUTO P number, no USER record
                                      .add(2125, QByteArray()) // USER GdQT: empty
                                      .add(2165, le32(3)) // AUTO QTc formula only
                                      .bytes());
    m_format.handleDocumentData(file, document, NelvoFileFormat::ReadDocumentData);

    const RecordedSampleArray read = document.sampleArray();
    EXPECT_EQ(read.getMarkArray(Source::AUTO, Ch::I, ECGLocalMarks::P), QList<int>{5});
    EXPECT_EQ(read.getMarkArray(Source::AUTO, Ch::I, ECGLocalMarks::Q), QList<int>{9});
    EXPECT_EQ(read.getNumR(Source::AUTO, Ch::II), 4);
    EXPECT_EQ(read.getNumQRS(Source::AUTO), 10);
    // USER had 21 and the file holds no USER count, yet 10 is expected: the AUTO value is passed
    // on to USER as well. The same holds for the P number and the QTc formula below, so on reading
    // AUTO has to come before USER.
    EXPECT_EQ(read.getNumQRS(Source::USER), 10);
    const ECGComplexParameters readParameters = document.complexParameters();
    EXPECT_EQ(readParameters.getStatisticParameter(Source::AUTO, StatType::global_P_number), 6);
    EXPECT_EQ(readParameters.getStatisticParameter(Source::USER, StatType::global_P_number), 6);
    EXPECT_EQ(readParameters.getStatisticParameter(Source::USER, StatType::global_QT_number), 40);
    EXPECT_EQ(readParameters.getParameterArray(Source::USER, GlobalType::GdQT), (QList<double>{1.0, 2.0}));
    EXPECT_EQ(readParameters.getGlobalQtcFormula(Source::AUTO), 3);
    EXPECT_EQ(readParameters.getGlobalQtcFormula(Source::USER), 3);
}

TEST_F(NelvoFileFormatTest, OtherModesTouchNeitherContainerNorRecord)
{
    const ECGDocument original = randomrecord::makeDocument(7, LeadSystemConversion(ECGLeadSystems::Standard, true));
    const QByteArray bytes = m_format.SerializeDocument(original);
    // Neither reading nor writing is selected by these modes. The container is compared as saved
    // bytes, and an empty one must gain no records.
    for (const int mode : {0, 3, -1}) {
        cardioFile file = containerOf(bytes);
        ECGDocument document = original;
        m_format.handleDocumentData(file, document, mode);
        EXPECT_EQ(file.saveToBuffer(), bytes) << mode;
        EXPECT_TRUE(document.sampleArray() == original.sampleArray()) << mode;
        EXPECT_TRUE(document.complexParameters() == original.complexParameters()) << mode;

        cardioFile empty;
        ECGDocument untouched = original;
        m_format.handleDocumentData(empty, untouched, mode);
        EXPECT_TRUE(empty.records().empty()) << mode;
    }
}

// These helpers follow a simpler rule than the mapping used for files, and the two must not be
// exchanged. They keep aST2 inside the block, have no code for aST4, count USER leads from 0 and
// skip no codes: aTm of index 1 is 1156 + 81 = 1237. 0xFFFF stands for no code.
TEST_F(NelvoFileFormatTest, OlderCodeAndSixteenBitHelpersKeepTheirOwnRules)
{
    const struct {
        LocalType type;
        bool user;
        int lead; // a channel for AUTO, an index for USER
        quint16 code;
    } cases[] = {
        {LocalType::QT, false, static_cast<int>(Ch::I), 92},
        {LocalType::aTm, false, static_cast<int>(Ch::V6), 1043},
        {LocalType::aST2, false, static_cast<int>(Ch::I), 135}, // the mapping uses 1044
        {LocalType::aST3, false, static_cast<int>(Ch::I), 136}, // the mapping uses 135
        {LocalType::aST4, false, static_cast<int>(Ch::I), 0xFFFF},
        {LocalType::QT, false, static_cast<int>(Ch::invAVR), 0xFFFF},
        {LocalType::dR1, true, 1, 1204},
        {LocalType::aTm, true, 1, 1237}, // the mapping skips to 1253
        {LocalType::RR, true, 11, 2071},
        {LocalType::RR, true, 12, 0xFFFF},
        {LocalType::RR, true, -1, 0xFFFF},
    };
    for (const auto& c : cases) {
        const quint16 code = c.user ? m_format.calculateLocalComplexParameterCode(c.type, c.lead)
                                    : m_format.calculateLocalComplexParameterCode(c.type, static_cast<Ch>(c.lead));
        EXPECT_EQ(code, c.code) << static_cast<int>(c.type) << " " << c.lead;
    }

    cardioFile file;
    m_format.writeComplexParameterArray(file, 500, {});
    EXPECT_TRUE(file.records().empty());
    m_format.writeComplexParameterArray(file, 500, {80.0004, -0.0015, 40.0});
    // Values are stored in thousandths but in 16 bits, so larger ones wrap: 80000 - 65536 = 14464
    // and 40000 - 65536 = -25536. Reading divides by 1000 and returns the wrapped values, not the
    // original ones.
    EXPECT_EQ(file.getShortArrayRecord(500), (std::vector<int16_t>{14464, -1, -25536}));
    EXPECT_EQ(m_format.readComplexParameterArray(file, 500), (QList<double>{14.464, -0.001, -25.536}));
    EXPECT_TRUE(m_format.readComplexParameterArray(file, 501).isEmpty());
}

// Lead indexes run from 1 to 12 and offsets from 0 to 81; the rows on both sides of each limit
// must give 0xFFFF. The check has to come before the start table is used, since -5 or 13 would lie
// outside it.
TEST_F(NelvoFileFormatTest, BlockCodesExistOnlyForLeadIndexesAndOffsetsOfABlock)
{
    const struct {
        Source source;
        int leadIndex;
        int offset;
        quint16 code;
    } cases[] = {
        {Source::AUTO, 1, 0, 60},       {Source::AUTO, 12, 81, 1043},  {Source::AUTO, 9, 69, 12575},
        {Source::AUTO, 10, 69, 13887},  {Source::USER, 1, 0, 1074},    {Source::USER, 2, 76, 1248},
        {Source::USER, 12, 81, 2121},   {Source::AUTO, 0, 0, 0xFFFF},  {Source::AUTO, 13, 0, 0xFFFF},
        {Source::USER, 0, 0, 0xFFFF},   {Source::USER, 13, 0, 0xFFFF}, {Source::USER, -5, 3, 0xFFFF},
        {Source::USER, 1, -1, 0xFFFF},  {Source::AUTO, 1, 82, 0xFFFF}, {Source::USER, 12, 82, 0xFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NelvoFileFormat::leadBlockCode(c.source, c.leadIndex, c.offset), c.code)
            << static_cast<int>(c.source) << " " << c.leadIndex << " " << c.offset;
    }
}

TEST_F(NelvoFileFormatTest, SharedCodeTableNamesEveryAnalysisRecord)
{
    // Per-lead codes: marks, the R count and every parameter type, with aST2
    // outside the blocks and AUTO ash of V3 and V4 outside the block rule.
    const struct {
        Source source;
        int leadIndex;
        int mark; // 0: none
        int type; // -1: none, -2: the R count
        quint16 code;
    } cases[] = {
        {Source::AUTO, 1, 1, -1, 60},      {Source::AUTO, 3, 3, -1, 226},    {Source::AUTO, 12, 30, -1, 991},
        {Source::USER, 2, 30, -1, 1185},   {Source::AUTO, 1, 0, -2, 90},     {Source::USER, 5, 0, -2, 1448},
        {Source::AUTO, 1, 0, 0, 91},       {Source::AUTO, 9, 0, 38, 12575},  {Source::AUTO, 10, 0, 38, 13887},
        {Source::USER, 9, 0, 38, 1847},    {Source::AUTO, 1, 0, 44, 1044},   {Source::AUTO, 12, 0, 44, 1055},
        {Source::USER, 1, 0, 44, 2169},    {Source::USER, 12, 0, 44, 2180},  {Source::AUTO, 1, 0, 45, 135},
        {Source::AUTO, 1, 0, 46, 136},     {Source::USER, 2, 0, 45, 1231},   {Source::USER, 2, 0, 46, 1248},
        {Source::USER, 5, 0, 39, 1504},    {Source::AUTO, 0, 1, -1, 0xFFFF}, {Source::USER, 13, 0, -2, 0xFFFF},
        {Source::AUTO, 13, 0, 44, 0xFFFF}, {Source::AUTO, 1, 31, -1, 0xFFFF}, {Source::AUTO, 1, 0, 52, 0xFFFF},
    };
    for (const auto& c : cases) {
        quint16 code = 0;
        if (c.mark > 0)
            code = NelvoFileFormat::localMarkCode(c.source, c.leadIndex, static_cast<ECGLocalMarks>(c.mark));
        else if (c.type == -2)
            code = NelvoFileFormat::localKolRCode(c.source, c.leadIndex);
        else
            code = NelvoFileFormat::localParameterCode(c.source, c.leadIndex, static_cast<LocalType>(c.type));
        EXPECT_EQ(code, c.code) << static_cast<int>(c.source) << " " << c.leadIndex << " " << c.mark << " "
                                << c.type;
    }

    // The global codes of both sources.
    const auto& autoCodes = NelvoFileFormat::globalCodes(Source::AUTO);
    const auto& userCodes = NelvoFileFormat::globalCodes(Source::USER);
    EXPECT_EQ(autoCodes.durations, (std::array<quint16, 4>{1060, 1061, 1062, 1063}));
    EXPECT_EQ(userCodes.marks, (std::array<quint16, 5>{2130, 2131, 2132, 2133, 2134}));
    // The single codes are compared as one tuple, so that two fields exchanged in the table are
    // found as well as a wrong number.
    EXPECT_EQ(std::make_tuple(autoCodes.qrsCount, autoCodes.rr, autoCodes.qtc, autoCodes.qtcFormula),
              std::make_tuple(quint16(1073), quint16(2163), quint16(2164), quint16(2165)));
    EXPECT_EQ(std::make_tuple(userCodes.qrsCount, userCodes.rr, userCodes.qtc, userCodes.qtcFormula),
              std::make_tuple(quint16(2135), quint16(2166), quint16(2167), quint16(2168)));
    EXPECT_TRUE(NelvoFileFormat::isDurationType(LocalType::INTDEF));
    EXPECT_FALSE(NelvoFileFormat::isDurationType(LocalType::aIzol));
}

TEST_F(NelvoFileFormatTest, StoredDurationsReadAndWrittenAgainKeepTheirValue)
{
    // Read back as d / 1000, a stored duration d times 1000 can fall a unit
    // of rounding below d (1001 gives 1000.9999999999999); it must still be
    // stored as d, or every save would lose a thousandth.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<qint32> any(std::numeric_limits<qint32>::min() + 1,
                                              std::numeric_limits<qint32>::max());
    std::vector<qint32> values{1001, -1001, 2147483647, -2147483647, 0, 1, -1, 999999};
    for (int i = 0; i < 200000; ++i)
        values.push_back(any(random));
    for (const qint32 stored : values) {
        // ASSERT stops at the first value that fails; with more than 200000 values, EXPECT could
        // fill the log with the same error.
        ASSERT_EQ(NelvoFileFormat::encodeDuration(NelvoFileFormat::decodeDuration(stored)), stored) << stored;
        ASSERT_EQ(NelvoFileFormat::encodeAmplitude(NelvoFileFormat::decodeAmplitude(stored)), stored) << stored;
    }
    // Truncation stays truncation away from whole numbers.
    EXPECT_EQ(NelvoFileFormat::encodeDuration(1.0009999), 1000);
    EXPECT_EQ(NelvoFileFormat::encodeDuration(-1.0009999), -1000);

    // Through the whole format: a real-looking duration survives a reading
    // and a writing.
    ECGDocument document = documentWith(LeadSystemConversion(ECGLeadSystems::Standard, false));
    ECGComplexParameters parameters;
    parameters.setParameterArray(Source::AUTO, Ch::I, LocalType::QRS, {1.001, 0.007, 83.123});
    document.setComplexParameters(parameters);
    const QByteArray first = m_format.SerializeDocument(document);
    // The second container is written from what was read of the first, so a loss of one thousandth
    // in each pass would show as a difference between the two.
    const QByteArray second = m_format.SerializeDocument(m_format.DeserializeDocument(first));
    EXPECT_EQ(recordOf(first, 60 + 31 + 9), le32s({1001, 7, 83123}));
    EXPECT_EQ(recordOf(second, 60 + 31 + 9), recordOf(first, 60 + 31 + 9));
}

// ---------------------------------------------------------------------------
// Every sample of a recording, read and saved again
// ---------------------------------------------------------------------------

// The raw value of channel `raw` at sample `i`, and the respiration value k,
// as the recordings below hold them.
short leadValue(int raw, int i)
{
    // The remainder lies between 0 and 60000, so values run from -30000 to 30000 and fit into a
    // short. Leads are shifted by 2011 against each other and samples by 37, so that a wrong lead
    // or a shift by one sample is found.
    return static_cast<short>((raw * 2011 + i * 37) % 60001 - 30000);
}

int respirationValue(int k)
{
    // Above 65535 throughout, so a value cut to 16 bits cannot pass.
    return 200000 + 13 * k;
}

// Twelve leads of `length` samples at 500 Hz with `respirationCount`
// respiration values, one in every 8th sample from the first.
ECGDocument recordingOf(int length, int respirationCount)
{
    std::vector<RecordedSample> samples(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        for (int raw = 1; raw <= 12; ++raw)
            samples[static_cast<std::size_t>(i)].ecgSample.setValue(static_cast<Ch>(raw), leadValue(raw, i));
        // The count may be lower than the number of places. 5004 samples have places at 0, 8 and
        // so on up to 5000, which makes 626; with a count of 625 the last place stays without a
        // value.
        if (i % 8 == 0 && i / 8 < respirationCount)
            samples[static_cast<std::size_t>(i)].rheoSample.SetValue(respirationValue(i / 8));
    }
    ECGDocument document;
    document.setSampleArray(
        RecordedSampleArray(LeadSystemConversion(ECGLeadSystems::Standard, true), samples, 500, 8));
    return document;
}

// Checks a record read back against the values above, sample by sample.
void expectRecording(const RecordedSampleArray& array, int length, int respirationCount, const char* when)
{
    SCOPED_TRACE(when);
    ASSERT_EQ(array.numECGSamples(), length);
    // Mismatches are counted and reported once, because a shifted lead would otherwise print
    // thousands of messages. The value read is also taken from a raw channel, so no lead
    // conversion can hide an error.
    int wrong = 0;
    for (int raw = 1; raw <= 12; ++raw) {
        const std::vector<short> values = array.ReadECGRawChannel(static_cast<Ch>(raw));
        for (int i = 0; i < length; ++i)
            wrong += values[static_cast<std::size_t>(i)] != leadValue(raw, i);
    }
    EXPECT_EQ(wrong, 0) << "lead values differ";
    for (int i = 0; i < length; ++i) {
        const RheoSample& rheo = array.samples()[i].rheoSample;
        const bool expected = i % 8 == 0 && i / 8 < respirationCount;
        ASSERT_EQ(rheo.isValid(), expected) << "sample " << i;
        if (expected) {
            ASSERT_EQ(rheo.value(), respirationValue(i / 8)) << "sample " << i;
        }
    }
}

// The lengths lie on and around multiples of 8, where rounding to whole respiration steps would
// cut samples from the end. 5001 samples need 626 places, one more than 5000, and the last of them
// covers a single sample.
TEST_F(NelvoFileFormatTest, EveryLeadSampleSurvivesReadingAndSavingAgain)
{
    const struct {
        const char* name;
        int length;
        int respirationCount;
    } cases[] = {
        {"a multiple of 8", 5000, 625},
        {"one sample more", 5001, 626},
        {"four samples more", 5004, 626},
        {"seven samples more", 5007, 626},
        {"the demo device's 10 s: the last respiration value had not come", 5004, 625},
        {"no respiration value in the last step", 5000, 624},
        {"a short record", 3, 1},
        {"a short record whose respiration ended early", 12, 1},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Length and respiration count together make the file name unique, since some rows share
        // one of the two.
        const QString path = folder.filePath(QStringLiteral("%1-%2.iecg").arg(c.length).arg(c.respirationCount));
        FileDocumentContainer file(path, &m_format);
        file.SaveDocument(recordingOf(c.length, c.respirationCount));

        // Each lead record of the file holds every sample, two bytes each.
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        written.close();
        // The sizes are checked in the file itself, two bytes for each lead sample and four for
        // each respiration value. A writer and a reader that both drop the tail would otherwise
        // agree with each other.
        EXPECT_EQ(recordOf(bytes, 27).size(), 2 * c.length);
        EXPECT_EQ(recordOf(bytes, 2137).size(), 4 * c.respirationCount);

        const ECGDocument read = file.LoadDocument();
        expectRecording(read.sampleArray(), c.length, c.respirationCount, "read");

        // Saved again over the same file, as "Сохранить" does after an edit.
        ECGDocument edited = read;
        PatientRecord patient = edited.patientRecord();
        patient.setFamilyName(QStringLiteral("Иванова"));
        edited.setPatientRecord(patient);
        file.SaveDocument(edited);
        const ECGDocument readAgain = file.LoadDocument();
        expectRecording(readAgain.sampleArray(), c.length, c.respirationCount, "read again");
        EXPECT_EQ(readAgain.patientRecord().familyName(), QStringLiteral("Иванова"));
    }
}

// ---------------------------------------------------------------------------
// ---------------------------------------------------------------------------
// Round trip of random records
// ---------------------------------------------------------------------------

struct RoundTripCase
{
    // The name becomes part of the test name, and GoogleTest accepts only letters, digits and
    // underscores there. It also has to be unique in the list.
    const char* name;
    LeadSystemConversion conversion;
};

class NelvoFileFormatRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
protected:
    LogCapture m_log;
};

TEST_P(NelvoFileFormatRoundTrip, RandomRecordsComeBackEqual)
{
    NelvoFileFormat format;
    for (quint32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // The seed is fixed by the loop and the factor, so a failure can be repeated from the
        // traced number.
        const ECGDocument original = randomrecord::makeDocument(seed * 7919u, GetParam().conversion);
        const QByteArray bytes = format.SerializeDocument(original);
        ASSERT_FALSE(bytes.isEmpty());
        const ECGDocument restored = format.DeserializeDocument(bytes);
        expectSameRecord(restored, original);
        // Writing the restored record gives the same bytes again.
        EXPECT_TRUE(format.SerializeDocument(restored) == bytes);
    }
}

// The custom lists put respiration first, in the middle and last, because its place decides the
// USER indexes of the leads after it. The two long lists go beyond twelve entries, the number of
// USER indexes, and the last one also repeats V1.
INSTANTIATE_TEST_SUITE_P(
    LeadSystems, NelvoFileFormatRoundTrip,
    ::testing::Values(RoundTripCase{"Standard", LeadSystemConversion(ECGLeadSystems::Standard, false)},
                      RoundTripCase{"StandardResp", LeadSystemConversion(ECGLeadSystems::Standard, true)},
                      RoundTripCase{"Cabrera", LeadSystemConversion(ECGLeadSystems::Cabrera, false)},
                      RoundTripCase{"CabreraResp", LeadSystemConversion(ECGLeadSystems::Cabrera, true)},
                      RoundTripCase{"Nab", LeadSystemConversion(ECGLeadSystems::Nab, false)},
                      RoundTripCase{"NabResp", LeadSystemConversion(ECGLeadSystems::Nab, true)},
                      RoundTripCase{"Custom", LeadSystemConversion(QList<Ch>{Ch::V5, Ch::invAVR, Ch::I, Ch::aVR})},
                      RoundTripCase{"CustomRespLast", LeadSystemConversion(QList<Ch>{Ch::I, Ch::V6, Ch::II, Ch::Resp})},
                      RoundTripCase{"CustomRespMiddle",
                                    LeadSystemConversion(QList<Ch>{Ch::I, Ch::Resp, Ch::V6, Ch::II})},
                      RoundTripCase{"CustomRespFirst",
                                    LeadSystemConversion(QList<Ch>{Ch::Resp, Ch::I, Ch::V6, Ch::II})},
                      RoundTripCase{"CustomLongRespInside",
                                    LeadSystemConversion(QList<Ch>{Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF,
                                                                   Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::Resp,
                                                                   Ch::V6})},
                      RoundTripCase{"CustomLongResp",
                                    LeadSystemConversion(QList<Ch>{Ch::I, Ch::II, Ch::III, Ch::aVR, Ch::aVL, Ch::aVF,
                                                                   Ch::V1, Ch::V2, Ch::V3, Ch::V4, Ch::V5, Ch::V6,
                                                                   Ch::invAVR, Ch::V1, Ch::Resp})}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Damaged input, threads, temporary files
// ---------------------------------------------------------------------------

TEST_F(NelvoFileFormatTest, DamagedContainersAreRefusedAndAWholeOneWithATailIsRead)
{
    const ECGDocument original = goldenDocument();
    const QByteArray bytes = m_format.SerializeDocument(original);

    // Leftover bytes after a complete container (as files of older writers
    // have), shorter and longer than a record head: the record is read.
    expectSameRecord(m_format.DeserializeDocument(bytes + QByteArray("old file tail")), original);
    // The length is given explicitly, since a plain string literal of zero bytes would end at the
    // first of them and add nothing.
    expectSameRecord(m_format.DeserializeDocument(bytes + QByteArray("\0\0", 2)), original);

    QByteArray badCrc = bytes;
    badCrc[badCrc.size() - 1] = static_cast<char>(badCrc.at(badCrc.size() - 1) ^ 0x55);
    QByteArray flipped = bytes;
    flipped[bytes.size() / 2] = static_cast<char>(flipped.at(bytes.size() / 2) ^ 0x10);
    // Three bytes into the doctor's name, so the cut falls within the data of a record and its
    // length field promises more than is left.
    const int insideDoctor = bytes.indexOf(QStringLiteral("Dr. Smith").toUtf8()) + 3;
    QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    QByteArray random(4096, '\0');
    std::mt19937 generator(4096u);
    for (char& byte : random)
        byte = static_cast<char>(generator() & 0xFF);
    random[0] = '\x01'; // passes the version byte, fails later
    const struct
    {
        const char* what;
        QByteArray bytes;
    } damaged[] = {
        {"empty", QByteArray()},
        {"four bytes", bytes.left(4)},
        {"a failed checksum", badCrc},
        {"a flipped bit", flipped},
        {"cut inside the doctor's records", bytes.left(insideDoctor)},
        {"cut before the checksum", bytes.left(bytes.size() - 4)},
        {"cut one byte short", bytes.left(bytes.size() - 1)},
        {"another version", QByteArray(1, '\x07') + bytes.mid(1)},
        {"a PDF", pdf},
        {"random bytes after the version byte", random},
        {"ones", QByteArray(64, '\x01')},
        {"a checksum after a tail", bytes.left(bytes.size() - 4) + QByteArray("tail") + bytes.right(4)},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        try {
            m_format.DeserializeDocument(c.bytes);
            ADD_FAILURE() << "read as a record";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), NelvoFileFormat::DamagedContainerMessage);
        }
    }

    // A whole container without samples is a record without samples.
    const ECGDocument empty
        = m_format.DeserializeDocument(ContainerBytes().add(0, QStringLiteral("Иванов")).bytes());
    EXPECT_TRUE(empty.sampleArray().isEmpty());
    EXPECT_EQ(empty.patientRecord().familyName(), QStringLiteral("Иванов"));
}

TEST_F(NelvoFileFormatTest, MutatedFilesNeverCrash)
{
    // Valid files of several lead systems, mutated in bounded, seeded ways;
    // reading them raises nothing but the lead-system refusal, and what is
    // read can be written again.
    std::vector<QByteArray> seeds;
    seeds.push_back(goldenBytes());
    seeds.push_back(m_format.SerializeDocument(
        randomrecord::makeDocument(11, LeadSystemConversion(QList<Ch>{Ch::I, Ch::invAVR, Ch::Resp}), 40)));
    seeds.push_back(
        m_format.SerializeDocument(randomrecord::makeDocument(12, LeadSystemConversion(ECGLeadSystems::Cabrera, true), 40)));

    // The fixed seed makes each run try the same mutations on a given platform. The 600 rounds are
    // shared equally by the three starting files.
    std::mt19937 random(20240611u);
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int refused = 0;
    int read = 0;
    for (int round = 0; round < 600; ++round) {
        QByteArray bytes = seeds[static_cast<std::size_t>(round) % seeds.size()];
        const int mutations = between(1, 4);
        for (int m = 0; m < mutations && !bytes.isEmpty(); ++m) {
            const int position = between(0, bytes.size() - 1);
            switch (between(0, 6)) {
            case 0: // flip a byte
                bytes[position] = static_cast<char>(between(0, 255));
                break;
            case 1: // cut the end
                bytes.truncate(position);
                break;
            case 2: // drop a piece
                bytes.remove(position, between(1, 16));
                break;
            case 3: // insert bytes
                bytes.insert(position, QByteArray(between(1, 8), static_cast<char>(between(0, 255))));
                break;
            case 4: // duplicate a piece
                bytes.insert(position, bytes.mid(between(0, bytes.size() - 1), between(1, 40)));
                break;
            case 5: { // a record length field made huge or off by a little
                const int quote = bytes.indexOf("\x22\x3A\x20\x22", position);
                if (quote >= 0 && quote + 8 <= bytes.size()) {
                    // The length field begins four bytes after the quote found, behind 22 3A 20
                    // 22. The huge value is close to the largest int, so adding it to a position
                    // would overflow; the small ones make the record end too early or too late.
                    const qint64 length = between(0, 1) ? 0x7FFFFFF0 : between(0, 20);
                    bytes.replace(quote + 4, 4, le32(length));
                }
                break;
            }
            default: { // a record 22 with another code or channel list
                const QByteArray record22 = byteList({0x22, 22, 0, 0x22, 0x3A, 0x20, 0x22});
                const int at = bytes.indexOf(record22);
                if (at >= 0 && at + 12 <= bytes.size())
                    bytes[at + 11] = static_cast<char>(between(0, 8));
                break;
            }
            }
        }
        try {
            const ECGDocument document = m_format.DeserializeDocument(bytes);
            // Counted before the record is written again. If the writing raised the same
            // exception, both counters would go up and the sum of 600 below would not hold. An
            // exception of another type is not caught and fails the test.
            ++read;
            m_format.SerializeDocument(document);
        } catch (const std::invalid_argument&) {
            ++refused;
        }
    }
    EXPECT_EQ(read + refused, 600);
    // Most mutations break the checksum; those that keep a whole container
    // (a changed record 22 only, a tail after the checksum) are read.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 300);
}

// The expected bytes are made before any thread starts, and the documents are only read after
// that. Each thread counts its failures in an element of its own, so no lock is needed, and the
// result is checked once all have been joined.
TEST_F(NelvoFileFormatTest, SharedInstanceServesSeveralThreadsAtOnce)
{
    NelvoFileFormat* shared = NelvoFileFormat::instance();
    std::vector<ECGDocument> documents;
    std::vector<QByteArray> expected;
    for (quint32 seed = 0; seed < 4; ++seed) {
        documents.push_back(randomrecord::makeDocument(100 + seed, LeadSystemConversion(ECGLeadSystems::Standard, true)));
        expected.push_back(shared->SerializeDocument(documents.back()));
    }
    std::vector<int> failures(documents.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < documents.size(); ++t) {
        // The index is captured by value because the loop changes it, and ends its life, while the
        // threads are still running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                const QByteArray bytes = shared->SerializeDocument(documents[t]);
                if (bytes != expected[t])
                    ++failures[t];
                if (!shared->DeserializeDocument(bytes).checkCompare(documents[t]).isOK())
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(documents.size(), 0));
}

TEST_F(NelvoFileFormatTest, SerialisingLeavesNothingInTheTemporaryDirectory)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A null result means that the variable was not set, which differs from being set to an empty
    // text. The restoring code below needs the difference to choose between removing it and
    // setting it again.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", root.path().toLocal8Bit());
    QByteArray bytes;
    {
        // The path root applies only within this block, so it ends before the directory is
        // inspected. The environment is restored before the checks as well.
        EnvironmentSettingsSource::ScopedPathRoot paths(root.path());
        bytes = m_format.SerializeDocument(goldenDocument());
    }
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);

    EXPECT_EQ(bytes, goldenBytes());
    // Hidden entries are included because temporary files may have names that begin with a dot,
    // and a plain listing would miss them.
    EXPECT_TRUE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

} // namespace
