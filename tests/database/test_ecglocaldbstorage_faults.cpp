// A write error (EIO or ENOSPC) at every call a save, an overwrite, a
// removal or an opening makes, in the database engine and in the record file
// store (its looks included: stat, lstat, the listing), one call per run,
// and then the disk failing from every call on: whatever the
// answer, after the next opening every row finds
// the file it names and that file carries the row's patient, every record
// file has its row, nothing unfinished stays, and a record is gone only when
// its removal said so, and an answer says what the next opening shows (a save
// answered "stored" is there, one answered "failed" is not). A failed answer gives the engine's or
// the system's reason. The sweep walks every call in order on records of a fixed seed.

#include "database/dbauthenticatedaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "faultinjection.h"
#include "linkrefusal.h"
#include "files/nelvofileformat.h"
#include "support/localstoragefixture.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/storageoutcome.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace {

enum class Operation { Save, Overwrite, OverwriteUnmarked, Removal, Opening };

const char* nameOf(Operation operation)
{
    switch (operation) {
    case Operation::Save:
        return "save";
    case Operation::Overwrite:
        return "overwrite";
    case Operation::OverwriteUnmarked:
        return "overwrite of a row without file digest";
    case Operation::Removal:
        return "removal";
    case Operation::Opening:
        return "opening with a committed overwrite waiting";
    }
    return "";
}

struct RowOnDisk
{
    QUuid id;
    QString path;
    QString checksum;
    QString patientIdent;
};

class LocalStorageFaultSweep
    : public LocalStorageFixture<ECGDBDefaultFileStorage, DBAuthenticatedAccountSource>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_faults.isRegistered());
        ASSERT_TRUE(m_store.isValid());
        DatabaseServiceFixture::SetUp();
        SQLiteECGDatabaseService::setTreeFaultHookForTesting(m_faults.fileHook());
        setStoragePath(m_store.path());
        call([this] { m_service->open(); });
        ASSERT_TRUE(call([] { return connection().isOpen(); }));
        createStorage(newFiles(), new DBAuthenticatedAccountSource());
        openStorage();
    }

    void TearDown() override
    {
        SQLiteECGDatabaseService::setTreeFaultHookForTesting({});
        LocalStorageFixture::TearDown();
    }

    ECGDBDefaultFileStorage* newFiles()
    {
        auto* files = new ECGDBDefaultFileStorage(m_settings.get(), NelvoFileFormat::instance());
        files->setFaultHookForTesting(m_faults.fileHook());
        return files;
    }

    // Waits for the storage's answers without the polling pauses of a timed
    // wait (the sweep waits for some thousand of them): `start` makes the
    // request and calls its argument once the answer is there, which may be
    // at once.
    static bool waitUntil(const std::function<void(const std::function<void()>&)>& start)
    {
        QEventLoop loop;
        bool done = false;
        start([&] {
            done = true;
            loop.exit(0);
        });
        if (done)
            return true;
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
        return loop.exec() == 0 && done;
    }
    void openStorage()
    {
        QObject context;
        ASSERT_TRUE(waitUntil([&](const std::function<void()>& answered) {
            QObject::connect(m_storage, &ECGDBStorage::opened, &context, answered);
            m_storage->openAsync();
        }));
    }
    static StorageOutcome settled(ECGDBStorageResponse* response)
    {
        StorageOutcome outcome;
        QObject context;
        EXPECT_TRUE(waitUntil([&](const std::function<void()>& answered) {
            onResponseSettled(
                response, &context,
                [&outcome, response, answered]() {
                    outcome.completed = true;
                    outcome.data = response->responseData();
                    answered();
                },
                [&outcome, answered](const QString& message) {
                    outcome.message = message;
                    answered();
                });
        }));
        response->deleteLater();
        return outcome;
    }

    // The program started again: a new connection, file store and storage,
    // whose opening tidies what the last run left.
    void reopen()
    {
        call([this] {
            delete m_storage;
            delete m_files;
            m_service->close();
            delete m_service;
            QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
            m_service = new SQLiteECGDatabaseService(m_settings.get());
            m_files = newFiles();
            m_storage = new ECGLocalDBStorage(m_service, m_files, m_accounts);
        });
        openStorage();
    }

    // A small record: the sweep stores and reads some thousand of them.
    static ECGDocument recording(quint32 seed, const QString& patientIdent)
    {
        ECGDocument document;
        document.setDeviceRecord(DeviceRecord(QStringLiteral("F1"), QStringLiteral("Модель-12"),
            QStringLiteral("v1"), DeviceFilterState()));
        PatientRecord patient;
        patient.setIdent(patientIdent);
        patient.setFamilyName(QStringLiteral("Family%1").arg(seed));
        document.setPatientRecord(patient);
        // One folder of the tree for every record: the opening walks it.
        document.setStudy(ECGStudy(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)), QString()));
        return document;
    }

    QList<RowOnDisk> rows()
    {
        return call([] {
            QList<RowOnDisk> found;
            QSqlQuery query(connection());
            query.exec(QStringLiteral(
                "SELECT e.Id, e.StorageFilePath, e.StorageFileChecksum, p.Ident FROM Ecg AS e "
                "JOIN MedicalRecord AS m ON e.MedicalRecordId = m.Id "
                "JOIN Patient AS p ON m.PatientId = p.Id"));
            while (query.next())
                found.append(
                    { QUuid::fromString(query.value(0).toString()), query.value(1).toString(),
                        query.value(2).toString(), query.value(3).toString() });
            return found;
        });
    }

    QString tree() const { return m_store.path() + QStringLiteral("/ECGS"); }

    // Rows and files as the program finds them at rest; the number of
    // disagreements, each also reported as a failure.
    int disagreements()
    {
        int found = 0;
        QSet<QString> named;
        NelvoFileFormat format;
        for (const RowOnDisk& row : rows()) {
            named.insert(row.path);
            QFile file(tree() + QLatin1Char('/') + row.path);
            if (!file.open(QIODevice::ReadOnly)) {
                ++found;
                ADD_FAILURE() << "a row names a missing file: " << row.path.toStdString();
                continue;
            }
            const QByteArray bytes = file.readAll();
            const QString md5 = QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
            if (!row.checksum.isEmpty() && row.checksum != md5) {
                ++found;
                ADD_FAILURE() << "a row names another file than its own: "
                              << row.path.toStdString();
            }
            const QString ident = format.DeserializeDocument(bytes).patientRecord().ident();
            if (ident != row.patientIdent) {
                ++found;
                ADD_FAILURE() << row.path.toStdString() << ": the row's patient "
                              << row.patientIdent.toStdString() << ", the file's "
                              << ident.toStdString();
            }
        }
        QDirIterator it(
            tree(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(tree()).relativeFilePath(it.next());
            if (!named.contains(path)) {
                ++found;
                ADD_FAILURE() << "a file without its row: " << path.toStdString();
            }
        }
        return found;
    }

    RowOnDisk rowOf(const QUuid& id)
    {
        for (const RowOnDisk& row : rows()) {
            if (row.id == id)
                return row;
        }
        return {};
    }

    // The sweep flushes files hundreds of times: in memory where the system
    // offers a file system there.
    static QString memoryFolder()
    {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        return (shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath())
            + QStringLiteral("/ecgfaults-XXXXXX");
    }

    FaultInjection m_faults;
    QTemporaryDir m_store { memoryFolder() };
    LogCapture m_quiet;
};

