/*
 * Tests the decoder that turns a stream of 16-bit differences over eight channels back into
 * frames, each value multiplied by 8. The first frame holds start values and each later one the
 * steps to add, channel by channel. One test compares short hand-made streams, including cut ones,
 * with exact bytes; the other encodes long waves with the fixture and decodes them again.
 */
#include "files/ecgdeltadecoder.h"

#include "legacyfixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>

#include <cmath>
#include <vector>

using legacyfixtures::Frame;

namespace {

QByteArray decode(const QByteArray& stream)
{
    // No byte order is set on either stream, and QDataStream starts out big-endian. The data is
    // little-endian on both sides, so the decoder has to see to the order itself.
    QDataStream in(stream);
    QByteArray output;
    QDataStream out(&output, QIODevice::WriteOnly);
    EXPECT_EQ(ECGDeltaDecoder::DecodeStream(in, out), 0);
    return output;
}

QByteArray values(std::initializer_list<qint16> list)
{
    QByteArray bytes;
    for (const qint16 v : list) {
        // Low byte first, so -2 becomes FE FF. Going through the unsigned type keeps the shift
        // from working on a negative number.
        bytes.append(static_cast<char>(static_cast<quint16>(v) & 0xFF));
        bytes.append(static_cast<char>(static_cast<quint16>(v) >> 8));
    }
    return bytes;
}

struct DeltaCase
{
    const char* name;
    QByteArray stream;
    QByteArray expected;
};

} // namespace

TEST(ECGDeltaDecoder, DecodesDifferenceStreams)
{
    // In the cut stream, channel 0 goes from 10 to 11 and gives 88, while channel 3 gets no step,
    // stays at 40 and gives 320 again. A lone byte at the end is half a value and is dropped; by
    // itself it does not even start a frame.
    const DeltaCase cases[] = {
        { "empty stream", QByteArray(), QByteArray() },
        { "a single odd byte", QByteArray(1, '\x07'), QByteArray() },
        // Every frame, the first included, is scaled by 8.
        { "start values and one step", values({ 1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 1, 1, 1, 1, 1, 1 }),
            values({ 8, 16, 24, 32, 40, 48, 56, 64, 16, 24, 32, 40, 48, 56, 64, 72 }) },
        { "trailing odd byte ignored",
            values({ 1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 1, 1, 1, 1, 1, 1 }) + QByteArray(1, '\x05'),
            values({ 8, 16, 24, 32, 40, 48, 56, 64, 16, 24, 32, 40, 48, 56, 64, 72 }) },
        // 32767 + 1 wraps to -32768, whose eightfold keeps its low 16 bits (0);
        // 4095 * 8 fits, 4096 * 8 = 32768 wraps to -32768; -1 + -1 gives -16.
        { "16-bit wrapping", values({ 32767, 4095, -1, 0, 0, 0, 0, 0, 1, 1, -1, 0, 0, 0, 0, 0 }),
            values({ -8, 32760, -8, 0, 0, 0, 0, 0, 0, -32768, -16, 0, 0, 0, 0, 0 }) },
        { "stream ending inside a frame keeps the other channels",
            values({ 10, 20, 30, 40, 50, 60, 70, 80, 1, 2, 3 }),
            values(
                { 80, 160, 240, 320, 400, 480, 560, 640, 88, 176, 264, 320, 400, 480, 560, 640 }) },
        { "short first frame fills with zero", values({ 3, -2 }) + QByteArray(1, '\x01'),
            values({ 24, -16, 0, 0, 0, 0, 0, 0 }) },
    };
    for (const DeltaCase& c : cases)
        EXPECT_EQ(decode(c.stream).toHex(' '), c.expected.toHex(' ')) << c.name;
}

TEST(ECGDeltaDecoder, RestoresEncodedFramesTimesEight)
{
    std::vector<Frame> frames;
    for (int k = 0; k < 3000; ++k) {
        Frame frame {};
        for (int ch = 0; ch < 8; ++ch)
            frame[static_cast<std::size_t>(ch)]
                = static_cast<qint16>(4000 * std::sin(k / (13.0 + ch)) - 2000 * (ch % 2));
        frames.push_back(frame);
    }
    const std::vector<Frame> decoded
        = legacyfixtures::framesFromBytes(decode(legacyfixtures::deltaEncode(frames)));
    ASSERT_EQ(decoded.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k)
        for (std::size_t ch = 0; ch < 8; ++ch)
            ASSERT_EQ(decoded[k][ch], static_cast<qint16>(static_cast<quint16>(frames[k][ch]) << 3))
                << "frame " << k << " channel " << ch;
}
