#include "filestorefixture.h"

#include "files/cardiofile.h"
#include "support/logcapture.h"

#include <QRandomGenerator>

namespace {

using DamagedRecordFileTest = FileStoreFixture;

const QString kPath = QStringLiteral("2031/03/05/09/S-0428-0000.iecg");

// Damage that the reporting load must report: the file cannot be read whole or
// is not a whole container of our writer. The lenient load never throws.
TEST_F(DamagedRecordFileTest, DamagedFilesAreReportedAndNeverThrow)
{
    const ECGDocument document
        = record(1, QStringLiteral("S"), QDateTime(QDate(2031, 3, 5), QTime(9, 7, 8)));
    const QByteArray valid = NelvoFileFormat::instance()->SerializeDocument(document);
    ASSERT_GT(valid.size(), 100);

    // A container whose lead system has no conversion: the format throws.
    cardioFile frank;
    const uint8_t leads[] = { 2, 17, 18, 19 };
    frank.addNewRecord(NelvoFileFormat::LeadSystemRecord, leads, sizeof leads);

    QByteArray flipped = valid;
    flipped[valid.size() / 2] = static_cast<char>(flipped[valid.size() / 2] ^ 0x10);
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "empty", QByteArray() },
        { "four bytes", valid.left(4) },
        { "cut in the middle", valid.left(valid.size() / 2) },
        { "cut before the checksum", valid.left(valid.size() - 4) },
        { "a flipped bit", flipped },
        { "trailing bytes", valid + QByteArray("\0\0", 2) },
        { "other version", QByteArray(1, '\x07') + valid.mid(1) },
        { "text", QByteArray("not a record at all") },
        { "lead system without conversion", frank.saveToBuffer() },
    };
    const LogCapture quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(full(kPath), c.bytes));
        ECGDocument loaded = document;
        EXPECT_FALSE(m_store->loadECG(kPath, loaded));
        EXPECT_EQ(loaded, document); // left as it was
        EXPECT_NO_THROW(m_store->loadECG(kPath));
        EXPECT_TRUE(m_store->ecgExists(kPath));
    }
    EXPECT_TRUE(isDefaultRecord(m_store->loadECG(kPath))); // the throwing one
    EXPECT_TRUE(quiet.lines().filter(QStringLiteral("cannot read the record file")).size() >= 2);

    // Missing or unreadable as a file.
    ASSERT_TRUE(QFile::remove(full(kPath)));
    ECGDocument loaded;
    EXPECT_FALSE(m_store->loadECG(kPath, loaded));
    ASSERT_TRUE(QDir().mkpath(full(kPath)));
    EXPECT_FALSE(m_store->loadECG(kPath, loaded));
    EXPECT_TRUE(isDefaultRecord(m_store->loadECG(kPath)));

    // The undamaged bytes read back.
    ASSERT_TRUE(QDir(full(kPath)).removeRecursively());
    ASSERT_TRUE(writeBytes(full(kPath), valid));
    EXPECT_TRUE(m_store->loadECG(kPath, loaded));
    EXPECT_EQ(serialized(loaded), valid);
}

// Seeded damage of a stored record: cut at random lengths, random bytes
// flipped. Every load is refused and none crashes.
TEST_F(DamagedRecordFileTest, RandomlyDamagedFilesAreRefused)
{
    const ECGDocument document
        = record(2, QStringLiteral("S"), QDateTime(QDate(2031, 3, 5), QTime(9, 7, 8)));
    const QByteArray valid = NelvoFileFormat::instance()->SerializeDocument(document);
    QRandomGenerator random(20261217);
    const LogCapture quiet;
    for (int round = 0; round < 150; ++round) {
        QByteArray bytes = valid;
        if (round % 2 == 0) {
            bytes.truncate(random.bounded(valid.size()));
        } else {
            const int flips = 1 + random.bounded(8);
            for (int i = 0; i < flips; ++i) {
                const int at = random.bounded(bytes.size());
                bytes[at] = static_cast<char>(bytes[at] ^ (1 + random.bounded(255)));
            }
        }
        ASSERT_TRUE(writeBytes(full(kPath), bytes));
        ECGDocument loaded;
        EXPECT_FALSE(m_store->loadECG(kPath, loaded)) << "round " << round;
        EXPECT_NO_THROW(m_store->loadECG(kPath)) << "round " << round;
    }
}

} // namespace
