// Files written together: every one in place with its new bytes, or each as
// it was before, whichever step fails.

#include "settings/wholefilewriter.h"

#include "support/unwritablefolder.h"
#include "pairkillbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Result = WholeFileWriter::Result;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class WriteTogetherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("export"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }

    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    QVector<WholeFileWriter::File> pair() const
    {
        return { { path(QStringLiteral("rec.hea")), QByteArray("new header\r\n") },
            { path(QStringLiteral("rec.dat")), QByteArray(4096, '\x5a') } };
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Every entry of the folder, hidden ones too, with its bytes (a folder
    // as "<folder>").
    QMap<QString, QByteArray> entries(const QString& folder) const
    {
        QMap<QString, QByteArray> found;
        const QDir dir(folder);
        for (const QFileInfo& info :
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            QFile file(info.filePath());
            found.insert(info.fileName(),
                info.isDir() ? QByteArray("<folder>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : "<unread>"));
        }
        return found;
    }
    QMap<QString, QByteArray> entries() const { return entries(m_folder); }

    QTemporaryDir m_dir;
    QString m_folder;
};

// The n-th step of the set fails, for every n: before it fails nothing, at
// any later one each file is as it was; a set whose steps all pass is in
// place. Run over no earlier files, a whole earlier pair and half of one.
TEST_F(WriteTogetherTest, AFailureAtAnyStepLeavesEveryFileAsItWas)
{
    struct Before {
        const char* what;
        QMap<QString, QByteArray> files;
        QStringList steps; // the steps of a set that passes
    };
    const QStringList fresh { "look", "look", "open", "write", "sync", "open", "write", "sync", "rename", "rename" };
    const Before cases[] = {
        { "no earlier files", {}, fresh },
        { "an earlier pair",
            { { QStringLiteral("rec.hea"), QByteArray("old header") },
                { QStringLiteral("rec.dat"), QByteArray("old signals") } },
            { "look", "look", "open", "write", "sync", "open", "write", "sync", "aside", "rename", "rename",
                "remove" } },
        { "an earlier signal file alone", { { QStringLiteral("rec.dat"), QByteArray("old signals") } },
            { "look", "look", "open", "write", "sync", "open", "write", "sync", "rename", "rename" } },
    };
    const QVector<WholeFileWriter::File> files = pair();
    for (const Before& c : cases) {
        SCOPED_TRACE(c.what);
        for (int failing = 1;; ++failing) {
            SCOPED_TRACE(failing);
            QDir(m_folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(m_folder));
            for (auto it = c.files.cbegin(); it != c.files.cend(); ++it)
                write(it.key(), it.value());
            QStringList steps;
            const auto fault = [&](const char* call) {
                steps << QString::fromLatin1(call);
                return steps.size() == failing ? EIO : 0;
            };
            QString failedPath;
            QString error;
            const Result result = WholeFileWriter::writeTogether(files, &failedPath, &error, fault);
            if (failing > steps.size()) {
                // No step failed: the set is in place, nothing else is left.
                EXPECT_EQ(result, Result::Written);
                EXPECT_EQ(steps, c.steps);
                const QMap<QString, QByteArray> written { { QStringLiteral("rec.hea"), files.at(0).bytes },
                    { QStringLiteral("rec.dat"), files.at(1).bytes } };
                EXPECT_EQ(entries(), written);
                break;
            }
            const QString step = steps.at(failing - 1);
            if (step == QLatin1String("remove")) {
                // An earlier file that cannot be dropped once the set is in
                // place is logged; the set stays written.
                EXPECT_EQ(result, Result::Written);
                EXPECT_EQ(entries().value(QStringLiteral("rec.hea")), files.at(0).bytes);
                EXPECT_EQ(entries().value(QStringLiteral("rec.dat")), files.at(1).bytes);
                continue;
            }
            EXPECT_NE(result, Result::Written) << step.toStdString();
            EXPECT_TRUE(failedPath == files.at(0).path || failedPath == files.at(1).path) << failedPath.toStdString();
            EXPECT_EQ(error, reason(EIO));
            EXPECT_EQ(entries(), c.files) << "after a failed " << step.toStdString();
        }
    }
}

TEST_F(WriteTogetherTest, AFolderInTheSecondFilesPlaceKeepsTheFirstAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("rec.dat"))));
    for (const bool earlierHeader : { false, true }) {
        SCOPED_TRACE(earlierHeader);
        QFile::remove(path(QStringLiteral("rec.hea")));
        QMap<QString, QByteArray> before { { QStringLiteral("rec.dat"), "<folder>" } };
        if (earlierHeader) {
            write(QStringLiteral("rec.hea"), "old header");
            before.insert(QStringLiteral("rec.hea"), "old header");
        }
        QString failedPath;
        QString error;
        EXPECT_EQ(WholeFileWriter::writeTogether(pair(), &failedPath, &error), Result::CannotOpen);
        EXPECT_EQ(failedPath, path(QStringLiteral("rec.dat")));
        EXPECT_EQ(error, reason(EISDIR));
        EXPECT_EQ(entries(), before);
    }
}

