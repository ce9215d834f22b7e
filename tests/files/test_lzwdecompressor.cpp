/*
 * Checks LZW decoding from the bottom up: reading codes of varying width, growing the dictionary,
 * then unpacking whole streams. Hand-computed values pin down the bit reader and the dictionary.
 * The stream tests build input with CodeWriter, codeStream or lzwEncode and pass it to decode,
 * often comparing the result with that of TranslatedLZWDecompressor, which acts as the reference.
 * Tests share no objects, and those that check messages create their LogCapture before the call
 * that logs.
 */
#include "files/lzwbitreader.h"
#include "files/lzwdecompressor.h"
#include "files/lzwdictionary.h"
#include "files/translatedlzwdecompressor.h"

#include "legacyfixtures.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using legacyfixtures::CodeWriter;
using legacyfixtures::codeStream;
using legacyfixtures::codeWidth;

namespace {

// Builds a new decoder for each call, so no dictionary or read position carries over. The decoder
// is given the address of the input, which outlives it here.
QByteArray decode(const QByteArray& input, int dictionarySize)
{
    LZWDecompressor decoder(&input, dictionarySize);
    return decoder.decompress();
}

// Taking the array by value yields a non-const object whose address can be passed on, while the
// caller's bytes stay untouched.
QByteArray decodeWithTheFirstDecoder(QByteArray input, int dictionarySize)
{
    TranslatedLZWDecompressor decoder(&input, dictionarySize);
    return decoder.decompress();
}


// `count` bits from bit `offset` on, one bit at a time; -1 past the end.
qint64 bitsAt(const QByteArray& bytes, qint64 offset, int count)
{
    // A request ending exactly at the last bit is allowed: in two bytes, 9 bits from offset 7 end
    // at 16 and pass, from offset 8 they end at 17 and give -1.
    if (offset + count > 8LL * bytes.size())
        return -1;
    quint64 value = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 bit = offset + i;
        // The unsigned cast stops bytes above 0x7F from being sign-extended before the shift. Bit
        // 0 is the top bit of byte 0, so bit 9 is found in byte 1 after a shift by 6.
        const auto byte = static_cast<quint8>(bytes.at(static_cast<int>(bit / 8)));
        value = (value << 1) | ((byte >> (7 - bit % 8)) & 1u);
    }
    return static_cast<qint64>(value);
}

// Runs a test body with the current directory inside a temporary directory
// and puts the previous one back afterwards.
class CurrentDirectoryGuard
{
public:
    // The initializer saves the old directory before the body changes it. If the change fails,
    // entered() is false and the destructor merely sets the old directory again.
    explicit CurrentDirectoryGuard(const QString& path)
        : m_previous(QDir::currentPath())
    {
        m_entered = QDir::setCurrent(path);
    }
    ~CurrentDirectoryGuard() { QDir::setCurrent(m_previous); }
    // A copy would restore the directory a second time, possibly while another guard is still
    // active.
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;
    bool entered() const { return m_entered; }

private:
    QString m_previous;
    bool m_entered = false;
};

} // namespace

TEST(LZWBitReader, ReadsCodesMostSignificantBitFirst)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        std::vector<std::pair<int, qint64>> reads; // width, expected value
        // Counts whole bytes fetched, including one whose bits are only partly used.
        qint64 bytesRead;
    };
    // In the first case 0x41 supplies the 8-bit code, and 0x80 with the top bit of 0x00 gives
    // binary 100000000, or 256. Seven bits remain, so another 9-bit request returns -1. In the
    // held-bit case the 1 left over from the first byte becomes bit 62, and the top 62 bits of the
    // next eight bytes add 1.
    const Case cases[] = {
        { "8 then 9 bits, 7 trailing bits no code", QByteArray("\x41\x80\x00", 3),
            { { 8, 0x41 }, { 9, 256 }, { 9, -1 } }, 3 },
        { "bytes above 0x7F are unsigned", QByteArray("\xFF\xFE\x80", 3),
            { { 4, 0xF }, { 12, 0xFFE }, { 8, 0x80 } }, 3 },
        { "63 bits from eight whole bytes", QByteArray(8, '\xFF'),
            { { 63, 0x7FFFFFFFFFFFFFFFLL }, { 1, 1 } }, 8 },
        // One held bit and eight new bytes make 65 bits: the held bit must
        // still become the top of the 63-bit result.
        { "63 bits over a held bit", QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00\x04", 9),
            { { 7, 0 }, { 63, 0x4000000000000001LL }, { 2, 0 } }, 9 },
        { "bits served from the held byte alone", QByteArray("\xA5", 1),
            { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 2, 1 }, { 1, -1 } }, 1 },
    };
    const LogCapture log;
    for (const Case& c : cases) {
        LZWBitReader reader(c.bytes);
        for (const auto& [width, expected] : c.reads)
            EXPECT_EQ(reader.readBits(width), expected) << c.name << ", width " << width;
        EXPECT_EQ(reader.bytesRead(), c.bytesRead) << c.name;
    }
}

