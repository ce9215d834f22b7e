// The files a shut-down keeps for records that were not stored: written
// whole in the main record format and read back by the program's reader,
// named apart within one second (by two copies of the program at once too),
// kept only in a folder of the account's own (a link, a folder of another
// account or one open to others is refused and the record kept in the
// account's own data folder), named to the user once, a broken note hiding
// nothing, and a folder that cannot be written giving the system's reason.

#include "app/recordfileroads.h"
#include "app/unsavedrecordfiles.h"
#include "model/ecgdocument.h"

#include "settings/environmentsettingssource.h"

#include "support/logcapture.h"
#include "support/mainformatregistration.h"
#include "support/randomecgdocument.h"
#include "support/recordcomparison.h"
#include "support/unwritablefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    QString parent() const { return m_dir.filePath(QStringLiteral("unsaved")); }
    QString folder() const { return parent() + QLatin1Char('/') + UnsavedRecordFiles::accountName(); }
    QString note() const { return folder() + QStringLiteral("/.told"); }
    QString own() const { return m_dir.filePath(QStringLiteral("own/unsaved")); }

    QTemporaryDir m_dir;
    // The account's own data folder below the test's folder.
    EnvironmentSettingsSource::ScopedPathRoot m_root { m_dir.path() };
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
    // Only the account that runs the program reads its folder and the
    // files; "unsaved/" lists nothing to others, who may only make folders
    // of their own there and remove none of another's. No temporary file is
    // left beside the records.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(parent()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 01733u);
    for (const QString& path : paths) {
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u) << path.toStdString();
    }
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    EXPECT_FALSE(QFileInfo::exists(own())) << "nothing goes to the own folder when it is not needed";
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

