/*
 * Checks MITBIHFileExporter by rebuilding the expected WFDB header lines, checksums and sample
 * bytes from a known waveform and comparing them with the output. The expected values come from
 * rawValue(), which makeDocument() also uses to fill the record, and pass through written()
 * wherever the exporter clamps. One test writes the header and signal file to a temporary folder
 * and reads them back with the wfdbtest reader. The last two tests check that reader by itself,
 * because the round trip proves nothing if the reader is wrong.
 */
#include "files/mitbihfileexporter.h"

#include "model/ecgdocument.h"
#include "model/leadsystemconversion.h"
#include "model/recordedsamplearray.h"

#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The position in this table is the raw channel number c that rawValue() takes, so the order
// matters: aVR is 3 and V2 is 7, and the tests below use those numbers directly.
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

// Sample s, raw channel c (0-based): a different wave per channel that also
// reaches both ends of the 16-bit range.
short rawValue(int s, int c)
{
    if (s == 0 && c == 3)
        return -32768; // aVR, which Cabrera inverts
    if (s == 3)
        return c % 2 == 0 ? 32767 : -32768;
    // The sine gives at most 1500 and the offset at most 1100 (c = 11), so the result stays within
    // 2600 of zero and the cast to short loses nothing. The offset also keeps the channels apart
    // at s = 0: V2 starts at -700.
    return static_cast<short>(std::lround(1500 * std::sin(s / (7.0 + c)) - 100 * c));
}

// Fills all twelve raw channels whatever the conversion lists, because derived leads such as
// invAVR are computed from them on reading. Every sample also gets a respiration value (step 1),
// so a test can see that the exporter leaves respiration out. A count of 0 gives a record without
// samples.
ECGDocument makeDocument(const LeadSystemConversion& conversion, int count, int frequency)
{
    std::vector<RecordedSample> samples(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        for (int c = 0; c < 12; ++c)
            samples[static_cast<std::size_t>(s)].ecgSample[StandardLeads[c]] = rawValue(s, c);
        samples[static_cast<std::size_t>(s)].rheoSample.SetValue(s);
    }
    ECGDocument document;
    document.setSampleArray(RecordedSampleArray(conversion, samples, frequency, 1));
    return document;
}

// A value as the exporter writes it: WFDB reads -32768 as "no sample".
int written(int value)
{
    return qBound(-32767, value, 32767);
}

QStringList headerLines(const QByteArray& header)
{
    QStringList lines = QString::fromLatin1(header).split(QStringLiteral("\r\n"));
    // Splitting text that ends with CR LF leaves one empty string at the end, which is removed
    // here so that the size equals the number of header lines. EXPECT is used because ASSERT
    // returns void and would not compile in a function with a result.
    EXPECT_EQ(lines.takeLast(), QString()) << "header must end with CR LF";
    return lines;
}

} // namespace

TEST(MITBIHFileExporter, TwelveLeadRecordGivesHeaderAndSignalFile)
{
    const MITBIHFileExporter exporter;
    const ECGDocument document
        = makeDocument(LeadSystemConversion(ECGLeadSystems::Standard, true), 8000, 800);

    const QByteArray header = exporter.headerContents(document, "rec", "rec.dat");
    EXPECT_EQ(header.count('\n'), header.count("\r\n")) << "every line ends with CR LF";
    const QStringList lines = headerLines(header);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "rec 12 800 8000");

    const QStringList descriptions
        = { "MLI", "MLII", "MLIII", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6" };
    for (int c = 0; c < 12; ++c) {
        std::vector<int> values;
        for (int s = 0; s < 8000; ++s)
            values.push_back(written(rawValue(s, c)));
        EXPECT_EQ(lines[c + 1],
            QStringLiteral("rec.dat 16 1000 16 0 %1 %2 0 %3")
                .arg(values.front())
                .arg(wfdbtest::checksum(values))
                .arg(descriptions[c]));
    }
    // aVR starts at -32768, written as -32767 with its sign.
    EXPECT_TRUE(lines[4].startsWith("rec.dat 16 1000 16 0 -32767 ")) << lines[4].toStdString();

    const QByteArray data = exporter.dataContents(document);
    // 8000 samples of 12 leads at 2 bytes each give 192000 bytes. The respiration of this record
    // would add another 16000 if it were exported.
    ASSERT_EQ(data.size(), 192000);
}

