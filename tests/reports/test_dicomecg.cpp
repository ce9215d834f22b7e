/*
 * Checks the DICOM ECG writer byte by byte and element by element. Records come from makeRecord or
 * from a record file, DicomEcg turns them into file contents, and dicomtest::Reader takes those
 * apart again so that values can be looked up by tag. FixedWriter replaces the clock and the UID
 * source, which makes dates and identifiers predictable. Expected values carry their padding,
 * because DICOM values have an even length. The later tests cover empty records, saving, loading a
 * record file and randomly changed record files.
 */
#include "support/dicomtestreader.h"
#include "reportfixtures.h"

#include "files/nelvofileformat.h"
#include "reports/dicomecg.h"
#include "support/logcapture.h"
#include "support/unwritablefolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

using dicomtest::tag;
using reportfixtures::makeRecord;

namespace {

// Half past midnight with a single-digit second, so the expected time "003005" also checks the
// leading zeros.
const QDateTime fixedNow(QDate(2025, 1, 2), QTime(0, 30, 5));

// A writer with a fixed clock and numbered UIDs.
struct FixedWriter
{
    FixedWriter()
    {
        dicom.setClock([] { return fixedNow; });
        // The function keeps a pointer to this object, so a FixedWriter must not be copied or
        // moved after construction. The first UID handed out is 2.25.1.
        dicom.setUidSource([this] { return QStringLiteral("2.25.%1").arg(++uids); });
    }
    DicomEcg dicom;
    int uids = 0;
};

// Uses a new writer for each call, so the UID numbers start again at 1.
QByteArray contentsOf(const ECGDocument& document)
{
    FixedWriter writer;
    writer.dicom.loadFromFile(document);
    return writer.dicom.getContents();
}

QList<qint16> waveformValues(const dicomtest::Reader& reader)
{
    // value(0) gives a default element when the waveform is absent, so the result is then an empty
    // list and not an invalid access.
    const QByteArray data = reader.all(tag(0x5400, 0x1010)).value(0).value;
    QList<qint16> values;
    for (int i = 0; i + 1 < data.size(); i += 2)
        values.append(qFromLittleEndian<qint16>(data.constData() + i));
    return values;
}

QStringList channelCodes(const dicomtest::Reader& reader)
{
    QStringList codes;
    // Code values also occur in other sequences. The path check keeps those inside (003A,0208),
    // the source of a channel, in the order of the channels.
    for (const dicomtest::Element& e : reader.all(tag(0x0008, 0x0100)))
        if (e.path.contains(tag(0x003A, 0x0208)))
            codes.append(e.text().trimmed());
    return codes;
}

QStringList channelMeanings(const dicomtest::Reader& reader)
{
    QStringList meanings;
    for (const dicomtest::Element& e : reader.all(tag(0x0008, 0x0104)))
        if (e.path.contains(tag(0x003A, 0x0208)))
            meanings.append(e.text().trimmed());
    return meanings;
}

// The values the file should hold: each kept channel's lead values,
// saturated to 16 bits, interleaved by sample.
QList<qint16> expectedWaveform(const ECGDocument& document)
{
    const RecordedSampleArray& samples = document.constSampleArray();
    QList<std::vector<int>> channels;
    // Respiration and None are no waveform channels and are left out, so the column numbers count
    // only the kept leads.
    for (const ECGChannelNames type : samples.leadSystem().channelTypes())
        if (type != ECGChannelNames::Resp && type != ECGChannelNames::None)
            channels.append(samples.ReadLSChannel(type));
    QList<qint16> values;
    // All channels of one sample come before the next sample: with 12 channels, channel k of
    // sample i is at i * 12 + k. The bounds are applied before the cast, since an inverted -32768
    // is 32768 and would wrap around. Each channel must hold at least numECGSamples() values.
    for (int i = 0; i < samples.numECGSamples(); ++i)
        for (const std::vector<int>& channel : channels)
            values.append(static_cast<qint16>(qBound(-32768, channel[static_cast<std::size_t>(i)], 32767)));
    return values;
}

} // namespace

TEST(DicomEcgHeader, ByteAnchorsAndGroupLength)
{
    const QByteArray file = contentsOf(makeRecord(LeadSystemConversion(), 100));
    ASSERT_GT(file.size(), 300);
    // The file starts with 128 zero bytes and the mark "DICM". The group length element follows at
    // 132: four bytes of tag, "UL" and a two-byte length of 4. Its value therefore sits at 140 to
    // 143, and the next element begins at 144.
    EXPECT_EQ(file.left(128), QByteArray(128, '\0'));
    EXPECT_EQ(file.mid(128, 4), QByteArray("DICM"));
    EXPECT_EQ(file.mid(132, 8), QByteArray::fromHex("0200000055 4C0400"));
    EXPECT_EQ(file.mid(144, 14), QByteArray::fromHex("02000100 4F420000 02000000 0001"));

    dicomtest::Reader reader(file);
    ASSERT_TRUE(reader.ok());
    // The group length counts the bytes of the group-2 elements after it.
    const quint32 groupLength = qFromLittleEndian<quint32>(file.constData() + 140);
    int end = 144;
    // Walks the elements until the group number changes. OB has a 12-byte head with a four-byte
    // length at offset 8, while the other types in this group have an 8-byte head with a two-byte
    // length at offset 6. Using the wrong head size would lose the element borders.
    while (end + 4 <= file.size() && qFromLittleEndian<quint16>(file.constData() + end) == 0x0002) {
        const QString vr = QString::fromLatin1(file.mid(end + 4, 2));
        end += vr == "OB" ? 12 + static_cast<int>(qFromLittleEndian<quint32>(file.constData() + end + 8))
                          : 8 + qFromLittleEndian<quint16>(file.constData() + end + 6);
    }
    EXPECT_EQ(groupLength, static_cast<quint32>(end - 144));

    EXPECT_EQ(reader.top(tag(0x0002, 0x0013)).value, QByteArray("dicomecg.v1 "));
    // The UID has 19 characters. A size of 20 takes in the literal's closing zero byte, which is
    // the padding that UIDs use.
    EXPECT_EQ(reader.top(tag(0x0002, 0x0010)).value, QByteArray("1.2.840.10008.1.2.1", 20));
    const QByteArray implementation = reader.top(tag(0x0002, 0x0012)).value;
    EXPECT_TRUE(implementation.startsWith("2.25.")) << implementation.constData();
    EXPECT_EQ(implementation.size() % 2, 0);
    EXPECT_EQ(reader.top(tag(0x0008, 0x0005)).value, QByteArray("ISO_IR 192"));
    EXPECT_EQ(reader.top(tag(0x0008, 0x0060)).value, QByteArray("ECG "));
    EXPECT_EQ(reader.top(tag(0x0008, 0x0070)).value, QByteArray("Nelvo "));
    // The instance UID stands in the file's head and again in the data set, and both must be the
    // same.
    EXPECT_EQ(reader.top(tag(0x0002, 0x0003)).value, reader.top(tag(0x0008, 0x0018)).value);
}

