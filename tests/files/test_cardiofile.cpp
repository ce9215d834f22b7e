/*
 * Checks the record container class cardioFile byte for byte: its typed writers and readers, its
 * two loaders (buffer and file), saving to disk and the running CRC. Containers are built by hand
 * from a version byte, records, dividers and a little-endian CRC trailer, or by cardioFile itself,
 * then loaded and compared on result code, records kept and, in places, log lines. The loaders are
 * tested side by side because they differ in the dividers they accept and in the codes they
 * return. The fixture gives each test its own temporary directory and log capture, and most tests
 * walk a table of cases, so new behaviour is usually pinned by adding a row.
 */
#include "files/cardiofile.h"

#include "cardiofiletestbytes.h"
#include "support/logcapture.h"
#include "support/filesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cardiotest;

namespace {

// Lists the codes in stored order, duplicates included, so one comparison checks which records
// exist, their order and that no code appears twice.
std::vector<uint16_t> codesOf(const cardioFile& file)
{
    std::vector<uint16_t> codes;
    for (const cardioRecord& record : file.records()) {
        codes.push_back(record.code);
    }
    return codes;
}

// GoogleTest builds a new fixture object for each test, so files and captured log lines do not
// carry over from one test to the next. The directory is removed with its contents when m_dir is
// destroyed.
class CardioFileTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works with paths into a
    // directory that was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Loads the bytes through the file reader.
    int loadFile(cardioFile& file, const QByteArray& bytes, const QString& name = "c.iecg")
    {
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns int. With the default name each call overwrites the
        // previous file.
        EXPECT_TRUE(writeFile(path(name), bytes));
        return file.loadFromFile(utf8(path(name)));
    }

    QTemporaryDir m_dir;
    LogCapture m_log;
};

// Pins the layout itself, so a change made to both writer and reader cannot go unnoticed. A record
// is 22, the code in two bytes, 22 3A 20 22, the length in four bytes, the data and a closing 22.
TEST_F(CardioFileTest, WritesTheDocumentedBytes)
{
    cardioFile empty;
    // The smallest container is five bytes: the version byte 01 and the CRC of that one byte,
    // stored low byte first.
    EXPECT_EQ(empty.saveToBuffer().toHex(' '), QByteArray("01 1b df 05 a5"));

    cardioFile one;
    one.addNew1ByteRecord(21, 0x03);
    // Code 21 is 15 00 and length 1 is 01 00 00 00, then come the data byte 03 and the closing
    // quote. The last four bytes are the CRC over everything before them, the version byte
    // included.
    EXPECT_EQ(one.saveToBuffer().toHex(' '),
              QByteArray("01 22 15 00 22 3a 20 22 01 00 00 00 03 22 23 ee df 6f"));

    // Two records: divider between them, none after the last, list order.
    cardioFile two;
    // The larger code is added first, so a writer that sorted by code would fail the comparison
    // below. The second record has no data at all and still gets its full frame.
    two.addNewRecord(0x0102, "ab");
    two.addNewRecord(1, static_cast<const uint8_t*>(nullptr), 0);
    const QByteArray body =
        hex("01") + recordBytes(0x0102, "ab") + hex("2c0a") + recordBytes(1, QByteArray());
    EXPECT_EQ(two.saveToBuffer(), withCrc(body));
}

TEST_F(CardioFileTest, AddingACodeAgainReplacesItAndMovesItToTheEnd)
{
    cardioFile file;
    file.addNewIntRecord(3, 1);
    file.addNewIntRecord(2, 5);
    file.addNewIntRecord(3, 7);
    // Code 3 was first in the list. Writing it again drops the old entry and appends the new one,
    // so the order is 2, 3 and not 3, 2.
    EXPECT_EQ(codesOf(file), (std::vector<uint16_t>{2, 3}));
    int value = 0;
    EXPECT_EQ(file.get4ByteRecord(3, value), 0);
    EXPECT_EQ(value, 7);

    file.deleteRecord(2);
    // Deleting a code that is not in the list leaves the other records as they are.
    file.deleteRecord(99);
    EXPECT_EQ(codesOf(file), (std::vector<uint16_t>{3}));

    // Not sorted by code, and the same bytes after a round trip.
    file.addNewRecord(1, "x");
    // The list is now 3, 1. An order that is not ascending is needed here to show that neither
    // saving nor loading sorts.
    const QByteArray bytes = file.saveToBuffer();
    cardioFile back;
    ASSERT_EQ(back.loadFromBuffer(bytes), 0);
    EXPECT_EQ(codesOf(back), (std::vector<uint16_t>{3, 1}));
    EXPECT_EQ(back.saveToBuffer(), bytes);
}

