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

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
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
// place. Run over no earlier files, a whole earlier pair and half of one,
// with unnamed temporary files and on a file system without them.
TEST_F(WriteTogetherTest, AFailureAtAnyStepLeavesEveryFileAsItWas)
{
    struct Before {
        const char* what;
        QMap<QString, QByteArray> files;
        bool unnamed;
        QStringList steps; // the steps of a set that passes
    };
    const QMap<QString, QByteArray> earlierPair { { QStringLiteral("rec.hea"), QByteArray("old header") },
        { QStringLiteral("rec.dat"), QByteArray("old signals") } };
    const QMap<QString, QByteArray> earlierSignals { { QStringLiteral("rec.dat"), QByteArray("old signals") } };
    const Before cases[] = {
        { "no earlier files", {}, true,
            { "look", "look", "unnamed", "write", "sync", "unnamed", "write", "sync", "rename", "rename" } },
        { "an earlier pair", earlierPair, true,
            { "look", "look", "unnamed", "write", "sync", "unnamed", "write", "sync", "aside", "stage", "rename",
                "stage", "rename", "remove" } },
        { "an earlier signal file alone", earlierSignals, true,
            { "look", "look", "unnamed", "write", "sync", "unnamed", "write", "sync", "rename", "stage",
                "rename" } },
        { "no earlier files, no unnamed files", {}, false,
            { "look", "look", "open", "write", "sync", "open", "write", "sync", "rename", "rename" } },
        { "an earlier pair, no unnamed files", earlierPair, false,
            { "look", "look", "open", "write", "sync", "open", "write", "sync", "aside", "rename", "rename",
                "remove" } },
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
                if (!c.unnamed && qstrcmp(call, "unnamed") == 0)
                    return EOPNOTSUPP;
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

// A kill at any step of the pair writer, over no earlier pair, over one, over
// one on a file system without hard links and over one on a file system
// without unnamed temporary files, and of one file written alone: each name
// holds its earlier file or its new one whole (never nothing where a file
// was), and the next pair written under the same names leaves no hidden file
// and the new pair.
TEST_F(WriteTogetherTest, AKillAtAnyStepLeavesEachNameWholeAndTheNextSetTidiesUp)
{
    struct Case {
        const char* what;
        bool earlier;
        const char* links;
        bool alone; // the signal file written alone
        int steps;  // at least
    };
    const Case cases[] = {
        { "no earlier pair", false, "links", false, 10 },
        { "an earlier pair", true, "links", false, 14 },
        { "an earlier pair without hard links", true, "nolinks", false, 12 },
        { "an earlier pair without unnamed files", true, "named", false, 12 },
        { "an earlier signal file written alone", true, "links", true, 6 },
        { "a signal file written alone where none is", false, "links", true, 5 },
        { "an earlier signal file written alone without unnamed files", true, "named", true, 5 },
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
            QStringList arguments { m_folder, QString::number(killAt), QString::fromLatin1(c.links) };
            if (c.alone)
                arguments << QStringLiteral("alone");
            child.start(QStringLiteral(ECG_PAIRKILLCHILD_PATH), arguments);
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
            if (c.alone) {
                EXPECT_EQ(found.value(QStringLiteral("rec.hea")), c.earlier ? pairkill::earlierHeader() : QByteArray());
                EXPECT_EQ(found.contains(QStringLiteral("rec.hea")), c.earlier);
            } else {
                holdsWhole(QStringLiteral("rec.hea"), pairkill::earlierHeader(), newHeader);
            }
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
        EXPECT_GE(kills, c.steps);
    }
}

// What a stopped write left at the writer's own names goes with the next
// write of that name, also one that then fails; every other file beside the
// names stays as it is, whatever it is called (a user's backups, hidden
// files of an older release's look, links), and so does anything at the
// writer's names that is not a regular file.
TEST_F(WriteTogetherTest, TheNextSetRemovesOnlyWhatTheWriterLeft)
{
    write(QStringLiteral(".rec.hea.nelvo-new~"), "unplaced header");
    write(QStringLiteral(".rec.dat.nelvo-old~"), "old signals kept aside");
    write(QStringLiteral("rec.hea"), "header in place");
    write(QStringLiteral("rec.dat"), "signals in place");
    const QMap<QString, QByteArray> users {
        { QStringLiteral(".rec.hea.new-abc123"), "someone's" },
        { QStringLiteral(".rec.hea.old-Q1w2E3"), "an older header of someone's" },
        { QStringLiteral(".rec.dat.old-backup"), "a backup" },
        { QStringLiteral(".rec.hea.nelvo-new"), "almost the writer's" },
        { QStringLiteral(".rec.dat.nelvo-old~.1"), "a copy of a leftover" },
        { QStringLiteral("rec.hea~"), "an editor's backup" },
        { QStringLiteral(".rec.dat.swp"), "an editor's swap file" },
    };
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        write(it.key(), it.value());
    ASSERT_EQ(::symlink("rec.hea", QFile::encodeName(path(QStringLiteral(".rec.dat.nelvo-new~"))).constData()), 0);

    QString failedPath;
    QString error;
    const auto failWrite = [](const char* call) { return qstrcmp(call, "write") == 0 ? ENOSPC : 0; };
    EXPECT_EQ(WholeFileWriter::writeTogether(pair(), &failedPath, &error, failWrite), Result::CannotWrite);
    EXPECT_EQ(error, reason(ENOSPC));
    QMap<QString, QByteArray> expected = users;
    expected.insert(QStringLiteral("rec.hea"), "header in place");
    expected.insert(QStringLiteral("rec.dat"), "signals in place");
    expected.insert(QStringLiteral(".rec.dat.nelvo-new~"), "header in place"); // the link, read through
    EXPECT_EQ(entries(), expected);

    // A link at the writer's name of a file that is there stops the set
    // before anything is replaced; one beside a name that holds nothing is
    // never needed.
    EXPECT_EQ(WholeFileWriter::writeTogether(pair(), &failedPath, &error), Result::CannotCommit);
    EXPECT_EQ(failedPath, path(QStringLiteral("rec.dat")));
    EXPECT_EQ(error, reason(EEXIST));
    EXPECT_EQ(entries(), expected);
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("rec.dat"))));
    expected.remove(QStringLiteral("rec.dat"));
    EXPECT_EQ(WholeFileWriter::writeTogether(pair()), Result::Written);
    expected.insert(QStringLiteral("rec.hea"), pair().at(0).bytes);
    expected.insert(QStringLiteral("rec.dat"), pair().at(1).bytes);
    expected.insert(QStringLiteral(".rec.dat.nelvo-new~"), pair().at(0).bytes);
    EXPECT_EQ(entries(), expected);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".rec.dat.nelvo-new~"))).isSymLink());
}

