// The shut-down's writer of unsaved record files: the records go beside the
// database when that folder answers, to the account's own folder when it
// refuses them or gives no answer for the turn time (the write there, once
// the folder answers again, finds them whole elsewhere and leaves nothing,
// and the folder is asked nothing new meanwhile), and a file goes again when
// its record was stored after all.

#include "app/recordfileroads.h"
#include "app/unsavedrecordfiles.h"
#include "app/unsavedrecordwriter.h"
#include "files/ecgdocumentcontainer.h"
#include "files/ecgfileformatbase.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "heldsync.h"
#include "model/ecgdocument.h"
#include "settings/environmentsettingssource.h"

#include "support/gate.h"
#include "support/logcapture.h"
#include "support/mainformatregistration.h"
#include "support/randomecgdocument.h"
#include "support/recordcomparison.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>

namespace {

enum class Folder : int { Answers, Refuses, Hangs };

struct WriterCase
{
    const char* name;
    Folder folder;
    // Where the records go: beside the database or to the own folder.
    bool toOwnFolder;
    // A line the log holds, with "{folder}" and "{own}" for the folders.
    const char* logged;
};

void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        registerMainFormat();
    }
    void TearDown() override
    {
        // A thread left behind in the folder that hangs ends before the gate
        // it waits at goes.
        m_gate.open();
        EXPECT_TRUE(QTest::qWaitFor([] { return UnsavedRecordWriter::running() == 0; }, 10000));
    }
    static ECGDocument record(quint32 seed)
    {
        return randomrecord::makeDocument(
            seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 24);
    }

    QTemporaryDir m_dir;
    EnvironmentSettingsSource::ScopedPathRoot m_root { m_dir.path() };
    Gate m_gate;
    const QDateTime second { QDate(2026, 12, 18), QTime(10, 31, 5) };
};

class UnsavedRecordWriterTest : public WriterFixture, public ::testing::WithParamInterface<WriterCase>
{ };