// Each row calls one writer with code 1 and gives the stored data as hex. All numbers go low byte
// first: 0x1234 becomes 34 12, and the short 258, which is 0x0102, becomes 02 01.
TEST_F(CardioFileTest, TypedWritersStoreLittleEndianBytes)
{
    // A typed null pointer selects the C string overload; a bare nullptr would not name one
    // overload among the pointer and string types.
    const char* const nullText = nullptr;
    struct Case {
        const char* name;
        std::function<void(cardioFile&)> write;
        const char* bytes;
    };
    // The two string rows differ on purpose. A std::string of length 3 keeps its inner zero byte
    // (61 00 62), while a C string ends at the first zero, so "ab\0cd" stores 61 62. The raw rows
    // show that the size argument decides, not the array: size 2 out of three bytes stores 09 08.
    const Case cases[] = {
        {"byte string", [](cardioFile& f) { f.addNewRecord(1, std::string("a\0b", 3)); }, "610062"},
        {"C string stops at the terminator", [](cardioFile& f) { f.addNewRecord(1, "ab\0cd"); }, "6162"},
        {"null C string", [nullText](cardioFile& f) { f.addNewRecord(1, nullText); }, ""},
        {"QString as UTF-8", [](cardioFile& f) { f.addNewRecord(1, QString::fromUtf8("Я1")); }, "d0af31"},
        {"raw bytes", [](cardioFile& f) { const uint8_t d[] = {9, 8, 7}; f.addNewRecord(1, d, 2); }, "0908"},
        {"raw size 0", [](cardioFile& f) { const uint8_t d[] = {9}; f.addNewRecord(1, d, 0); }, ""},
        {"1 byte", [](cardioFile& f) { f.addNew1ByteRecord(1, 0xFE); }, "fe"},
        {"byte", [](cardioFile& f) { f.addNewByteRecord(1, 0x7F); }, "7f"},
        {"2 bytes", [](cardioFile& f) { f.addNew2ByteRecord(1, 0x1234); }, "3412"},
        {"4 bytes", [](cardioFile& f) { f.addNew4ByteRecord(1, 0x12345678u); }, "78563412"},
        {"int -2", [](cardioFile& f) { f.addNewIntRecord(1, -2); }, "feffffff"},
        {"short record", [](cardioFile& f) { f.addNewRecord(cardioShortRecord{1, {1, -1, 258}}); },
         "0100ffff0201"},
        {"short QVector", [](cardioFile& f) { f.addNewVectorRecord(1, QVector<short>{-2, 3}); }, "feff0300"},
        {"int record", [](cardioFile& f) { f.addNewRecord(cardioIntRecord{1, {1, -1}}); },
         "01000000ffffffff"},
        {"int QVector", [](cardioFile& f) { f.addNewVectorRecord(1, QVector<int>{0x01020304}); }, "04030201"},
        {"empty int QVector", [](cardioFile& f) { f.addNewVectorRecord(1, QVector<int>{}); }, ""},
    };
    for (const Case& c : cases) {
        cardioFile file;
        c.write(file);
        // Holds for the rows without data too: a null text, size 0 or an empty vector still adds a
        // record. This is an ASSERT because front() on an empty list would be undefined.
        ASSERT_EQ(file.records().size(), 1u) << c.name;
        EXPECT_EQ(file.records().front().code, 1) << c.name;
        EXPECT_EQ(file.getRecordByCode(1), vec(hex(c.bytes))) << c.name;
    }

    // The conversions build the same bytes without writing anything.
    EXPECT_EQ(cardioFile::convertShortRecordToCardioRecord(cardioShortRecord{7, {-2}}).data, vec(hex("feff")));
    // The static conversions return a record and touch no container. The value -2 becomes FE FF as
    // a short and FE FF FF FF as an int.
    const cardioRecord converted = cardioFile::convertIntRecordToCardioRecord(cardioIntRecord{8, {-2}});
    EXPECT_EQ(converted.code, 8);
    EXPECT_EQ(converted.data, vec(hex("feffffff")));
}

// A date text is DDMMYYYY, optionally followed by HHMMSS, so its length must be 8 or 14. It is
// stored as day, month, year in two bytes, then hour, minute, second. For 01021990 that is 01 02
// C6 07, since 1990 is 0x07C6.
TEST_F(CardioFileTest, DateRecordsFromTextAndBack)
{
    struct Case {
        const char* text;
        const char* bytes;     // nullptr: nothing written
        const char* readBack;  // getRecordDateTime of the written record
    };
    // Writing and reading apply different rules, hence the two result columns. "99999999" is
    // stored as day 99 (63), month 99 (63) and year 9999 (0F 27), but reads back as empty text
    // because the reader checks ranges. "0102199 " has the right length and stores year 199 (C7
    // 00), which the reader also refuses.
    const Case cases[] = {
        {"01021990", "0102c607", "01021990"},
        {"31122023235959", "1f0ce707173b3b", "31122023235959"},
        {"0102199", nullptr, nullptr},
        {"010219900", nullptr, nullptr},
        {"", nullptr, nullptr},
        // Fields read like the standard string-to-integer rule, stored
        // truncated without range checks.
        {" 1 21990", "0102c607", "01021990"},
        {"1x021990", "0102c607", "01021990"},
        {"99999999", "63630f27", ""},
        {"01011799", "01010707", ""},
        // A field without any digit is refused, nothing is written.
        {"xx021990", nullptr, nullptr},
        {"0102199 ", "0102c700", ""},
        {"01021990xx5959", nullptr, nullptr},
        // Digits up to the first non-digit: an hour "2a" is 2.
        {"010219902a5959", "0102c607023b3b", "01021990025959"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The three text overloads must agree on each case, so a rule changed in one of them shows
        // up under its overload number.
        for (int overload = 0; overload < 3; ++overload) {
            cardioFile file;
            bool written = false;
            switch (overload) {
            case 0: written = file.addNewDateRecord(1, std::string(c.text)); break;
            case 1: written = file.addNewDateRecord(1, c.text); break;
            default: written = file.addNewDateRecord(1, QString::fromLatin1(c.text)); break;
            }
            // The returned flag and the record count are checked together: a refused text must not
            // leave an empty record behind.
            EXPECT_EQ(written, c.bytes != nullptr) << "overload " << overload;
            EXPECT_EQ(file.records().size(), c.bytes ? 1u : 0u) << "overload " << overload;
            if (c.bytes) {
                EXPECT_EQ(file.getRecordByCode(1), vec(hex(c.bytes))) << "overload " << overload;
                EXPECT_EQ(file.getRecordDateTime(1), std::string(c.readBack));
                EXPECT_EQ(file.getRecordDateTimeString(1), QString::fromLatin1(c.readBack));
            }
        }
    }
    // A text of 8 UTF-8 bytes but fewer characters is measured in bytes.
    cardioFile file;
    // The two Cyrillic letters take two bytes each in UTF-8, so this text has 8 characters but 2 +
    // 2 + 6 = 10 bytes, and 10 is neither of the accepted lengths.
    EXPECT_FALSE(file.addNewDateRecord(1, QString::fromUtf8("ЯЯ021990")));
}

// Reading starts from stored bytes here, so values that the text writer would not produce can be
// tried as well.
TEST_F(CardioFileTest, DateTextOfStoredRecords)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* text;
    };
    // The reader takes years 1800 to 2100, months 1 to 12 and days 1 to 31, without checking the
    // day against the month, so 31 February passes. Seven bytes give a date and time; four to six
    // give the date alone. The time is not range checked: hour 0x64 is 100 and prints as three
    // digits, which makes the text 15 characters long.
    const Case cases[] = {
        {"date", "0102c607", "01021990"},
        {"date with extra bytes is a date", "0102c6070102", "01021990"},
        {"date-time", "1f0ce707173b3b", "31122023235959"},
        {"hour of 100 gives three digits", "1f0ce707640000", "311220231000000"},
        {"year 1799", "01010707", ""},
        {"year 1800", "01010807", "01011800"},
        {"year 2100", "01013408", "01012100"},
        {"year 2101", "01013508", ""},
        {"month 0", "01000807", ""},
        {"month 13", "010d0807", ""},
        {"day 0", "00010807", ""},
        {"day 31 of any month", "1f020807", "31021800"},
        {"day 32", "20010807", ""},
        {"3 bytes", "010108", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        cardioFile file;
        const QByteArray data = hex(c.bytes);
        // The raw overload stores the bytes as they are, which lets the table hold records that
        // are too short or out of range.
        file.addNewRecord(5, reinterpret_cast<const uint8_t*>(data.constData()),
                          static_cast<uint32_t>(data.size()));
        EXPECT_EQ(file.getRecordDateTime(5), std::string(c.text)) << c.name;
    }
    // A code that is not in the container reads like an invalid date: empty text.
    EXPECT_EQ(cardioFile().getRecordDateTime(5), std::string());
}