// A folder the program may not write and no folder of the account's own: no
// file, and the system's reason for each place tried.
TEST_F(UnsavedRecordFilesTest, AFolderThatCannotBeWrittenGivesTheSystemsReason)
{
    UnwritableFolder locked(m_dir.path(), QStringLiteral("unsaved"));
    const QString why = locked.lock();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const UnsavedRecordFiles withoutOwnFolder(m_dir.path(), QString());
    QString error;
    QString path;
    {
        const UnwritableFolder::SavingAccount account;
        path = withoutOwnFolder.write(record(1), second, &error);
    }
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << error.toStdString();
    EXPECT_TRUE(QDir(parent()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // Plain files where the folder and the own folder's parent should be.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    for (const char* name : { "unsaved", "own" }) {
        QFile blocker(other.filePath(QLatin1String(name)));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    error.clear();
    const UnsavedRecordFiles blocked(other.path(), other.filePath(QStringLiteral("own/unsaved")));
    EXPECT_TRUE(blocked.write(record(1), second, &error).isEmpty());
    EXPECT_TRUE(error.contains(other.filePath(QStringLiteral("unsaved")) + QStringLiteral("] is no folder")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(other.filePath(QStringLiteral("own/unsaved")) + QStringLiteral("] cannot be made: ")
        + QString::fromLocal8Bit(std::strerror(ENOTDIR))))
        << error.toStdString();
}

// Two copies of the program that shut down in the same second (a logout ends
// both) each keep their own file; neither replaces the other's. Each round
// runs two processes released together.
TEST_F(UnsavedRecordFilesTest, TwoCopiesShuttingDownInOneSecondKeepOneFileEach)
{
#ifndef ECG_UNSAVED_WRITER_PATH
    GTEST_SKIP() << "the unsaved record writer is not built";
#else
    const QString program = QStringLiteral(ECG_UNSAVED_WRITER_PATH);
    constexpr int Rounds = 6;
    // Long enough that the writing of one copy overlaps the other's.
    constexpr int Samples = 8000;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const QDateTime when = second.addSecs(round);
        const quint32 seeds[2] = { 100u + 2u * round, 101u + 2u * round };
        QProcess writers[2];
        for (int i = 0; i < 2; ++i) {
            writers[i].start(program,
                { m_dir.path(), own(), QString::number(seeds[i]), QString::number(Samples),
                    when.toString(Qt::ISODate) });
        }
        for (QProcess& writer : writers) {
            ASSERT_TRUE(writer.waitForStarted(10000));
            while (!writer.canReadLine() && writer.waitForReadyRead(10000)) { }
            ASSERT_EQ(writer.readLine().trimmed(), QByteArray("ready"));
        }
        // QProcess writes its buffer only when waited for: each is sent at
        // once, one right after the other.
        for (QProcess& writer : writers) {
            writer.write("go\n");
            ASSERT_TRUE(writer.waitForBytesWritten(10000));
        }
        QString paths[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(writers[i].waitForFinished(20000));
            const QString answer = QString::fromLocal8Bit(writers[i].readAllStandardOutput()).trimmed();
            ASSERT_TRUE(answer.startsWith(QStringLiteral("kept "))) << answer.toStdString();
            paths[i] = answer.mid(5);
            EXPECT_TRUE(paths[i].startsWith(folder() + QLatin1Char('/'))) << paths[i].toStdString();
        }
        EXPECT_NE(paths[0], paths[1]) << "both copies said they kept their record in the same file";
        for (int i = 0; i < 2; ++i) {
            ECGDocument read;
            ASSERT_TRUE(RecordFileRoads::readFile(paths[i], read)) << paths[i].toStdString();
            expectSameRecord(read,
                randomrecord::makeDocument(seeds[i], LeadSystemConversion(ECGLeadSystems::Standard, true), Samples));
        }
    }
    EXPECT_EQ(files.untold().size(), 2 * Rounds);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 2 * Rounds)
        << "no temporary file is left";
#endif
}

// A folder that is not the account's own is refused: nothing is written into
// it (or into what a link points at), the record is kept in the account's
// own data folder, the log says why and where, and the next start names it.
TEST_F(UnsavedRecordFilesTest, AFolderNotTheAccountsOwnIsRefusedAndTheRecordKeptInItsOwnFolder)
{
    const bool root = ::geteuid() == 0;
    const uid_t otherAccount = 65534;
    const QString account = UnsavedRecordFiles::accountName();
    struct Case {
        const char* what;
        bool needsRoot;
        // Makes the situation below `base`; answers the folder that must get
        // no file.
        std::function<QString(const QString& base)> make;
        const char* logged;
        int failLooks;
    };
    const auto mkdir = [](const QString& path, mode_t mode) {
        const QByteArray name = QFile::encodeName(path);
        return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0;
    };
    const Case cases[] = {
        { "unsaved/ is a link", false,
            [&](const QString& base) {
                const QString target = base + QStringLiteral("/elsewhere");
                EXPECT_TRUE(mkdir(target, 0755));
                EXPECT_TRUE(QFile::link(target, base + QStringLiteral("/unsaved")));
                return target;
            },
            "/unsaved] is a link", 0 },
        { "the account's folder is a link", false,
            [&](const QString& base) {
                const QString target = base + QStringLiteral("/elsewhere");
                EXPECT_TRUE(mkdir(base + QStringLiteral("/unsaved"), 0700));
                EXPECT_TRUE(mkdir(target, 0700));
                EXPECT_TRUE(QFile::link(target, base + QStringLiteral("/unsaved/") + account));
                return target;
            },
            "] is a link", 0 },
        { "the account's folder is open to others", false,
            [&](const QString& base) {
                const QString folder = base + QStringLiteral("/unsaved/") + account;
                EXPECT_TRUE(mkdir(base + QStringLiteral("/unsaved"), 0700));
                EXPECT_TRUE(mkdir(folder, 0755));
                return folder;
            },
            "] is open to other accounts (mode 0755)", 0 },
        { "unsaved/ may be written by others and has no sticky bit", false,
            [&](const QString& base) {
                const QString folder = base + QStringLiteral("/unsaved");
                EXPECT_TRUE(mkdir(folder, 0777));
                return folder;
            },
            "/unsaved] is open to other accounts (mode 0777)", 0 },
        { "the account's folder belongs to another account", true,
            [&](const QString& base) {
                const QString folder = base + QStringLiteral("/unsaved/") + account;
                EXPECT_TRUE(mkdir(base + QStringLiteral("/unsaved"), 0700));
                EXPECT_TRUE(mkdir(folder, 0700));
                EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), otherAccount, otherAccount), 0);
                return folder;
            },
            "] belongs to another account (uid 65534)", 0 },
        { "unsaved/ belongs to another account and is closed", true,
            [&](const QString& base) {
                const QString folder = base + QStringLiteral("/unsaved");
                EXPECT_TRUE(mkdir(folder, 0700));
                EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), otherAccount, otherAccount), 0);
                return folder;
            },
            "/unsaved] belongs to another account (uid 65534)", 0 },
        { "the look at unsaved/ fails", false,
            [&](const QString& base) { return base + QStringLiteral("/unsaved"); },
            "/unsaved] cannot be looked at: ", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) {
            std::printf("skipped \"%s\": only root can give a folder to another account\n", c.what);
            continue;
        }
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        const QString watched = c.make(base.path());
        const QString ownFolder = base.filePath(QStringLiteral("own/unsaved"));
        UnsavedRecordFiles refused(base.path(), ownFolder);
        int looksToFail = c.failLooks;
        refused.setFaultHookForTesting([&looksToFail](const char* call) {
            if (looksToFail > 0 && std::strcmp(call, "fstat") == 0) {
                --looksToFail;
                return EIO;
            }
            return 0;
        });

        LogCapture log;
        QString error;
        const ECGDocument kept = record(7);
        const QString path = refused.write(kept, second, &error);
        ASSERT_TRUE(path.startsWith(ownFolder + QLatin1Char('/'))) << path.toStdString() << error.toStdString();
        ECGDocument read;
        ASSERT_TRUE(RecordFileRoads::readFile(path, read));
        expectSameRecord(read, kept);
        EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("it goes to this account's own folder [%1]").arg(ownFolder)))
            << log.lines().join('\n').toStdString();
        if (c.failLooks > 0) {
            EXPECT_TRUE(log.contains(QString::fromLocal8Bit(std::strerror(EIO))));
        }

        QDirIterator inWatched(watched, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        EXPECT_FALSE(inWatched.hasNext()) << "a file was written into " << watched.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(ownFolder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);

        // The next start names the file where it is.
        const UnsavedRecordFiles nextStart(base.path(), ownFolder);
        EXPECT_EQ(nextStart.untold(), QStringList { path });
        EXPECT_EQ(nextStart.shownName(path), QDir::toNativeSeparators(path));
        ::chmod(QFile::encodeName(watched).constData(), 0700);
    }
}

