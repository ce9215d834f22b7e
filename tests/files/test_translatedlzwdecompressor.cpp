#include "files/translatedlzwdecompressor.h"

#include "legacyfixtures.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>


#include <stdexcept>
#include <string>

using legacyfixtures::CodeWriter;
using legacyfixtures::codeWidth;

namespace {

QByteArray decode(QByteArray input, int dictionarySize)
{
    TranslatedLZWDecompressor decoder(&input, dictionarySize);
    return decoder.decompress();
}

struct HandMadeCase
{
    const char* name;
    QByteArray input;
    int dictionarySize;
    QByteArray expected;
};

QByteArray codes(std::initializer_list<std::pair<int, int>> codeAndWidth)
{
    CodeWriter writer;
    for (const auto& [code, width] : codeAndWidth)
        writer.write(static_cast<quint32>(code), width);
    return writer.finish();
}

} // namespace

TEST(TranslatedLZWDecompressor, DecodesHandMadeStreams)
{
    const HandMadeCase cases[] = {
        { "empty input", QByteArray(), 4096, QByteArray() },
        { "one 8-bit code", QByteArray("\x41", 1), 4096, QByteArray("A") },
        // 0x41 with 8 bits, then 256 with 9 bits: the entry being defined (A A);
        // the last 7 bits cannot complete a code and are dropped.
        { "code being defined", QByteArray("\x41\x80\x00", 3), 4096, QByteArray("AAA") },
        { "existing entry", codes({ { 'A', 8 }, { 'B', 9 }, { 256, 9 }, { 257, 9 } }), 4096,
            QByteArray("ABABBA") },
        { "chained entries", codes({ { 'a', 8 }, { 'b', 9 }, { 256, 9 }, { 258, 9 }, { 259, 9 } }),
            16384,
            QByteArray("ab"
                       "ab"
                       "aba"
                       "abaa") },
        // 17 bits of codes in three bytes: the 7 padding bits are no code.
        { "padding bits dropped", codes({ { 'x', 8 }, { 'y', 9 } }), 4096, QByteArray("xy") },
    };
    for (const HandMadeCase& c : cases)
        EXPECT_EQ(decode(c.input, c.dictionarySize), c.expected) << c.name;
}

TEST(TranslatedLZWDecompressor, RefusesCodeBeyondTheNextEntry)
{
    // 'A' with 8 bits, then 258 with 9 bits while the last code is still 255.
    const QByteArray input("\x41\x81\x00", 3);
    ASSERT_EQ(codes({ { 'A', 8 }, { 258, 9 } }), input);
    const QByteArray later = codes({ { 'A', 8 }, { 'B', 9 }, { 256, 9 }, { 300, 9 } });

    for (const QByteArray& bytes : { input, later }) {
        try {
            decode(bytes, 4096);
            ADD_FAILURE() << "no exception for " << bytes.toHex().constData();
        } catch (const std::range_error& error) {
            EXPECT_EQ(std::string(error.what()),
                "Неправильный код LZW {nCode} на позиции {inStream.Position}, max={_max}");
        }
    }
}

TEST(TranslatedLZWDecompressor, ReadsEightBitsAgainAfterTheLastEntry)
{
    for (const int size : { 4096, 16384, 300 }) {
        // N - 255 codes fill entries 256 .. N - 1; the code after them starts a
        // fresh dictionary with 8 bits, the one after that has 9.
        CodeWriter writer;
        const int codesBeforeReset = size - 255;
        for (int i = 1; i <= codesBeforeReset; ++i)
            writer.write('B', codeWidth(i));
        writer.write('C', 8);
        writer.write(256, 9); // 256 is again the entry being defined: C C
        const QByteArray expected = QByteArray(codesBeforeReset, 'B') + "CCC";
        EXPECT_EQ(decode(writer.finish(), size), expected) << "dictionary size " << size;
    }
}

TEST(TranslatedLZWDecompressor, DecodesWhatTheEncoderPacked)
{
    const std::vector<QByteArray> inputs = legacyfixtures::lzwRoundTripInputs();
    for (const int size : { 4096, 16384 }) {
        for (const QByteArray& data : inputs) {
            const QByteArray packed = legacyfixtures::lzwEncode(data, size);
            const QByteArray unpacked = decode(packed, size);
            ASSERT_EQ(unpacked.size(), data.size()) << "dictionary size " << size;
            EXPECT_TRUE(unpacked == data) << "dictionary size " << size;
        }
    }
}

TEST(TranslatedLZWDecompressor, RefusesOutputBeyondItsLimit)
{
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data.append(static_cast<char>(i % 7));
    QByteArray packed = legacyfixtures::lzwEncode(data, 4096);

    TranslatedLZWDecompressor exact(&packed, 4096);
    exact.setMaxOutputSize(1000);
    EXPECT_EQ(exact.decompress(), data);

    TranslatedLZWDecompressor small(&packed, 4096);
    small.setMaxOutputSize(999);
    const LogCapture log;
    EXPECT_TRUE(small.decompress().isEmpty());
    EXPECT_TRUE(log.contains("output would exceed 999 bytes"));

    EXPECT_EQ(TranslatedLZWDecompressor(&packed, 4096).maxOutputSize(), 512 + 8000000LL * 16);
}

TEST(TranslatedLZWDecompressor, UnusableSetupGivesEmptyOutput)
{
    QByteArray input("\x41\x80\x00", 3);
    for (const int size : { 256, 0, -5, 70000 })
        EXPECT_TRUE(decode(input, size).isEmpty()) << "dictionary size " << size;
    EXPECT_TRUE(TranslatedLZWDecompressor(nullptr, 4096).decompress().isEmpty());
}