TEST_F(WriteTogetherTest, ALinkIsFollowedAndAnEarlierFileKeepsItsPermissions)
{
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    {
        QFile target(elsewhere + QStringLiteral("/signals.dat"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("old signals");
    }
    ASSERT_EQ(::symlink("../elsewhere/signals.dat", QFile::encodeName(path(QStringLiteral("rec.dat"))).constData()), 0);
    write(QStringLiteral("rec.hea"), "old header");
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("rec.hea"))).constData(), 0640), 0);

    EXPECT_EQ(WholeFileWriter::writeTogether(pair()), Result::Written);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("rec.dat"))).isSymLink());
    EXPECT_EQ(entries(elsewhere), (QMap<QString, QByteArray> { { QStringLiteral("signals.dat"), pair().at(1).bytes } }));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("rec.hea"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries().value(QStringLiteral("rec.hea")), pair().at(0).bytes);
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(WriteTogetherTest, ALookThatFailsOrAFileThatMayNotBeWrittenStopsTheSetBeforeAnyWrite)
{
    write(QStringLiteral("rec.hea"), "old header");
    const QMap<QString, QByteArray> before = entries();
    QString failedPath;
    QString error;
    EXPECT_EQ(WholeFileWriter::writeTogether(pair(), &failedPath, &error,
                  [](const char* call) { return qstrcmp(call, "look") == 0 ? ELOOP : 0; }),
        Result::CannotOpen);
    EXPECT_EQ(error, reason(ELOOP));
    EXPECT_EQ(entries(), before);

    // A read-only earlier signal file in a folder the account may write.
    UnwritableFolder shared(m_dir.path(), QStringLiteral("shared"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
    ASSERT_TRUE(shared.addWritableFile(QStringLiteral("rec.dat"), "old signals"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared.filePath(QStringLiteral("rec.dat"))).constData(), 0444), 0);
    const QVector<WholeFileWriter::File> files { { shared.filePath(QStringLiteral("rec.hea")), "new header" },
        { shared.filePath(QStringLiteral("rec.dat")), "new signals" } };
    Result result = Result::Written;
    {
        const UnwritableFolder::SavingAccount account;
        result = WholeFileWriter::writeTogether(files, &failedPath, &error);
    }
    if (geteuid() != 0 && result == Result::Written)
        GTEST_SKIP() << "this account may write any file";
    EXPECT_EQ(result, Result::CannotOpen);
    EXPECT_EQ(failedPath, shared.filePath(QStringLiteral("rec.dat")));
    EXPECT_EQ(error, reason(EACCES));
    EXPECT_EQ(entries(shared.path()), (QMap<QString, QByteArray> { { QStringLiteral("rec.dat"), "old signals" } }));
}

// Where no file can be made, the files that are there are written in place,
// but only when every one of them is there and may be written.
TEST_F(WriteTogetherTest, ALockedFolderGetsDirectWritesOnlyWhenEveryFileCanBeOpened)
{
    UnwritableFolder folder(m_dir.path());
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("both.hea"), "old header"));
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("both.dat"), "old signals"));
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("half.hea"), "old header"));
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("ro.hea"), "old header"));
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("ro.dat"), "old signals"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath(QStringLiteral("ro.dat"))).constData(), 0444), 0);
    const QString why = folder.lock();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QMap<QString, QByteArray> before = entries(folder.path());
    const auto files = [&](const char* name) {
        const QString base = folder.filePath(QString::fromLatin1(name));
        return QVector<WholeFileWriter::File> { { base + QStringLiteral(".hea"), "new header" },
            { base + QStringLiteral(".dat"), "new signals" } };
    };
    QString halfFailed, halfError, roFailed, roError;
    Result both, half, readOnly;
    {
        const UnwritableFolder::SavingAccount account;
        half = WholeFileWriter::writeTogether(files("half"), &halfFailed, &halfError);
        readOnly = WholeFileWriter::writeTogether(files("ro"), &roFailed, &roError);
        both = WholeFileWriter::writeTogether(files("both"));
    }
    EXPECT_EQ(half, Result::CannotOpen);
    EXPECT_EQ(halfFailed, folder.filePath(QStringLiteral("half.dat")));
    EXPECT_EQ(halfError, reason(EACCES));
    EXPECT_EQ(readOnly, Result::CannotOpen);
    EXPECT_EQ(roFailed, folder.filePath(QStringLiteral("ro.dat")));
    EXPECT_EQ(roError, reason(EACCES));
    EXPECT_EQ(both, Result::Written);
    QMap<QString, QByteArray> after = before;
    after.insert(QStringLiteral("both.hea"), "new header");
    after.insert(QStringLiteral("both.dat"), "new signals");
    EXPECT_EQ(entries(folder.path()), after);
}