// The texts a failed answer names its cause with.
bool carriesAReason(const QString& message, int error)
{
    const QStringList reasons = error == EIO
        ? QStringList { QStringLiteral("disk I/O error"),
              QString::fromLocal8Bit(std::strerror(EIO)) }
        : QStringList { QStringLiteral("database or disk is full"),
              QStringLiteral("disk I/O error"), QString::fromLocal8Bit(std::strerror(ENOSPC)) };
    for (const QString& reason : reasons) {
        if (message.contains(reason))
            return true;
    }
    return false;
}

} // namespace

TEST_F(LocalStorageFaultSweep, EveryCallOfASaveOverwriteAndRemovalFailsWithoutLosingAgreement)
{
    quint32 seed = 20261217u;
    QList<ECGIndex> stored;
    const auto topUp = [&] {
        while (stored.size() < 3) {
            const StorageOutcome outcome = settled(
                m_storage->saveDocumentAsync(recording(seed, QStringLiteral("P%1").arg(seed))));
            ++seed;
            ASSERT_TRUE(outcome.completed) << outcome.message.toStdString();
            stored.append(outcome.data.value<ECGIndex>());
        }
    };

    int callPoints = 0;
    int injected[2] = { 0, 0 };
    int inDatabase = 0;
    int inFiles = 0;
    int disagreementsFound = 0;
    int answersWithoutReason = 0;
    int lostRecords = 0;
    // Answered ok without all of its effect, or failed with some of it.
    int halfDone = 0;
    QSet<QByteArray> failedFileCalls;
    for (const bool onward : { false, true }) {
        for (const Operation operation : { Operation::Save, Operation::Overwrite,
                 Operation::OverwriteUnmarked, Operation::Removal, Operation::Opening }) {
            for (const int error : { EIO, ENOSPC }) {
                for (int point = 1;; ++point) {
                    SCOPED_TRACE(std::string(nameOf(operation)) + ", "
                        + (error == EIO ? "EIO" : "ENOSPC") + (onward ? " from call " : " at call ")
                        + std::to_string(point));
                    topUp();
                    if (HasFatalFailure())
                        return;
                    m_quiet.clear();
                    const ECGIndex target = stored.first();
                    const QString before = rowOf(target.ecgId()).patientIdent;
                    const QString patient = QStringLiteral("P%1").arg(seed);
                    ECGDocument document = recording(seed++, patient);
                    if (operation == Operation::OverwriteUnmarked)
                        sql(QStringLiteral(
                            "UPDATE Ecg SET StorageFileChecksum = NULL WHERE Id = '%1'")
                                .arg(target.ecgId().toString()));
                    if (operation != Operation::Save)
                        document.setECGIndex(target);
                    StorageOutcome outcome;
                    if (operation == Operation::Opening) {
                        // The opening finds a committed overwrite waiting
                        // beside its stored file, and tidies it.
                        m_faults.failFileCall("rename", EIO);
                        outcome = settled(m_storage->saveDocumentAsync(document));
                        m_faults.disarm();
                        ASSERT_TRUE(outcome.completed) << outcome.message.toStdString();
                    }

                    if (onward)
                        m_faults.armFrom(point, error);
                    else
                        m_faults.arm(point, error);
                    if (operation == Operation::Opening)
                        reopen();
                    else if (operation == Operation::Removal)
                        outcome = settled(m_storage->removeDocumentAsync(target));
                    else
                        outcome = settled(m_storage->saveDocumentAsync(document));
                    m_faults.disarm();
                    const bool hit = m_faults.injected();
                    if (hit) {
                        ++callPoints;
                        ++injected[error == EIO ? 0 : 1];
                        ++(m_faults.where() == FaultInjection::Where::Database ? inDatabase
                                                                               : inFiles);
                        if (m_faults.where() == FaultInjection::Where::Files)
                            failedFileCalls.insert(m_faults.fileCall());
                    }
                    if (!outcome.completed && !carriesAReason(outcome.message, error)) {
                        ++answersWithoutReason;
                        ADD_FAILURE()
                            << "a failure without its reason: " << outcome.message.toStdString();
                    }

                    reopen();
                    const int disagreeing = disagreements();
                    disagreementsFound += disagreeing;
                    const RowOnDisk after = rowOf(target.ecgId());
                    const auto expectThat = [&](bool holds, int& counter, const char* what) {
                        if (!holds) {
                            ++counter;
                            ADD_FAILURE() << what;
                        }
                    };
                    switch (operation) {
                    case Operation::Save: {
                        const int patientRows = call([patient] {
                            QSqlQuery query(connection());
                            query.exec(
                                QStringLiteral("SELECT COUNT(*) FROM Patient WHERE Ident = '%1'")
                                    .arg(patient));
                            return query.next() ? query.value(0).toInt() : -1;
                        });
                        if (outcome.completed) {
                            const RowOnDisk saved = rowOf(outcome.data.value<ECGIndex>().ecgId());
                            expectThat(saved.patientIdent == patient, halfDone,
                                "a save answered ok is not stored");
                            // The tree stays small, so every check reads every file.
                            EXPECT_TRUE(settled(
                                m_storage->removeDocumentAsync(outcome.data.value<ECGIndex>()))
                                            .completed);
                        } else {
                            expectThat(patientRows == 0, halfDone, "a failed save left its rows");
                        }
                        break;
                    }
                    case Operation::Opening:
                        // The overwrite was answered "stored" before.
                        expectThat(
                            !after.id.isNull(), lostRecords, "the overwritten record is gone");
                        if (after.id.isNull())
                            stored.removeFirst();
                        else
                            expectThat(after.patientIdent == patient, halfDone,
                                "an overwrite answered ok keeps the earlier patient");
                        break;
                    case Operation::Overwrite:
                    case Operation::OverwriteUnmarked:
                        expectThat(
                            !after.id.isNull(), lostRecords, "the overwritten record is gone");
                        if (after.id.isNull())
                            stored.removeFirst();
                        else if (outcome.completed)
                            expectThat(after.patientIdent == patient, halfDone,
                                "an overwrite answered ok keeps the earlier patient");
                        else
                            expectThat(after.patientIdent == before, halfDone,
                                "an overwrite answered as failed is stored");
                        break;
                    case Operation::Removal:
                        if (outcome.completed) {
                            expectThat(
                                after.id.isNull(), halfDone, "a removal answered ok left the row");
                            stored.removeFirst();
                        } else {
                            expectThat(!after.id.isNull(), lostRecords,
                                "a failed removal lost the record");
                            if (after.id.isNull())
                                stored.removeFirst();
                        }
                        break;
                    }
                    if (disagreeing > 0) {
                        // Each run starts from rows and files that agree.
                        sql(QStringLiteral("DELETE FROM Ecg"));
                        QDir(tree()).removeRecursively();
                        stored.clear();
                    }
                    if (!hit) {
                        // The operation made fewer calls than this one: every
                        // call of it has failed once.
                        EXPECT_TRUE(outcome.completed) << outcome.message.toStdString();
                        break;
                    }
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
    std::printf("fault sweep: %d call points (%d in the database, %d in the record files), "
                "EIO %d, ENOSPC %d; rows and files disagreeing %d, lost records %d, half done %d, "
                "failures without reason %d\n",
        callPoints, inDatabase, inFiles, injected[0], injected[1], disagreementsFound, lostRecords,
        halfDone, answersWithoutReason);
    EXPECT_EQ(disagreementsFound, 0);
    EXPECT_EQ(lostRecords, 0);
    EXPECT_EQ(halfDone, 0);
    EXPECT_EQ(answersWithoutReason, 0);
    EXPECT_GT(inDatabase, 0);
    EXPECT_GT(inFiles, 0);
    // The new record's claim of its name and the put over it were among them.
    for (const char* reached : { "claim", "lstat", "rename", "remove", "create", "write", "sync" })
        EXPECT_TRUE(failedFileCalls.contains(reached)) << reached;
}

// An overwrite committed in the database whose file cannot be renamed into
// place is stored: while renames keep failing a load reads the committed file
// where it waits, the first load that can puts it in place, and the next
// opening finds the same.
TEST_F(LocalStorageFaultSweep, ACommittedOverwriteWhoseRenameFailsIsTheRecordAtOnce)
{
    const StorageOutcome first
        = settled(m_storage->saveDocumentAsync(recording(1, QStringLiteral("P-before"))));
    ASSERT_TRUE(first.completed) << first.message.toStdString();
    const ECGIndex index = first.data.value<ECGIndex>();
    ECGDocument document = recording(2, QStringLiteral("P-after"));
    document.setECGIndex(index);
    const auto loadedPatient = [&] {
        const StorageOutcome loaded = settled(m_storage->loadDocumentAsync(index));
        EXPECT_TRUE(loaded.completed) << loaded.message.toStdString();
        return loaded.data.value<ECGDocument>().patientRecord().ident();
    };

    m_faults.failFileCall("rename", EIO);
    const StorageOutcome overwrite = settled(m_storage->saveDocumentAsync(document));
    EXPECT_TRUE(overwrite.completed) << overwrite.message.toStdString();
    EXPECT_EQ(overwrite.data.value<ECGIndex>(), index);
    EXPECT_EQ(loadedPatient(), QStringLiteral("P-after"));
    const QString path = tree() + QLatin1Char('/') + rowOf(index.ecgId()).path;
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".part")));

    m_faults.disarm();
    EXPECT_EQ(loadedPatient(), QStringLiteral("P-after"));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
    EXPECT_EQ(disagreements(), 0);

    reopen();
    EXPECT_EQ(loadedPatient(), QStringLiteral("P-after"));
    EXPECT_EQ(disagreements(), 0);
}

// A new record whose file cannot be renamed into place after its COMMIT: its
// rows are taken back before its file goes, and when they cannot be (the
// database fails too) the record is stored and its file waits for the next
// load or opening. Either way no row is left without its file.
TEST_F(LocalStorageFaultSweep, ANewRecordWhoseRenameFailsIsTakenBackWholeOrStored)
{
    for (const bool takeBackFails : { false, true }) {
        SCOPED_TRACE(takeBackFails ? "the take-back fails too" : "the take-back succeeds");
        const QString patient = takeBackFails ? QStringLiteral("P-kept") : QStringLiteral("P-gone");
        m_faults.failFileCall("rename", EIO, takeBackFails);
        const StorageOutcome saved = settled(m_storage->saveDocumentAsync(recording(3, patient)));
        m_faults.disarm();
        EXPECT_EQ(saved.completed, takeBackFails) << saved.message.toStdString();
        if (!takeBackFails) {
            EXPECT_TRUE(carriesAReason(saved.message, EIO)) << saved.message.toStdString();
        }
        if (takeBackFails) {
            const StorageOutcome loaded
                = settled(m_storage->loadDocumentAsync(saved.data.value<ECGIndex>()));
            ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
            EXPECT_EQ(loaded.data.value<ECGDocument>().patientRecord().ident(), patient);
        }
        reopen();
        EXPECT_EQ(disagreements(), 0);
        int kept = 0;
        for (const RowOnDisk& row : rows())
            kept += row.patientIdent == patient ? 1 : 0;
        EXPECT_EQ(kept, takeBackFails ? 1 : 0);
    }
}

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

// An overwrite committed in the database whose file could not be renamed
// into place waits beside the stored file. One read error on that waiting
// file, on each road that asks for it, must not make it count as absent: the
// load, the next overwrite and the removal fail with the system's reason,
// the opening leaves it, and it is neither removed nor replaced. The next
// load then shows the committed content, which a save of it and a restart
// keep.
TEST_F(LocalStorageFaultSweep, AWaitingCommittedFileThatFailsOneReadIsNeverTakenForAbsent)
{
    enum class Road { Load, Overwrite, Removal, Opening };
    struct Case
    {
        const char* name;
        Road road;
        const char* failure;
    };
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    const auto load = [this](const ECGIndex& index) {
        const StorageOutcome loaded = settled(m_storage->loadDocumentAsync(index));
        EXPECT_TRUE(loaded.completed) << loaded.message.toStdString();
        return loaded.data.value<ECGDocument>();
    };
    quint32 seed = 100;
    for (const Case& c : {
             Case { "the next load", Road::Load, "Не удалось получить ЭКГ" },
             Case { "the next overwrite", Road::Overwrite, "Невозможно сохранить файл!" },
             Case { "a removal", Road::Removal, "Не удалось удалить ЭКГ!" },
             Case { "the next opening", Road::Opening, "" },
         }) {
        SCOPED_TRACE(c.name);
        const QString before = QStringLiteral("P-before-%1").arg(seed);
        const QString after = QStringLiteral("P-after-%1").arg(seed);
        const StorageOutcome first = settled(m_storage->saveDocumentAsync(recording(seed++, before)));
        ASSERT_TRUE(first.completed) << first.message.toStdString();
        const ECGIndex index = first.data.value<ECGIndex>();
        ECGDocument overwrite = recording(seed++, after);
        overwrite.setECGIndex(index);
        m_faults.failFileCall("rename", EIO);
        const StorageOutcome stored = settled(m_storage->saveDocumentAsync(overwrite));
        m_faults.disarm();
        ASSERT_TRUE(stored.completed) << stored.message.toStdString();
        const QString file = tree() + QLatin1Char('/') + rowOf(index.ecgId()).path;
        const QString part = file + QStringLiteral(".part");
        const QByteArray waiting = bytesOf(part);
        ASSERT_FALSE(waiting.isEmpty());
        const QByteArray storedBytes = bytesOf(file);
        ASSERT_EQ(rowOf(index.ecgId()).checksum, md5Of(waiting));

        StorageOutcome outcome;
        m_faults.failNextFileCall("read", EIO);
        switch (c.road) {
        case Road::Load:
            outcome = settled(m_storage->loadDocumentAsync(index));
            break;
        case Road::Overwrite: {
            ECGDocument another = recording(seed++, QStringLiteral("P-other"));
            another.setECGIndex(index);
            outcome = settled(m_storage->saveDocumentAsync(another));
            break;
        }
        case Road::Removal:
            outcome = settled(m_storage->removeDocumentAsync(index));
            break;
        case Road::Opening:
            reopen();
            break;
        }
        m_faults.disarm();
        EXPECT_EQ(m_faults.fileCall(), QByteArray("read"));
        if (c.road != Road::Opening) {
            EXPECT_FALSE(outcome.completed);
            EXPECT_EQ(outcome.message, QString::fromUtf8(c.failure) + QLatin1Char('\n') + ioError);
        }
        EXPECT_EQ(md5Of(bytesOf(part)), md5Of(waiting));
        EXPECT_EQ(md5Of(bytesOf(file)), md5Of(storedBytes));
        EXPECT_EQ(rowOf(index.ecgId()).checksum, md5Of(waiting));

        ECGDocument shown = load(index);
        EXPECT_EQ(shown.patientRecord().ident(), after);
        EXPECT_FALSE(QFileInfo::exists(part));
        PatientRecord patient = shown.patientRecord();
        patient.setFamilyName(QStringLiteral("Edited"));
        shown.setPatientRecord(patient);
        const StorageOutcome edited = settled(m_storage->saveDocumentAsync(shown));
        EXPECT_TRUE(edited.completed) << edited.message.toStdString();
        reopen();
        const ECGDocument kept = load(index);
        EXPECT_EQ(kept.patientRecord().ident(), after);
        EXPECT_EQ(kept.patientRecord().familyName(), QStringLiteral("Edited"));
        EXPECT_EQ(disagreements(), 0);
    }
}

// A stored file that is there but fails its read fails the load, and an
// overwrite that must read it first (of a row written without the digest of
// its file), with the system's reason; nothing of the record changes. A file
// that cannot even be looked at (a link that loops) is no missing one either.
TEST_F(LocalStorageFaultSweep, AStoredFileThatFailsItsReadFailsTheLoadAndTheOverwrite)
{
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    const StorageOutcome first
        = settled(m_storage->saveDocumentAsync(recording(1, QStringLiteral("P-stored"))));
    ASSERT_TRUE(first.completed) << first.message.toStdString();
    const ECGIndex index = first.data.value<ECGIndex>();
    const QString file = tree() + QLatin1Char('/') + rowOf(index.ecgId()).path;
    const QByteArray storedBytes = bytesOf(file);

    m_faults.failNextFileCall("read", EIO);
    const StorageOutcome loaded = settled(m_storage->loadDocumentAsync(index));
    EXPECT_FALSE(loaded.completed);
    EXPECT_EQ(loaded.message, QStringLiteral("Не удалось получить ЭКГ\n") + ioError);

    sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = NULL WHERE Id = '%1'")
            .arg(index.ecgId().toString()));
    ECGDocument overwrite = recording(2, QStringLiteral("P-new"));
    overwrite.setECGIndex(index);
    m_faults.failNextFileCall("read", EIO);
    const StorageOutcome saved = settled(m_storage->saveDocumentAsync(overwrite));
    m_faults.disarm();
    EXPECT_FALSE(saved.completed);
    EXPECT_EQ(saved.message, QStringLiteral("Не удалось сохранить ЭКГ!\n") + ioError);
    EXPECT_EQ(md5Of(bytesOf(file)), md5Of(storedBytes));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
    EXPECT_TRUE(rowOf(index.ecgId()).checksum.isEmpty());

    const QString aside = file + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(file, aside));
    ASSERT_TRUE(QFile::link(file, file));
    EXPECT_EQ(settled(m_storage->loadDocumentAsync(index)).message,
        QStringLiteral("Не удалось получить ЭКГ\n") + QString::fromLocal8Bit(std::strerror(ELOOP)));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(aside, file));

    const StorageOutcome again = settled(m_storage->loadDocumentAsync(index));
    ASSERT_TRUE(again.completed) << again.message.toStdString();
    EXPECT_EQ(again.data.value<ECGDocument>().patientRecord().ident(), QStringLiteral("P-stored"));
}

