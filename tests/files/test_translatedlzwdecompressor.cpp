/*
 * Feeds LZW code streams to the decompressor and checks the bytes, exceptions or empty results
 * that come back. The streams are written by hand or packed by the encoder in legacyfixtures. Two
 * kinds of failure are kept apart: an impossible code throws std::range_error, while an unusable
 * setup or too much output gives an empty array.
 */
#include "files/translatedlzwdecompressor.h"

#include "legacyfixtures.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>


#include <stdexcept>
#include <string>

using legacyfixtures::CodeWriter;
using legacyfixtures::codeStream;
using legacyfixtures::codeWidth;

namespace {

// Takes the input by value because the decoder wants a pointer to a modifiable array; the copy
// lives until decompress() has returned.
QByteArray decode(QByteArray input, int dictionarySize)
{
    TranslatedLZWDecompressor decoder(&input, dictionarySize);
    return decoder.decompress();
}

} // namespace

TEST(TranslatedLZWDecompressor, DecodesHandMadeStreams)
{
    // A dictionary of the byte table alone is beyond this decoder.
    for (const legacyfixtures::LzwCase& c : legacyfixtures::lzwHandMadeCases()) {
        if (c.dictionarySize > 256) {
            EXPECT_EQ(decode(c.input, c.dictionarySize), c.expected) << c.name;
        }
    }
}

TEST(TranslatedLZWDecompressor, RefusesCodeBeyondTheNextEntry)
{
    // 'A' with 8 bits, then 258 with 9 bits while the last code is still 255.
    const QByteArray input("\x41\x81\x00", 3);
    ASSERT_EQ(codeStream({ { 'A', 8 }, { 258, 9 } }), input);
    // 'B' defines entry 256 and the code 256 defines 257, so the next entry is 258 and 300 lies
    // beyond it.
    const QByteArray later = codeStream({ { 'A', 8 }, { 'B', 9 }, { 256, 9 }, { 300, 9 } });

    for (const QByteArray& bytes : { input, later }) {
        try {
            decode(bytes, 4096);
            // Reached only if decode returned, even with an empty array.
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
        // The first code defines no entry. For size 300 that makes 45 codes, of which the last 44
        // fill entries 256 to 299. The reset then comes while codes are still nine bits wide, so
        // it must follow the size and not a change of width.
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
            // Stops at a wrong length before the contents are compared.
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

    // A limit equal to the output size is still allowed; one byte less, as in the decoder after
    // this, discards the whole output and logs the limit.
    TranslatedLZWDecompressor exact(&packed, 4096);
    exact.setMaxOutputSize(1000);
    EXPECT_EQ(exact.decompress(), data);

    TranslatedLZWDecompressor small(&packed, 4096);
    small.setMaxOutputSize(999);
    const LogCapture log;
    EXPECT_TRUE(small.decompress().isEmpty());
    EXPECT_TRUE(log.contains("output would exceed 999 bytes"));

    // The default limit comes to 128000512 bytes.
    EXPECT_EQ(TranslatedLZWDecompressor(&packed, 4096).maxOutputSize(), 512 + 8000000LL * 16);
}

TEST(TranslatedLZWDecompressor, UnusableSetupGivesEmptyOutput)
{
    // Holds 'A' and then 256, the entry just being defined, so the codes are valid and the empty
    // result is due to the dictionary size.
    QByteArray input("\x41\x80\x00", 3);
    for (const int size : { 256, 0, -5, 70000 })
        EXPECT_TRUE(decode(input, size).isEmpty()) << "dictionary size " << size;
    EXPECT_TRUE(TranslatedLZWDecompressor(nullptr, 4096).decompress().isEmpty());
}
