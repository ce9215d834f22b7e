// Damaged and hostile containers through both readers: every answer is one of
// the documented result codes, nothing crashes or reads outside the bytes, no
// record is larger than the input, and the records read before the damage
// are kept.

#include "files/cardiofile.h"

#include "cardiofiletestbytes.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <set>

using namespace cardiotest;

namespace {

const std::set<int> kBufferResults = {0, -1, -3, -4, -18};
const std::set<int> kFileResults = {0, -2, -3, -4, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17, -19};

// A valid container and where each of its records ends.
struct Sample
{
    QByteArray bytes;
    std::vector<cardioRecord> records;
    std::vector<int> closingQuote; // index of each record's closing quote
    std::vector<int> lengthField;  // index of each record's length field
};

// Codes whose two bytes are equal, so a change of one byte never turns a code
// into another code of the sample; data bytes avoid the quote and the colon,
// so no record opening can appear inside data.
Sample makeSample(std::mt19937& random, int recordCount, int maxData)
{
    std::vector<uint16_t> codes;
    for (int k = 0; k < 256; ++k) {
        if (k != 0x22) {
            codes.push_back(static_cast<uint16_t>(k * 0x0101));
        }
    }
    std::shuffle(codes.begin(), codes.end(), random);

    cardioFile file;
    std::uniform_int_distribution<int> size(0, maxData);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < recordCount; ++i) {
        std::vector<uint8_t> data(static_cast<size_t>(size(random)));
        for (uint8_t& b : data) {
            do {
                b = static_cast<uint8_t>(byte(random));
            } while (b == 0x22 || b == 0x3A);
        }
        file.addNewRecord(cardioRecord{codes[static_cast<size_t>(i)], data});
    }

    Sample sample;
    sample.bytes = file.saveToBuffer();
    sample.records = file.records();
    int pos = 1;
    for (const cardioRecord& record : sample.records) {
        sample.lengthField.push_back(pos + 7);
        pos += 11 + static_cast<int>(record.data.size());
        sample.closingQuote.push_back(pos);
        pos += 3;
    }
    return sample;
}

// Records a load must keep: every record of the sample whose closing quote
// is before `intactBefore` appears, with its data, in the order written,
// unless a later record of the same code replaced it.
void expectKept(const cardioFile& file, const Sample& sample, int intactBefore, const std::string& what)
{
    const std::vector<cardioRecord>& got = file.records();
    int lastIndex = -1;
    for (size_t k = 0; k < sample.records.size(); ++k) {
        if (sample.closingQuote[k] >= intactBefore) {
            break;
        }
        const cardioRecord& expected = sample.records[k];
        const auto found = std::find_if(got.begin(), got.end(),
                                        [&](const cardioRecord& r) { return r.code == expected.code; });
        ASSERT_NE(found, got.end()) << what << ": record " << k << " lost";
        if (found->data == expected.data) {
            const int index = static_cast<int>(found - got.begin());
            EXPECT_GT(index, lastIndex) << what << ": record " << k << " out of order";
            lastIndex = index;
        }
    }
}

void expectSane(const cardioFile& file, const QByteArray& input, const std::string& what)
{
    std::set<uint16_t> codes;
    for (const cardioRecord& record : file.records()) {
        EXPECT_TRUE(codes.insert(record.code).second) << what << ": code " << record.code << " twice";
        EXPECT_LE(record.data.size(), static_cast<size_t>(input.size())) << what;
    }
}

class CardioFileFuzzTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Each case gets a new file: rewriting one file in place makes the file
    // system flush it on every close, which dominates the run time.
    int loadFile(cardioFile& file, const QByteArray& bytes)
    {
        const QString name = m_dir.filePath(QString::number(m_files++) + ".iecg");
        EXPECT_TRUE(writeFile(name, bytes));
        const int result = file.loadFromFile(utf8(name));
        QFile::remove(name);
        return result;
    }

    int m_files = 0;

    QTemporaryDir m_dir;
    LogCapture m_quiet;
};

// Every cut of valid containers: the exact records each reader keeps.
TEST_F(CardioFileFuzzTest, EveryTruncationKeepsTheRecordsReadBeforeTheCut)
{
    std::mt19937 random(20240611u);
    for (int round = 0; round < 4; ++round) {
        const Sample sample = makeSample(random, 1 + round * 2, 6);
        const QByteArray& full = sample.bytes;
        for (int cut = 0; cut < full.size(); ++cut) {
            const QByteArray bytes = full.left(cut);
            const std::string what = "round " + std::to_string(round) + " cut " + std::to_string(cut);

            size_t bufferKept = 0;
            size_t fileKept = 0;
            for (size_t k = 0; k < sample.records.size(); ++k) {
                const int quote = sample.closingQuote[k];
                if (quote >= cut) {
                    break;
                }
                bufferKept = k + 1;
                // The file reader keeps a record once it has seen what follows
                // its closing quote: four trailer bytes, a divider, or the
                // start of the next opening.
                const int after = cut - (quote + 1);
                const bool endsAfterComma = after == 1 && static_cast<uint8_t>(full.at(quote + 1)) == 0x2C;
                if (after == 4 || (after > 0 && !endsAfterComma)) {
                    fileKept = k + 1;
                }
            }

            cardioFile fromBuffer;
            const int bufferResult = fromBuffer.loadFromBuffer(bytes);
            if (cut < 5) {
                EXPECT_EQ(bufferResult, -1) << what;
            } else {
                EXPECT_TRUE(bufferResult == -4 || bufferResult == -18) << what << ": " << bufferResult;
            }
            ASSERT_EQ(fromBuffer.records().size(), bufferKept) << what;

            cardioFile fromFile;
            const int fileResult = loadFile(fromFile, bytes);
            EXPECT_NE(fileResult, 0) << what;
            EXPECT_TRUE(kFileResults.count(fileResult)) << what << ": " << fileResult;
            ASSERT_EQ(fromFile.records().size(), fileKept) << what;

            for (const cardioFile* file : {&fromBuffer, &fromFile}) {
                for (size_t k = 0; k < file->records().size(); ++k) {
                    EXPECT_EQ(file->records()[k].code, sample.records[k].code) << what;
                    EXPECT_EQ(file->records()[k].data, sample.records[k].data) << what;
                }
            }
        }
    }
}