// One file written alone, over an earlier one and where none is, with and
// without unnamed temporary files: a user's hidden file beside the name,
// even one that looks like an earlier version of it, is neither removed
// nor put in the name's place.
TEST_F(WriteTogetherTest, AFileWrittenAloneLeavesTheUsersFilesBesideIt)
{
    struct Case {
        const char* what;
        const char* name;
        bool earlier;
        bool unnamed;
    };
    const Case cases[] = {
        { "a report over an earlier one", "report.pdf", true, true },
        { "a report over an earlier one, no unnamed files", "report.pdf", true, false },
        { "notes where none are", "notes", false, true },
        { "notes where none are, no unnamed files", "notes", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        const QString name = QString::fromLatin1(c.name);
        QMap<QString, QByteArray> expected {
            { QLatin1Char('.') + name + QStringLiteral(".old-backup"), "the user's backup" },
            { QLatin1Char('.') + name + QStringLiteral(".old-2024v1"), "the user's older version" },
            { QLatin1Char('.') + name + QStringLiteral(".new-draft1"), "the user's draft" },
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            write(it.key(), it.value());
        if (c.earlier)
            write(name, "earlier");
        const auto fault = [&c](const char* call) {
            return !c.unnamed && qstrcmp(call, "unnamed") == 0 ? EOPNOTSUPP : 0;
        };
        QString error;
        EXPECT_EQ(WholeFileWriter::writeTogether({ { path(name), "new bytes" } }, nullptr, &error, fault),
            Result::Written)
            << error.toStdString();
        EXPECT_EQ(WholeFileWriter::write(path(name), "newer bytes", &error, WholeFileWriter::Flush::File),
            Result::Written)
            << error.toStdString();
        expected.insert(name, "newer bytes");
        EXPECT_EQ(entries(), expected);
    }
}

// Two copies of the program write one pair at once: the second set, begun
// while the first is about to put its files in, waits for the first to end,
// takes none of its files for a stopped set's, and then puts its own pair
// in; both end written, with nothing left beside the pair.
TEST_F(WriteTogetherTest, ASetBegunWhileAnotherRunsInItsFolderWaitsForIt)
{
    write(QStringLiteral("rec.hea"), "old header");
    write(QStringLiteral("rec.dat"), "old signals");
    QVector<WholeFileWriter::File> other = pair();
    other[0].bytes = "other header\r\n";
    other[1].bytes = QByteArray(100, '\x33');
    std::atomic<bool> secondBegun { false };
    std::atomic<bool> secondLooked { false };
    std::atomic<Result> second { Result::CannotOpen };
    std::thread otherCopy;
    bool lookedBeforeTheFirstEnded = true;
    const auto meanwhile = [&](const char* call) {
        if (qstrcmp(call, "rename") == 0 && !secondBegun.exchange(true)) {
            otherCopy = std::thread([&] {
                second = WholeFileWriter::writeTogether(other, nullptr, nullptr, [&](const char* step) {
                    if (qstrcmp(step, "look") == 0)
                        secondLooked = true;
                    return 0;
                });
            });
            // Time for the second set to reach its folder.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            lookedBeforeTheFirstEnded = secondLooked;
        }
        return 0;
    };
    QString error;
    EXPECT_EQ(WholeFileWriter::writeTogether(pair(), nullptr, &error, meanwhile), Result::Written) << error.toStdString();
    ASSERT_TRUE(secondBegun);
    otherCopy.join();
    EXPECT_FALSE(lookedBeforeTheFirstEnded) << "the second set did not wait for the first";
    EXPECT_EQ(second, Result::Written);
    const QMap<QString, QByteArray> expected { { QStringLiteral("rec.hea"), other.at(0).bytes },
        { QStringLiteral("rec.dat"), other.at(1).bytes } };
    EXPECT_EQ(entries(), expected);
}

// Where the folder cannot be locked (a network share; here another holder
// keeps its lock and the writes wait no time for it), with and without
// unnamed files, two writes of one name meet at the writer's own hidden
// name: the second, begun while the first is about to rename its file in,
// never removes the first one's file or puts its own under it, so the first
// one's rename puts in its own bytes, and what each write answers is what
// the name holds.
TEST_F(WriteTogetherTest, TwoWritesOfOneNameWithoutAFolderLockNeverTakeEachOthersFile)
{
    for (const bool unnamed : { false, true }) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        write(QStringLiteral("settings.json"), "earlier");
        const int folderFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folderFd, 0);
        ASSERT_EQ(::flock(folderFd, LOCK_EX), 0);
        WholeFileWriter::setLockWaitForTesting(0);
        const auto road = [unnamed](const char* call) {
            return !unnamed && qstrcmp(call, "unnamed") == 0 ? EOPNOTSUPP : 0;
        };

        std::mutex mutex;
        std::condition_variable changed;
        bool firstAtRename = false;
        bool secondAtRenameOrDone = false;
        const auto wait = [&](bool& flag) {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(5), [&] { return flag; });
        };
        const auto set = [&](bool& flag) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                flag = true;
            }
            changed.notify_all();
        };
        std::atomic<Result> first { Result::CannotOpen };
        std::atomic<bool> firstEnded { false };
        std::thread firstWrite([&] {
            first = WholeFileWriter::writeTogether({ { path(QStringLiteral("settings.json")), "first" } }, nullptr,
                nullptr, [&](const char* call) {
                    if (qstrcmp(call, "rename") == 0) {
                        set(firstAtRename);
                        wait(secondAtRenameOrDone);
                    }
                    return road(call);
                });
            firstEnded = true;
        });
        ASSERT_TRUE(wait(firstAtRename));
        QString secondError;
        std::atomic<Result> second { Result::CannotOpen };
        std::thread secondWrite([&] {
            second = WholeFileWriter::writeTogether({ { path(QStringLiteral("settings.json")), "second" } }, nullptr,
                &secondError, [&](const char* call) {
                    if (qstrcmp(call, "rename") == 0) {
                        // The first one renames now.
                        set(secondAtRenameOrDone);
                        for (int i = 0; i < 500 && !firstEnded; ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    return road(call);
                });
            set(secondAtRenameOrDone);
        });
        firstWrite.join();
        secondWrite.join();
        WholeFileWriter::setLockWaitForTesting(10000);
        ::close(folderFd);

        const QByteArray held = entries().value(QStringLiteral("settings.json"));
        EXPECT_EQ(first, Result::Written);
        EXPECT_EQ(held,
            first == Result::Written && second != Result::Written ? QByteArray("first") : QByteArray("second"))
            << "first: " << int(first.load()) << ", second: " << int(second.load()) << " "
            << secondError.toStdString();
        if (second != Result::Written) {
            EXPECT_EQ(secondError, reason(EEXIST));
        }
        EXPECT_EQ(entries().keys(), QStringList { QStringLiteral("settings.json") });
    }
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
