// Files written together: every one in place with its new bytes, or each as
// it was before, whichever step fails.

#include "settings/wholefilewriter.h"

#include "support/unwritablefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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
            { "look", "look", "open", "write", "sync", "open", "write", "sync", "aside", "aside", "rename", "rename",
                "remove", "remove" } },
        { "an earlier signal file alone", { { QStringLiteral("rec.dat"), QByteArray("old signals") } },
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
        EXPECT_EQ(WholeFileWriter::writeTogether(pair(), &failedPath, &error), Result::CannotCommit);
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

} // namespace
