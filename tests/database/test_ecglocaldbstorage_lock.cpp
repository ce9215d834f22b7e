// The data folder's lock as the local storage meets it: a lock file or guard
// that a crash left (empty, unreadable or naming a program that is gone,
// however old) is taken over and what the crashed program left is finished;
// a running holder keeps this program reading until it lets go, and then
// this one writes and tidies; a lock that cannot be made leaves it reading
// with the system's reason and writing nothing; a database that cannot be
// opened keeps no lock; a missing database beside record files is reported
// and not made anew. A start without the lock after a crash in the middle of
// a write reads the records as last committed, or says why it cannot, and
// asking whether it may write never waits.

#include "database/dbauthenticatedaccountsource.h"
#include "database/dblistresult.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "faultinjection.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "support/agedfile.h"
#include "support/localstoragefixture.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"
#include "support/storageoutcome.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A program of the test that holds the lock file as a running program does:
// the file written as QLockFile writes it, with an advisory lock on it.
class HeldLock
{
public:
    HeldLock(const QString& path, const QByteArray& contents)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0
            && ::write(m_fd, contents.constData(), size_t(contents.size())) == contents.size())
            m_held = true;
    }
    ~HeldLock() { release(); }
    bool held() const { return m_held; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_held = false;
    }

private:
    int m_fd = -1;
    bool m_held = false;
};

class LocalStorageLockTest
    : public LocalStorageFixture<ECGDBDefaultFileStorage, DBAuthenticatedAccountSource>
{
protected:
    void SetUp() override
    {
        DatabaseServiceFixture::SetUp();
        setStoragePath(storagePath());
        ASSERT_TRUE(QDir().mkpath(storagePath()));
        createStorage(new ECGDBDefaultFileStorage(m_settings.get(), NelvoFileFormat::instance()),
            new DBAuthenticatedAccountSource());
        QObject::connect(m_storage, &ECGDBStorage::openedReadOnly, &m_listener,
            [this](const QString& message) { m_readOnlyBoxes.append(message); });
    }

    static ECGDocument recording(quint32 seed)
    {
        ECGDocument document
            = randomrecord::makeDocument(seed, LeadSystemConversion(ECGLeadSystems::Standard, false), 64);
        document.setECGIndex(ECGIndex());
        document.setImportedFileChecksum(QString());
        return document;
    }
    QString lockPath() const { return storagePath() + QStringLiteral("/ECG.sqlite.lock"); }
    QString guardPath() const { return lockPath() + QStringLiteral(".rmlock"); }
    QString databasePath() const { return storagePath() + QStringLiteral("/ECG.sqlite"); }
    QString tree() const { return storagePath() + QStringLiteral("/ECGS/"); }
    QString pathOf(const ECGIndex& index)
    {
        return call([this, index] { return m_service->getEcg(index.ecgId()).StorageFilePath; });
    }
    int ecgCount() { return sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(); }
    int partCount() const
    {
        int found = 0;
        QDirIterator it(tree(), { QStringLiteral("*.part") }, QDir::Files, QDirIterator::Subdirectories);
        for (; it.hasNext(); it.next())
            ++found;
        return found;
    }
    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What QLockFile writes for a program of that id on that computer.
    static QByteArray lockText(qint64 pid, const QByteArray& host, const QByteArray& machine)
    {
        return QByteArray::number(pid) + "\necg_viewer\n" + host + '\n' + machine + '\n'
            + QSysInfo::bootUniqueId() + '\n';
    }

    // Ends "this program's" session as a crash would leave it: one stored
    // record whose committed file was cut short before its rename (it waits
    // as "<file>.part"), and the lock file as `lock` says. The index of the
    // record.
    ECGIndex crashWithAnUnfinishedFile()
    {
        openStorage();
        const ECGIndex index = saved(recording(1));
        const QString file = tree() + pathOf(index);
        EXPECT_TRUE(QFile::rename(file, file + QStringLiteral(".part")));
        restart();
        return index;
    }
    // The next start of the program: the connection goes, as with a process.
    void restart()
    {
        call([this] {
            m_service->close();
            QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
        });
    }

    // The kill harness's child stores four records (patients "Family<seed
    // + 1>" to "Family<seed + 4>") and is killed in the middle of the COMMIT
    // of an overwrite of the first one, its journal left hot beside the
    // database. The records' indexes in the order of their saves.
    QList<ECGIndex> killedInAnOverwrite(quint32 seed)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ECG_KILLCHILD_PATH),
            { storagePath(), QString::number(seed), QStringLiteral("diecommitting") });
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        QList<ECGIndex> stored;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("saved ")))
                stored.append(ECGIndex(QUuid(), line.mid(6)));
        }
        EXPECT_EQ(stored.size(), 4);
        EXPECT_GT(QFileInfo(journalPath()).size(), 0) << "no journal was left";
        EXPECT_EQ(partCount(), 1) << "the overwrite's file was written";
        return stored;
    }
    QString journalPath() const { return databasePath() + QStringLiteral("-journal"); }
    // The records of killedInAnOverwrite(seed) are listed and read as they
    // were last committed.
    void expectRecordsAsCommitted(const QList<ECGIndex>& stored, quint32 seed)
    {
        const StorageOutcome list = outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria()));
        EXPECT_TRUE(list.completed) << list.message.toStdString();
        EXPECT_EQ(list.data.value<DBListResult<ECGDBMetadata>>().list().size(), stored.size());
        for (int i = 0; i < stored.size(); ++i) {
            const StorageOutcome load = outcomeOf(m_storage->loadDocumentAsync(stored.at(i)));
            EXPECT_TRUE(load.completed) << load.message.toStdString();
            EXPECT_EQ(load.data.value<ECGDocument>().patientRecord().familyName(),
                QStringLiteral("Family%1").arg(seed + 1 + quint32(i)));
        }
    }
    void startAnew()
    {
        restart();
        ASSERT_TRUE(QDir(storagePath()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(storagePath()));
    }

    QObject m_listener;
    QStringList m_readOnlyBoxes;
    LogCapture m_quiet;
};