TEST(MITBIHFileExporter, ExportedPairReadsBackThroughAWfdbReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const MITBIHFileExporter exporter;

    struct Case
    {
        const char* name;
        LeadSystemConversion conversion;
    };
    const Case cases[] = {
        { "standard", LeadSystemConversion(ECGLeadSystems::Standard, false) },
        { "cabrera", LeadSystemConversion(ECGLeadSystems::Cabrera, true) },
        { "nehb", LeadSystemConversion(ECGLeadSystems::Nab, false) },
    };
    for (const Case& c : cases) {
        const ECGDocument document = makeDocument(c.conversion, 777, 500);
        const QString headerPath = dir.filePath(QStringLiteral("%1.hea").arg(c.name));
        const QString dataName = QStringLiteral("%1.dat").arg(c.name);
        {
            // The inner block ends the life of both files, which flushes and closes them before
            // they are opened again for reading below.
            QFile headerFile(headerPath);
            ASSERT_TRUE(headerFile.open(QIODevice::WriteOnly));
            headerFile.write(exporter.headerContents(document, c.name, dataName));
            QFile dataFile(dir.filePath(dataName));
            ASSERT_TRUE(dataFile.open(QIODevice::WriteOnly));
            dataFile.write(exporter.dataContents(document));
        }

        QFile headerFile(headerPath);
        ASSERT_TRUE(headerFile.open(QIODevice::ReadOnly));
        wfdbtest::Record record;
        QString error;
        ASSERT_TRUE(wfdbtest::parseHeader(headerFile.readAll(), record, error))
            << error.toStdString();
        std::vector<std::vector<int>> values;
        ASSERT_TRUE(wfdbtest::readFormat16(
            record,
            [&](const QString& name) {
                QFile file(QFileInfo(headerPath).dir().filePath(name));
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            },
            values, error))
            << c.name << ": " << error.toStdString();

        const RecordedSampleArray array = document.sampleArray();
        const QList<ECGChannelNames> leads = c.conversion.channelTypes();
        // Respiration is not exported, so it is taken off the count. The loop below pairs signal i
        // with leads[i], which holds only while respiration is the last entry of the list.
        const int exported
            = leads.contains(ECGChannelNames::Resp) ? leads.size() - 1 : leads.size();
        ASSERT_EQ(record.signalCount, exported) << c.name;
        EXPECT_EQ(record.frequency, 500.0);
        EXPECT_EQ(record.sampleCount, 777);
        for (int i = 0; i < exported; ++i) {
            // Every value reads back but -32768, which comes back as -32767
            // (an inverted -32768 as 32767): WFDB would read no sample there.
            std::vector<int> expected = array.ReadLSChannel(leads[i]);
            for (int& value : expected)
                value = written(value);
            const std::vector<int>& read = values[static_cast<std::size_t>(i)];
            EXPECT_EQ(read, expected) << c.name << " signal " << i;
            EXPECT_EQ(std::count(read.begin(), read.end(), wfdbtest::NoSample), 0) << c.name << " signal " << i;
            EXPECT_EQ(record.channels[i].initialValue, expected.front()) << c.name;
            EXPECT_EQ(record.channels[i].checksum, wfdbtest::checksum(expected)) << c.name;
            EXPECT_EQ(record.channels[i].gain, "1000");
            EXPECT_EQ(record.channels[i].description, exporter.description(leads[i]));
        }
    }
}