// Compares the reader with the slow but simple bitsAt over random widths, so codes start at many
// different bit positions within a byte.
TEST(LZWBitReader, AgreesWithBitByBitReading)
{
    QRandomGenerator random(8131);
    QByteArray bytes(3000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));

    LZWBitReader reader(bytes);
    qint64 offset = 0;
    const LogCapture log;
    for (;;) {
        // Widths run from 1 to 63, the range in which a result fits a non-negative qint64 and -1
        // stays free as the failure value.
        const int width = 1 + static_cast<int>(random.bounded(63));
        const qint64 expected = bitsAt(bytes, offset, width);
        // Ends the loop through its -1 case: bitsAt reports the first request that runs past the
        // data, and the reader must refuse the same one.
        ASSERT_EQ(reader.readBits(width), expected) << "at bit " << offset << ", width " << width;
        if (expected < 0)
            break;
        offset += width;
        // Rounding up counts a partly used byte as read: after 17 bits the reader has fetched 3
        // bytes.
        ASSERT_EQ(reader.bytesRead(), (offset + 7) / 8);
    }
    // The refused request took nothing: the bits left are still there.
    const int left = static_cast<int>(8 * bytes.size() - offset);
    // The refused width was at most 63, so no more than 62 bits are left and they fit one request.
    // Zero is skipped because a request for no bits is itself refused.
    if (left > 0) {
        EXPECT_EQ(reader.readBits(left), bitsAt(bytes, offset, left));
    }
}

TEST(LZWBitReader, RefusesRequestsItCannotServeAndConsumesNothing)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int firstWidth; // read before the refused request; 0 for none
        int request;
        const char* logLine;
        int nextWidth; // served after the refusal
        qint64 nextValue;
    };
    // The 64-bit request fails although 72 bits are available, so the limit is on width, not on
    // data. In the two-byte case 4 of 16 bits are used and 4 are held; 16 more would need two
    // further bytes but one is left. The 12 remaining bits must then still read as 0xBCD.
    const Case cases[] = {
        { "64 bits", QByteArray(9, '\x5A'), 0, 64, "sequence too big: 64 bits", 8, 0x5A },
        { "far too many bits", QByteArray(9, '\x5A'), 4, 1000, "sequence too big: 1000 bits", 4,
            0xA },
        { "fewer bytes left than wanted", QByteArray("\xAB\xCD", 2), 4, 16,
            "end of stream reached when reading 2 bytes", 12, 0xBCD },
        { "empty input", QByteArray(), 0, 9, "end of stream reached when reading 2 bytes", 0, 0 },
        { "no bits", QByteArray("\x81", 1), 0, 0, "no bits requested", 8, 0x81 },
    };
    for (const Case& c : cases) {
        LZWBitReader reader(c.bytes);
        if (c.firstWidth > 0) {
            ASSERT_GE(reader.readBits(c.firstWidth), 0) << c.name;
        }
        const qint64 readBefore = reader.bytesRead();
        const LogCapture log;
        EXPECT_EQ(reader.readBits(c.request), -1) << c.name;
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logLine)))
            << c.name << ": " << log.lines().join('|').toStdString();
        EXPECT_TRUE(log.lines().value(0).startsWith("LZWBitReader::readBits: ")) << c.name;
        // An unchanged byte count alone would miss lost held bits; the read that follows checks
        // those.
        EXPECT_EQ(reader.bytesRead(), readBefore) << c.name;
        if (c.nextWidth > 0) {
            EXPECT_EQ(reader.readBits(c.nextWidth), c.nextValue) << c.name;
        }
    }
}