// A kill at any step of the pair writer, over no earlier pair, over one and
// over one on a file system without hard links: each name holds its earlier
// file or its new one whole (never nothing where a file was), and the next
// pair written under the same names leaves no hidden file and the new pair.
TEST_F(WriteTogetherTest, AKillAtAnyStepLeavesEachNameWholeAndTheNextSetTidiesUp)
{
    struct Case {
        const char* what;
        bool earlier;
        const char* links;
    };
    const Case cases[] = {
        { "no earlier pair", false, "links" },
        { "an earlier pair", true, "links" },
        { "an earlier pair without hard links", true, "nolinks" },
    };
    const QByteArray newHeader = pairkill::newHeader();
    const QByteArray newSignals = pairkill::newSignals();
    const QVector<WholeFileWriter::File> next { { path(QStringLiteral("rec.hea")), "next header" },
        { path(QStringLiteral("rec.dat")), "next signals" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int kills = 0;
        for (int killAt = 1;; ++killAt) {
            SCOPED_TRACE(killAt);
            ASSERT_LT(killAt, 100) << "the writer never finished";
            QDir(m_folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(m_folder));
            if (c.earlier) {
                write(QStringLiteral("rec.hea"), pairkill::earlierHeader());
                write(QStringLiteral("rec.dat"), pairkill::earlierSignals());
            }
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(ECG_PAIRKILLCHILD_PATH),
                { m_folder, QString::number(killAt), QString::fromLatin1(c.links) });
            ASSERT_TRUE(child.waitForStarted(10000));
            ASSERT_TRUE(child.waitForFinished(30000));
            const QByteArray output = child.readAllStandardOutput();
            const bool finished = child.exitStatus() == QProcess::NormalExit;
            if (finished) {
                ASSERT_EQ(child.exitCode(), 0) << output.constData();
                ASSERT_TRUE(output.startsWith("written 0\n")) << output.constData();
            }

            const QMap<QString, QByteArray> found = entries();
            const auto holdsWhole = [&](const QString& name, const QByteArray& earlier, const QByteArray& written) {
                if (finished) {
                    EXPECT_EQ(found.value(name), written) << name.toStdString();
                } else if (!found.contains(name)) {
                    EXPECT_FALSE(c.earlier) << name.toStdString() << " is missing";
                } else {
                    const QByteArray bytes = found.value(name);
                    EXPECT_TRUE(bytes == written || (c.earlier && bytes == earlier))
                        << name.toStdString() << " holds " << bytes.size() << " other bytes";
                }
            };
            holdsWhole(QStringLiteral("rec.hea"), pairkill::earlierHeader(), newHeader);
            holdsWhole(QStringLiteral("rec.dat"), pairkill::earlierSignals(), newSignals);

            QString failedPath;
            QString error;
            EXPECT_EQ(WholeFileWriter::writeTogether(next, &failedPath, &error), Result::Written)
                << failedPath.toStdString() << ": " << error.toStdString();
            EXPECT_EQ(entries(), (QMap<QString, QByteArray> { { QStringLiteral("rec.hea"), next.at(0).bytes },
                                     { QStringLiteral("rec.dat"), next.at(1).bytes } }));
            if (finished)
                break;
            ++kills;
        }
        // Every step of the set was a place to kill it.
        EXPECT_GE(kills, c.earlier ? 12 : 10);
    }
}

