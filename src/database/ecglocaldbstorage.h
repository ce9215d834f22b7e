#pragma once

#include "database/dbdevice.h"
#include "database/dbdevicemodel.h"
#include "database/dbecg.h"
#include "database/dbmedicalrecord.h"
#include "database/dborganizationdivision.h"
#include "database/dbpatient.h"
#include "database/ecgdbstorage.h"
#include "model/devicerecord.h"
#include "model/patientrecord.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>

class DBAuthenticatedAccountSource;
class ECGDatabaseService;
class ECGDBFileStorage;

// The storage of the running system: stored records are rows of the database
// service plus one record file each in the file store's dated tree. Every
// operation runs in the database thread, where the service, the file store and
// the account source live too; none of them is owned.
//
// A save is one transaction: the organisation, user, patient, medical record,
// device model, division, device and Ecg rows are written together and every
// write is checked. The record file is written beside its name first
// ("<name>.part"), the transaction commits, and only then the file is renamed
// into place; a failure before the commit rolls the rows back and discards the
// new file. So a stored row always finds its file (a rename interrupted by a
// crash is finished by the file store the next time it answers for the path)
// and a record file always has its row. A removal deletes the row with the
// file moved aside, commits and only then removes the file; a failed COMMIT
// is rolled back, saves' too, and leaves row and file as they were. Every
// save writes the digest of its new file into the Ecg row (an overwrite, in
// the transaction that writes its rows), so at opening a ".part" a crash left
// is put in place only when it is the file of a committed save, and removed
// otherwise: the stored file stays the last one confirmed. A row whose path
// leads out of the tree loads with its own message and is removed without
// touching any file. When the database cannot be opened or read, the opening
// says so by unavailable() and failed answers carry "База данных
// недоступна: " with the reason.
//
// A statement of a save, overwrite or removal that fails abandons it whole,
// whether the engine rolled back that statement alone or ended the whole
// transaction: nothing of it is committed and its new file goes. A failed
// answer gives the engine's or the system's reason on a line after its text
// ("Не удалось сохранить ЭКГ!\n<database file>: database or disk is full",
// "Невозможно сохранить файл!\nNo space left on device"). A save is
// answered "failed" only when nothing of it stays committed: an overwrite
// committed in the database whose file could not be renamed into place is
// stored, its file waiting beside the stored one (a load reads it there, and
// the next load, write or opening puts it in place); a new record's rows are
// taken back first and its file removed only after, and when they cannot be
// taken back the record is stored in the same way. A stored file, or a file
// waiting beside it, that is there but cannot be read is never taken for a
// missing one: the load, overwrite or removal that needs it fails with the
// system's reason, nothing removes or replaces it, and the opening leaves it
// for a later one.
// The tidying of unfinished files at opening runs only in the program that
// holds the data folder's write lock; a program that does not hold it (a
// second program started on the folder, or one that could not make the lock
// file) reads records, refuses saves and removals, and says so by
// openedReadOnly() and readOnlyReason(). It takes the lock once it is free,
// when a road that is to write calls takeWriteLock() or before its next
// write, and from then on writes and tidies as the first program does; a
// read after the lock was taken opens the database for writing first.
// takeWriteLock() never waits: a lock it cannot take at once (a young empty
// lock file) is taken by the database thread; isReadOnly() only answers. The
// journal of a write a crash cut short keeps every read failing until a
// program that may write rolls it back: the service rolls it back when
// nobody holds the lock, else the holder does, and meanwhile a failed read
// says so with the lock's and the engine's reason.
//
// The ident of a new record is its device's serial followed by the device's
// earlier record count (ECGIndex::createFromStandard); a count already used
// moves on to the next one, and a UUID already used (idents cut at 16 bytes)
// is replaced by a random one.
class ECGLocalDBStorage : public ECGDBStorage
{
    Q_OBJECT
public:
    ECGLocalDBStorage(ECGDatabaseService* service, ECGDBFileStorage* fileStorage,
        DBAuthenticatedAccountSource* accountSource, QObject* parent = nullptr);
    ~ECGLocalDBStorage() override;

    // The process-wide storage over SQLiteECGDatabaseService::instance(),
    // ECGDBDefaultFileStorage::instance() and DefaultDBAccountSource::Instance(),
    // created without a parent on the first call and never deleted here.
    static ECGLocalDBStorage* instance();