// The records below have lengths chosen to fall on, above and below the 1, 2 and 4 byte sizes that
// the readers need. A failed read reports -1 and also resets the output, so callers do not go on
// with an old value.
TEST_F(CardioFileTest, ReadersAnswerPresentMissingEmptyAndShortRecords)
{
    cardioFile file;
    file.addNewRecord(1, "Иван");
    file.addNew1ByteRecord(2, 0xFF);
    file.addNewRecord(3, reinterpret_cast<const uint8_t*>("\x01\x00\x00\x00\x02\xff"), 6);
    file.addNewRecord(4, reinterpret_cast<const uint8_t*>("\x01\x02\x03"), 3);
    file.addNewRecord(5, reinterpret_cast<const uint8_t*>("\x01\x00\xff\xff\x09"), 5);
    file.addNewRecord(6, reinterpret_cast<const uint8_t*>("\xfe\xff\xff\xff\x01\x02\x03"), 7);
    file.addNewRecord(7, static_cast<const uint8_t*>(nullptr), 0);
    // 0xABCD is 43981 in decimal. The expected log lines below hold both forms, because
    // get1ByteRecord and get4ByteRecord log the code in hex and getRecord logs it in decimal.
    const uint16_t missing = 0xABCD;

    EXPECT_TRUE(file.isRecordExists(1));
    EXPECT_FALSE(file.isRecordExists(7)) << "an empty record counts as absent";
    EXPECT_FALSE(file.isRecordExists(missing));
    EXPECT_EQ(file.getRecordByCode(4), vec(hex("010203")));
    EXPECT_TRUE(file.getRecordByCode(missing).empty());

    // Filled beforehand so that the checks after the failing reads can tell a cleared string from
    // one that was left alone.
    std::string text = "stale";
    EXPECT_EQ(file.getRecord(1, text), 0);
    EXPECT_EQ(QString::fromStdString(text), QString::fromUtf8("Иван"));
    EXPECT_EQ(file.getRecord(7, text), -1);
    EXPECT_TRUE(text.empty());
    text = "stale";
    EXPECT_EQ(file.getRecord(missing, text), -1);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(file.getRecordString(4), std::string("\x01\x02\x03"));
    EXPECT_EQ(file.getRecordString(missing), std::string());
    EXPECT_EQ(file.getRecordQString(1), QString::fromUtf8("Иван"));
    EXPECT_TRUE(file.getRecordQString(missing).isEmpty());

    struct IntCase {
        const char* name;
        std::function<int(int&)> read;
        int result;
        int value;
        const char* logLine; // nullptr: no line expected
    };
    // A single byte is read as signed, so 0xFF gives -1. Readers take the front of a longer record
    // and ignore the rest: the six bytes 01 00 00 00 02 FF give 1. Fewer than four bytes is a
    // failure for the 4-byte readers, not a partial value. In the log line of record 6, 254 is its
    // first byte, 0xFE.
    const IntCase ints[] = {
        {"1 byte 0xFF", [&](int& v) { return file.get1ByteRecord(2, v); }, 0, -1, nullptr},
        {"1 byte of a longer record", [&](int& v) { return file.get1ByteRecord(4, v); }, 0, 1, nullptr},
        {"1 byte missing", [&](int& v) { return file.get1ByteRecord(missing, v); }, -1, 0,
         "get1ByteRecord empty \"abcd\""},
        {"1 byte empty", [&](int& v) { return file.get1ByteRecord(7, v); }, -1, 0, "get1ByteRecord empty"},
        {"4 bytes of 6", [&](int& v) { return file.get4ByteRecord(3, v); }, 0, 1, nullptr},
        {"4 bytes of 3", [&](int& v) { return file.get4ByteRecord(4, v); }, -1, 0,
         "get4ByteRecord size less 4 byte \"4\" 3"},
        {"4 bytes missing", [&](int& v) { return file.get4ByteRecord(missing, v); }, -1, 0,
         "get4ByteRecord empty \"abcd\""},
        {"getRecord int", [&](int& v) { return file.getRecord(6, v); }, 0, -2, "getRecord 6 254 -2"},
        {"getRecord int of 3", [&](int& v) { return file.getRecord(4, v); }, -1, 0,
         "getRecord size less for int 4 3"},
        {"getRecord int missing", [&](int& v) { return file.getRecord(missing, v); }, -1, 0,
         "getRecord empty 43981"},
    };
    for (const IntCase& c : ints) {
        // Lines from the previous case would otherwise satisfy contains() or break the check for
        // an empty log.
        m_log.clear();
        // A start value that no case expects, so a reader that forgets to set its output on
        // failure is caught.
        int value = 12345;
        EXPECT_EQ(c.read(value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        if (c.logLine) {
            EXPECT_TRUE(m_log.contains(c.logLine)) << c.name << ": " << m_log.lines().join('|').toStdString();
        } else {
            EXPECT_TRUE(m_log.lines().isEmpty()) << c.name;
        }
    }

    // Array readers return whole elements and drop what is left over: five bytes give two shorts,
    // and the ninth-valued last byte is ignored. A record shorter than one element gives an empty
    // array, as does a missing one.
    EXPECT_EQ(file.getShortArrayRecord(5), (std::vector<int16_t>{1, -1}));
    EXPECT_TRUE(file.getShortArrayRecord(2).empty());
    EXPECT_TRUE(file.getShortArrayRecord(missing).empty());
    // Seven bytes hold one int, FE FF FF FF or -2; the three bytes after it are dropped.
    EXPECT_EQ(file.getIntArrayRecord(6), (std::vector<int32_t>{-2}));
    EXPECT_TRUE(file.getIntArrayRecord(4).empty());
    EXPECT_TRUE(file.getIntArrayRecord(missing).empty());
    EXPECT_EQ(file.getIntQVectorRecord(3), QVector<int>{1});
    EXPECT_TRUE(file.getIntQVectorRecord(missing).isEmpty());
}

// --- Readers of whole containers -------------------------------------------

TEST_F(CardioFileTest, BothReadersTakeBackWhatWasWritten)
{
    cardioFile original;
    original.addNewRecord(0, QString::fromUtf8("Петров"));
    original.addNewDateRecord(1, "01021990");
    original.addNew1ByteRecord(2, 1);
    original.addNewIntRecord(25, 1000);
    // In little-endian order 0x2222 is two quote bytes and 0x0A2C is the divider 2C 0A. A reader
    // that searched for these marks instead of using the stored length would split the record
    // here.
    original.addNewVectorRecord(27, QVector<short>{1, -2, 3, 0x2222, 0x0a2c});
    // The largest possible code together with a record without data. Its entry must survive the
    // round trip although isRecordExists treats such records as absent.
    original.addNewRecord(0xFFFF, static_cast<const uint8_t*>(nullptr), 0);
    // The data looks like a closing quote, a divider and an opening quote in a row, which again
    // only the length can tell from real framing.
    original.addNewRecord(0x2222, "\x22\x2c\x0a\x22");
    const QByteArray bytes = original.saveToBuffer();

    cardioFile fromBuffer;
    EXPECT_EQ(fromBuffer.loadFromBuffer(bytes), 0);
    cardioFile fromFile;
    EXPECT_EQ(loadFile(fromFile, bytes), 0);
    for (const cardioFile* back : {&fromBuffer, &fromFile}) {
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(back->records().size(), original.records().size());
        for (size_t i = 0; i < original.records().size(); ++i) {
            EXPECT_EQ(back->records()[i].code, original.records()[i].code);
            EXPECT_EQ(back->records()[i].data, original.records()[i].data);
        }
        EXPECT_EQ(back->saveToBuffer(), bytes);
    }

    // The empty container through both readers.
    cardioFile empty;
    // Version byte and trailer with no record between them is a valid container, not an error.
    EXPECT_EQ(empty.loadFromBuffer(hex("011bdf05a5")), 0);
    EXPECT_TRUE(empty.records().empty());
    EXPECT_EQ(loadFile(empty, hex("011bdf05a5")), 0);
    EXPECT_TRUE(empty.records().empty());
}

TEST_F(CardioFileTest, EachLoadReplacesTheContent)
{
    cardioFile file;
    file.addNewIntRecord(9, 9);
    // Code 9 was added before the load and must be gone afterwards: loading replaces the content
    // and does not merge into it.
    ASSERT_EQ(loadFile(file, withCrc(hex("01") + recordBytes(1, "a"))), 0);
    EXPECT_EQ(codesOf(file), (std::vector<uint16_t>{1}));
    EXPECT_EQ(file.fileName(), utf8(path("c.iecg")));

    ASSERT_EQ(file.loadFromBuffer(withCrc(hex("01") + recordBytes(2, "b"))), 0);
    EXPECT_EQ(codesOf(file), (std::vector<uint16_t>{2}));
    EXPECT_TRUE(file.fileName().empty()) << "the buffer reader forgets the file name";

    // Two bytes are too few for a container. The old records are dropped even though the load
    // fails, so a failed load must not be taken to leave the earlier content in place.
    EXPECT_EQ(file.loadFromBuffer(hex("0102")), -1);
    EXPECT_TRUE(file.records().empty());
}

// The input holds codes 1, 2, 1, which addNewRecord would not leave in a container. Loading must
// end in the same state as adding them one by one: the first entry goes and the later one keeps
// its place after code 2.
TEST_F(CardioFileTest, ACodeReadTwiceKeepsTheLaterRecordWhereItWasRead)
{
    const QByteArray bytes = withCrc(hex("01") + recordBytes(1, "old") + hex("2c0a") + recordBytes(2, "b")
                                     + hex("2c0a") + recordBytes(1, "new"));
    cardioFile fromBuffer;
    cardioFile fromFile;
    EXPECT_EQ(fromBuffer.loadFromBuffer(bytes), 0);
    EXPECT_EQ(loadFile(fromFile, bytes), 0);
    for (const cardioFile* file : {&fromBuffer, &fromFile}) {
        EXPECT_EQ(codesOf(*file), (std::vector<uint16_t>{2, 1}));
        EXPECT_EQ(file->getRecordString(1), "new");
    }
}

// Uses addNewRecord as the reference for both loaders, over sizes from 10 to 5903 replaced
// records, so that a faster way of replacing in the loaders cannot change order or content.
TEST_F(CardioFileTest, LoadsReplaceCodesLikeAddNewRecordAtAnyCount)
{
    struct Case {
        const char* name;
        int records;
        int distinctCodes;
    };
    const Case cases[] = {
        {"few records, few repeats", 40, 30},
        {"many records, many repeats", 3000, 700},
        // Past 1024 replaced records the load squeezes out its holes.
        {"many more replacements than codes", 6000, 97},
    };
    for (const Case& c : cases) {
        QByteArray body = hex("01");
        cardioFile expected;
        for (int i = 0; i < c.records; ++i) {
            // Spreads the codes without random numbers. 7919 shares no factor with the three code
            // counts and 613 is odd, so each table row gets exactly its number of distinct codes,
            // in unsorted order. With 30 codes, i = 1 gives 7919 % 30 = 29 and 29 * 613 = 17777; i
            // = 31 gives the same code and replaces that record.
            const uint16_t code = static_cast<uint16_t>((i * 7919) % c.distinctCodes * 613 % 65536);
            // The data is the running number, so a comparison shows not just that a code is
            // present but which of its repeats was kept.
            const QByteArray data = QByteArray::number(i);
            if (i > 0) {
                body += hex("2c0a");
            }
            body += recordBytes(code, data);
            expected.addNewRecord(code, data.toStdString());
        }
        const QByteArray bytes = withCrc(body);
        cardioFile fromBuffer;
        EXPECT_EQ(fromBuffer.loadFromBuffer(bytes), 0) << c.name;
        cardioFile fromFile;
        EXPECT_EQ(loadFile(fromFile, bytes), 0) << c.name;
        const auto sameRecords = [&expected](const cardioFile& file) {
            // The form of std::equal with both end iterators also compares the lengths, so a
            // missing or extra record at the end is a difference.
            return std::equal(file.records().begin(), file.records().end(), expected.records().begin(),
                              expected.records().end(), [](const cardioRecord& a, const cardioRecord& b) {
                                  return a.code == b.code && a.data == b.data;
                              });
        };
        EXPECT_TRUE(sameRecords(fromBuffer)) << c.name;
        EXPECT_TRUE(sameRecords(fromFile)) << c.name;
    }
}

// Pins result code, number of records kept and log text for damaged buffers. Records parsed before
// the fault stay in the container: two when only the trailer is wrong, one when the second record
// is damaged.
TEST_F(CardioFileTest, BufferReaderResultCodes)
{
    const QByteArray first = recordBytes(1, "first");
    const QByteArray body = hex("01") + first + hex("2c0a") + recordBytes(2, "second");
    const QByteArray valid = withCrc(body);
    QByteArray badOpening = hex("01") + first + hex("2c0a") + recordBytes(2, "x");
    // The version byte, the first record and the two divider bytes put the second record at
    // first.size() + 3. Its quote, two code bytes and second quote come before the colon, hence
    // another 4.
    badOpening[first.size() + 3 + 4] = 'X'; // the colon of the second record
    const QByteArray afterFirst = hex("01") + first + hex("2c0a");

    struct Case {
        const char* name;
        QByteArray bytes;
        int result;
        int recordsKept;
        const char* logLine;
    };
    // After the last record exactly four bytes must remain. Five, seven or three give -4 with that
    // count in the log, but eight are tried as another record and give -18. The length 0xFFFFFFF4
    // is picked for its sum: 11 bytes of opening plus the length plus the closing quote make
    // exactly 2^32, which is 0 in 32-bit arithmetic and would pass a careless bounds check. With
    // length 3 for "ab", the closing quote would have to come from the trailer.
    const Case cases[] = {
        {"nothing", QByteArray(), -1, 0, nullptr},
        {"4 bytes", hex("011bdf05"), -1, 0, nullptr},
        {"version 2", hex("021bdf05a5"), -3, 0, "cardioFile::loadFromBuffer error version"},
        {"CRC differs", body + le32(crcOf(body) ^ 1), -4, 2, "file crc error:"},
        {"1 byte after the trailer", valid + hex("00"), -4, 2, "cardioFile::loadFromBuffer CRC size error 5"},
        {"3 bytes after the trailer", valid + hex("000000"), -4, 2, "CRC size error 7"},
        {"4 bytes after the trailer", valid + hex("00000000"), -18, 2,
         "cardioFile::loadFromBuffer error record dividers"},
        {"trailer of 3 bytes", valid.left(valid.size() - 1), -4, 2, "CRC size error 3"},
        {"opening malformed", withCrc(badOpening), -18, 1, "cardioFile::loadFromBuffer error record dividers"},
        {"record runs past the end", withCrc(afterFirst + recordBytes(2, QByteArray(100, 'x')).left(20)), -18,
         1, "cardioFile::loadFromBuffer error record end"},
        {"length near 2^32 must not wrap",
         withCrc(afterFirst + recordBytes(2, QByteArray()).left(7) + le32(0xFFFFFFF4u) + hex("22")), -18, 1,
         "cardioFile::loadFromBuffer error record end"},
        {"largest length", withCrc(afterFirst + recordBytes(2, QByteArray()).left(7) + le32(0xFFFFFFFFu)
                                   + hex("2222")),
         -18, 1, "error record end"},
        {"length one past the closing quote", withCrc(afterFirst + recordBytes(2, "ab").left(7) + le32(3)
                                                      + "ab" + hex("22")),
         -18, 1, "error record end"},
        {"closing quote missing", withCrc(afterFirst + recordBytes(2, "ab").left(13) + "X"), -18, 1,
         "cardioFile::loadFromBuffer error record end"},
        {"opening cut short", afterFirst + hex("2202002200"), -4, 1, "CRC size error"},
        {"opening without a length", afterFirst + hex("22020022 3a2022 0000 00"), -18, 1,
         "error record end"},
    };
    for (const Case& c : cases) {
        m_log.clear();
        cardioFile file;
        EXPECT_EQ(file.loadFromBuffer(c.bytes), c.result) << c.name;
        EXPECT_EQ(static_cast<int>(file.records().size()), c.recordsKept) << c.name;
        if (c.recordsKept >= 1) {
            // The first record has to keep its content too, whatever follows it in the buffer.
            EXPECT_EQ(file.getRecordString(1), "first") << c.name;
        }
        // The size of the buffer is logged in each case, also when the load is refused at once.
        EXPECT_TRUE(m_log.contains("cardioFile::loadFromBuffer " + QString::number(c.bytes.size())))
            << c.name;
        if (c.logLine) {
            EXPECT_TRUE(m_log.contains(c.logLine)) << c.name << ": " << m_log.lines().join('|').toStdString();
        }
        if (c.result == -18) {
            EXPECT_TRUE(m_log.contains("cardioFile::loadFromBuffer parse record")) << c.name;
        }
    }
}

// The file reader has a separate code for each place where it can stop. From -7 to -12 they come
// in pairs for colon, space and quote: the byte is missing, then the byte is wrong. -13 is a cut
// length, -14 cut data, -15 and -16 a missing or wrong closing quote.
TEST_F(CardioFileTest, FileReaderResultCodes)
{
    const QByteArray first = hex("01") + recordBytes(1, "first");
    const QByteArray valid = withCrc(first + hex("2c0a") + recordBytes(2, "second"));
    // Fourteen bytes, and the left() calls below cut it at known places: 4 before the colon, 7
    // before the length, 9 within the length, 12 within the data and 13 before the closing quote.
    const QByteArray second = recordBytes(2, "ab");

    struct Case {
        const char* name;
        QByteArray bytes;
        int result;
        int recordsKept;
    };
    // A record is kept once the bytes after it could be read as a divider or trailer, so a file
    // ending right after its first record, or one byte later, keeps none. Exactly four bytes after
    // a record are the trailer even if they begin with 2C 0A, which gives -4 and not an opening
    // error. Unlike the buffer reader, this one accepts extra bytes after a correct trailer.
    const Case cases[] = {
        {"empty file", QByteArray(), -2, 0},
        {"version 2", hex("02"), -3, 0},
        {"only the version byte", hex("01"), -6, 0},
        {"CRC differs", valid.left(valid.size() - 1) + char(valid.back() ^ 0x10), -4, 2},
        {"bytes after the trailer are ignored", valid + "junk!", 0, 2},
        {"opening cut short", first + hex("2c0a22"), -6, 1},
        {"four bytes after a record are the trailer", first + hex("2c0a2202"), -4, 1},
        {"colon missing", first + hex("2c0a") + second.left(4), -7, 1},
        {"colon wrong", first + hex("2c0a") + second.left(4) + "X" + second.mid(5), -8, 1},
        {"space missing", first + hex("2c0a") + second.left(5), -9, 1},
        {"space wrong", first + hex("2c0a") + second.left(5) + "X" + second.mid(6), -10, 1},
        {"quote missing", first + hex("2c0a") + second.left(6), -11, 1},
        {"quote wrong", first + hex("2c0a") + second.left(6) + "X" + second.mid(7), -12, 1},
        {"length cut", first + hex("2c0a") + second.left(9), -13, 1},
        {"data cut", first + hex("2c0a") + second.left(12), -14, 1},
        {"length near 2^32", first + hex("2c0a") + second.left(7) + le32(0xFFFFFFF4u) + "ab" + hex("22"), -14, 1},
        {"closing quote missing", first + hex("2c0a") + second.left(13), -15, 1},
        {"closing quote wrong", first + hex("2c0a") + second.left(13) + "X" + le32(0), -16, 1},
        {"file ends after a record", first, -17, 0},
        {"file ends after a comma", first + hex("2c"), -19, 0},
        {"comma without line feed", withCrc(first + hex("2c") + second.mid(1)), -4, 1},
        {"line feed alone", withCrc(first + hex("0a") + second), -4, 1},
    };
    for (const Case& c : cases) {
        cardioFile file;
        EXPECT_EQ(loadFile(file, c.bytes), c.result) << c.name;
        EXPECT_EQ(static_cast<int>(file.records().size()), c.recordsKept) << c.name;
        if (c.recordsKept >= 1) {
            EXPECT_EQ(file.getRecordString(1), "first") << c.name;
        }
        EXPECT_EQ(file.fileName(), utf8(path("c.iecg"))) << c.name << ": the name stays after a failure";
    }

    cardioFile file;
    // A file that cannot be opened has its own code, and the name is stored all the same.
    EXPECT_EQ(file.loadFromFile(utf8(path("missing.iecg"))), -1);
    EXPECT_EQ(file.fileName(), utf8(path("missing.iecg")));
}

// Runs the same bytes through both loaders, since their tolerance differs. In these cases the
// buffer reader accepts 0C, 2C and 0A when each is optional but in that order; the file reader
// accepts 2C 0A or no divider.
TEST_F(CardioFileTest, DividerBytesAcceptedByEachReader)
{
    const QByteArray first = hex("01") + recordBytes(1, "a");
    const QByteArray second = recordBytes(2, "b");
    struct Case {
        const char* divider;
        int bufferResult;
        int fileResult;
    };
    const Case cases[] = {
        {"2c0a", 0, 0},
        {"", 0, 0},
        // The file reader takes any other divider for the start of the
        // trailer, which then differs from the CRC.
        {"0c2c0a", 0, -4},
        {"0c", 0, -4},
        {"0a", 0, -4},
        {"2c", 0, -4},
        {"0c0a", 0, -4},
        {"0a2c", -18, -4},
        {"2c0a0c", -18, -4},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = withCrc(first + hex(c.divider) + second);
        cardioFile fromBuffer;
        EXPECT_EQ(fromBuffer.loadFromBuffer(bytes), c.bufferResult) << c.divider;
        // Where the divider is accepted, none of its bytes may end up in the next record's code.
        if (c.bufferResult == 0) {
            EXPECT_EQ(codesOf(fromBuffer), (std::vector<uint16_t>{1, 2})) << c.divider;
        }
        cardioFile fromFile;
        EXPECT_EQ(loadFile(fromFile, bytes), c.fileResult) << c.divider;
    }
}

// Finds a record whose container ends in a CRC with the given property and
// returns the container's bytes.
QByteArray containerWithCrc(const std::function<bool(const QByteArray&)>& wanted)
{
    const QByteArray head = hex("01") + recordBytes(1, "a") + hex("2c0a");
    // The text "1234" serves just to get a length field of 4. The first 11 bytes are the frame up
    // to and including that length; the data is cut off and replaced by the bytes tried below.
    const QByteArray opening = recordBytes(2, "1234").left(11);
    // The CRC over the part that stays the same is computed once, so each attempt below costs five
    // bytes. Both temporary arrays live until the end of this statement, which is long enough for
    // the pointer passed in.
    const uint32_t start = cardioFile::addCrcValue(
        0xFFFFFFFFu, reinterpret_cast<const uint8_t*>((head + opening).constData()),
        static_cast<uint32_t>((head + opening).size()));
    // A wanted single byte turns up about once in 256 attempts and a wanted pair about once in
    // 65536, so 2^24 attempts leave a wide margin. If nothing fits, the empty result is caught by
    // the caller.
    for (uint32_t n = 0; n < (1u << 24); ++n) {
        // Four data bytes made from the counter, low byte first, and the closing quote, which the
        // CRC covers as well.
        uint8_t tail[5] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24), 0x22};
        // Inverted and in file order, so the condition sees the four bytes just as they will stand
        // at the end of the container.
        const QByteArray crc = le32(~cardioFile::addCrcValue(start, tail, 5));
        if (wanted(crc)) {
            return head + opening + QByteArray(reinterpret_cast<const char*>(tail), 5) + crc;
        }
    }
    return QByteArray();
}

