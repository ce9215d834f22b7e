#pragma once

#include "database/ecgdatabaseservice.h"
#include "database/sqlbuiltconditions.h"

#include <QIODevice>
#include <QPointer>
#include <QString>

#include <functional>

class GlobalSettingsManager;

class QSqlDatabase;
class QSqlQuery;

// The database service over the SQLite file "ECG.sqlite" in the storage
// folder of the global settings. It keeps one connection, named
// "defaultconnection", made and used in the database thread only; every
// operation fetches it by name and answers its not-open result (see
// ECGDatabaseService) when it is not open. Values always reach SQLite as bound
// parameters. A failing statement writes one debug line: the operation's text,
// the SQL error, "\n". The names rows are found by have their NUL characters
// removed before they are looked up or stored.
//
// The program that opens the data folder first holds its lock file
// ("ECG.sqlite.lock", beside the database) until it ends; a second program
// started on the folder finds it held and opens the database for reading
// only. The holder is judged by an advisory lock on the file that the
// system drops when the program ends, so a file left by a crash (empty or
// not, however old) is taken over. A program that cannot make the file
// reads only too; both take the lock before a later write once it is free.
// A connection that only reads cannot roll back the journal a write cut
// short by a crash left, and no read goes through until it is rolled back:
// when nobody holds the lock (its file could not be made) a short-lived
// connection of this program that may write rolls it back before the next
// operation; while another program holds it, that program does, and
// lockState().journalWaiting tells why the reads fail meanwhile.
// A database made before the Ecg rows kept the digest of their record
// file gets that column at opening, or at the first write that can add it
// (the store may only be read, or another program may hold the database);
// meanwhile its rows read without a digest. A database another program holds
// past the busy time at opening is tried again before each operation, not
// given up.
class SQLiteECGDatabaseService : public ECGDatabaseService
{
    Q_OBJECT
public:
    explicit SQLiteECGDatabaseService(GlobalSettingsManager* settings, QObject* parent = nullptr);

    // The process-wide service over GlobalSettingsManager::instance(), made
    // without a parent on the first call.
    static SQLiteECGDatabaseService* instance();

    // The name of the one connection of the service.
    static QString connectionName();

    // Answers false, like the base (nothing asks it).
    bool isOpen() const override;

    // Kept for the one connection, whichever service object uses it; the
    // counts go on growing when open() makes a new connection.
    quint64 failureCount() const override;
    quint64 unusableCount() const override;
    QString unusableReason() const override;
    QString failureReason() const override;
    // The data folder's lock, kept by DataFolderAccess for the one
    // connection.
    LockState lockState() const override;
    bool takeWriteLock() override;
    bool openForWriting() override;

    // Test seams of the data folder's lock, for every service: what stands
    // for the moment given to a young empty lock file before it is looked at
    // again (a pause of 100 ms while unset), and a hook whose errno (0:
    // none) fails the lock's system call it names: "open" when it makes the
    // lock file, "flock". Empty functions restore the real ones.
    static void setLockPauseForTesting(std::function<void()> pause);
    static void setLockFaultHookForTesting(std::function<int(const char*)> hook);
    // Test seam of the looks an opening takes at the database file and the
    // record tree beside it (whether a missing or empty database file stands
    // beside record files), for every service: a hook whose errno (0: none)
    // fails the call it names ("stat" of the database file, "opendir" and
    // "readdir" of the tree's listing, "lstat" of an entry of unknown kind),
    // as the record file store's fault hook does. An empty function restores
    // the real calls.
    static void setTreeFaultHookForTesting(std::function<int(const char*)> hook);

    // An unusable reason as shown to the user: the refusals of the opening
    // (an emptied or a missing database file beside records or beside a
    // record tree that could not be listed, a database file that could not
    // be looked at) are kept
    // untranslated and read here in the interface language; anything else
    // stays as it is.
    static QString shownReason(QString reason);