// Sets a seam of the data folder's lock for as long as it lives.
struct LockSeams
{
    ~LockSeams()
    {
        SQLiteECGDatabaseService::setLockFaultHookForTesting({});
        SQLiteECGDatabaseService::setLockPauseForTesting({});
    }
    // The lock's system call `call` fails with `error` while `failing`.
    void fail(const char* call, int error)
    {
        const QByteArray failing(call);
        SQLiteECGDatabaseService::setLockFaultHookForTesting(
            [failing, error](const char* made) { return failing == made ? error : 0; });
    }
    void heal() { SQLiteECGDatabaseService::setLockFaultHookForTesting({}); }
};

} // namespace

// Whatever a crash left of the lock file or of an older build's guard, with
// nothing running the next start writes, finishes the crashed program's
// work, and holds the lock so that an older build started beside it (whose
// QLockFile judges by the text) finds it held.
TEST_F(LocalStorageLockTest, ALockNobodyHoldsIsTakenOverAndItsProgramsWorkFinished)
{
    const qint64 hour = 3600;
    struct Case
    {
        const char* name;
        QByteArray lock;
        qint64 lockAge;
        bool guard;
        qint64 guardAge;
    };
    // A process id no program has (beyond the kernel's limit).
    const qint64 gone = 4194305;
    const QList<Case> cases {
        { "empty lock, an hour old", QByteArray(), hour, false, 0 },
        { "empty lock, fresh", QByteArray(), 0, false, 0 },
        { "empty lock and empty guard, an hour old", QByteArray(), hour, true, hour },
        { "empty lock and empty guard, fresh", QByteArray(), 0, true, 0 },
        { "unreadable lock", QByteArray("\x01\x02 not a lock\n", 15), hour, false, 0 },
        { "lock of a program that is gone", lockText(gone, QSysInfo::machineHostName().toUtf8(),
              QSysInfo::machineUniqueId()), 0, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_readOnlyBoxes.clear();
        const ECGIndex index = crashWithAnUnfinishedFile();
        ASSERT_TRUE(writeAgedFile(lockPath(), c.lock, c.lockAge));
        if (c.guard) {
            ASSERT_TRUE(writeAgedFile(guardPath(), QByteArray(), c.guardAge));
        }

        openStorage();
        EXPECT_FALSE(m_storage->isReadOnly());
        EXPECT_EQ(m_storage->readOnlyReason(), QString());
        QCoreApplication::processEvents();
        EXPECT_EQ(m_readOnlyBoxes, QStringList());
        EXPECT_EQ(partCount(), 0) << "the crashed program's file is put in place";
        EXPECT_TRUE(outcomeOf(m_storage->loadDocumentAsync(index)).completed);
        EXPECT_FALSE(QFileInfo::exists(guardPath()));
        EXPECT_TRUE(bytesOf(lockPath()).startsWith(
            QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        {
            // An older build's lock, which only a program that has ended
            // leaves to others.
            QLockFile older(lockPath());
            older.setStaleLockTime(0);
            EXPECT_FALSE(older.tryLock(0));
            EXPECT_EQ(older.error(), QLockFile::LockFailedError);
        }
        const StorageOutcome written = outcomeOf(m_storage->saveDocumentAsync(recording(2)));
        EXPECT_TRUE(written.completed) << written.message.toStdString();

        restart();
        EXPECT_FALSE(QFileInfo::exists(lockPath())) << "a lock is removed when it is let go";
        ASSERT_TRUE(QDir(storagePath()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(storagePath()));
    }
}

// Another running program holds the lock, on this computer or on another
// one sharing the folder: this one reads, says who holds it, refuses to
// write and leaves that program's unfinished file alone. When the holder
// lets go, a road that is to write takes the lock, and the next save tidies
// and writes as a first program does.
TEST_F(LocalStorageLockTest, AHeldLockKeepsThisProgramReadingUntilItIsLetGo)
{
    struct Case
    {
        const char* name;
        QByteArray lock;
        QString reason;
    };
    const QList<Case> cases {
        { "this computer",
            lockText(QCoreApplication::applicationPid(), QSysInfo::machineHostName().toUtf8(),
                QSysInfo::machineUniqueId()),
            QStringLiteral("Программа уже запущена с этой базой данных") },
        { "another computer", lockText(4242, "ward-7", "00000000000000000000000000000007"),
            QStringLiteral("Базу данных использует программа на другом компьютере: ward-7") },
        { "a lock whose text cannot be read", QByteArray(),
            QStringLiteral("Программа уже запущена с этой базой данных") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_readOnlyBoxes.clear();
        const ECGIndex index = crashWithAnUnfinishedFile();
        const QString file = tree() + pathOf(index);
        HeldLock holder(lockPath(), c.lock);
        ASSERT_TRUE(holder.held());

        openStorage();
        EXPECT_TRUE(m_storage->isReadOnly());
        EXPECT_EQ(m_storage->readOnlyReason(), c.reason);
        if (&c == &cases.first()) {
            // Said once by a storage.
            EXPECT_TRUE(QTest::qWaitFor([this] { return !m_readOnlyBoxes.isEmpty(); }, 5000));
            EXPECT_EQ(m_readOnlyBoxes, QStringList { c.reason });
        }
        EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(recording(2))).message, c.reason);
        EXPECT_EQ(ecgCount(), 1);
        EXPECT_EQ(partCount(), 1) << "the holder's unfinished file stays";
        EXPECT_EQ(bytesOf(lockPath()), c.lock);

        holder.release();
        if (c.lock.isEmpty()) {
            // A young empty file may be a lock being made: taking answers
            // at once, and the database thread takes it over after a moment.
            m_storage->takeWriteLock();
            call([] { });
        }
        m_storage->takeWriteLock();
        EXPECT_FALSE(m_storage->isReadOnly());
        EXPECT_EQ(m_storage->readOnlyReason(), QString());
        const StorageOutcome written = outcomeOf(m_storage->saveDocumentAsync(recording(3)));
        EXPECT_TRUE(written.completed) << written.message.toStdString();
        EXPECT_EQ(ecgCount(), 2);
        EXPECT_EQ(partCount(), 0) << "tidied before the write";
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(outcomeOf(m_storage->removeDocumentAsync(index)).completed);

        restart();
        ASSERT_TRUE(QDir(storagePath()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(storagePath()));
    }
}

// A holder that goes while no question is asked: the next save takes the
// lock itself.
TEST_F(LocalStorageLockTest, TheNextSaveTakesALockThatWasLetGo)
{
    auto holder = std::make_unique<QLockFile>(lockPath());
    ASSERT_TRUE(holder->tryLock(0));
    openStorage();
    EXPECT_EQ(m_storage->readOnlyReason(), QStringLiteral("Программа уже запущена с этой базой данных"));
    holder.reset();
    const StorageOutcome written = outcomeOf(m_storage->saveDocumentAsync(recording(1)));
    EXPECT_TRUE(written.completed) << written.message.toStdString();
    EXPECT_EQ(ecgCount(), 1);
    EXPECT_TRUE(call([this] { return m_service->lockState().held; }));
}

// A lock file that cannot be made (here a directory stands in its place):
// the program reads only, says why with the system's reason, in the
// interface language, and writes nothing to the database; once the lock can
// be made, the first write takes it.
TEST_F(LocalStorageLockTest, ALockThatCannotBeMadeLeavesTheProgramReadingWithItsReason)
{
    const ECGIndex index = crashWithAnUnfinishedFile();
    ASSERT_TRUE(QDir().mkpath(lockPath()));
    const QByteArray database = bytesOf(databasePath());
    const QString reason = QStringLiteral("База данных открыта только для чтения: ") + lockPath()
        + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EISDIR));

    openStorage();
    EXPECT_TRUE(m_storage->isReadOnly());
    EXPECT_EQ(m_storage->readOnlyReason(), reason);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_readOnlyBoxes.isEmpty(); }, 5000));
    EXPECT_EQ(m_readOnlyBoxes, QStringList { reason });
    EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(recording(2))).message, reason);
    EXPECT_EQ(outcomeOf(m_storage->removeDocumentAsync(index)).message, reason);
    EXPECT_TRUE(outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria())).completed);
    EXPECT_EQ(bytesOf(databasePath()), database);
    EXPECT_EQ(partCount(), 1);

    Q_INIT_RESOURCE(viewer);
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    EXPECT_EQ(m_storage->readOnlyReason(), QStringLiteral("The database is open for reading only: ")
            + lockPath() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EISDIR)));
    QCoreApplication::removeTranslator(&english);

    ASSERT_TRUE(QDir().rmdir(lockPath()));
    const StorageOutcome written = outcomeOf(m_storage->saveDocumentAsync(recording(3)));
    EXPECT_TRUE(written.completed) << written.message.toStdString();
    EXPECT_EQ(ecgCount(), 2);
    EXPECT_EQ(partCount(), 0);
    EXPECT_TRUE(QFileInfo(lockPath()).isFile());
}