// The hidden files a stopped set left: its new files go; an earlier file
// kept aside goes once its name holds a file, and is put back where the name
// holds nothing (as a set of an older release, which moved the earlier file
// away first, could leave it), so a set that then fails leaves it there.
TEST_F(WriteTogetherTest, TheNextSetRemovesOrPutsBackWhatAStoppedOneLeft)
{
    write(QStringLiteral(".rec.hea.new-abc123"), "unplaced header");
    write(QStringLiteral(".rec.dat.new-XYZ789"), "unplaced signals");
    write(QStringLiteral(".rec.hea.old-Q1w2E3"), "older header");
    write(QStringLiteral(".rec.dat.old-a1b2c3"), "old signals");
    write(QStringLiteral("rec.hea"), "header in place");
    // Names that only look alike are not the writer's.
    write(QStringLiteral(".rec.hea.new-abc"), "someone's");
    write(QStringLiteral(".rec.dat.old-a1b2c3d"), "someone else's");
    ASSERT_EQ(::symlink("rec.hea", QFile::encodeName(path(QStringLiteral(".rec.hea.old-link00"))).constData()), 0);

    QString failedPath;
    QString error;
    const auto failWrite = [](const char* call) { return qstrcmp(call, "write") == 0 ? ENOSPC : 0; };
    EXPECT_EQ(WholeFileWriter::writeTogether(pair(), &failedPath, &error, failWrite), Result::CannotWrite);
    EXPECT_EQ(error, reason(ENOSPC));
    QMap<QString, QByteArray> expected { { QStringLiteral("rec.hea"), "header in place" },
        { QStringLiteral("rec.dat"), "old signals" }, { QStringLiteral(".rec.hea.new-abc"), "someone's" },
        { QStringLiteral(".rec.dat.old-a1b2c3d"), "someone else's" },
        { QStringLiteral(".rec.hea.old-link00"), "header in place" } };
    EXPECT_EQ(entries(), expected);

    EXPECT_EQ(WholeFileWriter::writeTogether(pair()), Result::Written);
    expected.insert(QStringLiteral("rec.hea"), pair().at(0).bytes);
    expected.insert(QStringLiteral("rec.dat"), pair().at(1).bytes);
    expected.insert(QStringLiteral(".rec.hea.old-link00"), pair().at(0).bytes); // the link reads the new header
    EXPECT_EQ(entries(), expected);
}

// An earlier file left aside goes back only where its name still holds
// nothing: a file another copy puts there meanwhile is never replaced by it.
TEST_F(WriteTogetherTest, AnEarlierFileIsNotPutBackOverOneThatCameMeanwhile)
{
    write(QStringLiteral(".rec.hea.old-Q1w2E3"), "older header");
    const auto meanwhile = [this](const char* call) {
        if (qstrcmp(call, "restore") == 0)
            write(QStringLiteral("rec.hea"), "another copy's header");
        return qstrcmp(call, "write") == 0 ? ENOSPC : 0;
    };
    EXPECT_EQ(WholeFileWriter::writeTogether(pair(), nullptr, nullptr, meanwhile), Result::CannotWrite);
    EXPECT_EQ(entries().value(QStringLiteral("rec.hea")), QByteArray("another copy's header"));

    // The next set takes the earlier file for a leftover beside a name that holds one.
    EXPECT_EQ(WholeFileWriter::writeTogether(pair()), Result::Written);
    const QMap<QString, QByteArray> expected { { QStringLiteral("rec.hea"), pair().at(0).bytes },
        { QStringLiteral("rec.dat"), pair().at(1).bytes } };
    EXPECT_EQ(entries(), expected);
}

// A put-back stopped between the claim of the name and the put over it
// leaves an empty claim there: the next set puts the earlier file over it
// rather than taking the claim for a file, also when that set then fails.
TEST_F(WriteTogetherTest, AnEarlierFileGoesBackOverTheEmptyClaimOfAStoppedPutBack)
{
    write(QStringLiteral(".rec.hea.old-Q1w2E3"), "older header");
    write(QStringLiteral("rec.hea"), QByteArray());
    const auto fullDisk = [](const char* call) { return qstrcmp(call, "write") == 0 ? ENOSPC : 0; };
    EXPECT_EQ(WholeFileWriter::writeTogether(pair(), nullptr, nullptr, fullDisk), Result::CannotWrite);
    const QMap<QString, QByteArray> expected { { QStringLiteral("rec.hea"), QByteArray("older header") } };
    EXPECT_EQ(entries(), expected);
}

