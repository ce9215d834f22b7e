// The shut-down's writer of unsaved record files: the records go beside the
// database when that folder answers, to the account's own folder when it
// refuses them or gives no answer within the bound (the write given up there
// leaves nothing once the folder answers again, and the folder is not tried
// again), and a file goes again when its record was stored after all.

#include "app/recordfileroads.h"
#include "app/unsavedrecordwriter.h"
#include "model/ecgdocument.h"
#include "settings/environmentsettingssource.h"

#include "support/gate.h"
#include "support/logcapture.h"
#include "support/mainformatregistration.h"
#include "support/randomecgdocument.h"
#include "support/recordcomparison.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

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

class UnsavedRecordWriterTest : public ::testing::TestWithParam<WriterCase>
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
        // It answers again: what was given up leaves nothing.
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
            "the unsaved records' folder [{folder}] gave no answer within 300 ms: the write there "
            "is "
            "given up; the records go to this account's own folder [{own}]" }),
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

} // namespace