// A database that cannot be opened keeps no lock: another program may take
// the folder.
TEST_F(LocalStorageLockTest, NoLockIsKeptWhenTheDatabaseCannotBeOpened)
{
    ASSERT_TRUE(QDir().mkpath(databasePath()));
    const QStringList reasons = openStorage();
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons.first().startsWith(databasePath())) << reasons.first().toStdString();
    EXPECT_FALSE(call([this] { return m_service->lockState().held; }));
    QLockFile other(lockPath());
    other.setStaleLockTime(0);
    EXPECT_TRUE(other.tryLock(0));
}

// A record tree with files and no database file beside it (a database moved
// away, a disk not mounted yet): reported at opening like an emptied
// database, in the interface language where it is shown, and no new
// database is made over the tree.
TEST_F(LocalStorageLockTest, AMissingDatabaseBesideRecordsIsReportedAndNotMadeAnew)
{
    const QString record = tree() + QStringLiteral("2024/01/02/03/S-0000-0000.iecg");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    ASSERT_TRUE(writeAgedFile(record, QByteArray("a stored record"), 0));

    const QString missing = databasePath()
        + QStringLiteral(": файла базы данных нет, а в хранилище есть файлы записей");
    EXPECT_EQ(openStorage(), QStringList { missing });
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    const StorageOutcome refused = outcomeOf(m_storage->saveDocumentAsync(recording(1)));
    EXPECT_EQ(refused.message, QStringLiteral("База данных недоступна: ") + missing);
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    EXPECT_EQ(bytesOf(record), QByteArray("a stored record"));

    Q_INIT_RESOURCE(viewer);
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    EXPECT_EQ(SQLiteECGDatabaseService::shownReason(missing),
        databasePath() + QStringLiteral(": the database file is missing, but the storage holds record files"));
    EXPECT_EQ(SQLiteECGDatabaseService::shownReason(databasePath()
                  + QStringLiteral(": файл базы данных пуст, а в хранилище есть файлы записей")),
        databasePath() + QStringLiteral(": the database file is empty, but the storage holds record files"));
    EXPECT_EQ(SQLiteECGDatabaseService::shownReason(QStringLiteral("x: disk I/O error")),
        QStringLiteral("x: disk I/O error"));
    QCoreApplication::removeTranslator(&english);
}

