// The data folder's lock on its own, without a database: what one attempt to
// take it answers for each state the lock file can be in, what the file
// holds afterwards, and that letting go removes only the file this lock
// made.

#include "database/datafolderlock.h"
#include "support/agedfile.h"
#include "support/logcapture.h"
#include "support/unwritablefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using sqliteservice::DataFolderLock;

namespace {

const QString kLockName = QStringLiteral("ECG.sqlite.lock");

// Another program's hold on the lock file: the file written as QLockFile
// writes it, with an advisory lock on its own open file.
class ForeignHold
{
public:
    ForeignHold(const QString& path, const QByteArray& contents)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0
            && ::write(m_fd, contents.constData(), size_t(contents.size())) == contents.size();
    }
    ~ForeignHold()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ForeignHold(const ForeignHold&) = delete;
    ForeignHold& operator=(const ForeignHold&) = delete;
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// What QLockFile writes for a program of that id on that computer.
QByteArray lockText(qint64 pid, const QByteArray& host, const QByteArray& machine)
{
    return QByteArray::number(pid) + "\necg_viewer\n" + host + '\n' + machine + '\n'
        + QSysInfo::bootUniqueId() + '\n';
}

// What this program writes into a lock it holds starts so.
QByteArray ownTextStart()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n';
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString systemReason(const QString& path, int error)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// One attempt for each state of the folder. `prepare` makes the state in
// the folder it is given and returns what must live while the attempt runs
// (a holder) plus the folder to take, which is that folder unless the row
// makes another; a row that cannot make its state fails with the reason.
// The advisory lock belongs to an open file, not to a process, so a holder
// in this process (another DataFolderLock, or a file opened and locked
// apart) stands for a running program.
TEST(DataFolderLockTest, AnAttemptAnswersForEveryStateOfTheLockFile)
{
    using R = DataFolderLock::Result;
    const qint64 hour = 3600;
    // A process id no program has (beyond the kernel's limit).
    const qint64 gone = 4194305;
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    const QByteArray machine = QSysInfo::machineUniqueId();
    const QByteArray elsewhere = lockText(4242, "ward-7", "00000000000000000000000000000007");

    struct Setup
    {
        std::shared_ptr<void> keep;
        QString folder;
        QString failure;
    };
    enum class File { Ours, AsBefore, Absent };
    struct Case
    {
        const char* name;
        std::function<Setup(const QString& folder)> prepare;
        bool mayWait;
        R result;
        // Unavailable: the lock file's path and the system's reason;
        // HeldElsewhere: the other computer's name.
        std::function<QString(const QString& lockPath)> detail;
        bool nobodyHolds;
        // How often a young empty file was given a moment.
        int pauses;
        File file;
    };
    const auto nothing = [](const QString&) { return QString(); };
    const auto plainFolder = [](const QString& folder) {
        return Setup { nullptr, folder, QString() };
    };
    const auto agedLock = [](const QByteArray& text, qint64 age) {
        return [text, age](const QString& folder) {
            const bool written = writeAgedFile(folder + QLatin1Char('/') + kLockName, text, age);
            return Setup { nullptr, folder,
                written ? QString() : QStringLiteral("cannot write the lock") };
        };
    };
    const auto heldBy = [](const QByteArray& text) {
        return [text](const QString& folder) {
            auto hold = std::make_shared<ForeignHold>(folder + QLatin1Char('/') + kLockName, text);
            return Setup { hold, folder,
                hold->held() ? QString() : QStringLiteral("cannot hold the lock") };
        };
    };

    const QList<Case> cases {
        { "free", plainFolder, false, R::Held, nothing, false, 0, File::Ours },
        { "held by another lock of a running program",
            [](const QString& folder) {
                const std::shared_ptr<DataFolderLock> other(
                    new DataFolderLock, [](DataFolderLock* held) {
                        held->release();
                        delete held;
                    });
                const bool taken = other->take(folder, false).result == R::Held;
                return Setup { other, folder,
                    taken ? QString() : QStringLiteral("the other lock failed") };
            },
            true, R::HeldElsewhere, nothing, false, 0, File::AsBefore },
        { "held, on this computer", heldBy(lockText(gone, here, machine)), true, R::HeldElsewhere,
            nothing, false, 0, File::AsBefore },
        { "held, with a text that cannot be read", heldBy(QByteArray()), true, R::HeldElsewhere,
            nothing, false, 0, File::AsBefore },
        { "held on another computer", heldBy(elsewhere), true, R::HeldElsewhere,
            [](const QString&) { return QStringLiteral("ward-7"); }, false, 0, File::AsBefore },
        { "empty and young, nobody holds it, asked without waiting", agedLock(QByteArray(), 0),
            false, R::NotNow, nothing, false, 0, File::AsBefore },
        { "empty and young, nobody holds it, the database thread", agedLock(QByteArray(), 0), true,
            R::Held, nothing, false, 10, File::Ours },
        { "empty and an hour old, nobody holds it", agedLock(QByteArray(), hour), false, R::Held,
            nothing, false, 0, File::Ours },
        { "old, of a program that is gone", agedLock(lockText(gone, here, machine), hour), false,
            R::Held, nothing, false, 0, File::Ours },
        { "fresh, of a program that is gone", agedLock(lockText(gone, here, machine), 0), false,
            R::Held, nothing, false, 0, File::Ours },
        { "another computer's, nobody holds it", agedLock(elsewhere, hour), false, R::Held, nothing,
            false, 0, File::Ours },
        { "a folder at its name",
            [](const QString& folder) {
                const bool made = QDir().mkpath(folder + QLatin1Char('/') + kLockName);
                return Setup { nullptr, folder,
                    made ? QString() : QStringLiteral("cannot make the folder") };
            },
            true, R::Unavailable, [](const QString& lock) { return systemReason(lock, EISDIR); },
            true, 0, File::AsBefore },
        { "a missing folder",
            [](const QString& folder) {
                return Setup { nullptr, folder + QStringLiteral("/missing"), QString() };
            },
            true, R::Unavailable, [](const QString& lock) { return systemReason(lock, ENOENT); },
            true, 0, File::Absent },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const Setup setup = c.prepare(dir.path());
        if (!setup.failure.isEmpty()) {
            ADD_FAILURE() << setup.failure.toStdString();
            continue;
        }
        const QString lockPath = setup.folder + QLatin1Char('/') + kLockName;
        const QByteArray before = bytesOf(lockPath);

        DataFolderLock lock;
        int pauses = 0;
        lock.setPauseForTesting([&pauses] { ++pauses; });
        LogCapture log;
        const DataFolderLock::Outcome outcome = lock.take(setup.folder, c.mayWait);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.detail, c.detail(lockPath));
        EXPECT_EQ(outcome.nobodyHolds, c.nobodyHolds);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(lock.holds(), c.result == R::Held);
        switch (c.file) {
        case File::Ours:
            EXPECT_TRUE(bytesOf(lockPath).startsWith(ownTextStart()));
            break;
        case File::AsBefore:
            EXPECT_EQ(bytesOf(lockPath), before);
            break;
        case File::Absent:
            EXPECT_FALSE(QFileInfo::exists(lockPath));
            break;
        }
        if (c.result != R::Held)
            continue;
        // Asked again, the lock it holds answers at once.
        EXPECT_EQ(lock.take(setup.folder, false).result, R::Held);
        // A second lock of this program is another holder.
        DataFolderLock second;
        EXPECT_EQ(second.take(setup.folder, false).result, R::HeldElsewhere);
        lock.release();
        EXPECT_FALSE(lock.holds());
        EXPECT_FALSE(QFileInfo::exists(lockPath)) << "let go, the lock file is removed";
        EXPECT_EQ(second.take(setup.folder, false).result, R::Held);
        second.release();
    }
}