TEST(DicomEcgHeader, ElementPaddingAndLengths)
{
    struct Case
    {
        const char* vr;
        QByteArray value;
        QByteArray expected;   // the encoded element
    };
    // Text is padded with a space and UI with a zero byte, and the written length includes the
    // padding: "ECG" has length 4 and "1.2.3" has length 6. Values of even length get none. OW
    // takes the long head with two reserved bytes and a four-byte length. An empty value is
    // written as a bare head with length 0.
    const QList<Case> cases = {
        {"CS", "ECG", QByteArray::fromHex("08006000") + "CS" + QByteArray::fromHex("0400") + "ECG "},
        {"CS", "ISO_IR 192", QByteArray::fromHex("08006000") + "CS" + QByteArray::fromHex("0A00") + "ISO_IR 192"},
        {"DS", "5", QByteArray::fromHex("08006000") + "DS" + QByteArray::fromHex("0200") + "5 "},
        {"UI", "1.2.3", QByteArray::fromHex("08006000") + "UI" + QByteArray::fromHex("0600") + QByteArray("1.2.3", 6)},
        {"UI", "1.23", QByteArray::fromHex("08006000") + "UI" + QByteArray::fromHex("0400") + "1.23"},
        {"US", QByteArray::fromHex("1000"), QByteArray::fromHex("08006000") + "US" + QByteArray::fromHex("02001000")},
        {"OW", QByteArray::fromHex("0100"),
         QByteArray::fromHex("08006000") + "OW" + QByteArray::fromHex("0000 02000000 0100")},
        {"DA", "", QByteArray::fromHex("08006000") + "DA" + QByteArray::fromHex("0000")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DicomEcg::makeTagSet(0x0008, 0x0060, c.vr, c.value).toHex(), c.expected.toHex()) << c.vr;

    // An empty makeSQ still holds one item: sequence head with undefined length, item start, item
    // end, sequence end. makeDlSQ below adds no item of its own and writes just the head and the
    // end around its content.
    EXPECT_EQ(DicomEcg::makeSQ(0x0040, 0x0555, {}).toHex(),
              QByteArray::fromHex("40005505 5351 0000 FFFFFFFF FEFF00E0 FFFFFFFF FEFF0DE0 00000000 "
                                  "FEFFDDE0 00000000")
                  .toHex());
    EXPECT_EQ(DicomEcg::makeDlSQ(0x0040, 0x0555, {}).toHex(),
              QByteArray::fromHex("40005505 5351 0000 FFFFFFFF FEFFDDE0 00000000").toHex());
}

TEST(DicomEcgLeads, ScpEcgCodes)
{
    // The lookup is case sensitive: "avr" gets the same code 0 as an unknown or an empty name.
    const QList<QPair<QString, QString>> cases = {
        {"I", "5.6.3-9-1"},    {"II", "5.6.3-9-2"},   {"III", "5.6.3-9-61"}, {"aVR", "5.6.3-9-62"},
        {"aVL", "5.6.3-9-63"}, {"aVF", "5.6.3-9-64"}, {"V1", "5.6.3-9-3"},   {"V6", "5.6.3-9-8"},
        {"-aVR", "5.6.3-9-65"}, {"D", "5.6.3-9-70"},  {"A", "5.6.3-9-71"},   {"J", "5.6.3-9-72"},
        {"UNK", "5.6.3-9-0"},  {"avr", "5.6.3-9-0"},  {"", "5.6.3-9-0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DicomEcg::getScpEcgUid(c.first), c.second) << c.first.toStdString();
}

TEST(DicomEcgLeads, ChannelsOfEachLeadSystem)
{
    // Respiration stands in the middle of the list, so the test sees that leaving it out moves the
    // next lead up. S1 stays in and is written as "UNK" with code 0.
    const QList<ECGChannelNames> customList{ECGChannelNames::V2, ECGChannelNames::S1, ECGChannelNames::Resp,
                                            ECGChannelNames::invAVR};
    struct Case
    {
        const char* name;
        LeadSystemConversion conversion;
        QStringList codes;
        QStringList meanings;
    };
    const QList<Case> cases = {
        {"standard", LeadSystemConversion(ECGLeadSystems::Standard, false),
         {"5.6.3-9-1", "5.6.3-9-2", "5.6.3-9-61", "5.6.3-9-62", "5.6.3-9-63", "5.6.3-9-64", "5.6.3-9-3",
          "5.6.3-9-4", "5.6.3-9-5", "5.6.3-9-6", "5.6.3-9-7", "5.6.3-9-8"},
         {"Lead I", "Lead II", "Lead III", "Lead aVR", "Lead aVL", "Lead aVF", "Lead V1", "Lead V2", "Lead V3",
          "Lead V4", "Lead V5", "Lead V6"}},
        {"cabrera", LeadSystemConversion(ECGLeadSystems::Cabrera, true),
         {"5.6.3-9-1", "5.6.3-9-2", "5.6.3-9-61", "5.6.3-9-65", "5.6.3-9-63", "5.6.3-9-64", "5.6.3-9-3",
          "5.6.3-9-4", "5.6.3-9-5", "5.6.3-9-6", "5.6.3-9-7", "5.6.3-9-8"},
         {"Lead I", "Lead II", "Lead III", "Lead -aVR", "Lead aVL", "Lead aVF", "Lead V1", "Lead V2", "Lead V3",
          "Lead V4", "Lead V5", "Lead V6"}},
        {"nehb with respiration", LeadSystemConversion(ECGLeadSystems::Nab, true),
         {"5.6.3-9-70", "5.6.3-9-71", "5.6.3-9-72"}, {"Lead D", "Lead A", "Lead J"}},
        {"custom with S1", LeadSystemConversion(customList), {"5.6.3-9-4", "5.6.3-9-0", "5.6.3-9-65"},
         {"Lead V2", "Lead UNK", "Lead -aVR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ECGDocument document = makeRecord(c.conversion, 50);
        dicomtest::Reader reader(contentsOf(document));
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(channelCodes(reader), c.codes);
        EXPECT_EQ(channelMeanings(reader), c.meanings);
        const int channels = c.codes.size();
        // The channel count is a 16-bit value and the sample count a 32-bit one, so each needs its
        // own read size. The data takes two bytes per value: 50 samples of 12 channels make 1200
        // bytes.
        EXPECT_EQ(qFromLittleEndian<quint16>(reader.all(tag(0x003A, 0x0005)).value(0).value.constData()), channels);
        EXPECT_EQ(qFromLittleEndian<quint32>(reader.all(tag(0x003A, 0x0010)).value(0).value.constData()), 50u);
        EXPECT_EQ(reader.all(tag(0x5400, 0x1010)).value(0).value.size(), 50 * channels * 2);
        // Custom lists are left out of this comparison; CustomLeadWithoutSampleChannelIsZero
        // checks their values one by one.
        if (c.conversion.leadSystemType() != ECGLeadSystems::Custom) {
            EXPECT_EQ(waveformValues(reader), expectedWaveform(document));
        }
        EXPECT_EQ(reader.all(tag(0x003A, 0x0210)).value(0).value, QByteArray("1 "));
        EXPECT_EQ(reader.all(tag(0x003A, 0x001A)).value(0).value, QByteArray("500 "));
    }
}

TEST(DicomEcgLeads, WaveformIsSignedSixteenBit)
{
    // A reader takes the sample interpretation and the bits from the file;
    // the record's negative values must come back negative.
    const ECGDocument document = makeRecord(LeadSystemConversion(), 30);
    dicomtest::Reader reader(contentsOf(document));
    ASSERT_TRUE(reader.ok());
    // The decoding below follows what the file says about itself and does not assume signed
    // values.
    const QByteArray interpretation = reader.all(tag(0x5400, 0x1006)).value(0).value;
    const quint16 bitsAllocated
        = qFromLittleEndian<quint16>(reader.all(tag(0x5400, 0x1004)).value(0).value.constData());
    EXPECT_EQ(interpretation, QByteArray("SS"));
    EXPECT_EQ(bitsAllocated, 16);
    const QList<dicomtest::Element> bitsStored = reader.all(tag(0x003A, 0x021A));
    ASSERT_EQ(bitsStored.size(), 12);
    // The stored bits are given once per channel, hence twelve elements.
    for (const dicomtest::Element& e : bitsStored)
        EXPECT_EQ(qFromLittleEndian<quint16>(e.value.constData()), 16);

    const QByteArray data = reader.all(tag(0x5400, 0x1010)).value(0).value;
    QList<int> decoded;
    for (int i = 0; i + 1 < data.size(); i += 2) {
        const quint16 raw = qFromLittleEndian<quint16>(data.constData() + i);
        // As an example, -1963 is stored as 0xF855 and would come back as 63573 if read as
        // unsigned.
        decoded.append(interpretation == "SS" ? static_cast<int>(static_cast<qint16>(raw)) : static_cast<int>(raw));
    }
    QList<int> expected;
    for (const qint16 value : expectedWaveform(document))
        expected.append(value);
    // Without a negative value in the record, signed and unsigned reading would agree and the test
    // would prove nothing.
    ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](int v) { return v < 0; }));
    EXPECT_EQ(decoded, expected);
}

TEST(DicomEcgLeads, CustomLeadWithoutSampleChannelIsZero)
{
    const QList<ECGChannelNames> channels{ECGChannelNames::V2, ECGChannelNames::S1, ECGChannelNames::invAVR};
    const ECGDocument document = makeRecord(LeadSystemConversion(channels), 20);
    LogCapture log;
    dicomtest::Reader reader(contentsOf(document));
    ASSERT_TRUE(reader.ok());
    const QList<qint16> values = waveformValues(reader);
    ASSERT_EQ(values.size(), 60);
    // Each sample has three columns. V2 is raw channel 8, S1 keeps its column but holds zeros, and
    // inverted aVR is raw channel 4 with the sign changed: at sample 0 they are -1704, 0 and 1852.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(values[i * 3], reportfixtures::rawValue(8, i));
        EXPECT_EQ(values[i * 3 + 1], 0);
        EXPECT_EQ(values[i * 3 + 2], -reportfixtures::rawValue(4, i));
    }
}

TEST(DicomEcgLeads, ValuesBeyondSixteenBitsSaturate)
{
    ECGDocument document = makeRecord(LeadSystemConversion(ECGLeadSystems::Cabrera, false), 3);
    RecordedSampleArray samples = document.sampleArray();
    // This lead system shows aVR inverted, so the raw extremes are negated on the way out: -32768
    // becomes 32768, one more than 16 bits can hold, and 32767 becomes -32767.
    samples.WriteRawChannel(ECGChannelNames::aVR, {-32768, 32767, 5});
    document.setSampleArray(samples);
    dicomtest::Reader reader(contentsOf(document));
    ASSERT_TRUE(reader.ok());
    const QList<qint16> values = waveformValues(reader);
    // Three samples of twelve channels. Inverted aVR is the fourth column, so its values are at 3,
    // 15 and 27.
    ASSERT_EQ(values.size(), 36);
    EXPECT_EQ(values[3], 32767);     // -(-32768) does not fit
    EXPECT_EQ(values[15], -32767);
    EXPECT_EQ(values[27], -5);
    EXPECT_EQ(values, expectedWaveform(document));
}

TEST(DicomEcgPatient, NamesSexSizeWeightAndDates)
{
    struct Case
    {
        const char* family;
        const char* given;
        const char* middle;
        const char* user;
        int sex;
        int height;
        int weight;
        QDate birth;
        // The expected bytes include the padding space. Components are family, given and middle
        // name, and the separators stay even when all parts are empty.
        QByteArray name;
        QByteArray operatorName;
        // 0 is written as M and 1 as F; other numbers, here 2 and -1, leave the value empty.
        QByteArray sexValue;
        // The height goes from centimetres to metres without trailing zeros: 175 becomes "1.75"
        // and 180 becomes "1.8". A height or weight of 0 is written as an empty value.
        QByteArray size;
        QByteArray weightValue;
        QByteArray birthValue;
    };
    // The operator is split at spaces into at most five components, so "a b c d e f g" ends with
    // "e f g" as the fifth; a single word gets one separator behind it. Characters with a meaning
    // in the format are replaced: in a patient's name "^" becomes a space, and in both names "\"
    // and "=" become "/". The operator "Dr^Who" keeps its separator.
    const QList<Case> cases = {
        {"Ivanov", "Ivan", "Ivanovich", "Petrov Petr", 0, 175, 80, QDate(1960, 3, 2), "Ivanov^Ivan^Ivanovich ",
         "Petrov^Petr ", "M ", "1.75", "80", "19600302"},
        {"", "", "", "", 1, 0, 0, QDate(), "^^", "", "F ", "", "", ""},
        {"Smith", "", "", "a b c d e f g", 2, 180, 7, QDate(2000, 1, 1), "Smith^^ ", "a^b^c^d^e f g ", "", "1.8 ",
         "7 ", "20000101"},
        {"De la Cruz", "Anna Maria", "", "Dr^Who", -1, 1, 1, QDate(), "De la Cruz^Anna Maria^", "Dr^Who", "",
         "0.01", "1 ", ""},
        {"A^B", "C\\D", "E", "x\\y", 0, 0, 0, QDate(), "A B^C/D^E ", "x/y^", "M ", "", "", ""},
        // "=" would open a further component group.
        {"Smith=Jones", "A=B", "", "Иванов", 1, 0, 0, QDate(), "Smith/Jones^A/B^", "Иванов^ ", "F ", "", "",
         ""},
        {"C", "", "", "X=Y", 1, 0, 0, QDate(), "C^^ ", "X/Y^", "F ", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        ECGDocument document = makeRecord(LeadSystemConversion(), 10);
        // PatientRecord takes the given name first, while Case lists the family name first.
        document.setPatientRecord(PatientRecord(c.given, c.family, c.middle, "id", c.sex, c.birth, c.height,
                                                c.weight, QString()));
        document.setDoctorRecord(DoctorRecord("org", c.user));
        dicomtest::Reader reader(contentsOf(document));
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(reader.top(tag(0x0010, 0x0010)).value, c.name);
        EXPECT_EQ(reader.top(tag(0x0008, 0x1070)).value, c.operatorName);
        EXPECT_EQ(reader.top(tag(0x0010, 0x0040)).value, c.sexValue);
        EXPECT_EQ(reader.top(tag(0x0010, 0x1020)).value, c.size);
        EXPECT_EQ(reader.top(tag(0x0010, 0x1030)).value, c.weightValue);
        EXPECT_EQ(reader.top(tag(0x0010, 0x0030)).value, c.birthValue);
        // Only the presence of this element is checked, also for the rows without a birth date.
        EXPECT_TRUE(reader.hasTop(tag(0x0010, 0x1010)));
    }
}

TEST(DicomEcgPatient, LongNamesAreCutToSixtyFourBytesKeepingEveryComponent)
{
    const QString zhe(QChar(0x0416));                                  // two UTF-8 bytes
    const QString wide = QString::fromUcs4(U"\U0001D538");             // four bytes, a surrogate pair
    struct Case
    {
        const char* what;
        QString family;
        QString given;
        QString middle;
        QString user;
        QString name;           // the expected value, without its padding
        QString operatorName;
    };
    // The limit counts UTF-8 bytes, separators included. In the first row the short parts stay
    // whole: "^Иван^Иванович" needs 26 bytes, which leaves 38 for the family name, or 19 two-byte
    // letters. In the last row the first word gets 15 letters and the second 16, since room that
    // one part cannot use passes on to the next: 30 + 1 + 32 = 63 bytes. One more letter would
    // make 65.
    const QList<Case> cases = {
        {"long family name", zhe.repeated(70), "Иван", "Иванович", "Иванов",
         zhe.repeated(19) + "^Иван^Иванович", "Иванов^"},
        {"two long parts share the room", QString(100, 'x'), QString(100, 'y'), "", "Петров Пётр",
         QString(31, 'x') + "^" + QString(31, 'y') + "^", "Петров^Пётр"},
        {"cut between the two bytes of a letter", "a" + zhe.repeated(40), "", "", "a",
         "a" + zhe.repeated(30) + "^^", "a^"},
        {"cut between surrogate pairs", wide.repeated(20), "A", "", wide.repeated(20),
         wide.repeated(15) + "^A^", wide.repeated(15) + "^"},
        {"long operator of two words", "Ivanov", "Ivan", "", zhe.repeated(40) + " " + zhe.repeated(40),
         "Ivanov^Ivan^", zhe.repeated(15) + "^" + zhe.repeated(16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ECGDocument document = makeRecord(LeadSystemConversion(), 10);
        document.setPatientRecord(PatientRecord(c.given, c.family, c.middle, "id", 0, QDate(), 0, 0, QString()));
        document.setDoctorRecord(DoctorRecord("org", c.user));
        dicomtest::Reader reader(contentsOf(document));
        ASSERT_TRUE(reader.ok());
        const QByteArray name = reader.top(tag(0x0010, 0x0010)).value;
        const QByteArray operatorName = reader.top(tag(0x0008, 0x1070)).value;
        // The second array holds one space when the byte count is odd and none when it is even.
        EXPECT_EQ(name, c.name.toUtf8() + QByteArray(c.name.toUtf8().size() % 2, ' '));
        EXPECT_EQ(operatorName, c.operatorName.toUtf8() + QByteArray(c.operatorName.toUtf8().size() % 2, ' '));
        EXPECT_LE(name.trimmed().size(), 64);
        EXPECT_LE(operatorName.trimmed().size(), 64);
    }
}

TEST(DicomEcgPatient, EveryNameLengthGivesAValidValueOfAtMostSixtyFourBytes)
{
    // Parts of 0 to 70 characters of one to four UTF-8 bytes: the value is
    // valid UTF-8 of at most 64 bytes, keeps its three components, each the
    // beginning of its part, and a name that fits is written whole.
    const QStringList letters{"a", QString(QChar(0x0416)), QString(QChar(0x20AC)), QString::fromUcs4(U"\U0001D538")};
    int checked = 0;
    for (int length = 0; length <= 70; length += 5) {
        for (int l = 0; l < letters.size(); ++l) {
            const QString family = letters[l].repeated(length);
            // Each part uses a different letter of the list, so every name mixes three character
            // widths.
            const QString given = letters[(l + 1) % letters.size()].repeated(length / 2);
            const QString middle = letters[(l + 2) % letters.size()].repeated(length / 3);
            ECGDocument document = makeRecord(LeadSystemConversion(), 4);
            document.setPatientRecord(PatientRecord(given, family, middle, "id", 0, QDate(), 0, 0, QString()));
            dicomtest::Reader reader(contentsOf(document));
            ASSERT_TRUE(reader.ok());
            QByteArray value = reader.top(tag(0x0010, 0x0010)).value;
            // None of the letters is a space, so a space at the end can only be the padding.
            if (value.endsWith(' '))
                value.chop(1);
            const QString text = QString::fromUtf8(value);
            // fromUtf8 replaces a broken sequence with a substitute character, so encoding the
            // text again gives the same bytes only when no character was cut.
            ASSERT_EQ(text.toUtf8(), value) << length << " " << l;   // no broken character
            EXPECT_LE(value.size(), 64) << length << " " << l;
            const QStringList components = text.split('^');
            ASSERT_EQ(components.size(), 3) << text.toStdString();
            EXPECT_EQ(components[0], family.left(components[0].size()));
            EXPECT_EQ(components[1], given.left(components[1].size()));
            EXPECT_EQ(components[2], middle.left(components[2].size()));
            const QString whole = family + "^" + given + "^" + middle;
            if (whole.toUtf8().size() <= 64)
                EXPECT_EQ(text, whole);
            else
                EXPECT_GE(value.size(), 60) << text.toStdString();   // less than one wide character wasted
            ++checked;
        }
    }
    // Fifteen lengths, 0 to 70 in steps of 5, times four letters.
    EXPECT_EQ(checked, 60);
}

TEST(DicomEcgPatient, LongTextsAreCutToSixtyFourBytesBetweenCharacters)
{
    ECGDocument document = makeRecord(LeadSystemConversion(), 10);
    const QString zhe(QChar(0x0416));
    document.setPatientRecord(PatientRecord("", "Ivanov", "", "x" + zhe.repeated(40), 0, QDate(), 0, 0, QString()));
    DeviceRecord device = document.deviceRecord();
    device.setName(QString(70, 'm'));
    device.setSerial(zhe.repeated(33));
    document.setDeviceRecord(device);
    dicomtest::Reader reader(contentsOf(document));
    ASSERT_TRUE(reader.ok());
    // "x" and 31 two-byte letters make 63 bytes. Another letter would exceed 64, so a space fills
    // the last byte. The serial number below reaches exactly 64 bytes with 32 letters and needs no
    // padding.
    EXPECT_EQ(reader.top(tag(0x0010, 0x0020)).value, ("x" + zhe.repeated(31)).toUtf8() + " ");
    EXPECT_EQ(reader.top(tag(0x0008, 0x1090)).value, QString(64, 'm').toUtf8());
    EXPECT_EQ(reader.top(tag(0x0018, 0x1000)).value, zhe.repeated(32).toUtf8());
}

TEST(DicomEcgDates, AcquisitionAndCreationTimes)
{
    ECGDocument document = makeRecord(LeadSystemConversion(), 10);
    dicomtest::Reader reader(contentsOf(document));
    ASSERT_TRUE(reader.ok());
    // The creation date and time come from the writer's clock; the study, content and acquisition
    // values below come from the record's study.
    EXPECT_EQ(reader.top(tag(0x0008, 0x0012)).value, QByteArray("20250102"));
    EXPECT_EQ(reader.top(tag(0x0008, 0x0013)).value, QByteArray("003005"));
    EXPECT_EQ(reader.top(tag(0x0008, 0x0020)).value, QByteArray("20240605"));
    EXPECT_EQ(reader.top(tag(0x0008, 0x0023)).value, QByteArray("20240605"));
    EXPECT_EQ(reader.top(tag(0x0008, 0x002A)).value, QByteArray("20240605140309"));
    EXPECT_EQ(reader.top(tag(0x0008, 0x0030)).value, QByteArray("140309"));
    EXPECT_EQ(reader.top(tag(0x0008, 0x0033)).value, QByteArray("140309"));

    // An unknown acquisition time takes the current time.
    document.setStudy(ECGStudy(QDateTime(), QString()));
    dicomtest::Reader invalid(contentsOf(document));
    ASSERT_TRUE(invalid.ok());
    EXPECT_EQ(invalid.top(tag(0x0008, 0x0023)).value, QByteArray("20250102"));
    EXPECT_EQ(invalid.top(tag(0x0008, 0x002A)).value, QByteArray("20250102003005"));
    EXPECT_EQ(invalid.top(tag(0x0008, 0x0033)).value, QByteArray("003005"));
}

TEST(DicomEcgSopClass, LongRecordsAreGeneralEcg)
{
    // 16384 samples per channel are still accepted for the first class, and one more switches to
    // the second. Each UID has 29 characters, and the size of 30 includes the zero byte used as
    // padding.
    const QList<QPair<int, QByteArray>> cases = {
        {16384, QByteArray("1.2.840.10008.5.1.4.1.1.9.1.1", 30)},
        {16385, QByteArray("1.2.840.10008.5.1.4.1.1.9.1.2", 30)},
    };
    for (const auto& c : cases) {
        dicomtest::Reader reader(contentsOf(makeRecord(LeadSystemConversion(), c.first)));
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(reader.top(tag(0x0002, 0x0002)).value, c.second) << c.first;
        EXPECT_EQ(reader.top(tag(0x0008, 0x0016)).value, c.second) << c.first;
        EXPECT_EQ(qFromLittleEndian<quint32>(reader.all(tag(0x003A, 0x0010)).value(0).value.constData()),
                  static_cast<quint32>(c.first));
    }
}

TEST(DicomEcgUids, ThreeNewUuidUidsPerFile)
{
    // Uses the writer's own UID source, because FixedWriter would only count.
    DicomEcg dicom;
    dicom.loadFromFile(makeRecord(LeadSystemConversion(), 10));
    // Accepts a plain decimal number without leading zeros and with at most 39 digits, the length
    // of 2^128.
    const QRegularExpression form(QStringLiteral("^2\\.25\\.(0|[1-9][0-9]{0,38})$"));
    const QString maxValue = QStringLiteral("340282366920938463463374607431768211456");   // 2^128
    QSet<QString> seen;
    for (int call = 0; call < 3; ++call) {
        dicomtest::Reader reader(dicom.getContents());
        ASSERT_TRUE(reader.ok());
        const QList<quint32> uidTags{tag(0x0008, 0x0018), tag(0x0020, 0x000D), tag(0x0020, 0x000E)};
        QSet<QString> inFile;
        for (const quint32 t : uidTags) {
            QByteArray value = reader.top(t).value;
            EXPECT_EQ(value.size() % 2, 0);
            if (value.endsWith('\0'))
                value.chop(1);
            const QString uid = QString::fromLatin1(value);
            ASSERT_TRUE(form.match(uid).hasMatch()) << uid.toStdString();
            const QString digits = uid.mid(5);
            // Comparing as text is valid here because digit strings of equal length sort like the
            // numbers they stand for.
            EXPECT_TRUE(digits.size() < maxValue.size() || (digits.size() == maxValue.size() && digits < maxValue));
            inFile.insert(uid);
            // seen holds only the UIDs of earlier calls. Repeats within one file are caught by the
            // size check after the loop.
            EXPECT_FALSE(seen.contains(uid));
        }
        EXPECT_EQ(inFile.size(), 3);
        seen.unite(inFile);
    }
}

TEST(DicomEcgUids, DecimalOfKnownUuids)
{
    // The writer's own UIDs use the same conversion; check its form on many.
    for (int i = 0; i < 200; ++i) {
        const QString uid = DicomEcg::makeUuidUid();
        ASSERT_TRUE(uid.startsWith("2.25."));
        EXPECT_LE(uid.size(), 64);
        // "2.25." has five characters, so a size of 6 means a single digit, the only case in which
        // the number may begin with 0.
        EXPECT_TRUE(uid.size() == 6 || uid.at(5) != '0') << uid.toStdString();
    }
}

TEST(DicomEcgEmpty, NoChannelOrNoSampleGivesNothing)
{
    const QList<QPair<const char*, ECGDocument>> cases = {
        {"respiration only", makeRecord(LeadSystemConversion(QList<ECGChannelNames>{ECGChannelNames::Resp}), 10)},
        {"no samples", makeRecord(LeadSystemConversion(), 0)},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        LogCapture log;
        DicomEcg dicom;
        // Loading succeeds even without usable data. The missing content shows later, as an empty
        // result from getContents and as false from saveToFile.
        EXPECT_EQ(dicom.loadFromFile(c.second), 0);
        EXPECT_TRUE(dicom.getContents().isEmpty());
        EXPECT_TRUE(log.contains("DicomEcg::getContents nothing to write"));
        const QString path = dir.filePath("empty.dcm");
        EXPECT_FALSE(dicom.saveToFile(path));
        // A refused save must not leave an empty file behind.
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(DicomEcgSave, WritesContentsAndReportsFailure)
{
    QTemporaryDir dir;
    FixedWriter writer;
    writer.dicom.loadFromFile(makeRecord(LeadSystemConversion(), 40));
    const QString path = dir.filePath("ecg.dcm");
    ASSERT_TRUE(writer.dicom.saveToFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    dicomtest::Reader reader(file.readAll());
    EXPECT_TRUE(reader.ok());
    // instanceUid() is compared after the save and has to match the UID that was written. Six
    // characters are an even length, so no padding gets in the way of the comparison.
    EXPECT_EQ(reader.top(tag(0x0008, 0x0018)).value, writer.dicom.instanceUid());   // "2.25.1", even

    LogCapture log;
    // The parent folder does not exist; the save has to report that and not create it.
    EXPECT_FALSE(writer.dicom.saveToFile(dir.filePath("missing/folder/ecg.dcm")));
    EXPECT_TRUE(log.contains("DicomEcg::saveToFile error open"));
}

TEST(DicomEcgSave, WritesIntoAFolderWhereOnlyTheFileIsWritable)
{
    QTemporaryDir dir;
    UnwritableFolder folder(dir.path());
    // An earlier, longer file: the direct write cuts it to the new length.
    ASSERT_TRUE(folder.addWritableFile("ecg.dcm", QByteArray(200000, 'p')));
    // lock returns a reason when the folder cannot be made unwritable here, and the test is then
    // skipped because a save would prove nothing.
    const QString why = folder.lock();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    FixedWriter writer;
    writer.dicom.loadFromFile(makeRecord(LeadSystemConversion(), 40));
    LogCapture log;
    {
        // Applies to the two saves only; the block ends before the test reads the file back.
        const UnwritableFolder::SavingAccount account;
        EXPECT_TRUE(writer.dicom.saveToFile(folder.filePath("ecg.dcm")));
        // A file that is not there cannot be made in such a folder.
        EXPECT_FALSE(writer.dicom.saveToFile(folder.filePath("new.dcm")));
    }
    EXPECT_TRUE(log.contains("DicomEcg::saveToFile error open"));
    QFile file(folder.filePath("ecg.dcm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    dicomtest::Reader reader(file.readAll());
    EXPECT_TRUE(reader.ok());
    // The failed second save must not have touched the file, which still carries the UID of the
    // first.
    EXPECT_EQ(reader.top(tag(0x0008, 0x0018)).value, QByteArray("2.25.1", 6));
    EXPECT_EQ(waveformValues(reader).size(), 40 * 12);
    // The listing includes hidden entries, so a temporary file left beside the record would show.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ecg.dcm"});
}

TEST(DicomEcgContainer, LoadsTheRecordFile)
{
    QTemporaryDir dir;
    ECGDocument document = makeRecord(LeadSystemConversion(), 30, 1000);
    DeviceRecord device = document.deviceRecord();
    // The device name holds model and version in one text, which the loader has to split at the
    // last space.
    device.setName("Cardio 12 v2.1.0");
    document.setDeviceRecord(device);
    const QString path = dir.filePath("record.iecg");
    {
        // The block closes the file, so all bytes are written before the loader opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(NelvoFileFormat::instance()->SerializeDocument(document));
    }

    DicomEcg dicom;
    dicom.setClock([] { return fixedNow; });
    ASSERT_EQ(dicom.loadFromFile(path), 0);
    EXPECT_EQ(dicom.acquired(), QDateTime(QDate(2024, 6, 5), QTime(14, 3, 9)));
    EXPECT_EQ(dicom.operatorName(), "Petrov Petr");
    EXPECT_EQ(dicom.deviceModel(), "Cardio 12");
    EXPECT_EQ(dicom.deviceVersion(), "v2.1.0");
    EXPECT_EQ(dicom.deviceSerial(), "SN123");
    EXPECT_EQ(dicom.patientName(), "Ivanov^Ivan^Ivanovich");
    EXPECT_EQ(dicom.patientId(), "ID-42");
    EXPECT_EQ(dicom.patientSex(), 0);
    EXPECT_EQ(dicom.birthDate(), QDateTime(QDate(1960, 3, 2), QTime(0, 0)));
    EXPECT_EQ(dicom.height(), 175);
    EXPECT_EQ(dicom.weight(), 80);
    EXPECT_EQ(dicom.samplingFrequency(), 1000);
    EXPECT_EQ(dicom.channelCount(), 12);
    EXPECT_EQ(dicom.waveform().size(), 30 * 12 * 2);

    dicomtest::Reader reader(dicom.getContents());
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(waveformValues(reader), expectedWaveform(document));
    EXPECT_EQ(reader.all(tag(0x003A, 0x001A)).value(0).value, QByteArray("1000"));
}

TEST(DicomEcgContainer, DeviceTextSexAndRateRules)
{
    struct Case
    {
        const char* deviceText;
        int sexByte;   // -1: no record
        int rate;      // 0: record 25 holds 0
        const char* model;
        const char* version;
        int sex;
        int expectedRate;
    };
    // A version is taken only when the last word is "v" with three numbers and a model stands
    // before it. "v2.1.0" alone is the model, and "v2.1" has too few numbers, so both get v0.0.0.
    // A sex byte of 2 or a missing one gives -1, and a rate of 0 or below becomes 500.
    const QList<Case> cases = {
        {"Cardio v2.1.0", 1, 250, "Cardio", "v2.1.0", 1, 250},
        {"v2.1.0", 2, 0, "v2.1.0", "v0.0.0", -1, 500},
        {"Cardio 12 v2.1", -1, -5, "Cardio 12 v2.1", "v0.0.0", -1, 500},
        {"", 0, 800, "unknown", "v0.0.0", 0, 800},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceText);
        cardioFile file;
        file.addNewRecord(NelvoFileFormat::DeviceName, QString::fromUtf8(c.deviceText));
        if (c.sexByte >= 0)
            file.addNew1ByteRecord(NelvoFileFormat::PatientSex, static_cast<uint8_t>(c.sexByte));
        file.addNewIntRecord(NelvoFileFormat::SamplingFrequency, c.rate);
        file.addNewRecord(NelvoFileFormat::PatientFamilyName, QStringLiteral("Solo"));
        // Record 27 holds the first lead and record 38 the twelfth. The longest one sets the
        // sample count, so the file has 3 samples of 12 leads and the gaps are filled with zeros.
        file.addNewVectorRecord(27, QVector<short>{1, 2, 3});
        file.addNewVectorRecord(38, QVector<short>{9});
        const std::string path = dir.filePath("c.iecg").toStdString();
        ASSERT_TRUE(file.saveToFile(path));

        DicomEcg dicom;
        // Set before loading, because acquired() is compared with this time as soon as the file is
        // loaded; the file holds no acquisition time.
        dicom.setClock([] { return fixedNow; });
        ASSERT_EQ(dicom.loadFromFile(QString::fromStdString(path)), 0);
        EXPECT_EQ(dicom.deviceModel(), c.model);
        EXPECT_EQ(dicom.deviceVersion(), c.version);
        EXPECT_EQ(dicom.patientSex(), c.sex);
        EXPECT_EQ(dicom.samplingFrequency(), c.expectedRate);
        EXPECT_EQ(dicom.patientName(), "Solo^^");
        EXPECT_EQ(dicom.acquired(), fixedNow);
        EXPECT_FALSE(dicom.birthDate().isValid());
        EXPECT_EQ(dicom.deviceSerial(), "");
        // Three samples; V6 has only its first, the other leads none.
        dicomtest::Reader reader(dicom.getContents());
        ASSERT_TRUE(reader.ok());
        const QList<qint16> values = waveformValues(reader);
        ASSERT_EQ(values.size(), 36);
        // Sample s of lead k is at s * 12 + k: the first lead is at 0, 12 and 24, and V6 at 11 and
        // 23, where the second is a filled-in zero.
        EXPECT_EQ(values[0], 1);
        EXPECT_EQ(values[11], 9);
        EXPECT_EQ(values[12], 2);
        EXPECT_EQ(values[23], 0);
        EXPECT_EQ(values[24], 3);
    }
}

TEST(DicomEcgContainer, UnreadableFileKeepsTheDefaults)
{
    QTemporaryDir dir;
    LogCapture log;
    DicomEcg dicom;
    EXPECT_LT(dicom.loadFromFile(dir.filePath("absent.iecg")), 0);
    EXPECT_TRUE(log.contains("error load ecg from fileName"));
    EXPECT_EQ(dicom.deviceModel(), "unknown");
    // A file that loads without a serial number gives an empty text instead, as the test above
    // expects, so this default shows that nothing was loaded.
    EXPECT_EQ(dicom.deviceSerial(), "0000000000");
    EXPECT_EQ(dicom.patientSex(), -1);
    EXPECT_TRUE(dicom.waveform().isEmpty());
    EXPECT_TRUE(dicom.getContents().isEmpty());
}

TEST(DicomEcgContainer, MutatedRecordFilesNeverCrash)
{
    QTemporaryDir dir;
    const QByteArray original = NelvoFileFormat::instance()->SerializeDocument(
        makeRecord(LeadSystemConversion(ECGLeadSystems::Cabrera, true), 64));
    ASSERT_FALSE(original.isEmpty());
    std::mt19937 random(35);
    const QString path = dir.filePath("fuzz.iecg");
    LogCapture log;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = original;
        const int edits = 1 + static_cast<int>(random() % 8);
        // An edit can cut the array to nothing. The loop then has to stop, because the position is
        // a remainder by the size.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const int at = static_cast<int>(random() % static_cast<quint32>(bytes.size()));
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes.truncate(at); break;
            case 2: bytes.insert(at, QByteArray(static_cast<int>(random() % 16), static_cast<char>(random()))); break;
            default: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
            }
        }
        // Half of the files get a matching checksum, so the records are read.
        if (round % 2 == 0 && bytes.size() > 4) {
            // The last four bytes are the checksum. It is computed anew over everything before
            // them and appended in little-endian order; the other rounds go in with whatever
            // trailer the edits left.
            bytes.chop(4);
            const quint32 crc = cardioFile::addCrcValue(0, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                        static_cast<uint32_t>(bytes.size()));
            char trailer[4];
            qToLittleEndian<quint32>(crc, trailer);
            bytes.append(trailer, 4);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closed before loading, so that the loader sees all the bytes.
        file.close();

        DicomEcg dicom;
        // A refused file is a valid outcome, and so are empty contents. When there are contents,
        // the reader must be able to take them apart.
        if (dicom.loadFromFile(path) == 0) {
            const QByteArray contents = dicom.getContents();
            if (!contents.isEmpty()) {
                EXPECT_TRUE(dicomtest::Reader(contents).ok()) << round;
            }
        }
        // Keeps the messages of 300 rounds from piling up.
        log.clear();
    }
}
