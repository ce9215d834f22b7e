// The files a shut-down keeps for records that were not stored: written
// whole in the main record format and read back by the program's reader,
// named apart within one second, named to the user once, a broken note
// hiding nothing, and a folder that cannot be written giving the system's
// reason.

#include "app/recordfileroads.h"
#include "app/unsavedrecordfiles.h"
#include "model/ecgdocument.h"

#include "support/mainformatregistration.h"
#include "support/randomecgdocument.h"
#include "support/recordcomparison.h"
#include "support/unwritablefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

class UnsavedRecordFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        registerMainFormat();
    }
    static ECGDocument record(quint32 seed)
    {
        return randomrecord::makeDocument(seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 24);
    }
    QString folder() const { return m_dir.filePath(QStringLiteral("unsaved")); }
    QString note() const { return folder() + QStringLiteral("/.told"); }

    QTemporaryDir m_dir;
    UnsavedRecordFiles files { m_dir.path() };
    const QDateTime second { QDate(2026, 12, 18), QTime(10, 31, 5) };
};

TEST_F(UnsavedRecordFilesTest, RecordsOfOneSecondGetFilesOfTheirOwnThatReadBackWhole)
{
    const ECGDocument records[] = { record(1), record(2), record(3) };
    QStringList paths;
    for (const ECGDocument& kept : records) {
        QString error;
        paths << files.write(kept, second, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    EXPECT_EQ(paths,
        (QStringList { folder() + QStringLiteral("/2026-12-18_10-31-05.iecg"),
            folder() + QStringLiteral("/2026-12-18_10-31-05_2.iecg"),
            folder() + QStringLiteral("/2026-12-18_10-31-05_3.iecg") }));
    for (int i = 0; i < 3; ++i) {
        ECGDocument read;
        ASSERT_TRUE(RecordFileRoads::readFile(paths.at(i), read));
        expectSameRecord(read, records[i]);
    }
    // Only the account that runs the program reads the folder; no
    // temporary file is left beside the records.
    const QFile::Permissions permissions = QFileInfo(folder()).permissions();
    EXPECT_FALSE(permissions.testFlag(QFile::ReadOther));
    EXPECT_FALSE(permissions.testFlag(QFile::ReadGroup));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Each file is named once: a start names what is new, the next one nothing,
// a later shut-down's file again.
TEST_F(UnsavedRecordFilesTest, EachFileIsNamedOnce)
{
    EXPECT_TRUE(files.untold().isEmpty()) << "no folder, nothing to name";
    const QString first = files.write(record(1), second, nullptr);
    const QString other = files.write(record(2), second, nullptr);
    EXPECT_EQ(files.untold(), (QStringList { first, other }));
    QString error;
    ASSERT_TRUE(files.markTold(files.untold(), &error)) << error.toStdString();
    EXPECT_TRUE(files.untold().isEmpty());

    const QString later = files.write(record(3), second.addSecs(60), nullptr);
    EXPECT_EQ(files.untold(), QStringList { later });
    ASSERT_TRUE(files.markTold({ later }, &error));
    EXPECT_TRUE(files.untold().isEmpty());

    // A file the user opened and removed leaves the note.
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(files.markTold({}, &error));
    QFile told(note());
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(told.readAll()),
        QFileInfo(other).fileName() + QLatin1Char('\n') + QFileInfo(later).fileName() + QLatin1Char('\n'));
}

// A note that is damaged, too large or no file counts as empty: every file is
// named again, nothing is hidden and nothing breaks; a new note replaces it.
TEST_F(UnsavedRecordFilesTest, ABrokenNoteHidesNothing)
{
    const QString kept = files.write(record(1), second, nullptr);
    ASSERT_FALSE(kept.isEmpty());
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    const Case cases[] = {
        { "garbage", [&] {
             QFile file(note());
             return file.open(QIODevice::WriteOnly) && file.write(QByteArray("\xff\xfe\0\n\x80 junk", 11)) == 11;
         } },
        { "too large", [&] {
             QFile file(note());
             const QByteArray line = QFileInfo(kept).fileName().toUtf8() + '\n';
             return file.open(QIODevice::WriteOnly) && file.write(line) == line.size()
                 && file.resize((1 << 20) + 1);
         } },
        { "a folder", [&] { return QDir().mkpath(note()); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(note());
        ASSERT_TRUE(c.make());
        EXPECT_EQ(files.untold(), QStringList { kept });
        QString error;
        const bool noted = files.markTold({ kept }, &error);
        if (QFileInfo(note()).isDir()) {
            EXPECT_FALSE(noted);
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(files.untold(), QStringList { kept }) << "named again next time";
            ASSERT_TRUE(QDir(note()).removeRecursively());
        } else {
            EXPECT_TRUE(noted) << error.toStdString();
            EXPECT_TRUE(files.untold().isEmpty());
        }
    }
}

// A folder the program may not write: no file, and the system's reason.
TEST_F(UnsavedRecordFilesTest, AFolderThatCannotBeWrittenGivesTheSystemsReason)
{
    UnwritableFolder locked(m_dir.path(), QStringLiteral("unsaved"));
    const QString why = locked.lock();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QString error;
    QString path;
    {
        const UnwritableFolder::SavingAccount account;
        path = files.write(record(1), second, &error);
    }
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << error.toStdString();
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A plain file where the folder should be.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    QFile blocker(other.filePath(QStringLiteral("unsaved")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    error.clear();
    EXPECT_TRUE(UnsavedRecordFiles(other.path()).write(record(1), second, &error).isEmpty());
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}

} // namespace