TEST(LZWBitReader, CopyStartsOverAndAssignmentLeavesTheTarget)
{
    const QByteArray bytes("\x12\x34\x56\x78", 4);
    LZWBitReader reader(bytes);
    ASSERT_EQ(reader.readBits(12), 0x123);

    // Copying takes the input but not the position: the original has consumed 12 bits, yet the
    // copy reports 0 bytes and a copy of it starts at 0x1234.
    const LZWBitReader copy(reader);
    LZWBitReader fromCopy(copy);
    EXPECT_EQ(copy.bytesRead(), 0);
    EXPECT_EQ(fromCopy.readBits(16), 0x1234);
    EXPECT_EQ(reader.readBits(12), 0x456) << "the copy moved the original";

    LZWBitReader target(QByteArray("\xAB\xCD", 2));
    ASSERT_EQ(target.readBits(4), 0xA);
    // Assignment changes neither side. The target continues in its own bytes with 0xBCD, and the
    // source continues with 0x78.
    target = reader;
    EXPECT_EQ(target.bytesRead(), 1);
    EXPECT_EQ(target.readBits(12), 0xBCD);
    EXPECT_EQ(reader.readBits(8), 0x78);
}

TEST(LZWDictionary, BuildsStringsAndWidensCodes)
{
    LZWDictionary dictionary(4096);
    // The null code equals the dictionary size, one above the highest code 4095, so here it cannot
    // clash with an entry.
    EXPECT_EQ(dictionary.codeNull(), 4096);
    EXPECT_EQ(dictionary.maxSize(), 4096);
    EXPECT_EQ(dictionary.maxCode(), 255);
    EXPECT_EQ(dictionary.codeSize(), 8);
    EXPECT_EQ(dictionary.currentSize(), 256);
    EXPECT_EQ(dictionary.getData(0x41), QByteArray("A"));
    EXPECT_EQ(dictionary.getData(0xFF), QByteArray(1, '\xFF'));
    // Codes that are not defined yet, negative or beyond the table give an empty array rather than
    // an error.
    for (const qint64 missing : { qint64(256), qint64(-1), qint64(4096) })
        EXPECT_TRUE(dictionary.getData(missing).isEmpty()) << missing;

    // The first code after the start defines nothing, yet the next one is
    // 9 bits wide.
    EXPECT_EQ(dictionary.add(dictionary.codeNull(), 'A'), 'A');
    EXPECT_EQ(dictionary.currentSize(), 256);
    EXPECT_EQ(dictionary.codeSize(), 9);

    // An entry is the string of an existing code plus one byte, and add returns its new code: 256
    // is AB, 257 is ABC and 258 is ABCA.
    EXPECT_EQ(dictionary.add('A', 'B'), 256);
    EXPECT_EQ(dictionary.add(256, 'C'), 257);
    EXPECT_EQ(dictionary.add(257, 'A'), 258);
    EXPECT_EQ(dictionary.getData(256), QByteArray("AB"));
    EXPECT_EQ(dictionary.getData(258), QByteArray("ABCA"));
    EXPECT_EQ(dictionary.maxCode(), 258);

    // The width grows once the next code to assign needs another bit.
    while (dictionary.maxCode() < 510)
        dictionary.add(dictionary.maxCode(), 'x');
    // With 510 as the highest code the next one, 511, still fits 9 bits. Once 511 is assigned the
    // next is 512, which needs 10.
    EXPECT_EQ(dictionary.codeSize(), 9);
    EXPECT_EQ(dictionary.add(510, 'y'), 511);
    EXPECT_EQ(dictionary.codeSize(), 10);
    const QByteArray longest = dictionary.getData(511);
    // Code 258 holds 4 bytes, the 252 entries from 259 to 510 add one x each, and the last add
    // appends y: 257 bytes.
    EXPECT_EQ(longest.size(), 4 + (510 - 258) + 1);
    EXPECT_TRUE(longest.startsWith("ABCAx") && longest.endsWith("xy"));

    dictionary.reset();
    EXPECT_EQ(dictionary.currentSize(), 256);
    EXPECT_EQ(dictionary.maxCode(), 255);
    EXPECT_EQ(dictionary.codeSize(), 8);
    EXPECT_TRUE(dictionary.getData(256).isEmpty());
    // After a reset an add with a real prefix defines 256 at once; the step with codeNull is not a
    // precondition.
    EXPECT_EQ(dictionary.add('Q', 'R'), 256);
    EXPECT_EQ(dictionary.getData(256), QByteArray("QR"));
}