    // Test seam: the time a statement waits for another program's lock
    // before it fails, for connections opened later (SQLite's driver
    // default of 5 s while negative).
    void setBusyTimeoutForTesting(int ms) { m_busyTimeoutMs = ms; }

    // Creates the eleven tables where they are missing, then the look-up
    // indexes. Stops at the first table that cannot be made (the ones before
    // it stay) and logs one line for it. False, with "CreateTables: database
    // is not open!", without an open connection.
    bool createTables();

    DBOrganization getOrganization(const QUuid& id) override;
    DBOrganization getOrganization(const QString& name) override;
    QList<DBOrganization> getAllOrganizations() override;
    DBOrganization insertOrganization(const DBOrganization& row) override;
    bool removeOrganization(const QUuid& id) override;

    DBDeviceModel getDeviceModel(const QUuid& id) override;
    DBDeviceModel getDeviceModel(const QString& name) override;
    QList<DBDeviceModel> getAllDeviceModels() override;
    DBDeviceModel insertDeviceModel(const DBDeviceModel& row) override;
    bool removeDeviceModel(const QUuid& id) override;

    DBUserAccount getUserAccount(const QUuid& id) override;
    DBUserAccount getUserAccount(const QString& name) override;
    QList<DBUserAccount> getAllUserAccounts() override;
    DBUserAccount insertUserAccount(const DBUserAccount& row) override;
    bool removeUserAccount(const QUuid& id) override;

    DBOrganizationDivision getOrganizationDivision(const QUuid& id) override;
    DBOrganizationDivision getOrganizationDivision(const QUuid& organizationId,
                                                   const QString& name) override;
    QList<DBOrganizationDivision> getAllOrganizationDivisions(const QUuid& organizationId) override;
    DBOrganizationDivision insertOrganizationDivision(const DBOrganizationDivision& row) override;
    bool removeOrganizationDivision(const QUuid& id) override;

    DBDevice getDevice(const QUuid& id) override;
    DBDevice getDevice(const QUuid& divisionId, const QString& serial) override;
    QList<DBDevice> getAllDevices(const QUuid& divisionId) override;
    DBDevice insertDevice(const DBDevice& row) override;
    bool removeDevice(const QUuid& id) override;
    int getDeviceECGCount(const QUuid& deviceId) override;

    DBPatient getPatient(const QUuid& id) override;
    DBPatient getPatient(const QString& ident) override;
    QList<DBPatient> getAllPatients() override;
    DBPatient insertPatient(const DBPatient& row) override;
    bool removePatient(const QUuid& id) override;

    DBMedicalRecord getMedicalRecord(const QUuid& id) override;
    QList<DBMedicalRecord> getAllMedicalRecords(const QUuid& organizationId) override;
    DBMedicalRecord insertMedicalRecord(const DBMedicalRecord& row) override;
    bool removeMedicalRecord(const QUuid& id) override;

    DBEcg getEcg(const QUuid& id) override;
    // Exact, case-sensitive.
    DBEcg getEcg(const QString& ident) override;
    // The row imported from a file of that checksum, else the row whose
    // current record file has it (a byte copy of a stored file).
    DBEcg getEcgByImportedChecksum(const QString& checksum) override;
    int getEcgCountByStorageFilePath(const QString& path) override;
    DBEcg getEcgByStorageFilePath(const QString& path) override;
    QList<DBEcg> getAllEcgs(const QUuid& organizationId) override;
    // A null CurrentOwnerId and an invalid LastAssigned are stored as NULL;
    // an update keeps the stored ImportedFileChecksum and writes
    // StorageFileChecksum.
    DBEcg insertEcg(const DBEcg& row) override;
    bool removeEcg(const QUuid& id) override;