// A crash in the middle of an overwrite's COMMIT leaves its journal hot; a
// program that only reads cannot roll it back, and without that no read
// goes through. When nobody holds the lock (its file could not be made),
// the start rolls the journal back and reads every record as last
// committed; the data folder stays otherwise untouched until the lock is
// taken (the overwrite's file waits for its holder).
TEST_F(LocalStorageLockTest, ALocklessStartAfterAKilledOverwriteReadsItsRecordsAsCommitted)
{
    struct Case
    {
        const char* name;
        // 0: a directory stands in the lock file's place.
        int error;
    };
    quint32 seed = 100;
    for (const Case& c : { Case { "a directory in its place", 0 }, Case { "a full disk", ENOSPC },
             Case { "a lock file it may not make", EACCES } }) {
        SCOPED_TRACE(c.name);
        m_readOnlyBoxes.clear();
        const QList<ECGIndex> stored = killedInAnOverwrite(seed);
        ASSERT_TRUE(QFile::remove(lockPath()));
        LockSeams seams;
        if (c.error == 0) {
            ASSERT_TRUE(QDir().mkpath(lockPath()));
        } else {
            seams.fail("open", c.error);
        }
        const QString reason = lockPath() + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(c.error == 0 ? EISDIR : c.error));

        EXPECT_EQ(openStorage(), QStringList());
        EXPECT_TRUE(m_storage->isReadOnly());
        EXPECT_EQ(m_storage->readOnlyReason(),
            QStringLiteral("База данных открыта только для чтения: ") + reason);
        expectRecordsAsCommitted(stored, seed);
        EXPECT_FALSE(QFileInfo::exists(journalPath())) << "rolled back";
        EXPECT_EQ(partCount(), 1) << "left to the holder of the lock";

        // Once the lock can be made, it is taken, and the program tidies.
        seams.heal();
        if (c.error == 0) {
            ASSERT_TRUE(QDir().rmdir(lockPath()));
        }
        m_storage->takeWriteLock();
        EXPECT_FALSE(m_storage->isReadOnly());
        expectRecordsAsCommitted(stored, seed);
        EXPECT_EQ(partCount(), 0);
        startAnew();
        seed += 10;
    }
}

