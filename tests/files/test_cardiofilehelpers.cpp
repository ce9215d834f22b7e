/*
 * Pins down how the helpers read meaning out of cardioFile records: settings and the patient name
 * from a whole container, the kind of a record code, text made from raw bytes, and whether an
 * outside update may replace a record. The tests are driven by tables, and a failure prints the
 * row's name or code. Kinds are checked twice, by hand-picked edges with their printed names and
 * then for all 65536 codes against separately written range lists. The toString test joins the two
 * halves, since there the code's kind decides which conversion the bytes get.
 */
#include "files/cardiofilehelpers.h"

#include "files/cardiofile.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <vector>

namespace {

// Builds test data from hex digits, two per byte. QByteArray holds plain char, so the iterator
// constructor converts each element to uint8_t and "ff" ends up as 0xFF even where char is signed.
// QByteArray::fromHex skips characters that are not hex digits, so a typing slip shortens the data
// instead of failing.
std::vector<uint8_t> bytes(const char* hexText)
{
    const QByteArray raw = QByteArray::fromHex(hexText);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

TEST(CardioFileHelpersTest, SettingsAndNameReadFromTheRecords)
{
    // fill puts the row's records into an empty container, and the other fields are the answers
    // expected from the five getters afterwards.
    struct Case {
        const char* name;
        std::function<void(cardioFile&)> fill;
        int net;
        int antiTremor;
        bool drift;
        double paperSpeed;
        const char* patient;
    };
    // Values a row does not aim at stay at what an empty container gives (0, 0, false, 5.0, no
    // name), so each row also shows that its records do not leak into the other settings.
    const Case cases[] = {
        {"no records", [](cardioFile&) {}, 0, 0, false, 5.0, ""},
        {"50 Hz mains wins over 60", [](cardioFile& f) { f.addNew1ByteRecord(12, 1); f.addNew1ByteRecord(13, 1); },
         50, 0, false, 5.0, ""},
        {"60 Hz mains; a negative 50 Hz byte does not count",
         [](cardioFile& f) { f.addNew1ByteRecord(12, 0xFF); f.addNew1ByteRecord(13, 2); }, 60, 0, false, 5.0, ""},
        {"records 14 and 16 give 35 Hz; 15 holding 2 does not count",
         [](cardioFile& f) {
             // With 14 and 16 both on the answer is 35, and 18 beats 14 further down, so the
             // highest active filter wins whatever the order of adding. The byte 2 leaves record
             // 15 out here, although the same value in record 13 switches the 60 Hz filter on: the
             // two getters judge the byte differently.
             f.addNew1ByteRecord(14, 1);
             f.addNew1ByteRecord(15, 2);
             f.addNew1ByteRecord(16, 1);
         },
         0, 35, false, 5.0, ""},
        {"45 Hz is the highest", [](cardioFile& f) { f.addNew1ByteRecord(18, 1); f.addNew1ByteRecord(14, 1); },
         0, 45, false, 5.0, ""},
        {"drift from record 19, any non-zero byte", [](cardioFile& f) { f.addNew1ByteRecord(19, 0xFF); }, 0, 0,
         true, 5.0, ""},
        {"drift from record 20", [](cardioFile& f) { f.addNew1ByteRecord(19, 0); f.addNew1ByteRecord(20, 1); },
         0, 0, true, 5.0, ""},
        {"paper speed index 2", [](cardioFile& f) { f.addNew1ByteRecord(21, 2); }, 0, 0, false, 12.5, ""},
        {"paper speed index 4", [](cardioFile& f) { f.addNew1ByteRecord(21, 4); }, 0, 0, false, 50.0, ""},
        {"paper speed index 5", [](cardioFile& f) { f.addNew1ByteRecord(21, 5); }, 0, 0, false, 25.0, ""},
        {"paper speed 0xFF", [](cardioFile& f) { f.addNew1ByteRecord(21, 0xFF); }, 0, 0, false, 25.0, ""},
        {"full name in family, given, middle order",
         [](cardioFile& f) {
             // Added as middle, family, given on purpose: the name must be put together by code
             // (0, 2143, 2144), not by the order of the records.
             f.addNewRecord(2144, QString::fromUtf8("Петрович"));
             f.addNewRecord(0, QString::fromUtf8("Иванов"));
             f.addNewRecord(2143, QString::fromUtf8("Пётр"));
         },
         0, 0, false, 5.0, "Иванов Пётр Петрович"},
        {"no given name leaves two spaces",
         [](cardioFile& f) { f.addNewRecord(0, "Smith"); f.addNewRecord(2144, "Lee"); }, 0, 0, false, 5.0,
         "Smith  Lee"},
        {"trimmed at both ends only",
         [](cardioFile& f) { f.addNewRecord(0, " A "); f.addNewRecord(2143, "B\t"); }, 0, 0, false, 5.0,
         "A  B"},
    };
    LogCapture log;
    for (const Case& c : cases) {
        // A new container for each row, so no record survives into the next one.
        cardioFile file;
        c.fill(file);
        EXPECT_EQ(CardioFileHelpers::getNetFilterFreq(&file), c.net) << c.name;
        EXPECT_EQ(CardioFileHelpers::getAtFilterFreq(&file), c.antiTremor) << c.name;
        EXPECT_EQ(CardioFileHelpers::getAdFilterState(&file), c.drift) << c.name;
        EXPECT_DOUBLE_EQ(CardioFileHelpers::getPaperSpeed(&file), c.paperSpeed) << c.name;
        EXPECT_EQ(CardioFileHelpers::getPatientFIO(&file), QString::fromUtf8(c.patient)) << c.name;
    }
    // No container reads like an empty one.
    EXPECT_EQ(CardioFileHelpers::getNetFilterFreq(nullptr), 0);
    // The speed has two different fallbacks: 5.0 for a missing container or record, but 25.0 for a
    // record holding 5 or 0xFF. Merging them would break rows of the table above.
    EXPECT_DOUBLE_EQ(CardioFileHelpers::getPaperSpeed(nullptr), 5.0);
    EXPECT_TRUE(CardioFileHelpers::getPatientFIO(nullptr).isEmpty());
}

// Takes codes from both sides of places where the kind changes, such as 23, 24 and 25, which go
// from short to binary to int. The names compared here are the printed ones, which KindOfEveryCode
// does not look at.
TEST(CardioFileHelpersTest, KindOfEveryCodeAtTheEdgesOfItsRange)
{
    struct Case {
        uint16_t code;
        const char* kind;
    };
    const Case cases[] = {
        {0, "text"},         {1, "date"},          {2, "short"},         {3, "int"},
        {4, "int"},          {5, "text"},          {10, "text"},         {11, "date"},
        {12, "short"},       {23, "short"},        {24, "binary"},       {25, "int"},
        {26, "short array"}, {54, "short array"},  {55, "int array"},    {58, "int array"},
        {59, "text"},        {60, "int array"},    {89, "int array"},    {90, "int"},
        {91, "short array"}, {141, "short array"}, {142, "int array"},   {172, "int"},
        {992, "int"},        {993, "short array"}, {1063, "short array"}, {1064, "int"},
        {1067, "int"},       {1068, "int array"},  {1103, "int array"},  {1104, "int"},
        {1187, "short array"}, {1253, "short array"}, {1254, "int array"}, {2070, "int"},
        {2125, "short array"}, {2126, "int"},       {2129, "int"},        {2130, "int array"},
        {2134, "int array"}, {2135, "int"},        {2136, "int"},        {2137, "int array"},
        {2138, "int array"}, {2139, "int"},        {2141, "int"},        {2142, "text"},
        {2162, "text"},      {2163, "short array"}, {2164, "short array"}, {2165, "int"},
        {2166, "binary"},    {65535, "binary"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CardioFileHelpers::getRecordTypeString(c.code), QString::fromLatin1(c.kind)) << c.code;
    }
    EXPECT_EQ(CardioFileHelpers::getRecordType(1), CardioFileHelpers::Date);
    EXPECT_EQ(CardioFileHelpers::getRecordType(2166), CardioFileHelpers::Binary);
    // recordTypeName accepts a plain number, so values that belong to no kind must still get a
    // name. A new kind numbered 7 would make this line fail.
    EXPECT_EQ(CardioFileHelpers::recordTypeName(7), QStringLiteral("unknown"));
    EXPECT_EQ(CardioFileHelpers::recordTypeName(-1), QStringLiteral("unknown"));
}

// The conversions run while the table is being built and the loop only compares strings, so a
// crash inside a converter is not preceded by a row name.
TEST(CardioFileHelpersTest, VectorConversions)
{
    // The lengths lie around the point where hex output with a limit of 30 is cut. 31 bytes are
    // printed whole; from 32 on, the first 32 are printed and dots follow, so 32 and 40 bytes give
    // the same text. The row with limit 0 shows the same margin of two: three bytes print as
    // 0x0102 and dots.
    std::vector<uint8_t> thirtyOne(31, 0xAB);
    std::vector<uint8_t> thirtyTwo(32, 0xAB);
    std::vector<uint8_t> forty(40, 0xAB);
    const QString hex31 = "0x" + QString("ab").repeated(31);
    const QString hex32 = "0x" + QString("ab").repeated(32) + "...";

    struct Case {
        const char* name;
        QString produced;
        QString expected;
    };
    // Numbers are stored low byte first. In 0102c607 the day is 1, the month 2 and the year
    // 0x07C6, which is 1990; three more bytes add hour, minute and second, and other lengths are
    // invalid. Four FF bytes are 4294967295 as a single int but -1 inside an int array. Arrays
    // drop an incomplete last element, so 11 bytes give two ints, yet data too short for even one
    // element is reported as a size error.
    const Case cases[] = {
        {"hex of nothing", convertVectorToHex({}, 30), "0x"},
        {"hex in lower case", convertVectorToHex(bytes("00ff1a"), 30), "0x00ff1a"},
        {"hex of 31 bytes whole", convertVectorToHex(thirtyOne, 30), hex31},
        {"hex of 32 bytes cut", convertVectorToHex(thirtyTwo, 30), hex32},
        {"hex of 40 bytes cut after 32", convertVectorToHex(forty, 30), hex32},
        {"hex with limit 0", convertVectorToHex(bytes("010203"), 0), "0x0102..."},
        {"text", convertVectorToText(bytes("d0af31")), QString::fromUtf8("Я1")},
        {"date", convertVectorToDate(bytes("0102c607")), "1990-02-01"},
        {"30 February", convertVectorToDate(bytes("1e02c607")), "invalid"},
        {"date-time", convertVectorToDate(bytes("1f0ce707173b3b")), "2023-12-31 23:59:59"},
        {"hour 24", convertVectorToDate(bytes("1f0ce707180000")), "invalid"},
        {"date of 5 bytes", convertVectorToDate(bytes("0102c60700")), "invalid"},
        {"date of nothing", convertVectorToDate({}), "invalid"},
        {"int FF FF FF FF unsigned", convertVectorToInt(bytes("ffffffff")), "4294967295"},
        {"int empty", convertVectorToInt({}), "<empty>"},
        {"int of 3", convertVectorToInt(bytes("010203")), "<error size 3>"},
        {"int of 5", convertVectorToInt(bytes("0102030405")), "<error size 5>"},
        {"int array FF FF FF FF signed", convertVectorToIntArray(bytes("ffffffff")), "-1"},
        {"int array with 3 trailing bytes", convertVectorToIntArray(bytes("0100000002000000aabbcc")), "1, 2"},
        {"int array empty", convertVectorToIntArray({}), "<empty>"},
        {"int array of 3", convertVectorToIntArray(bytes("010203")), "<error size>"},
        {"short array", convertVectorToShortArray(bytes("0100feff")), "1, -2"},
        {"short array with an odd byte", convertVectorToShortArray(bytes("0100ff")), "1"},
        {"short array empty", convertVectorToShortArray({}), "<empty>"},
        {"short array of 1", convertVectorToShortArray(bytes("01")), "<error size>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.produced, c.expected) << c.name;
    }
}

// Has at least one code of each of the seven kinds, so a wrong branch in toString shows up as text
// in another format.
TEST(CardioFileHelpersTest, ToStringFollowsTheKindOfTheCode)
{
    struct Case {
        uint16_t code;
        const char* data;
        const char* text;
    };
    // A short record yields its first byte as a signed number: ff01 gives -1, where a 16-bit
    // reading would give 511. Codes 27 and 55 show that array elements are signed too.
    const Case cases[] = {
        {24, "0a0b", "0x0a0b"},
        {1, "0102c607", "1990-02-01"},
        {0, "414243", "ABC"},
        {2, "ff01", "-1"},
        {2, "", "<empty>"},
        {25, "e8030000", "1000"},
        {27, "0100feff", "1, -2"},
        {55, "feffffff", "-2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CardioFileHelpers::toString(cardioRecord{c.code, bytes(c.data)}), QString::fromLatin1(c.text))
            << c.code;
    }
}

// The kind of every record code, written out as lists of codes and ranges
// in the words of the format's own description, so the table of the helpers
// is checked against an independent copy.
struct KindList {
    CardioFileHelpers::RecordType kind;
    // Items are separated by commas, and each is one code or two joined by a hyphen, both ends
    // included. The numbers index a table directly, so they must stay within 0 to 65535.
    const char* codes;
};
// Together the lists must cover each 16-bit code exactly once. Moving a code to another kind
// therefore means editing two lists, or the test stops at a duplicate or a gap.
const KindList kKindLists[] = {
    {CardioFileHelpers::Binary, "24, 2166-65535"},
    {CardioFileHelpers::Date, "1, 11"},
    {CardioFileHelpers::Text, "0, 5-10, 59, 2142-2162"},
    {CardioFileHelpers::Short, "2, 12-23"},
    {CardioFileHelpers::Int,
     "3-4, 25, 90, 172, 254, 336, 418, 500, 582, 664, 746, 828, 910, 992, 1064-1067, 1104, 1186, "
     "1284, 1366, 1448, 1546, 1628, 1710, 1808, 1890, 1972, 2070, 2126-2129, 2135-2136, 2139-2141, 2165"},
    {CardioFileHelpers::ShortArray,
     "26-54, 91-141, 173-223, 255-305, 337-387, 419-469, 501-551, 583-633, 665-715, 747-797, 829-879, "
     "911-961, 993-1063, 1105-1155, 1187-1253, 1285-1335, 1367-1417, 1449-1515, 1547-1597, 1629-1679, "
     "1711-1777, 1809-1859, 1891-1941, 1973-2039, 2071-2125, 2163-2164"},
    {CardioFileHelpers::IntArray,
     "55-58, 60-89, 142-171, 224-253, 306-335, 388-417, 470-499, 552-581, 634-663, 716-745, 798-827, "
     "880-909, 962-991, 1068-1103, 1156-1185, 1254-1283, 1336-1365, 1418-1447, 1516-1545, 1598-1627, "
     "1680-1709, 1778-1807, 1860-1889, 1942-1971, 2040-2069, 2130-2134, 2137-2138"},
};

TEST(CardioFileHelpersTest, KindOfEveryCode)
{
    // One slot for each uint16_t value; -1 marks a code that no list has claimed yet, which lets
    // both duplicates and gaps be noticed.
    std::vector<int> expected(65536, -1);
    for (const KindList& list : kKindLists) {
        for (const QString& item : QString::fromLatin1(list.codes).split(',')) {
            const QStringList bounds = item.trimmed().split('-');
            ASSERT_TRUE(bounds.size() == 1 || bounds.size() == 2) << item.toStdString();
            // A single code splits into one part, so front and back are the same and the loop runs
            // once. Text that is not a number becomes 0, which then shows up as a duplicate or as
            // a gap.
            const int first = bounds.front().toInt();
            const int last = bounds.back().toInt();
            for (int code = first; code <= last; ++code) {
                ASSERT_EQ(expected[static_cast<size_t>(code)], -1) << "code " << code << " listed twice";
                expected[static_cast<size_t>(code)] = list.kind;
            }
        }
    }
    // The counter is an int because a uint16_t would wrap from 65535 to 0 and the loop would never
    // end.
    for (int code = 0; code < 65536; ++code) {
        ASSERT_NE(expected[static_cast<size_t>(code)], -1) << "code " << code << " in no list";
        EXPECT_EQ(CardioFileHelpers::getRecordType(static_cast<uint16_t>(code)),
                  expected[static_cast<size_t>(code)])
            << "code " << code;
    }
    // The ends of the runs where one lead's block meets the next.
    for (const int code : {253, 1185, 1971}) {
        // Repeats a few boundaries without going through the lists, so a slip in them cannot hide
        // an error here.
        EXPECT_EQ(CardioFileHelpers::getRecordType(static_cast<uint16_t>(code)), CardioFileHelpers::IntArray);
        EXPECT_EQ(CardioFileHelpers::getRecordType(static_cast<uint16_t>(code + 1)), CardioFileHelpers::Int);
    }
}

// The kind does not decide the answer: 26 and 27 are both short arrays, yet only 26 may be
// replaced. The logged rows are all allowed ones, so an unknown code is let through with a
// message, while a refusal is silent.
TEST(CardioFileHelpersTest, WhichRecordsAnOutsideSystemMayOverwrite)
{
    struct Case {
        uint16_t code;
        bool allowed;
        bool logged;
    };
    const Case cases[] = {
        {0, true, false},     {4, true, false},     {5, false, false},    {6, true, false},
        {7, false, false},    {23, false, false},   {24, true, true},     {25, false, false},
        {26, true, false},    {27, false, false},   {58, false, false},   {59, true, false},
        {2136, true, false},  {2137, false, false}, {2138, true, false},  {2165, true, false},
        {2166, true, true},   {65535, true, true},
    };
    for (const Case& c : cases) {
        // Created anew for each code and before the call, so that the message looked for below
        // belongs to this row.
        LogCapture log;
        EXPECT_EQ(CardioFileHelpers::canUpdateFromKis(c.code), c.allowed) << c.code;
        EXPECT_EQ(log.contains("CardioFileHelpers::canUpdateFromKis code unknown:"), c.logged) << c.code;
    }
}

} // namespace