TEST(LZWDictionary, CopyHoldsItsOwnState)
{
    LZWDictionary original(300);
    original.add(original.codeNull(), 'a');
    original.add('a', 'b');

    LZWDictionary copy(original);
    LZWDictionary assigned(4096);
    assigned = original;
    for (const LZWDictionary* d : { &copy, &assigned }) {
        EXPECT_EQ(d->maxSize(), 300);
        EXPECT_EQ(d->codeNull(), 300);
        EXPECT_EQ(d->maxCode(), 256);
        EXPECT_EQ(d->codeSize(), 9);
        EXPECT_EQ(d->getData(256), QByteArray("ab"));
    }

    // Extending one object and resetting another makes the three diverge, to 258, 257 and 256
    // entries. Shared storage would show up as equal sizes or lost strings.
    copy.add(256, 'c');
    original.reset();
    EXPECT_EQ(copy.getData(257), QByteArray("abc"));
    EXPECT_EQ(copy.currentSize(), 258);
    EXPECT_EQ(assigned.currentSize(), 257);
    EXPECT_EQ(original.currentSize(), 256);
    EXPECT_EQ(original.codeSize(), 8);
}

TEST(LZWDictionary, FullDictionaryAddsNothing)
{
    // 300 entries fill the first; the second is smaller than the byte table.
    for (const int size : { 300, 100 }) {
        LZWDictionary dictionary(size);
        dictionary.add(dictionary.codeNull(), 'a');
        // For 300 this adds the 44 entries 256 to 299. For 100 the loop does not run, since the
        // 256 single-byte entries already exceed the limit.
        while (dictionary.currentSize() < size)
            dictionary.add(dictionary.maxCode(), 'b');
        const qint64 maxCode = dictionary.maxCode();
        const int codeSize = dictionary.codeSize();

        const LogCapture log;
        // A full dictionary reports failure by returning codeNull and logging. Highest code and
        // width must stay as they were, or later codes would be read at the wrong width.
        EXPECT_EQ(dictionary.add('a', 'c'), dictionary.codeNull()) << size;
        EXPECT_TRUE(log.contains(QStringLiteral("LZWDictionary::add: словарь переполнен!")))
            << size;
        EXPECT_EQ(dictionary.maxCode(), maxCode) << size;
        EXPECT_EQ(dictionary.codeSize(), codeSize) << size;
    }
}

TEST(LZWDecompressor, DecodesHandMadeStreamsLikeTheFirstDecoder)
{
    const LogCapture log; // every stream ends with a logged short read
    for (const legacyfixtures::LzwCase& c : legacyfixtures::lzwHandMadeCases()) {
        EXPECT_EQ(decode(c.input, c.dictionarySize), c.expected) << c.name;
        // Cases with a dictionary of 256 entries or fewer are checked against the expected bytes
        // alone.
        if (c.dictionarySize > 256) {
            EXPECT_EQ(decodeWithTheFirstDecoder(c.input, c.dictionarySize), c.expected) << c.name;
        }
    }
}