    // "Now" for the Received and Created columns; the local clock unless a
    // test sets another. Set before the storage runs work.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);

    // A self-test of the service, in the database thread: finds or inserts a
    // sample row of every table and lists every table to the debug log.
    void testDatabase();

public slots:
    bool isReadOnly() const override;
    bool takeWriteLock() override;
    QString readOnlyReason() const override;

protected:
    void doOpen() override;
    void doClose() override;
    void doSearchECG(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
        bool sortDescending, ECGDBStorageResponse* pResponse) override;
    // One page through the service's offset and limit; no count.
    void doSearchPage(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
        bool sortDescending, int offset, int limit, ECGDBStorageResponse* pResponse) override;
    void doGetImportedFileIndexAsync(QString checksum, ECGDBStorageResponse* pResponse) override;
    void doLoadDocumentAsync(ECGIndex index, ECGDBStorageResponse* pResponse) override;
    void doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse) override;
    void doRemoveDocument(ECGIndex index, ECGDBStorageResponse* pResponse) override;
    void doGetAllUsersAsync(ECGDBStorageResponse* pResponse) override;
    void doGetAllDevicesAsync(ECGDBStorageResponse* pResponse) override;
    void doGenerateRandomAsync(int numDocuments, ECGDBStorageResponse* pResponse) override;

