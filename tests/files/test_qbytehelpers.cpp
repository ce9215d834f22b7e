/*
 * Runs the byte helpers on literal inputs and compares the results with values worked out by hand.
 * Most tests are tables: a row names its case and holds the arguments or a finished result beside
 * the expected one, and a loop checks the rows and prints the name on failure. Where logging is
 * part of the contract, a LogCapture alive during the calls collects the lines, so its place
 * relative to those calls matters.
 */
#include "files/qbytehelpers.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// QByteArray::fromHex skips characters that are not hexadecimal digits, so a typing error in a
// literal gives other bytes instead of a failure.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(QByteHelpersTest, WritersProduceTheExpectedBytes)
{
    struct Case {
        const char* name;
        QByteArray produced;
        const char* expected;
    };
    // The plain integer writers put the low byte first: -2 is 0xFFFE and becomes "feff", 258 is
    // 0x0102 and becomes "0201". The Big ones reverse that. Cutting text counts bytes, not
    // characters: the three bytes 61 d0 96 cut to two leave half of the second letter.
    const Case cases[] = {
        {"cut to size", QByteHelpers::addFixedSize(hex("0102030405"), 3), "010203"},
        {"padded to size", QByteHelpers::addFixedSize(hex("0102030405"), 8), "0102030405000000"},
        {"negative size", QByteHelpers::addFixedSize(hex("0102"), -1), ""},
        {"text as UTF-8, cut inside a character",
         QByteHelpers::addFixedSize(QString::fromUtf8("a\xD0\x96"), 2), "61d0"},
        {"text padded", QByteHelpers::addFixedSize(QStringLiteral("ab"), 4), "61620000"},
        {"byte", QByteHelpers::addFixedSizeByte(0xA5), "a5"},
        {"signed short -2", QByteHelpers::addFixedSizeSignedShort(-2), "feff"},
        {"short 258", QByteHelpers::addFixedSizeShort(258), "0201"},
        {"short big 258", QByteHelpers::addFixedSizeShortBig(258), "0102"},
        {"long", QByteHelpers::addFixedSizeLong(0x01020304u), "04030201"},
        {"long big", QByteHelpers::addFixedSizeLongBig(0x01020304u), "01020304"},
    };
    for (const Case& c : cases) {
        // toHex() writes lower-case digits, so the expected column must be lower case too.
        EXPECT_EQ(c.produced.toHex(), QByteArray(c.expected)) << c.name;
    }
}

TEST(QByteHelpersTest, WholeArrayReadersDemandTheirExactLength)
{
    // 0xFF must come back as 255; a byte read as signed would give -1 here.
    EXPECT_EQ(QByteHelpers::toByte(hex("ff")), 0xFF);
    EXPECT_EQ(QByteHelpers::toShort(hex("3412")), 0x1234);
    EXPECT_EQ(QByteHelpers::toShortBig(hex("1234")), 0x1234);
    EXPECT_EQ(QByteHelpers::toLong(hex("34120000")), 0x1234u);
    EXPECT_EQ(QByteHelpers::toLong(hex("ffffffff")), 0xFFFFFFFFu);
    EXPECT_EQ(QByteHelpers::toLongBig(hex("01020304")), 0x01020304u);

    struct Case {
        const char* name;
        uint32_t value;
        // Only the start of the logged line, as the check below uses startsWith. The big-endian
        // readers log under the names of the little-endian ones.
        const char* logLine;
    };
    // Must exist before the table: the readers run while its rows are being initialised.
    LogCapture log;
    const Case wrongLengths[] = {
        {"byte of 0", QByteHelpers::toByte(QByteArray()), "QByteHelpers::toByte size error"},
        {"byte of 2", QByteHelpers::toByte(hex("0102")), "QByteHelpers::toByte size error"},
        {"short of 3", QByteHelpers::toShort(hex("010203")), "QByteHelpers::toShort size error"},
        {"short big of 1", QByteHelpers::toShortBig(hex("01")), "QByteHelpers::toShort size error"},
        {"long of 3", QByteHelpers::toLong(hex("010203")), "QByteHelpers::toLong size error"},
        {"long big of 5", QByteHelpers::toLongBig(hex("0102030405")), "QByteHelpers::toLong size error"},
    };
    // One line for each of the six calls. This stops the test on a mismatch, so that at(i) below
    // stays in range.
    ASSERT_EQ(log.lines().size(), 6);
    // Rows are initialised from top to bottom, so line i of the log belongs to row i.
    for (size_t i = 0; i < std::size(wrongLengths); ++i) {
        EXPECT_EQ(wrongLengths[i].value, 0u) << wrongLengths[i].name;
        EXPECT_TRUE(log.lines().at(static_cast<int>(i)).startsWith(wrongLengths[i].logLine))
            << wrongLengths[i].name << ": " << log.lines().at(static_cast<int>(i)).toStdString();
    }
}