TEST(LZWDecompressor, ReadsEightBitsAgainAfterTheLastEntry)
{
    const std::vector<QByteArray> inputs = legacyfixtures::lzwRoundTripInputs();
    const LogCapture log;
    for (const int size : { 4096, 16384, 300 }) {
        // N - 255 codes fill entries 256 .. N - 1; the code after them starts
        // a fresh dictionary with 8 bits, the one after that has 9.
        CodeWriter writer;
        // The first code defines no entry, so filling 44 entries in a dictionary of 300 takes 45
        // codes.
        const int codesBeforeReset = size - 255;
        for (int i = 1; i <= codesBeforeReset; ++i)
            writer.write('B', codeWidth(i));
        writer.write('C', 8);
        writer.write(256, 9); // again the entry being defined: C C
        // One C comes from the 8-bit code and two from entry 256, which is the previous string C
        // plus its own first byte.
        const QByteArray expected = QByteArray(codesBeforeReset, 'B') + "CCC";
        EXPECT_EQ(decode(writer.finish(), size), expected) << "dictionary size " << size;
    }
}

TEST(LZWDecompressor, BadCodeFailsWithoutWritingAnyFile)
{
    // A code may be at most one above the highest defined. In the second stream B defines 256 and
    // code 256 defines 257, so 258 would still be accepted but 300 is not.
    const QByteArray cases[] = {
        codeStream({ { 'A', 8 }, { 258, 9 } }), // last code still 255
        codeStream({ { 'A', 8 }, { 'B', 9 }, { 256, 9 }, { 300, 9 } }),
        codeStream({ { 'A', 8 }, { 511, 9 } }),
    };
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    {
        // Running inside the empty directory makes a file written under a relative path visible.
        // The inner block restores the old directory before the temporary one is removed.
        const CurrentDirectoryGuard guard(directory.path());
        ASSERT_TRUE(guard.entered());
        const LogCapture log;
        for (const QByteArray& input : cases) {
            try {
                decode(input, 4096);
                ADD_FAILURE() << "no exception for " << input.toHex().constData();
            } catch (const std::range_error& error) {
                EXPECT_EQ(
                    std::string(error.what()), "Последовательность содержит некорректный код");
            }
        }
        EXPECT_TRUE(log.contains("LZWDecompressor::decompress: bad code"));
    }
    // Hidden entries count too, while the dot entries are left out because they exist even in an
    // empty directory.
    EXPECT_TRUE(QDir(directory.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST(LZWDecompressor, DictionarySmallerThanTheByteTableOverflows)
{
    const QByteArray twoCodes = codeStream({ { 'A', 8 }, { 'B', 9 } });
    const LogCapture log;
    // A single code defines no entry, so it decodes even with a dictionary of 100. The second code
    // has to add one, and that raises the overflow.
    EXPECT_EQ(decode(codeStream({ { 'A', 8 } }), 100), QByteArray("A"));
    try {
        decode(twoCodes, 100);
        ADD_FAILURE() << "no exception";
    } catch (const std::overflow_error& error) {
        // std::overflow_error and std::range_error are siblings, so a handler for one does not
        // catch the other.
        EXPECT_EQ(std::string(error.what()), "Словарь переполнен");
    }
}

TEST(LZWDecompressor, DecodesWhatTheEncoderPackedLikeTheFirstDecoder)
{
    const std::vector<QByteArray> inputs = legacyfixtures::lzwRoundTripInputs();
    const LogCapture log;
    for (const int size : { 4096, 16384 }) {
        for (const QByteArray& data : inputs) {
            const QByteArray packed = legacyfixtures::lzwEncode(data, size);
            const QByteArray unpacked = decode(packed, size);
            // Sizes are compared first and stop the test on a mismatch. The contents go through
            // EXPECT_TRUE, which keeps large arrays out of the failure message.
            ASSERT_EQ(unpacked.size(), data.size()) << "dictionary size " << size;
            EXPECT_TRUE(unpacked == data) << "dictionary size " << size;
            EXPECT_TRUE(decodeWithTheFirstDecoder(packed, size) == unpacked)
                << "dictionary size " << size;
        }
    }
}

TEST(LZWDecompressor, RefusesOutputBeyondItsLimit)
{
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data.append(static_cast<char>(i % 7));
    const QByteArray packed = legacyfixtures::lzwEncode(data, 4096);

    const LogCapture log;
    LZWDecompressor exact(&packed, 4096);
    // The limit is inclusive: 1000 bytes pass with a limit of 1000, while 999 is exceeded by one
    // byte and gives an empty result, not a partial one and not an exception.
    exact.setMaxOutputSize(1000);
    EXPECT_EQ(exact.decompress(), data);

    LZWDecompressor small(&packed, 4096);
    small.setMaxOutputSize(999);
    EXPECT_TRUE(small.decompress().isEmpty());
    EXPECT_TRUE(log.contains("output would exceed 999 bytes"));

    EXPECT_EQ(LZWDecompressor(&packed, 4096).maxOutputSize(),
        TranslatedLZWDecompressor::DefaultMaxOutputSize);
}

TEST(LZWDecompressor, UnusableSetupGivesEmptyOutput)
{
    const QByteArray input("\x41\x80\x00", 3);
    const LogCapture log;
    // These sizes are refused with an empty result and no exception, unlike 100, which decodes
    // until an entry has to be added. A null input also gives an empty result.
    for (const int size : { 0, -5, 70000 })
        EXPECT_TRUE(decode(input, size).isEmpty()) << "dictionary size " << size;
    EXPECT_TRUE(LZWDecompressor(nullptr, 4096).decompress().isEmpty());
    EXPECT_TRUE(log.contains("LZWDecompressor::decompress: unusable dictionary size"));
}

// Random streams and damaged copies of packed ones: both decoders agree on
// the bytes or both refuse the stream; only the documented errors occur.
TEST(LZWDecompressor, SurvivesRandomAndDamagedStreams)
{
    QRandomGenerator random(77);
    QByteArray sample;
    // Four letters repeat often, so the packed sample contains many codes for longer strings, not
    // just single bytes.
    for (int i = 0; i < 3000; ++i)
        sample.append(static_cast<char>('a' + random.bounded(4)));

    // 100 is smaller than the byte table: such a dictionary overflows at the
    // first entry a stream defines.
    const int sizes[] = { 300, 4096, 16384, 100 };
    const LogCapture log;
    for (int round = 0; round < 400; ++round) {
        // Even rounds pair random bytes with sizes 300 and 16384; odd rounds pair damaged packed
        // data with 4096 and 100.
        const int size = sizes[round % 4];
        QByteArray input;
        if (round % 2 == 0) {
            input.resize(static_cast<int>(random.bounded(1500)));
            for (char& byte : input)
                byte = static_cast<char>(random.bounded(256));
        } else {
            // For size 100 the sample is packed with 4096 entries, then decoded with the smaller
            // dictionary.
            input = legacyfixtures::lzwEncode(sample, size > 256 ? size : 4096);
            for (int k = 0; k < 3; ++k)
                input[static_cast<int>(random.bounded(input.size()))]
                    = static_cast<char>(random.bounded(256));
            input.truncate(static_cast<int>(random.bounded(input.size() + 1)));
        }

        // The outcome is stored so that it can be compared after the second decoder has run. An
        // exception of another type is not caught and fails the test.
        enum class Outcome { Bytes, Range, Overflow };
        Outcome outcome = Outcome::Bytes;
        QByteArray output;
        try {
            output = decode(input, size);
        } catch (const std::range_error&) {
            outcome = Outcome::Range;
        } catch (const std::overflow_error&) {
            outcome = Outcome::Overflow;
        }

        // For size 100 it is enough that decoding ended in one of the three outcomes; the other
        // decoder is not consulted.
        if (size <= 256)
            continue;
        // From 300 entries up a full dictionary starts afresh instead of overflowing, so even a
        // damaged stream must not end this way.
        ASSERT_NE(outcome, Outcome::Overflow) << "round " << round;
        try {
            // If this call throws, the two checks below it are skipped and the handler demands
            // that the other decoder refused the stream too.
            const QByteArray first = decodeWithTheFirstDecoder(input, size);
            EXPECT_EQ(outcome, Outcome::Bytes) << "round " << round;
            EXPECT_TRUE(output == first) << "round " << round;
        } catch (const std::range_error&) {
            EXPECT_EQ(outcome, Outcome::Range) << "round " << round;
        }
    }
}