// Random damage of valid containers, bounded in count and time.
TEST_F(CardioFileFuzzTest, MutatedContainersGiveDocumentedResults)
{
    constexpr int kIterations = 3000;
    constexpr qint64 kTimeBudgetMs = 20000;
    const uint8_t interesting[] = {0x00, 0x01, 0x0A, 0x0C, 0x20, 0x22, 0x2C, 0x3A, 0x7F, 0x80, 0xFF};

    std::mt19937 random(0x5EED1234u);
    std::vector<Sample> samples;
    for (int i = 0; i < 12; ++i) {
        samples.push_back(makeSample(random, i % 7, i % 3 == 0 ? 300 : 24));
    }

    QElapsedTimer timer;
    timer.start();
    int iteration = 0;
    for (; iteration < kIterations && timer.elapsed() < kTimeBudgetMs; ++iteration) {
        const Sample& sample = samples[static_cast<size_t>(iteration) % samples.size()];
        QByteArray bytes = sample.bytes;
        auto pick = [&](int upTo) { return std::uniform_int_distribution<int>(0, std::max(0, upTo))(random); };

        // `intact` bounds the bytes that are certainly unchanged; -1 when the
        // mutation may copy whole records (then only the sanity checks hold).
        int intact = -1;
        const int kind = pick(8);
        const int pos = pick(bytes.size() - 1);
        switch (kind) {
        case 0: // flip one bit
            bytes[pos] = static_cast<char>(bytes.at(pos) ^ (1 << pick(7)));
            intact = pos;
            break;
        case 1: // set a byte to a value that matters to the grammar
            bytes[pos] = static_cast<char>(interesting[pick(static_cast<int>(sizeof(interesting)) - 1)]);
            intact = pos;
            break;
        case 2: // insert a byte
            bytes.insert(pos, static_cast<char>(pick(255)));
            intact = pos;
            break;
        case 3: // delete a few bytes
            bytes.remove(pos, 1 + pick(7));
            intact = pos;
            break;
        case 4: // cut the end off
            bytes.truncate(pos);
            intact = pos;
            break;
        case 5: { // hostile record length
            if (sample.records.empty()) {
                bytes.append(static_cast<char>(pick(255)));
                intact = sample.bytes.size();
                break;
            }
            const size_t k = static_cast<size_t>(pick(static_cast<int>(sample.records.size()) - 1));
            const int field = sample.lengthField[k];
            const uint32_t left = static_cast<uint32_t>(bytes.size() - field - 4);
            const uint32_t lengths[] = {0xFFFFFFFFu, 0xFFFFFFF4u, 0xFFFFFFF5u, 0x80000000u, 0x7FFFFFFFu,
                                        0x7FFFFFF4u, left, left - 1, left + 1, left - 12, 0u};
            const uint32_t length = lengths[pick(static_cast<int>(std::size(lengths)) - 1)];
            bytes.replace(field, 4, le32(length));
            intact = field;
            break;
        }
        case 6: { // copy a piece of the container elsewhere in it
            const int from = pick(bytes.size() - 1);
            bytes.insert(pos, bytes.mid(from, 1 + pick(40)));
            break;
        }
        case 7: // junk after the end
            for (int n = pick(7); n >= 0; --n) {
                bytes.append(static_cast<char>(pick(255)));
            }
            intact = sample.bytes.size() - 4;
            break;
        default: { // several bytes at once
            intact = bytes.size();
            for (int n = 1 + pick(3); n > 0; --n) {
                const int at = pick(bytes.size() - 1);
                bytes[at] = static_cast<char>(pick(255));
                intact = std::min(intact, at);
            }
            break;
        }
        }

        const std::string what = "iteration " + std::to_string(iteration) + " kind " + std::to_string(kind);
        cardioFile fromBuffer;
        const int bufferResult = fromBuffer.loadFromBuffer(bytes);
        EXPECT_TRUE(kBufferResults.count(bufferResult)) << what << ": " << bufferResult;
        expectSane(fromBuffer, bytes, what + " buffer");

        cardioFile fromFile;
        const int fileResult = loadFile(fromFile, bytes);
        EXPECT_TRUE(kFileResults.count(fileResult)) << what << ": " << fileResult;
        expectSane(fromFile, bytes, what + " file");

        if (intact >= 0) {
            // Both readers have then seen the closing quote and the two
            // bytes after it unchanged.
            expectKept(fromBuffer, sample, intact - 2, what + " buffer");
            expectKept(fromFile, sample, intact - 2, what + " file");
        }
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << what << " input " << bytes.toHex().toStdString();
            break;
        }
    }
    EXPECT_GE(iteration, 500) << "too few cases ran within the time budget";
}

} // namespace