// A trailer can by chance look like a divider or like the start of a record: 2C 0A, or quotes at
// bytes 1 and 4 as around a code. Both loaders must still take it as the trailer and report two
// records.
TEST_F(CardioFileTest, TheLastFourBytesAreAlwaysTheTrailer)
{
    struct Case {
        const char* name;
        std::function<bool(const QByteArray&)> wanted;
    };
    const Case cases[] = {
        {"CRC begins with 0C", [](const QByteArray& crc) { return crc.at(0) == '\x0c'; }},
        {"CRC begins with 2C", [](const QByteArray& crc) { return crc.at(0) == '\x2c'; }},
        {"CRC begins with 0A", [](const QByteArray& crc) { return crc.at(0) == '\x0a'; }},
        {"CRC begins with 2C 0A", [](const QByteArray& crc) { return crc.startsWith("\x2c\x0a"); }},
        {"CRC bytes 1 and 4 are quotes",
         [](const QByteArray& crc) { return crc.at(0) == '\x22' && crc.at(3) == '\x22'; }},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = containerWithCrc(c.wanted);
        // Without this check a failed search would hand an empty container to the loaders and
        // blame them for it.
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        cardioFile fromBuffer;
        EXPECT_EQ(fromBuffer.loadFromBuffer(bytes), 0) << c.name;
        EXPECT_EQ(fromBuffer.records().size(), 2u) << c.name;
        cardioFile fromFile;
        EXPECT_EQ(loadFile(fromFile, bytes), 0) << c.name;
        EXPECT_EQ(fromFile.records().size(), 2u) << c.name;
    }
}