// A start names the files of its own account: those an earlier version left
// directly in "unsaved/" as well, never those of another account.
TEST_F(UnsavedRecordFilesTest, AStartNamesTheAccountsFilesOnlyAndThoseOfEarlierVersions)
{
    ASSERT_TRUE(QDir().mkpath(parent()));
    ASSERT_EQ(::chmod(QFile::encodeName(parent()).constData(), 0700), 0);
    // What an earlier version left: a file and its note.
    const QString earlier = parent() + QStringLiteral("/2026-12-17_09-00-00.iecg");
    const QString earlierTold = parent() + QStringLiteral("/2026-12-17_08-00-00.iecg");
    for (const QString& path : { earlier, earlierTold }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        QFile oldNote(parent() + QStringLiteral("/.told"));
        ASSERT_TRUE(oldNote.open(QIODevice::WriteOnly));
        oldNote.write("2026-12-17_08-00-00.iecg\n");
    }
    // Another account's folder beside this one's.
    const QString others = parent() + QStringLiteral("/someone-else");
    ASSERT_TRUE(QDir().mkpath(others));
    {
        QFile file(others + QStringLiteral("/2026-12-17_10-00-00.iecg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    if (::geteuid() == 0) {
        // A file another account put directly into "unsaved/".
        const QString planted = parent() + QStringLiteral("/2026-12-17_11-00-00.iecg");
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    }

    const QString now = files.write(record(1), second, nullptr);
    ASSERT_TRUE(now.startsWith(folder() + QLatin1Char('/'))) << now.toStdString();
    EXPECT_EQ(files.untold(), (QStringList { earlier, now }));
    EXPECT_EQ(files.shownName(now), QFileInfo(now).fileName());
    EXPECT_EQ(files.shownName(earlier), QDir::toNativeSeparators(earlier));
    QString error;
    ASSERT_TRUE(files.markTold(files.untold(), &error)) << error.toStdString();
    EXPECT_TRUE(files.untold().isEmpty());
}

// A kill during a shut-down's write leaves the record's hidden temporary
// file, and a kill between the claim of its name and its put also an empty
// file at that name. The next start removes the empty claim and an empty
// temporary, puts a whole record under a name of its own (by the
// temporary's time: here the name its write had claimed) and names it; a
// damaged or cut temporary is left as it is and logged, once each start. An
// empty file that somebody holds locked is left, and not named.
TEST_F(UnsavedRecordFilesTest, AWholeRecordLeftInATemporaryIsNamedAtTheNextStartAndADamagedOneIsLeft)
{
    const ECGDocument cutShort = record(1);
    const QString written = files.write(cutShort, second, nullptr);
    const QString other = files.write(record(2), second.addSecs(-60), nullptr);
    ASSERT_FALSE(written.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    QFile otherFile(other);
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    const QByteArray otherBytes = otherFile.readAll();
    otherFile.close();
    ASSERT_TRUE(QFile::remove(other));

    // The whole record, as the kill left it: its temporary file and the
    // empty claim of its name.
    const QString whole = folder() + QStringLiteral("/.unsaved-Kill01");
    ASSERT_EQ(::rename(QFile::encodeName(written).constData(), QFile::encodeName(whole).constData()), 0);
    {
        QFile claim(written);
        ASSERT_TRUE(claim.open(QIODevice::WriteOnly));
    }
    const timespec times[2] = { { second.toSecsSinceEpoch(), 0 }, { second.toSecsSinceEpoch(), 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(whole).constData(), times, 0), 0);
    // Temporaries that hold no whole record: cut short, empty, not a record.
    struct Damaged {
        QString path;
        QByteArray bytes;
    };
    const Damaged damaged[] = {
        { folder() + QStringLiteral("/.unsaved-CutOff"), otherBytes.left(otherBytes.size() / 2) },
        { folder() + QStringLiteral("/.unsaved-Other0"), QByteArray(4096, 'x') },
    };
    for (const Damaged& d : damaged) {
        QFile file(d.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(d.bytes), d.bytes.size());
    }
    // An empty temporary, as a kill before its first byte left it.
    const QString empty = folder() + QStringLiteral("/.unsaved-Empty0");
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    // An empty temporary and an empty claim that a writer holds locked.
    const QStringList lockedEmpty { folder() + QStringLiteral("/.unsaved-Empty1"),
        folder() + QStringLiteral("/2026-12-18_10-31-07.iecg") };
    std::vector<int> lockers;
    for (const QString& path : lockedEmpty) {
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        lockers.push_back(fd);
    }

    // A whole record that a copy of the program is putting in place right
    // now: it holds its temporary file locked.
    const QString held = folder() + QStringLiteral("/.unsaved-Held00");
    ASSERT_TRUE(QFile::copy(whole, held));
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const QString kept = written;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        LogCapture log;
        const UnsavedRecordFiles nextStart(m_dir.path());
        const QStringList waiting = nextStart.untold();
        if (start == 0) {
            EXPECT_EQ(waiting, QStringList { kept });
            QString error;
            ASSERT_TRUE(nextStart.markTold(waiting, &error)) << error.toStdString();
        } else {
            EXPECT_TRUE(waiting.isEmpty()) << waiting.join(' ').toStdString();
        }
        for (const Damaged& d : damaged) {
            QFile file(d.path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "left where it is: " << d.path.toStdString();
            EXPECT_EQ(file.readAll(), d.bytes);
            EXPECT_EQ(log.lines().filter(d.path).size(), 1) << log.lines().join('\n').toStdString();
        }
        EXPECT_TRUE(log.lines().filter(held).isEmpty()) << log.lines().join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(empty));
        // The kill's claim went before the record took its name.
        const QString removal
            = QStringLiteral("the empty files that writes cut short left are removed: [");
        EXPECT_EQ(log.lines().filter(removal).size(), start == 0 ? 1 : 0)
            << log.lines().join('\n').toStdString();
        if (start == 0) {
            EXPECT_TRUE(log.lines().contains(
                removal + empty + QStringLiteral("], [") + written + QLatin1Char(']')))
                << log.lines().join('\n').toStdString();
        }
        for (const QString& path : lockedEmpty) {
            EXPECT_TRUE(QFileInfo::exists(path)) << "left to its writer: " << path.toStdString();
            EXPECT_TRUE(log.lines().filter(path).isEmpty()) << log.lines().join('\n').toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(whole));
    EXPECT_TRUE(QFileInfo::exists(held)) << "a temporary file that is being written is left to its writer";
    ::close(holder);
    for (const int fd : lockers)
        ::close(fd);
    ECGDocument read;
    ASSERT_TRUE(RecordFileRoads::readFile(kept, read));
    expectSameRecord(read, cutShort);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    // The next record of that second takes the next free name.
    EXPECT_EQ(files.write(record(3), second, nullptr),
        folder() + QStringLiteral("/2026-12-18_10-31-05_2.iecg"));
    // Once nobody holds them, the next start removes the locked empty files.
    files.untold();
    for (const QString& path : lockedEmpty)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

// A copy of the program killed during its write leaves an empty file: its
// temporary file when killed before the first byte, the claim of its name
// (beside the whole temporary file) when killed just before the put. The
// next start removes it and names the whole record. While the copy still
// writes, a start leaves all it has made, and the copy then keeps its record
// under the name it claimed. The copy is a process of its own, held at the
// step.
struct HeldWrite
{
    const char* step;
    bool killed;
};

void PrintTo(const HeldWrite& c, std::ostream* os)
{
    *os << c.step << (c.killed ? " killed" : " held");
}

class UnsavedWriteStoppedAtAStep : public UnsavedRecordFilesTest,
                                   public ::testing::WithParamInterface<HeldWrite>
{
};

TEST_P(UnsavedWriteStoppedAtAStep, LeavesNoEmptyFileBeyondTheNextStart)
{
#ifndef ECG_UNSAVED_WRITER_PATH
    GTEST_SKIP() << "the unsaved record writer is not built";
#else
    const HeldWrite& c = GetParam();
    const bool claimed = qstrcmp(c.step, "rename") == 0;
    QProcess writer;
    writer.start(QStringLiteral(ECG_UNSAVED_WRITER_PATH),
        { m_dir.path(), own(), QStringLiteral("77"), QStringLiteral("500"),
            second.toString(Qt::ISODate), QString::fromLatin1(c.step) });
    ASSERT_TRUE(writer.waitForStarted(10000));
    const auto answer = [&writer] {
        while (!writer.canReadLine() && writer.waitForReadyRead(10000)) { }
        return writer.readLine().trimmed();
    };
    ASSERT_EQ(answer(), QByteArray("ready"));
    writer.write("go\n");
    ASSERT_TRUE(writer.waitForBytesWritten(10000));
    ASSERT_EQ(answer(), QByteArray("at ") + c.step);

    const QDir dir(folder());
    const auto everything
        = [&dir] { return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QString claim = folder() + QStringLiteral("/2026-12-18_10-31-05.iecg");
    const QStringList made = everything();
    ASSERT_EQ(made.size(), claimed ? 2 : 1) << made.join(' ').toStdString();
    const QStringList temporaries = made.filter(QRegularExpression(QStringLiteral("^\\.unsaved-")));
    ASSERT_EQ(temporaries.size(), 1) << made.join(' ').toStdString();
    const QString temporary = dir.filePath(temporaries.first());
    EXPECT_EQ(QFileInfo(claim).exists(), claimed);
    EXPECT_EQ(QFileInfo(temporary).size() > 0, claimed);
    const ECGDocument expected
        = randomrecord::makeDocument(77, LeadSystemConversion(ECGLeadSystems::Standard, true), 500);
    // Where the record ends up: under the name its write claimed, or (put in
    // place by the next start) under the time of its temporary file; nowhere
    // when it had not been written.
    QString keptAt = claim;
    if (c.killed) {
        const QString written = QFileInfo(temporary).lastModified().toString(
            QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        keptAt = claimed ? dir.filePath(written + QStringLiteral(".iecg")) : QString();
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
    }
    {
        LogCapture log;
        const QStringList waiting = UnsavedRecordFiles(m_dir.path()).untold();
        if (!c.killed) {
            EXPECT_TRUE(waiting.isEmpty()) << waiting.join(' ').toStdString();
            EXPECT_EQ(everything().join(' ').toStdString(), made.join(' ').toStdString())
                << "all of a write under way is left to it";
            EXPECT_EQ(QFileInfo(claim).exists() && QFileInfo(claim).size() == 0, claimed);
            EXPECT_TRUE(log.lines().filter(QStringLiteral("removed")).isEmpty())
                << log.lines().join('\n').toStdString();
            writer.write("go\n");
            ASSERT_TRUE(writer.waitForBytesWritten(10000));
            ASSERT_TRUE(writer.waitForFinished(20000));
            EXPECT_EQ(answer(), QByteArray("kept ") + QFile::encodeName(claim));
        } else {
            EXPECT_TRUE(log.lines().contains(
                QStringLiteral("the empty files that writes cut short left are removed: [")
                + (claimed ? claim : temporary) + QLatin1Char(']')))
                << log.lines().join('\n').toStdString();
            EXPECT_EQ(waiting.join(' ').toStdString(), keptAt.toStdString());
        }
    }
    if (keptAt.isEmpty()) {
        EXPECT_TRUE(everything().isEmpty()) << everything().join(' ').toStdString();
    } else {
        EXPECT_EQ(everything().join(' ').toStdString(), QFileInfo(keptAt).fileName().toStdString());
        ECGDocument read;
        ASSERT_TRUE(RecordFileRoads::readFile(keptAt, read));
        expectSameRecord(read, expected);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Steps, UnsavedWriteStoppedAtAStep,
    ::testing::Values(HeldWrite { "write", true }, HeldWrite { "rename", true },
        HeldWrite { "write", false }, HeldWrite { "rename", false }),
    [](const ::testing::TestParamInfo<HeldWrite>& info) {
        return std::string(info.param.step) + (info.param.killed ? "Killed" : "Held");
    });

// Each folder is opened once and everything is done in what was opened: an
// account folder swapped for a link to another folder at any step of the
// write gets nothing through the link; the record is whole in the folder
// that was opened, where it now lies, and the path says so.
TEST_F(UnsavedRecordFilesTest, AFolderSwappedForALinkDuringTheWriteGetsNothingThroughTheLink)
{
    for (const char* step : { "temporary", "write", "sync", "claim", "lstat", "rename" }) {
        SCOPED_TRACE(step);
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        UnsavedRecordFiles swapped(base.path(), base.filePath(QStringLiteral("own/unsaved")));
        // The folder exists before the write, as after an earlier shut-down.
        ASSERT_FALSE(swapped.write(record(1), second.addSecs(-60), nullptr).isEmpty());
        const QString account = swapped.folder();
        const QString moved = base.filePath(QStringLiteral("moved"));
        const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        bool done = false;
        swapped.setFaultHookForTesting([&](const char* call) {
            if (!done && std::strcmp(call, step) == 0) {
                done = true;
                EXPECT_EQ(::rename(QFile::encodeName(account).constData(), QFile::encodeName(moved).constData()), 0);
                EXPECT_TRUE(QFile::link(elsewhere, account));
            }
            return 0;
        });
        const ECGDocument kept = record(2);
        LogCapture log;
        const QString path = swapped.write(kept, second, nullptr);
        EXPECT_TRUE(done);
        EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << "a file was written through the link";
        EXPECT_EQ(path, moved + QStringLiteral("/2026-12-18_10-31-05.iecg"));
        ECGDocument read;
        ASSERT_TRUE(RecordFileRoads::readFile(path, read));
        expectSameRecord(read, kept);
        EXPECT_TRUE(log.contains(QStringLiteral("] was replaced while a record was written into it")))
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(QDir(moved).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
    }
}

// A write that is needed no more (its record whole elsewhere, or stored)
// leaves nothing, whichever step it was at, and so does one told so once its
// file is in place; a file is removed again only when it is a record file in
// one of the folders, reached without a link.
TEST_F(UnsavedRecordFilesTest, AWriteNeededNoMoreLeavesNothingAndARemovalTakesOnlyItsOwnFiles)
{
    QString why;
    const QByteArray bytes = UnsavedRecordFiles::recordBytes(record(1), &why);
    ASSERT_FALSE(bytes.isEmpty()) << why.toStdString();
    for (const char* step : { "temporary", "write", "sync", "claim", "rename", "placed" }) {
        SCOPED_TRACE(step);
        std::atomic_bool needed { true };
        int answers = 0;
        UnsavedRecordFiles watched(m_dir.path(), own());
        watched.setFaultHookForTesting([&](const char* call) {
            if (std::strcmp(call, step) == 0)
                needed = false;
            return 0;
        });
        watched.setAnswered([&answers] { ++answers; });
        UnsavedRecordFiles::Watch watch;
        watch.wanted = [&needed] { return needed.load(); };
        // Told at the rename: the file is in place, and goes again.
        const bool inPlace = std::strcmp(step, "rename") == 0 || std::strcmp(step, "placed") == 0;
        QString placed;
        watch.placed = [&](const QString& path) {
            placed = path;
            return needed && std::strcmp(step, "placed") != 0;
        };
        QString error;
        EXPECT_TRUE(watched.writeBytesIn(UnsavedRecordFiles::Place::DatabaseFolder, bytes, second, &error, watch)
                        .isEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("is needed no more"))) << error.toStdString();
        EXPECT_EQ(placed.isEmpty(), !inPlace);
        EXPECT_GT(answers, 3) << "the steps' answers are not told";
        EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    QString error;
    const QString inFolder = files.writeIn(UnsavedRecordFiles::Place::DatabaseFolder, record(1), second, &error);
    const QString inOwn = files.writeIn(UnsavedRecordFiles::Place::OwnFolder, record(2), second, &error);
    ASSERT_TRUE(inFolder.startsWith(folder() + QLatin1Char('/'))) << error.toStdString();
    ASSERT_TRUE(inOwn.startsWith(own() + QLatin1Char('/'))) << error.toStdString();
    const QString stranger = m_dir.filePath(QStringLiteral("2026-12-18_10-31-05.iecg"));
    ASSERT_TRUE(QFile::copy(inFolder, stranger));
    EXPECT_FALSE(files.remove(stranger, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not in a folder of unsaved records"))) << error.toStdString();
    EXPECT_FALSE(files.remove(folder() + QStringLiteral("/.told"), &error));
    EXPECT_TRUE(files.remove(inOwn, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inOwn));

    // The account's folder swapped for a link to a folder holding a file
    // of that name: the removal refuses, and the file stays.
    const QString moved = m_dir.filePath(QStringLiteral("moved"));
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::copy(inFolder, elsewhere + QLatin1Char('/') + QFileInfo(inFolder).fileName()));
    ASSERT_EQ(::rename(QFile::encodeName(folder()).constData(), QFile::encodeName(moved).constData()), 0);
    ASSERT_TRUE(QFile::link(elsewhere, folder()));
    EXPECT_FALSE(files.remove(inFolder, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("] is a link"))) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QLatin1Char('/') + QFileInfo(inFolder).fileName()));
    ASSERT_TRUE(QFile::remove(folder()));
    ASSERT_EQ(::rename(QFile::encodeName(moved).constData(), QFile::encodeName(folder()).constData()), 0);
    EXPECT_TRUE(files.remove(inFolder, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inFolder));
    EXPECT_TRUE(files.remove(inFolder, &error)) << "a file already gone is no failure";
}

} // namespace