TEST_P(UnsavedRecordWriterTest, WritesEachRecordOnceWhereTheFolderLetsIt)
{
    const WriterCase& c = GetParam();
    UnsavedRecordWriter writer(m_dir.path());
    writer.setTimeout(300);
    std::atomic_int asked { 0 };
    Gate* gate = &m_gate;
    const Folder folder = c.folder;
    writer.setDatabaseFolderFaultHook([folder, gate, &asked](const char*) {
        ++asked;
        if (folder == Folder::Hangs)
            gate->pass();
        return folder == Folder::Refuses ? EACCES : 0;
    });

    LogCapture log;
    const QList<ECGDocument> records { record(1), record(2) };
    const QList<UnsavedRecordWriter::Outcome> first = writer.write(records, second);
    const int askedByTheFirst = asked.load();
    // A later write of the same shut-down.
    const QList<UnsavedRecordWriter::Outcome> later = writer.write({ record(3) }, second);
    const QList<UnsavedRecordWriter::Outcome> outcomes = first + later;
    const QString lines = log.lines().join(QLatin1Char('\n'));

    const QString expectedFolder = c.toOwnFolder ? writer.ownFolder() : writer.folder();
    ASSERT_EQ(outcomes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(outcomes.at(i).error.isEmpty()) << outcomes.at(i).error.toStdString();
        EXPECT_EQ(QFileInfo(outcomes.at(i).path).path(), expectedFolder);
        ECGDocument read;
        ASSERT_TRUE(RecordFileRoads::readFile(outcomes.at(i).path, read));
        expectSameRecord(read, i < 2 ? records.at(i) : record(3));
    }
    EXPECT_NE(outcomes.at(0).path, outcomes.at(1).path);
    const QString logged = QString::fromUtf8(c.logged)
                               .replace(QStringLiteral("{folder}"), writer.folder())
                               .replace(QStringLiteral("{own}"), writer.ownFolder());
    EXPECT_TRUE(lines.contains(logged)) << lines.toStdString();
    EXPECT_EQ(writer.leftBehind(), c.folder == Folder::Hangs);
    if (c.folder == Folder::Hangs) {
        EXPECT_EQ(askedByTheFirst, 1) << "the thread left behind asks again";
        EXPECT_EQ(asked, askedByTheFirst) << "a folder that gave no answer is tried again";
        // It answers again: its write finds the records whole in the other
        // folder and leaves nothing.
        m_gate.open();
        ASSERT_TRUE(QTest::qWaitFor([] { return UnsavedRecordWriter::running() == 0; }, 10000));
        EXPECT_EQ(
            QDir(writer.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, UnsavedRecordWriterTest,
    ::testing::Values(WriterCase { "answers", Folder::Answers, false, "" },
        WriterCase {
            "refuses", Folder::Refuses, true, "the unsaved record is not kept in [{folder}]: [" },
        WriterCase { "hangs", Folder::Hangs, true,
            "the unsaved records' folder [{folder}] has given no answer for 300 ms: the records it "
            "has not kept yet go to this account's own folder [{own}] as well" }),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST_F(UnsavedRecordWriterTest, RemovesAFileItWroteAndNothingElse)
{
    UnsavedRecordWriter writer(m_dir.path());
    const QList<UnsavedRecordWriter::Outcome> written = writer.write({ record(1) }, second);
    ASSERT_EQ(written.size(), 1);
    const QString path = written.first().path;
    ASSERT_TRUE(QFileInfo::exists(path)) << written.first().error.toStdString();
    QString error;
    EXPECT_TRUE(writer.remove(path, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));

    const QString elsewhere = m_dir.filePath(QStringLiteral("record.iecg"));
    QFile(elsewhere).open(QIODevice::WriteOnly);
    EXPECT_FALSE(writer.remove(elsewhere, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not in a folder of unsaved records")))
        << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(writer.leftBehind());
}

// A folder that is slow but answers: every record is kept once, where it is
// whole first, and the next start names each once, however long the whole
// write takes; the log names no silence that did not happen and loses
// nothing. The work is made long (every fsync held, or large records on a
// disk of little bandwidth), the silence bound stays well above any single
// call.
struct SlowCase
{
    const char* name;
    // Every fsync in both folders held this long (0: none), and their
    // writes to this many bytes a second (0: not held).
    int heldFsyncMs;
    long long writeRate;
    int records;
    int samples;
    int turnMs;
    // Whether the folder beside the database is silent past the turn time
    // (the records then go to the own folder as well).
    bool turns;
};

// The bytes of the record in the main record format, made by the format
// itself.
QByteArray formatBytes(const ECGDocument& record)
{
    std::unique_ptr<ECGDocumentContainer> container(
        FSContainerProvider::Instance()->GetDocumentContainer(QStringLiteral("record.iecg")));
    auto* file = dynamic_cast<FileDocumentContainer*>(container.get());
    return file && file->format() ? file->format()->SerializeDocument(record) : QByteArray();
}

void PrintTo(const SlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlowFolderWrite : public WriterFixture, public ::testing::WithParamInterface<SlowCase>
{
protected:
    void TearDown() override
    {
        heldsync::hold({}, 0);
        WriterFixture::TearDown();
    }
};

TEST_P(SlowFolderWrite, KeepsEveryRecordOnceAndSaysNoFalseWord)
{
    const SlowCase& c = GetParam();
    UnsavedRecordWriter writer(m_dir.path());
    writer.setTimeout(c.turnMs);
    writer.setSilenceBound(5000);
    QList<ECGDocument> records;
    for (int i = 0; i < c.records; ++i)
        records << randomrecord::makeDocument(
            quint32(10 + i), LeadSystemConversion(ECGLeadSystems::Standard, true), c.samples);
    // Large enough that one write of it takes longer than the turn time.
    if (c.writeRate > 0) {
        ASSERT_GT(qint64(formatBytes(records.first()).size()) * 1000 / c.writeRate, 2 * c.turnMs);
    }
    const QString root = QFileInfo(m_dir.path()).canonicalFilePath();
    heldsync::hold({ QFile::encodeName(root).toStdString() }, c.heldFsyncMs, c.writeRate);

    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    const QList<UnsavedRecordWriter::Outcome> outcomes = writer.write(records, second);
    const qint64 took = timer.elapsed();
    const int heldCalls = heldsync::heldCalls();
    heldsync::hold({}, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return UnsavedRecordWriter::running() == 0; }, 20000));
    const QString lines = log.lines().join(QLatin1Char('\n'));

    EXPECT_GT(took, c.turnMs) << "the work was not longer than the turn time";
    ASSERT_EQ(outcomes.size(), c.records);
    QStringList paths;
    for (int i = 0; i < c.records; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(outcomes.at(i).path.isEmpty()) << outcomes.at(i).error.toStdString();
        if (!c.turns) {
            EXPECT_EQ(QFileInfo(outcomes.at(i).path).path(), writer.folder());
        }
        paths << outcomes.at(i).path;
    }
    // What the next start names: each record once, whole.
    const QStringList named = UnsavedRecordFiles(m_dir.path()).untold();
    EXPECT_EQ(named.size(), c.records) << named.join(QLatin1Char(' ')).toStdString();
    for (int i = 0; i < c.records; ++i) {
        SCOPED_TRACE(i);
        int found = 0;
        for (const QString& path : named) {
            ECGDocument read;
            ASSERT_TRUE(RecordFileRoads::readFile(path, read)) << path.toStdString();
            if (formatBytes(read) == formatBytes(records.at(i))) {
                ++found;
                EXPECT_TRUE(paths.contains(path)) << "a file the outcome does not name";
            }
        }
        EXPECT_EQ(found, 1);
    }
    for (const char* word : { "lost", "cannot be kept", "waited for no longer", "no file" })
        EXPECT_FALSE(lines.contains(QLatin1String(word))) << word << "\n" << lines.toStdString();
    EXPECT_EQ(lines.contains(QStringLiteral("has given no answer for %1 ms").arg(c.turnMs)), c.turns)
        << lines.toStdString();
    if (c.turns) {
        EXPECT_TRUE(lines.contains(QStringLiteral("] answered after "))) << lines.toStdString();
    }
    EXPECT_GT(heldCalls, 0) << "no call was held";
    EXPECT_FALSE(writer.leftBehind());
}

INSTANTIATE_TEST_SUITE_P(Slow, SlowFolderWrite,
    ::testing::Values(
        // Every fsync late, each well within the turn time: the whole write
        // takes longer than it, and all stays beside the database.
        SlowCase { "everyFsyncLate", 400, 0, 3, 24, 1500, false },
        // Every fsync later than the turn time: the own folder takes part,
        // each record is kept where it is whole first.
        SlowCase { "everyFsyncLaterThanTheTurn", 900, 0, 2, 24, 300, true },
        // Large records on a disk that takes 10 MiB a second: each is
        // written in steps that answer, the whole write takes far longer than
        // the turn time.
        SlowCase { "largeRecords", 0, 10 << 20, 2, 600000, 600, false }),
    [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

} // namespace