// Writes the bytes into a FIFO once a reader has opened it; gives up after a
// few seconds so a reader that never comes cannot hang the test.
void feedFifo(const QByteArray& fifo, const QByteArray& bytes)
{
    // 500 attempts with a pause of 10 ms make about five seconds.
    for (int attempt = 0; attempt < 500; ++attempt) {
        // Opening a FIFO for writing would normally block until a reader appears. With O_NONBLOCK
        // it fails at once instead, which is what makes the retry loop and its limit possible.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // One write of at most PIPE_BUF bytes: it is complete before the
        // reader sees its first byte, so the reader may close at any time.
        [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        ::close(fd);
        return;
    }
}

// A FIFO cannot report its length, so the reader has to find the trailer without knowing where the
// file ends. The results match those for regular files, including -17 and the loss of the last
// record when nothing follows it.
TEST_F(CardioFileTest, FileReaderReadsFromADeviceWithoutSize)
{
    const QByteArray body = hex("01") + recordBytes(1, "a") + hex("2c0a") + recordBytes(2, "bc");
    const QByteArray valid = withCrc(body);
    const QByteArray dividerLikeCrc =
        containerWithCrc([](const QByteArray& crc) { return crc.startsWith("\x2c\x0a"); });
    struct Case {
        const char* name;
        QByteArray bytes;
        int result;
        size_t records;
    };
    const Case cases[] = {
        {"valid", valid, 0, 2},
        {"trailer that looks like a divider", dividerLikeCrc, 0, 2},
        {"bytes after the trailer", valid + "junk", 0, 2},
        {"CRC differs", body + le32(crcOf(body) + 1), -4, 2},
        {"ends after a record", body, -17, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // feedFifo relies on this limit: a write of at most PIPE_BUF bytes goes into the pipe as
        // one piece.
        ASSERT_LE(c.bytes.size(), PIPE_BUF);
        // Each case needs a new name, because mkfifo fails when the path exists.
        const QByteArray fifo = QFile::encodeName(path(QString("pipe%1").arg(n++)));
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0) << c.name;
        // The writer has to be running before the load starts, since opening a FIFO for reading
        // blocks until the other end is opened. The thread gets its own copies of the path and the
        // bytes.
        std::thread writer(feedFifo, fifo, c.bytes);
        cardioFile file;
        // A non-fatal check on purpose: leaving the test here would destroy a thread that has not
        // been joined, which ends the program.
        EXPECT_EQ(file.loadFromFile(fifo.toStdString()), c.result) << c.name;
        writer.join();
        EXPECT_EQ(file.records().size(), c.records) << c.name;
    }
}

TEST_F(CardioFileTest, SaveToFileWritesTheBufferBytesAndReportsFailures)
{
    cardioFile file;
    file.addNewRecord(0, QString::fromUtf8("Сидоров"));
    file.addNewVectorRecord(27, QVector<short>{1, 2, 3});
    const QString target = path("record.iecg");

    ASSERT_TRUE(file.saveToFile(utf8(target)));
    EXPECT_EQ(readFile(target), file.saveToBuffer());
    // Saving to a path does not make it the container's own name, so save() still has no target. A
    // name comes from loadFromFile, as the last part of this test shows.
    EXPECT_TRUE(file.fileName().empty()) << "saveToFile keeps the stored name";
    EXPECT_FALSE(file.save()) << "nothing to save to without a name";

    // A failed save leaves the earlier file as it was.
    const QByteArray earlier = readFile(target);
    // Changes the container first, so that a failing save which wrote into the old file after all
    // would make it differ from the bytes read above.
    file.addNewIntRecord(25, 500);
    EXPECT_FALSE(file.saveToFile(utf8(path("no-such-dir/record.iecg"))));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken"));
    // The target exists but is a directory, so the file cannot be put in its place; the directory
    // must remain.
    EXPECT_FALSE(file.saveToFile(utf8(path("taken"))));
    EXPECT_TRUE(QFileInfo(path("taken")).isDir());
    EXPECT_EQ(readFile(target), earlier);
    {
        // Out of room part-way, while the bytes are still in the write buffer.
        file.addNewRecord(30, std::string(8 * 1024, 'x'));
        // The 8 KiB record pushes the container over 4096 bytes. The limit lives in its own block
        // because the saves further down write the same large record and must succeed.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(file.saveToFile(utf8(target)));
    }
    EXPECT_EQ(readFile(target), earlier);
    // No partly written or temporary file may be left next to the target after the three failures.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"record.iecg"});

    // save() writes back to the file that was loaded, under a non-ASCII name.
    const QString named = path(QString::fromUtf8("запись.iecg"));
    ASSERT_TRUE(file.saveToFile(utf8(named)));
    cardioFile loaded;
    ASSERT_EQ(loaded.loadFromFile(utf8(named)), 0);
    // The change makes sure that the comparison at the end proves save() wrote new bytes, not that
    // the old file was still there.
    loaded.addNew1ByteRecord(2, 1);
    ASSERT_TRUE(loaded.save());
    cardioFile again;
    ASSERT_EQ(again.loadFromFile(utf8(named)), 0);
    EXPECT_EQ(again.saveToBuffer(), loaded.saveToBuffer());
}

// addCrcValue is just the running step: the caller starts with 0xFFFFFFFF and inverts the end
// result, as containerWithCrc does. That is what allows a CRC to be continued over several pieces.
TEST_F(CardioFileTest, CrcIsTheStandardOneWithoutInitOrInversion)
{
    const QByteArray check = "123456789";
    const auto* data = reinterpret_cast<const uint8_t*>(check.constData());
    // 0xCBF43926 is the well-known check value of CRC-32 for the text "123456789".
    EXPECT_EQ(~cardioFile::addCrcValue(0xFFFFFFFFu, data, 9), 0xCBF43926u);
    EXPECT_EQ(cardioFile::addCrcValue(0x12345678u, data, 0), 0x12345678u);
    // Running over pieces equals one pass.
    EXPECT_EQ(cardioFile::addCrcValue(cardioFile::addCrcValue(0xFFFFFFFFu, data, 4), data + 4, 5),
              cardioFile::addCrcValue(0xFFFFFFFFu, data, 9));

    // Against the byte-by-byte rule crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
    // from any running value, over seeded random pieces of every short length.
    uint32_t table[256];
    // Builds the usual lookup table from the reflected CRC-32 polynomial, bit by bit, so the
    // reference shares no table with the code under test.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : (value >> 1);
        }
        table[i] = value;
    }
    uint32_t seed = 20240611u;
    // A simple linear generator with a fixed seed: each run sees the same bytes, so a failing
    // round can be repeated.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::vector<uint8_t> bytes(300);
    for (int round = 0; round < 200; ++round) {
        for (uint8_t& b : bytes) {
            // Takes the top byte, because the low bits of such a generator repeat after very few
            // steps.
            b = static_cast<uint8_t>(next() >> 24);
        }
        const uint32_t start = round == 0 ? 0u : next();
        // Gives lengths of 0 to 39, and 260 to 299 when the round is divisible by 3. Round 39
        // reaches the maximum, 39 + 260 = 299, which still fits the 300 bytes. Both ranges cover
        // uneven remainders, where a routine that takes several bytes at a time could go wrong.
        const uint32_t length = static_cast<uint32_t>(round) % 40 + (round % 3 == 0 ? 260 : 0);
        uint32_t expected = start;
        for (uint32_t i = 0; i < length; ++i) {
            expected = (expected >> 8) ^ table[(expected ^ bytes[i]) & 0xFFu];
        }
        ASSERT_EQ(cardioFile::addCrcValue(start, bytes.data(), length), expected) << "round " << round;
    }
}

} // namespace

namespace {

// Returns by value, so that a call can be used directly as a temporary container.
cardioFile containerWith(uint16_t code)
{
    cardioFile file;
    file.addNewRecord(code, std::string(64, 'x'));
    return file;
}

// In a range-based for over containerWith(7).records(), the container itself is destroyed before
// the first pass under the rules before C++23. The loop is valid if records() called on a
// temporary hands out a list that does not depend on it; a reference into the container would
// dangle.
TEST(CardioFileAccessTest, RecordsOfATemporaryContainerStayValid)
{
    std::vector<uint16_t> codes;
    for (const cardioRecord& record : containerWith(7).records()) {
        codes.push_back(record.code);
        // Looks at the data as well as the code, since the data is storage of its own that must
        // outlive the container too.
        EXPECT_EQ(record.data.size(), 64u);
    }
    EXPECT_EQ(codes, std::vector<uint16_t>{7});
}

} // namespace
