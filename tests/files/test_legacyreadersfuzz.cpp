// Damaged old record files and memory files: every reader either returns a
// record or, for a broken code stream, throws std::range_error; nothing else,
// and nothing the sanitizers object to.

#include "files/eclegacyfileformat.h"
#include "files/ecxfileformat.h"
#include "files/eczfileformat.h"
#include "files/translatedlzwdecompressor.h"

#include "legacyfixtures.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace legacyfixtures;

namespace {

// Byte position at which keepCountSmall writes a four-byte count, lowest byte first, so a file
// needs at least 52 bytes to be patched.
constexpr int SampleCountOffset = 48;

// Fills eight channels with sine waves of amplitude 200, well inside qint16. The divisor 5 + ch
// gives each channel its own period, and without randomness the seed files are the same on every
// run.
std::vector<Frame> someValues(int count)
{
    std::vector<Frame> frames;
    for (int k = 0; k < count; ++k) {
        Frame frame {};
        for (int ch = 0; ch < 8; ++ch)
            frame[static_cast<std::size_t>(ch)]
                = static_cast<qint16>(200 * std::sin(k / (5.0 + ch)));
        frames.push_back(frame);
    }
    return frames;
}

// Works on its own copy of the bytes, so the caller's array stays intact, and applies one randomly
// chosen kind of damage. The result may be empty, and an empty input is accepted by every branch.
QByteArray mutate(QByteArray bytes, QRandomGenerator& random)
{
    switch (random.bounded(4)) {
    case 0: // cut
        // The bound is size + 1 because bounded() excludes its upper limit: lengths from 0 to the
        // full size can come out, so a cut may also remove nothing.
        bytes.truncate(static_cast<int>(random.bounded(bytes.size() + 1)));
        break;
    case 1: // a few bytes changed
        // The isEmpty() test keeps the loop from picking an index in an array that an earlier cut
        // has emptied.
        for (int i = 0, n = 1 + static_cast<int>(random.bounded(8)); i < n && !bytes.isEmpty(); ++i)
            bytes[static_cast<int>(random.bounded(bytes.size()))]
                = static_cast<char>(random.bounded(256));
        break;
    case 2: // bits flipped
        for (int i = 0, n = 1 + static_cast<int>(random.bounded(4)); i < n && !bytes.isEmpty();
             ++i) {
            const int at = static_cast<int>(random.bounded(bytes.size()));
            // XOR with a single shifted bit changes exactly that bit; two flips landing on the
            // same bit cancel out.
            bytes[at] = static_cast<char>(bytes.at(at) ^ (1 << random.bounded(8)));
        }
        break;
    default: { // random bytes inserted
        QByteArray noise(1 + static_cast<int>(random.bounded(64)), '\0');
        for (char& b : noise)
            b = static_cast<char>(random.bounded(256));
        bytes.insert(static_cast<int>(random.bounded(bytes.size() + 1)), noise);
        break;
    }
    }
    return bytes;
}

// The header's sample count decides how much the reader allocates (up to
// 8,000,000 instants, tested on its own); keep it small here so that every
// case stays fast.
void keepCountSmall(QByteArray& bytes, QRandomGenerator& random)
{
    if (bytes.size() < SampleCountOffset + 4)
        return;
    // The range is -100 to 3999. A negative value wraps in the cast, so -1 is stored as FF FF FF
    // FF and counts with the top bit set are tried as well.
    const auto count = static_cast<quint32>(random.bounded(-100, 4000));
    for (int i = 0; i < 4; ++i)
        bytes[SampleCountOffset + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
}

} // namespace

TEST(LegacyReadersFuzz, DamagedFilesGiveARecordOrTheDocumentedError)
{
    const LogCapture quiet;
    // The fixed seed repeats the same damage on every run, so a failing case can be reproduced.
    QRandomGenerator random(0x5EED0042);
    ECLegacyFileFormat ecg;
    ECXFileFormat ecx;
    ECZFileFormat ecz;

    LegacyHead v1;
    v1.version = 0x0100;
    v1.sampleCount = 300;
    LegacyHead v2;
    v2.version = 0x0200;
    v2.sampleCount = 300;
    LegacyHead v2Trailing = v2;
    v2Trailing.flags = 0x0001;
    const std::vector<Frame> values = someValues(300);
    const QByteArray trailing(10844, '\x33');

    struct Seed
    {
        ECLegacyFileFormat* format;
        QByteArray file;
    };
    // The three format objects are shared by all 2400 calls, so a reader must also work after an
    // earlier file made it throw.
    const Seed seeds[] = {
        { &ecg, ecgFile(v1, values) },
        { &ecg, ecgFile(v2Trailing, values, trailing) },
        { &ecx, ecxFile(v1, values) },
        { &ecx, ecxFile(v2, values) },
        { &ecz, eczFile(v2, values) },
        { &ecz, eczFile(v2Trailing, values, trailing) },
    };

    int rangeErrors = 0;
    int records = 0;
    for (int round = 0; round < 400; ++round) {
        for (const Seed& seed : seeds) {
            QByteArray file = seed.file;
            // One to three kinds of damage are stacked on a fresh copy of the seed file.
            for (int m = 0, n = 1 + static_cast<int>(random.bounded(3)); m < n; ++m)
                file = mutate(file, random);
            // Must follow the damage, which could otherwise put a huge count back or shift other
            // bytes into its place.
            keepCountSmall(file, random);
            try {
                const ECGDocument document = seed.format->DeserializeDocument(file);
                // The largest count keepCountSmall writes is 3999, so a longer record would mean
                // the reader took its length from elsewhere.
                EXPECT_LE(document.sampleArray().numECGSamples(), 4000);
                ++records;
            } catch (const std::range_error&) {
                ++rangeErrors;
            }
        }
    }
    // Both outcomes occur, so the cases reach the decoders' error path too.
    EXPECT_GT(records, 0);
    EXPECT_GT(rangeErrors, 0);
}

TEST(LegacyReadersFuzz, RandomBytesThroughTheDecoders)
{
    const LogCapture quiet;
    QRandomGenerator random(0xC0DE5);
    for (int round = 0; round < 600; ++round) {
        QByteArray bytes(static_cast<int>(random.bounded(1, 3000)), '\0');
        for (char& b : bytes)
            b = static_cast<char>(random.bounded(256));
        // Both decoder runs see the untouched random bytes; the count is patched in afterwards,
        // for the file readers only.
        for (const int size : { 4096, 16384 }) {
            TranslatedLZWDecompressor decoder(&bytes, size);
            try {
                const QByteArray out = decoder.decompress();
                EXPECT_LE(out.size(), decoder.maxOutputSize());
            } catch (const std::range_error&) { }
        }

        keepCountSmall(bytes, random);
        ECLegacyFileFormat ecg;
        ECXFileFormat ecx;
        ECZFileFormat ecz;
        // The casts give the braced list a single element type; with mixed pointer types it could
        // not be deduced.
        for (ECLegacyFileFormat* format : { &ecg, static_cast<ECLegacyFileFormat*>(&ecx),
                 static_cast<ECLegacyFileFormat*>(&ecz) }) {
            try {
                // The record is dropped: any result will do, and an exception other than
                // std::range_error escapes and fails the test.
                format->DeserializeDocument(bytes);
            } catch (const std::range_error&) { }
        }
    }
}