private:
    // The save-completion protocol (the save plan and the writing of its
    // rows, saveDocument, takeBackNewRows, stampStoredFile, settleKeptFile
    // and tidyLeftovers) is implemented in ecglocalstoragesave.cpp.

    // What a save writes, step by step; the rows and ident that the Ecg row
    // is built from.
    struct SavePlan;

    // The row helpers return the row as the service's insert returned it (a
    // found model as found); a null Id coming back means the write failed.
    // `created` (when given) tells whether the patient is new.
    DBPatient getOrAddPatient(const PatientRecord& record, bool* created = nullptr);
    DBMedicalRecord getOrAddMedicalRecord(const QUuid& medicalRecordId, const QUuid& organizationId,
        const QUuid& authorId, const QUuid& patientId, bool diagnosticComplete);
    DBOrganizationDivision getOrAddOrganizationDivision(
        const QUuid& organizationId, const QUuid& divisionId, const QString& divisionName);
    DBDeviceModel getOrAddDeviceModel(const QString& modelName);
    DBDevice getOrAddDevice(const QUuid& deviceId, const QUuid& divisionId, const QUuid& modelId,
        const DeviceRecord& record);
    // One random record's rows without a record file (test data), inside the
    // caller's transaction.
    void generateRandomDocument();

    // Steps shared by a save and the test data: the organisation and user
    // rows (plan's organisation and account come in as the account source
    // gave them), the patient, medical record, model, division and device
    // rows, and the ident. False (with the failure text) when a row could not
    // be written.
    bool writeRows(const ECGDocument& document, SavePlan& plan, QString& failure);
    // The ident of a record that has none yet: the device's serial and the
    // first count whose ident no row uses.
    QString newIdent(const DBDevice& device);
    // The UUID of a new row: `preferred` unless null or used, then the UUID
    // made from the ident unless used, else a random one.
    QUuid newEcgId(const QUuid& preferred, const QString& ident);
    // Writes the Ecg row and checks that it is stored as written.
    bool writeEcg(const DBEcg& row, DBEcg& stored);

    bool saveDocument(ECGDocument document, ECGIndex& stored, QString& failure);
    // After a new record's rows were committed and its file could not be
    // renamed into place: removes the rows the save added in a transaction
    // of its own. False (logged) when they stay committed.
    bool takeBackNewRows(const QUuid& ecgId, const SavePlan& plan);
    bool removeDocument(const ECGIndex& index, QString& failure);
    // Whose record the file of a stored row holds, as far as the file tells.
    enum class FileRecord : quint8 {
        // The row's own: its digest is the row's, or the record it holds
        // carries the row's ident (or no ident at all, or cannot be read as
        // a record: nothing in it names another). A row written before the
        // digest was kept also owns a file whose record carries an ident
        // that no other row of the database has: the release that wrote it
        // kept, in an overwrite by the row's Id, the ident of the record
        // written.
        Own,
        // It holds a record of another ident, and its digest is not the
        // row's (a row without a digest: the ident is another row's):
        // another record's file.
        Other,
        // The file could not be read, or the database could not tell whose
        // ident it carries: which it is is not known.
        Unknown,
    };
    // Where a judgement takes the digest of the file from: read whole, or
    // remembered by the file store for the very file at that name (see
    // ECGDBFileStorage::rememberedCheckSum).
    enum class Digest : quint8 { Read, Remembered };
    // Judges the file at `path` (the row's file, or where it waits) against
    // `row`. `read` is the record already read from it, or null when it is
    // read here. `fileIdent` gets the ident the file carries; `reason` the
    // system's reason with Unknown.
    FileRecord fileRecord(const DBEcg& row, const QString& path, const ECGDocument* read,
        QString& fileIdent, QString& reason, Digest digest = Digest::Read);
    // Whether the file at `path` is `row`'s own, as fileRecord() judges it;
    // otherwise `failure` is `failureText` with the reason (another record's
    // file is logged as refused to `refused`).
    bool holdsOwnRecord(const DBEcg& row, const QString& path, const ECGDocument* read,
        const char* refused, const QString& failureText, QString& failure,
        Digest digest = Digest::Read);

    // At opening: every ".part" the file store holds outside a write is put
    // in place when a row names its path and its digest is the one the row's
    // latest committed save wrote, and removed otherwise. For a row written
    // without a digest (before it was kept), a ".part" that reads as a whole
    // record goes in place. A ".part" of a row that could not be read stays
    // as it is, to be judged when it can.
    void tidyLeftovers();

    bool collaboratorsPresent() const;
    // "База данных недоступна: <reason>" when an operation of the service
    // found the database unusable since the count was `unusableBefore`,
    // else `failure`.
    QString unavailableOr(quint64 unusableBefore, const QString& failure) const;
    // The stored row of the index (by Id, else by ident), or a null row.
    DBEcg storedRow(const ECGIndex& index);
    // The service's reason when it counted a failure since `failuresBefore`,
    // else an empty text.
    QString serviceReason(quint64 failuresBefore) const;
    // Before an overwrite of a row written without the digest of its file:
    // gives the row the digest of the stored file in a transaction of its
    // own, so that the overwrite's leftovers are judged by it. False (with
    // the engine's reason) when the database refused it, and (with the
    // system's reason) when the stored file is there but could not be read.
    bool stampStoredFile(DBEcg row, QString& reason);
    // Where the file of a stored record is, after settleKeptFile.
    enum class KeptFile : quint8 {
        // At its name: nothing committed waits beside it (any more).
        InPlace,
        // The committed file waits at "<path>.part": it could not be renamed.
        Waiting,
        // A "<path>.part" is there but could not be read: whether it is the
        // committed file is not known, so the record cannot be read or
        // written now, and the ".part" stays as it is.
        Unread,
    };
    // Before a load or a write of a stored record: a committed save whose
    // rename failed left its file beside its name ("<path>.part" with the
    // digest the row names); it goes in place now, so that a later failure
    // cannot take it. Waiting and Unread come with the system's reason.
    KeptFile settleKeptFile(const DBEcg& row, QString& reason);
    QDateTime now() const;
    // Before a write: a program that opened the data folder for reading only
    // takes its lock when it has become free, opens the database for writing
    // and tidies what interrupted writes left, as a first program does.
    // False while it still only reads.
    bool becomeWritable();
    // Before a read of a program that only reads: once this program holds
    // the lock (takeWriteLock() took it), or a journal an interrupted write
    // left keeps the reads failing, it becomes writable (see
    // becomeWritable()), which rolls the journal back.
    void catchUpBeforeRead();
    // The answer of a read that failed: `failure`, unless this program only
    // reads and the read met the journal of an interrupted write (counted
    // unusable since `unusableBefore`): then "База данных недоступна: ..."
    // with the lock's reason (why this program does not roll it back) and
    // the engine's.
    QString readFailure(quint64 unusableBefore, const QString& failure) const;

    QPointer<ECGDatabaseService> m_service;
    QPointer<ECGDBFileStorage> m_fileStorage;
    QPointer<DBAuthenticatedAccountSource> m_accountSource;
    Clock m_clock;
    // The database was opened for reading only, the data folder's lock not
    // being held: only reads are answered until the lock is taken.
    std::atomic_bool m_readOnly { false };
    bool m_readOnlyAnnounced = false;
    // takeWriteLock() queued becomeWritable() into the database thread, and
    // it has not run yet.
    std::atomic_bool m_catchUpQueued { false };
};