    DBEcgDiagnosis getDiagnosis(const QUuid& id) override;
    DBEcgDiagnosis getDiagnosis(const QUuid& ecgId, const QUuid& authorId) override;
    // Every diagnosis row; the argument is not used.
    QList<DBEcgDiagnosis> getAllDiagnoses(const QUuid& ecgId) override;
    DBEcgDiagnosis insertDiagnosis(const DBEcgDiagnosis& row) override;
    bool removeDiagnosis(const QUuid& id) override;

    DBImapMailBox getImapMailBox(const QUuid& id) override;
    DBImapMailBox getImapMailBox(const QString& domain, const QString& mailBox) override;
    QList<DBImapMailBox> getAllImapMailBoxes() override;
    DBImapMailBox insertImapMailBox(const DBImapMailBox& row) override;
    bool removeImapMailBox(const QUuid& id) override;

    DBImapMailMessage getImapMailMessage(const QUuid& id) override;
    DBImapMailMessage getImapMailMessage(const QUuid& mailBoxToId, int uidValidity,
                                         int uid) override;
    QList<DBImapMailMessage> getAllImapMailMessages(const QUuid& mailBoxToId) override;
    // An update changes only Processed.
    DBImapMailMessage insertImapMailMessage(const DBImapMailMessage& row) override;
    bool removeImapMailMessage(const QUuid& id) override;

    // By the index's Id, else by its ident; the empty index runs no query.
    ECGDBMetadata getEcgMetadata(const ECGIndex& index) override;
    int getECGMetadataCount(const ECGFullSearchCriteria& criteria) override;
    // The matching rows from `offset` on (none skipped when negative), at
    // most `limit` of them (every one when negative), in the sort field's
    // order and then the order of insertion (row id, in the same direction).
    QList<ECGDBMetadata> searchECGMetadata(const ECGFullSearchCriteria& criteria,
                                           ECGDBMetadataField sortField, bool sortDescending,
                                           int offset, int limit) override;

    bool transaction() override;
    bool commit() override;
    void rollback() override;

    // The browser row of the query's current row, read by column position
    // (the column list of buildMetaDataFieldList()).
    static ECGDBMetadata metadataFromRow(const QSqlQuery& query);

    // The WHERE condition of a metadata search: " (1 = 1) " followed by one
    // clause per criterion that is set, each value in the parameter map
    // (never in the text). Reads nothing but its argument.
    static SQLBuiltConditions buildSearchCriteria(const ECGFullSearchCriteria& criteria);
    // The column list of the metadata queries (columns read by position).
    static QString buildMetaDataFieldList();
    // The joined tables of the metadata queries: a1 Ecg, a2 MedicalRecord,
    // a3 Device, a4 Patient, a5 UserAccount, all left joins.
    static QString buildMetaDataSourceQuery();
    // The text appended after " ORDER BY " for a sort field; empty for None
    // and for values outside the enumeration.
    static QString sortColumn(ECGDBMetadataField field);

    // Test seam: the device that receives the console line of the opening
    // probe (the process's standard output when null). Not owned.
    void setConsoleOutputForTesting(QIODevice* device) { m_console = device; }

public slots:
    // Opens the database once per process: while a connection of the
    // service's name is registered (open or not) it does nothing. With an
    // empty storage path it refuses with a debug line and registers nothing.
    // An empty or missing database file beside a record tree that holds
    // files is not opened (it would be taken for a new database): the
    // database is unusable, with that reason.
    void open() override;
    // Closes the connection; it stays registered, so the service stays
    // closed.
    void close() override;

private:
    void writeConsole(const QString& text);
    // Opens the registered connection, for writing when this program holds
    // or takes the data folder's lock, else for reading only; `first`: the
    // opening of open() (with its console probe). False when the database
    // cannot be opened; no lock is kept then.
    bool openConnection(QSqlDatabase& db, bool first);

    GlobalSettingsManager* m_settings = nullptr;
    QPointer<QIODevice> m_console;
    int m_busyTimeoutMs = -1;
};