// The same recording saved twice as a new record (same device, same second:
// the second takes the next counter). Each look the second save takes at a
// file fails once in turn: a name that cannot be looked at is never taken
// for a free one, so the first record's file is never replaced, and the
// first record still opens its own recording. The second save is stored
// under a name of its own, or fails with the system's reason.
TEST_F(LocalStorageFaultSweep, ANewRecordsNameWhoseLookFailsNeverReplacesAnotherFile)
{
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    const StorageOutcome first
        = settled(m_storage->saveDocumentAsync(recording(1, QStringLiteral("P-first"))));
    ASSERT_TRUE(first.completed) << first.message.toStdString();
    const ECGIndex firstIndex = first.data.value<ECGIndex>();
    const QString firstFile = tree() + QLatin1Char('/') + rowOf(firstIndex.ecgId()).path;
    const QString firstDigest = md5Of(bytesOf(firstFile));
    ASSERT_FALSE(bytesOf(firstFile).isEmpty());

    int failedLooks = 0;
    int failedSaves = 0;
    for (int look = 1;; ++look) {
        SCOPED_TRACE("look " + std::to_string(look));
        const QString patient = QStringLiteral("P-second-%1").arg(look);
        m_faults.failFileCallNumber({ "stat", "lstat" }, look, EIO);
        const StorageOutcome second = settled(m_storage->saveDocumentAsync(recording(2, patient)));
        m_faults.disarm();
        if (!m_faults.injected()) {
            EXPECT_TRUE(second.completed) << second.message.toStdString();
            break;
        }
        ++failedLooks;
        EXPECT_EQ(md5Of(bytesOf(firstFile)), firstDigest);
        const StorageOutcome loaded = settled(m_storage->loadDocumentAsync(firstIndex));
        ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
        EXPECT_EQ(loaded.data.value<ECGDocument>().patientRecord().ident(), QStringLiteral("P-first"));
        if (second.completed) {
            const ECGIndex index = second.data.value<ECGIndex>();
            EXPECT_NE(rowOf(index.ecgId()).path, rowOf(firstIndex.ecgId()).path);
            const StorageOutcome again = settled(m_storage->loadDocumentAsync(index));
            EXPECT_EQ(again.data.value<ECGDocument>().patientRecord().ident(), patient);
            EXPECT_TRUE(settled(m_storage->removeDocumentAsync(index)).completed);
        } else {
            ++failedSaves;
            EXPECT_TRUE(second.message.endsWith(QLatin1Char('\n') + ioError))
                << second.message.toStdString();
        }
        EXPECT_EQ(disagreements(), 0);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(failedLooks, 0);
    // The look at the first record's name is among them.
    EXPECT_GT(failedSaves, 0);
    reopen();
    EXPECT_EQ(disagreements(), 0);
    EXPECT_EQ(md5Of(bytesOf(firstFile)), firstDigest);
}

// A file that appears at a new record's name is never replaced and never
// named by the new row: one there before the name is claimed (a look could
// not see it when the name was chosen) sends the record to the next free
// name; one that replaces the claim before the record's file is put over it
// fails the save with the system's reason, its rows taken back.
TEST_F(LocalStorageFaultSweep, AFileAtANewRecordsNameIsKeptAndNeverNamedByItsRow)
{
    const StorageOutcome first
        = settled(m_storage->saveDocumentAsync(recording(1, QStringLiteral("P-first"))));
    ASSERT_TRUE(first.completed) << first.message.toStdString();
    // The second record of this device and second is named with counter 1.
    const QString dated = QStringLiteral("2025/01/02/03/");
    ASSERT_EQ(rowOf(first.data.value<ECGIndex>().ecgId()).path,
        dated + QStringLiteral("F1-0245-0000.iecg"));
    const QString taken = tree() + QLatin1Char('/') + dated + QStringLiteral("F1-0245-0001.iecg");
    const QByteArray foreign("another file, already at the name");

    struct Case
    {
        const char* name;
        bool overTheClaim;
    };
    for (const Case& c : { Case { "before the claim", false }, Case { "over the claim", true } }) {
        SCOPED_TRACE(c.name);
        bool planted = false;
        bool claimed = false;
        const auto plant = [&] {
            // Written beside and renamed: a file of its own at the name.
            const QString beside = taken + QStringLiteral(".elsewhere");
            QFile file(beside);
            planted = file.open(QIODevice::WriteOnly) && file.write(foreign) == foreign.size();
            file.close();
            planted = planted && std::rename(QFile::encodeName(beside).constData(),
                                     QFile::encodeName(taken).constData())
                    == 0;
        };
        call([&] {
            m_files->setFaultHookForTesting([&](const char* name) {
                if (planted)
                    return 0;
                if (!c.overTheClaim && std::strcmp(name, "claim") == 0)
                    plant();
                else if (c.overTheClaim && claimed)
                    plant();
                claimed = claimed || std::strcmp(name, "claim") == 0;
                return 0;
            });
        });
        const QString patient = QStringLiteral("P-second-%1").arg(int(c.overTheClaim));
        const StorageOutcome second = settled(m_storage->saveDocumentAsync(recording(2, patient)));
        call([this] { m_files->setFaultHookForTesting(m_faults.fileHook()); });
        ASSERT_TRUE(planted);
        EXPECT_EQ(bytesOf(taken), foreign);
        if (c.overTheClaim) {
            EXPECT_FALSE(second.completed);
            EXPECT_EQ(second.message,
                QStringLiteral("Невозможно сохранить файл!\n")
                    + QString::fromLocal8Bit(std::strerror(EEXIST)));
            EXPECT_EQ(rows().size(), 1);
        } else {
            ASSERT_TRUE(second.completed) << second.message.toStdString();
            const ECGIndex index = second.data.value<ECGIndex>();
            EXPECT_EQ(rowOf(index.ecgId()).path, dated + QStringLiteral("F1-0245-0002.iecg"));
            const StorageOutcome loaded = settled(m_storage->loadDocumentAsync(index));
            ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
            EXPECT_EQ(loaded.data.value<ECGDocument>().patientRecord().ident(), patient);
            EXPECT_TRUE(settled(m_storage->removeDocumentAsync(index)).completed);
        }
        reopen();
        EXPECT_EQ(bytesOf(taken), foreign);
        ASSERT_TRUE(QFile::remove(taken));
        EXPECT_EQ(disagreements(), 0);
    }
}

// Each look a removal takes at a file fails once in turn. A look that could
// not tell whether the record's file is there never counts as "already
// gone": the removal then fails with the system's reason and keeps the row
// and the file; one that goes through removes both.
TEST_F(LocalStorageFaultSweep, ARemovalWhoseLookFailsAnswersWithItsReasonAndKeepsRowAndFile)
{
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    int failedLooks = 0;
    int failedRemovals = 0;
    for (int look = 1;; ++look) {
        SCOPED_TRACE("look " + std::to_string(look));
        const QString patient = QStringLiteral("P-%1").arg(look);
        const StorageOutcome saved
            = settled(m_storage->saveDocumentAsync(recording(quint32(look), patient)));
        ASSERT_TRUE(saved.completed) << saved.message.toStdString();
        const ECGIndex index = saved.data.value<ECGIndex>();
        const QString file = tree() + QLatin1Char('/') + rowOf(index.ecgId()).path;
        const QByteArray bytes = bytesOf(file);

        m_faults.failFileCallNumber({ "stat", "lstat" }, look, EIO);
        const StorageOutcome removal = settled(m_storage->removeDocumentAsync(index));
        m_faults.disarm();
        const bool hit = m_faults.injected();
        if (removal.completed) {
            EXPECT_TRUE(rowOf(index.ecgId()).id.isNull());
            EXPECT_FALSE(QFileInfo::exists(file));
        } else {
            ++failedRemovals;
            EXPECT_EQ(removal.message, QStringLiteral("Не удалось удалить ЭКГ!\n") + ioError);
            EXPECT_FALSE(rowOf(index.ecgId()).id.isNull());
            EXPECT_EQ(bytesOf(file), bytes);
            EXPECT_TRUE(settled(m_storage->removeDocumentAsync(index)).completed);
        }
        // A removed record's file moved aside whose removal after the COMMIT
        // could not look at its path goes at the next opening.
        reopen();
        EXPECT_EQ(disagreements(), 0);
        if (!hit)
            break;
        ++failedLooks;
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(failedLooks, 0);
    EXPECT_GT(failedRemovals, 0);
}

// A file system that refuses the flag of renameat2 (EINVAL), with hard links
// refused too (EPERM, as on a FUSE mount of vfat) or working (as on NFS):
// new records are stored, overwritten and removed as anywhere else, no file
// ever has two names, and no hard link is made.
TEST_F(LocalStorageFaultSweep, ANewRecordIsStoredWhereTheFileSystemRefusesTheFlagAndHardLinks)
{
    struct Case
    {
        const char* name;
        linkrefusal::Refused refused;
    };
    const Case cases[] = {
        { "no flag, no hard links", linkrefusal::Refused::NoReplaceFlagAndLinks },
        { "no flag, hard links", linkrefusal::Refused::NoReplaceFlag },
    };
    const auto singleNames = [this] {
        QDirIterator it(tree(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            struct stat info {};
            const QString path = it.next();
            EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
            EXPECT_EQ(info.st_nlink, nlink_t(1)) << path.toStdString();
        }
    };
    quint32 seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linkrefusal::refuse(c.refused);
        const QString patient = QStringLiteral("P-fs-%1").arg(seed);
        const StorageOutcome saved = settled(m_storage->saveDocumentAsync(recording(seed++, patient)));
        ASSERT_TRUE(saved.completed) << saved.message.toStdString();
        const ECGIndex index = saved.data.value<ECGIndex>();
        singleNames();
        const StorageOutcome loaded = settled(m_storage->loadDocumentAsync(index));
        ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
        EXPECT_EQ(loaded.data.value<ECGDocument>().patientRecord().ident(), patient);

        ECGDocument overwrite = recording(seed++, patient);
        overwrite.setECGIndex(index);
        EXPECT_TRUE(settled(m_storage->saveDocumentAsync(overwrite)).completed);
        singleNames();
        EXPECT_EQ(disagreements(), 0);
        EXPECT_TRUE(settled(m_storage->removeDocumentAsync(index)).completed);
        reopen();
        EXPECT_EQ(disagreements(), 0);
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(linkrefusal::linkCalls(), 0);
        linkrefusal::refuse(linkrefusal::Refused::Nothing);
    }
}