// Another program holds the lock, or it cannot be locked and may be held:
// the journal of an interrupted write is that program's to roll back, and
// this one leaves it alone. Its reads fail meanwhile with why: the lock's
// reason and the engine's. Once this program takes the lock (a road that is
// to write takes it when it is let go), the database is opened for
// writing before the next read, the journal rolled back, and the list and
// the loads work without a save.
TEST_F(LocalStorageLockTest, AJournalOfAHeldFolderWaitsForItsHolderAndIsReadOnceTheLockIsTaken)
{
    struct Case
    {
        const char* name;
        bool holder;
    };
    quint32 seed = 200;
    for (const Case& c : { Case { "another program holds it", true },
             Case { "it cannot be locked", false } }) {
        SCOPED_TRACE(c.name);
        const QList<ECGIndex> stored = killedInAnOverwrite(seed);
        const QByteArray journal = bytesOf(journalPath());
        const QByteArray database = bytesOf(databasePath());
        LockSeams seams;
        HeldLock holder(lockPath(), lockText(QCoreApplication::applicationPid(),
            QSysInfo::machineHostName().toUtf8(), QSysInfo::machineUniqueId()));
        if (c.holder) {
            ASSERT_TRUE(holder.held());
        } else {
            holder.release();
            seams.fail("flock", ENOLCK);
        }
        const QString lockReason = c.holder
            ? QStringLiteral("Программа уже запущена с этой базой данных")
            : lockPath() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOLCK));
        const QString why = QStringLiteral("База данных недоступна: прерванная запись в ней не "
                                           "отменена, а блокировка папки данных не взята: ")
            + lockReason + QStringLiteral("\n") + databasePath()
            + QStringLiteral(": attempt to write a readonly database");

        openStorage();
        EXPECT_TRUE(m_storage->isReadOnly());
        EXPECT_EQ(outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria())).message, why);
        EXPECT_EQ(outcomeOf(m_storage->loadDocumentAsync(stored.first())).message, why);
        EXPECT_EQ(outcomeOf(m_storage->searchPageAsync(
                                ECGFullSearchCriteria(), ECGDBMetadataField::None, false, 0, 10))
                      .message,
            why);
        EXPECT_EQ(bytesOf(journalPath()), journal);
        EXPECT_EQ(bytesOf(databasePath()), database);

        holder.release();
        seams.heal();
        m_storage->takeWriteLock();
        EXPECT_FALSE(m_storage->isReadOnly());
        expectRecordsAsCommitted(stored, seed);
        EXPECT_FALSE(QFileInfo::exists(journalPath()));
        EXPECT_EQ(partCount(), 0) << "tidied once writable";
        startAnew();
        seed += 10;
    }
}