// Two copies of the program write one pair at once: the second set, begun
// while the first is about to put its files in, takes none of the first
// one's hidden files for a stopped set's, and both end written.
TEST_F(WriteTogetherTest, ASetUnderWayKeepsItsHiddenFilesFromAnotherOfTheSameName)
{
    write(QStringLiteral("rec.hea"), "old header");
    write(QStringLiteral("rec.dat"), "old signals");
    QVector<WholeFileWriter::File> other = pair();
    other[0].bytes = "other header\r\n";
    other[1].bytes = QByteArray(100, '\x33');
    bool begun = false;
    Result second = Result::CannotOpen;
    const auto meanwhile = [&](const char* call) {
        if (qstrcmp(call, "rename") == 0 && !begun) {
            begun = true;
            second = WholeFileWriter::writeTogether(other);
        }
        return 0;
    };
    QString error;
    EXPECT_EQ(WholeFileWriter::writeTogether(pair(), nullptr, &error, meanwhile), Result::Written) << error.toStdString();
    EXPECT_TRUE(begun);
    EXPECT_EQ(second, Result::Written);
    const QMap<QString, QByteArray> expected { { QStringLiteral("rec.hea"), pair().at(0).bytes },
        { QStringLiteral("rec.dat"), pair().at(1).bytes } };
    EXPECT_EQ(entries(), expected);
}

// The second file cannot go in and the first one's earlier bytes cannot be
// put back: the failure names the second file, and the first one is named
// as not put back, with each reason. Without hard links the earlier file is
// copied aside, with the same outcome when all goes well.
TEST_F(WriteTogetherTest, AFailedTakeBackIsSaidAndAFileSystemWithoutLinksGetsACopy)
{
    struct Case {
        const char* what;
        bool links;
        bool restoreFails;
    };
    for (const Case& c : { Case { "put back", true, false }, Case { "not put back", true, true },
             Case { "put back from a copy", false, false }, Case { "not put back from a copy", false, true } }) {
        SCOPED_TRACE(c.what);
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        write(QStringLiteral("rec.hea"), "old header");
        write(QStringLiteral("rec.dat"), "old signals");
        ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("rec.hea"))).constData(), 0640), 0);
        int renames = 0;
        QStringList steps;
        const auto fault = [&](const char* call) {
            steps << QString::fromLatin1(call);
            if (!c.links && qstrcmp(call, "aside") == 0)
                return EPERM;
            if (qstrcmp(call, "rename") == 0 && ++renames == 2)
                return EIO;
            return c.restoreFails && qstrcmp(call, "restore") == 0 ? EACCES : 0;
        };
        QString failedPath;
        QString error;
        QVector<WholeFileWriter::NotPutBack> notPutBack;
        EXPECT_EQ(WholeFileWriter::writeTogether(pair(), &failedPath, &error, fault, &notPutBack),
            Result::CannotCommit);
        EXPECT_EQ(steps.contains(QStringLiteral("copy")), !c.links);
        EXPECT_EQ(failedPath, path(QStringLiteral("rec.dat")));
        EXPECT_EQ(error, reason(EIO));
        const QMap<QString, QByteArray> found = entries();
        EXPECT_EQ(found.value(QStringLiteral("rec.dat")), QByteArray("old signals"));
        if (c.restoreFails) {
            ASSERT_EQ(notPutBack.size(), 1);
            EXPECT_EQ(notPutBack.at(0).path, path(QStringLiteral("rec.hea")));
            EXPECT_EQ(notPutBack.at(0).error, reason(EACCES));
            EXPECT_EQ(found.value(QStringLiteral("rec.hea")), pair().at(0).bytes);
        } else {
            EXPECT_TRUE(notPutBack.isEmpty());
            EXPECT_EQ(found, (QMap<QString, QByteArray> { { QStringLiteral("rec.hea"), "old header" },
                                 { QStringLiteral("rec.dat"), "old signals" } }));
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("rec.hea"))).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
        }
        // Whatever was left, the next set leaves only its pair.
        EXPECT_EQ(WholeFileWriter::writeTogether(pair()), Result::Written);
        EXPECT_EQ(entries().keys(), (QStringList { QStringLiteral("rec.dat"), QStringLiteral("rec.hea") }));
    }
}

} // namespace