TEST(MITBIHFileExporter, ChecksumKeepsSixteenBits)
{
    struct Case
    {
        std::vector<int> values;
        short checksum;
    };
    // The sum is kept as a signed 16-bit number: 30000 + 30000 = 60000, and 60000 - 65536 = -5536.
    // Downwards it wraps the same way: -32768 - 1 = -32769, and adding 65536 gives 32767.
    const Case cases[] = {
        { { 30000, 30000 }, -5536 },
        { { 30000, 30000, 5536 }, 0 }, // 65536
        { {}, 0 },
        { { -32768, -1 }, 32767 },
        { { 70000 }, 4464 }, // only the low 16 bits of a value count
        { { -5, 3 }, -2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MITBIHFileExporter::CalculateECGLeadChecksum(c.values), c.checksum);
}

TEST(MITBIHFileExporter, ExportsOnlyLeadsWithADescription)
{
    const MITBIHFileExporter exporter;
    // S4 and respiration have no WFDB description; S1 has one but no sample
    // holds it, so it is written as zeros rather than failing the export.
    const LeadSystemConversion custom(QList<ECGChannelNames> { ECGChannelNames::V2,
        ECGChannelNames::S4, ECGChannelNames::Resp, ECGChannelNames::invAVR, ECGChannelNames::S1 });
    const ECGDocument document = makeDocument(custom, 4, 250);

    const QStringList lines = headerLines(exporter.headerContents(document, "c", "c.dat"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "c 3 250 4");
    const int v2 = rawValue(0, 7);
    const int avr = rawValue(0, 3);
    // Two sums are needed for each lead. The header carries the checksum of the clamped values,
    // while the checksum map taken from the sample array uses the values as they are. For V2 only
    // sample 3 differs, -32768 against -32767, so the sums are one apart.
    const int v2Sum
        = wfdbtest::checksum({ rawValue(0, 7), rawValue(1, 7), rawValue(2, 7), rawValue(3, 7) });
    const int v2WrittenSum = wfdbtest::checksum({ rawValue(0, 7), rawValue(1, 7), rawValue(2, 7),
        written(rawValue(3, 7)) });
    // The inverted samples 0 and 3 are both 32768 here, and together they make 65536, which
    // vanishes from a 16-bit sum. Clamped to 32767 each they leave -2, so this sum and the written
    // one must not be exchanged.
    const int avrSum = wfdbtest::checksum(
        { -rawValue(0, 3), -rawValue(1, 3), -rawValue(2, 3), -rawValue(3, 3) });
    const int avrWrittenSum = wfdbtest::checksum(
        { written(-rawValue(0, 3)), -rawValue(1, 3), -rawValue(2, 3), written(-rawValue(3, 3)) });
    EXPECT_EQ(lines[1], QStringLiteral("c.dat 16 1000 16 0 %1 %2 0 V2").arg(v2).arg(v2WrittenSum));
    // The inverted first value, 32768, saturates at 32767 instead of
    // wrapping to -32768.
    ASSERT_EQ(avr, -32768);
    EXPECT_EQ(lines[2], QStringLiteral("c.dat 16 1000 16 0 32767 %1 0 invAVR").arg(avrWrittenSum));
    EXPECT_EQ(lines[3], "c.dat 16 1000 16 0 0 0 0 S1");

    const QByteArray data = exporter.dataContents(document);
    ASSERT_EQ(data.size(), 4 * 3 * 2);
    // Sample 3 holds 32767 and -32768 in alternate raw channels: V2's -32768
    // is written -32767, aVR's -32768 inverted saturates at 32767.
    const auto at = [&](int s, int k) {
        // Samples are interleaved: all three signals of sample 0, then those of sample 1, each
        // value low byte first. Signal 1 of sample 3 is value 3 * 3 + 1 = 10, at bytes 20 and 21.
        // The casts to quint8 stop a negative low byte from filling the high one with ones.
        return static_cast<qint16>(static_cast<quint8>(data[(s * 3 + k) * 2])
            | (static_cast<quint8>(data[(s * 3 + k) * 2 + 1]) << 8));
    };
    ASSERT_EQ(rawValue(3, 7), -32768);
    EXPECT_EQ(at(3, 0), -32767);
    EXPECT_EQ(at(3, 1), 32767);
    EXPECT_EQ(at(0, 1), 32767);
    EXPECT_EQ(at(2, 2), 0);

    const QMap<ECGChannelNames, short> sums
        = exporter.CalculateECGLeadChecksum(document.sampleArray());
    // The map is wider than the header: S4 has a checksum although it is not exported, while
    // respiration has none. The keys come in ascending order of the enum, not in the order of the
    // lead list.
    EXPECT_EQ(sums.keys(),
        (QList<ECGChannelNames> { ECGChannelNames::V2, ECGChannelNames::invAVR, ECGChannelNames::S1,
            ECGChannelNames::S4 }));
    EXPECT_EQ(sums.value(ECGChannelNames::V2), v2Sum);
    EXPECT_EQ(sums.value(ECGChannelNames::invAVR), avrSum);
}

TEST(MITBIHFileExporter, RecordWithoutSamplesWritesZeroFirstValues)
{
    const MITBIHFileExporter exporter;
    const ECGDocument document
        = makeDocument(LeadSystemConversion(ECGLeadSystems::Nab, true), 0, 800);
    const QStringList lines = headerLines(exporter.headerContents(document, "empty", "empty.dat"));
    EXPECT_EQ(lines,
        (QStringList { "empty 3 800 0", "empty.dat 16 1000 16 0 0 0 0 Dor",
            "empty.dat 16 1000 16 0 0 0 0 Ant", "empty.dat 16 1000 16 0 0 0 0 Inf" }));
    EXPECT_TRUE(exporter.dataContents(document).isEmpty());
}

TEST(WfdbTestReader, ReadsARealFormat16Record)
{
    const QString dir = testdata::recordingsDir();
    // The recording is not required for a test run, so an absent folder or header skips the test
    // instead of failing it.
    if (dir.isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    QFile headerFile(testdata::recordingPath("s0010_re.hea"));
    if (!headerFile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "s0010_re.hea not found";

    wfdbtest::Record record;
    QString error;
    ASSERT_TRUE(wfdbtest::parseHeader(headerFile.readAll(), record, error)) << error.toStdString();
    EXPECT_EQ(record.signalCount, 15);
    EXPECT_EQ(record.frequency, 1000.0);
    EXPECT_EQ(record.sampleCount, 38400);

    std::vector<std::vector<int>> values;
    ASSERT_TRUE(wfdbtest::readFormat16(
        record,
        [](const QString& name) {
            QFile file(testdata::recordingPath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        },
        values, error))
        << error.toStdString();
    // The header's own first values and checksums confirm the interleaving of
    // both data files.
    for (int i = 0; i < record.signalCount; ++i) {
        ASSERT_EQ(values[static_cast<std::size_t>(i)].size(), 38400u);
        EXPECT_EQ(values[static_cast<std::size_t>(i)].front(), record.channels[i].initialValue)
            << i;
        EXPECT_EQ(
            wfdbtest::checksum(values[static_cast<std::size_t>(i)]), record.channels[i].checksum)
            << i;
    }
}

// The record line as WFDB reads it: a record name of letters, digits, "_" and
// "-" of any script, an optional segment count, then the number of signals.
// A name with a dot or a space in it is no record line, although splitting
// at spaces would find four fields there.
TEST(WfdbTestReader, ReadsTheRecordLineByTheWfdbGrammar)
{
    // Each line is followed by a single signal line, so the accepted rows must declare one signal.
    // A null name marks a row that must be refused. The accepted rows all declare 2 samples, also
    // the one with a counter frequency, a time and a date around that field.
    const struct
    {
        const char* line;
        const char* name; // null: refused
        int signalCount;
    } cases[] = {
        { "plain 1 500 2", "plain", 1 },
        { "ecg_17_12_2026 1 500 2", "ecg_17_12_2026", 1 },
        { "Иванов_И_И__17-12\t1\t500/1000(0) 2 10:00:00 17/12/2026", "Иванов_И_И__17-12", 1 },
        { "multi/2 1 360 2", "multi", 1 },
        { "ecg_17.12.2026 1 500 2", nullptr, 0 },
        { "rec.hea 1 500 2", nullptr, 0 },
        // "17" is the number of signals: sixteen signal lines short.
        { "Иванов 17 1 500 2", nullptr, 0 },
        { "rec 1", nullptr, 0 },
        { "rec x 500 2", nullptr, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QByteArray text = QByteArray(c.line) + "\r\nrec.dat 16 1000 16 0 0 0 0 MLI\r\n";
        wfdbtest::Record record;
        QString error;
        const bool read = wfdbtest::parseHeader(text, record, error);
        EXPECT_EQ(read, c.name != nullptr) << error.toStdString();
        if (read) {
            EXPECT_EQ(record.name, QString::fromUtf8(c.name));
            EXPECT_EQ(record.signalCount, c.signalCount);
            EXPECT_EQ(record.sampleCount, 2);
        }
    }
}