TEST(QByteHelpersTest, SequentialReadersAdvanceOnlyWhenTheValueFits)
{
    const QByteArray bytes = hex("0102a1b2");
    struct Case {
        const char* name;
        int width;
        int start;
        uint32_t value;
        int end;
    };
    // A read that fits moves the position by its width; one that does not returns 0 and leaves the
    // position alone, even at -1. In the last row the start is 2147483646, where adding the width
    // of 4 would overflow an int, so a bounds check written as start + width would fail.
    const Case cases[] = {
        {"byte at 0", 1, 0, 0x01, 1},
        {"byte at last", 1, 3, 0xB2, 4},
        {"byte at end", 1, 4, 0, 4},
        {"byte at -1", 1, -1, 0, -1},
        {"short at 2 reads the last two bytes", 2, 2, 0xB2A1, 4},
        {"short at 3 does not fit", 2, 3, 0, 3},
        {"short at -1", 2, -1, 0, -1},
        {"long at 0", 4, 0, 0xB2A10201u, 4},
        {"long at 1 does not fit", 4, 1, 0, 1},
        {"long near the int limit", 4, std::numeric_limits<int>::max() - 1, 0,
         std::numeric_limits<int>::max() - 1},
    };
    LogCapture log;
    for (const Case& c : cases) {
        // A fresh copy for each row, since the reader changes the position it is given.
        int pos = c.start;
        uint32_t value = 0;
        switch (c.width) {
        case 1: value = QByteHelpers::readByte(bytes, pos); break;
        case 2: value = QByteHelpers::readShort(bytes, pos); break;
        default: value = QByteHelpers::readLong(bytes, pos); break;
        }
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(pos, c.end) << c.name;
    }
    // Running out of bytes is an ordinary result here, unlike the wrong lengths given to the
    // whole-array readers.
    EXPECT_TRUE(log.lines().isEmpty()) << "sequential readers log nothing";
}

TEST(QByteHelpersTest, ConvertToVectorCopiesEveryByte)
{
    // The zero byte in front shows that the copy goes by length and does not stop at a terminator;
    // ff and 80 have the top bit set.
    const QByteArray bytes = hex("00ff22800a");
    const std::vector<uint8_t> expected{0x00, 0xFF, 0x22, 0x80, 0x0A};
    EXPECT_EQ(QByteHelpers::convertToVector(bytes), expected);
    EXPECT_TRUE(QByteHelpers::convertToVector(QByteArray()).empty());
}

TEST(QByteHelpersTest, WordCrcMatchesTheDeviceCrcUnit)
{
    // The unit takes each 32-bit little-endian word from its top byte down,
    // so "43218765" gives the CRC-32/MPEG-2 of "12345678", and a short last
    // word is padded with 0xFF bytes.
    struct Case {
        const char* name;
        QByteArray bytes;
        uint32_t crc;
    };
    // With no bytes the starting value 0xFFFFFFFF comes back unchanged. "abc" lacks one byte of a
    // word, so it must give the same CRC as the four bytes with 0xFF written out.
    const Case cases[] = {
        {"no bytes", QByteArray(), 0xFFFFFFFFu},
        {"abc, padded with 0xFF", QByteArrayLiteral("abc"), 0x6E4026ECu},
        {"abc with its padding written out", QByteArray("abc\xFF", 4), 0x6E4026ECu},
        {"two words, each reversed", QByteArrayLiteral("43218765"), 0x49E3C2FBu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QByteHelpers::getWordCRC32(c.bytes), c.crc) << c.name;
    }
}

TEST(QByteHelpersTest, FromMacReadsSixHexadecimalParts)
{
    struct Case {
        const char* name;
        const char* text;
        const char* bytes;
        bool logged;
    };
    // A wrong number of parts gives six zero bytes, while a bad part among six zeroes only its own
    // byte: "zz" becomes 00 and its neighbours stay. A part that is too wide is no error: 0x102
    // keeps 02 and logs nothing.
    const Case cases[] = {
        {"mixed letter case", "02:a1:B2:c3:D4:e5", "02a1b2c3d4e5", false},
        {"five parts", "02:a1:b2:c3:d4", "000000000000", true},
        {"seven parts", "02:a1:b2:c3:d4:e5:f6", "000000000000", true},
        {"empty text", "", "000000000000", true},
        {"third part not hexadecimal", "02:a1:zz:c3:d4:e5", "02a100c3d4e5", true},
        {"empty part", "02::b2:c3:d4:e5", "0200b2c3d4e5", true},
        {"low 8 bits of a wide part", "102:a1:b2:c3:d4:e5", "02a1b2c3d4e5", false},
    };
    for (const Case& c : cases) {
        // Created anew for each row, so a line logged for an earlier address cannot count for this
        // one.
        LogCapture log;
        EXPECT_EQ(QByteHelpers::fromMAC(QString::fromLatin1(c.text)).toHex(), QByteArray(c.bytes))
            << c.name;
        EXPECT_EQ(!log.lines().isEmpty(), c.logged) << c.name;
    }
}

} // namespace