// When even the rollback fails (the disk refuses every write), the reads
// say why, with the lock's reason and the engine's, in the interface
// language; the next read after the disk recovers rolls back and reads.
TEST_F(LocalStorageLockTest, AReadThatWaitsForARollbackSaysWhyWithTheLocksAndTheEnginesReason)
{
    const QList<ECGIndex> stored = killedInAnOverwrite(300);
    ASSERT_TRUE(QFile::remove(lockPath()));
    ASSERT_TRUE(QDir().mkpath(lockPath()));
    const QString lockReason
        = lockPath() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EISDIR));
    const QString engineReason = databasePath() + QStringLiteral(": disk I/O error");
    FaultInjection faults;
    ASSERT_TRUE(faults.isRegistered());
    faults.armFrom(1, EIO);

    EXPECT_EQ(openStorage(), QStringList { engineReason });
    const QString why = QStringLiteral("База данных недоступна: прерванная запись в ней не "
                                       "отменена, а блокировка папки данных не взята: ")
        + lockReason + QStringLiteral("\n") + engineReason;
    EXPECT_EQ(outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria())).message, why);
    EXPECT_EQ(outcomeOf(m_storage->loadDocumentAsync(stored.at(1))).message, why);
    EXPECT_TRUE(QFileInfo::exists(journalPath()));

    Q_INIT_RESOURCE(viewer);
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    EXPECT_EQ(outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria())).message,
        QStringLiteral("Database unavailable: an interrupted write in it has not been rolled "
                       "back, and the data folder's lock is not held: ")
            + lockReason + QStringLiteral("\n") + engineReason);
    QCoreApplication::removeTranslator(&english);

    faults.disarm();
    expectRecordsAsCommitted(stored, 300);
    EXPECT_FALSE(QFileInfo::exists(journalPath()));
}

// Taking the lock for a write never waits: a young empty lock file (another
// program may be between making and locking it) is answered "read only for
// now" at once, and the database thread gives it its moment and takes it
// over, after which the program writes.
TEST_F(LocalStorageLockTest, IsReadOnlyNeverWaitsForAYoungLockFile)
{
    QMutex mutex;
    QList<QThread*> waitedIn;
    LockSeams seams;
    SQLiteECGDatabaseService::setLockPauseForTesting([&] {
        QMutexLocker locker(&mutex);
        waitedIn.append(QThread::currentThread());
    });
    const auto waited = [&] {
        QMutexLocker locker(&mutex);
        return waitedIn;
    };
    HeldLock holder(lockPath(), lockText(4242, "ward-7", "00000000000000000000000000000007"));
    ASSERT_TRUE(holder.held());
    openStorage();
    ASSERT_TRUE(m_storage->isReadOnly());

    holder.release();
    ASSERT_TRUE(writeAgedFile(lockPath(), QByteArray(), 0));
    m_storage->takeWriteLock();
    EXPECT_TRUE(m_storage->isReadOnly()) << "answered at once, before the file's moment is over";
    EXPECT_FALSE(waited().contains(QThread::currentThread()));
    EXPECT_FALSE(m_service->lockState().held);

    // The database thread has run what takeWriteLock() queued by the time it
    // runs this.
    EXPECT_TRUE(call([this] { return m_service->lockState().held; }));
    EXPECT_EQ(waited().count(&m_thread), waited().size());
    EXPECT_FALSE(m_storage->isReadOnly());
    EXPECT_TRUE(outcomeOf(m_storage->saveDocumentAsync(recording(1))).completed);
}