// A folder the program may not write: no lock file can be made, and nobody
// can hold one, so the system's reason is the answer.
TEST(DataFolderLockTest, AFolderThatCannotBeWrittenGivesTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UnwritableFolder folder(dir.path());
    const QString why = folder.lock();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    LogCapture log;
    DataFolderLock lock;
    DataFolderLock::Outcome outcome;
    {
        const UnwritableFolder::SavingAccount account;
        outcome = lock.take(folder.path(), true);
    }
    EXPECT_EQ(outcome.result, DataFolderLock::Result::Unavailable);
    EXPECT_EQ(outcome.detail, systemReason(folder.filePath(kLockName), EACCES));
    EXPECT_TRUE(outcome.nobodyHolds);
    EXPECT_FALSE(lock.holds());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(kLockName)));
}

// The lock's system calls failing: a file that could not be made leaves
// nothing behind and nobody holding it; a lock call that failed leaves open
// whether another program holds the file.
TEST(DataFolderLockTest, AFailedSystemCallGivesItsReason)
{
    const struct
    {
        const char* call;
        int error;
        bool nobodyHolds;
        bool fileLeft;
    } cases[] = {
        { "open", ENOSPC, true, false },
        { "flock", EIO, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString lockPath = dir.filePath(kLockName);
        LogCapture log;
        DataFolderLock lock;
        const QByteArray failing = c.call;
        lock.setFaultHookForTesting(
            [failing, &c](const char* call) { return failing == call ? c.error : 0; });
        const DataFolderLock::Outcome outcome = lock.take(dir.path(), true);
        EXPECT_EQ(outcome.result, DataFolderLock::Result::Unavailable);
        EXPECT_EQ(outcome.detail, systemReason(lockPath, c.error));
        EXPECT_EQ(outcome.nobodyHolds, c.nobodyHolds);
        EXPECT_FALSE(lock.holds());
        EXPECT_EQ(QFileInfo::exists(lockPath), c.fileLeft);

        // Once the calls work again, the lock is taken (the empty file a
        // failed lock call left is young, and given its moments at once).
        lock.setPauseForTesting([] {});
        lock.setFaultHookForTesting(nullptr);
        EXPECT_EQ(lock.take(dir.path(), true).result, DataFolderLock::Result::Held);
        lock.release();
    }
}

// An older build's guard that nobody holds (a crash left it) is removed when
// the lock is taken; letting go removes the lock file only while it is the
// file this lock made, never another program's that replaced it.
TEST(DataFolderLockTest, TakingTidiesTheStaleGuardAndLettingGoRemovesOnlyItsOwnFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lockPath = dir.filePath(kLockName);
    const QString guardPath = lockPath + QStringLiteral(".rmlock");
    ASSERT_TRUE(writeAgedFile(guardPath, QByteArray(), 3600));
    LogCapture log;

    DataFolderLock lock;
    ASSERT_EQ(lock.take(dir.path(), false).result, DataFolderLock::Result::Held);
    EXPECT_FALSE(QFileInfo::exists(guardPath));

    // Another program removed the file and made its own in its place.
    ASSERT_TRUE(QFile::remove(lockPath));
    const QByteArray theirs
        = lockText(4242, QSysInfo::machineHostName().toUtf8(), QSysInfo::machineUniqueId());
    ASSERT_TRUE(writeAgedFile(lockPath, theirs, 0));
    lock.release();
    EXPECT_FALSE(lock.holds());
    EXPECT_EQ(bytesOf(lockPath), theirs);
}
