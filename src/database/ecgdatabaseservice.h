#pragma once

#include "database/databaseenumerations.h"
#include "database/dbdevice.h"
#include "database/dbdevicemodel.h"
#include "database/dbecg.h"
#include "database/dbecgdiagnosis.h"
#include "database/dbimapmailbox.h"
#include "database/dbimapmailmessage.h"
#include "database/dbmedicalrecord.h"
#include "database/dborganization.h"
#include "database/dborganizationdivision.h"
#include "database/dbpatient.h"
#include "database/dbuseraccount.h"
#include "database/ecgdbmetadata.h"
#include "database/ecgfullsearchcriteria.h"
#include "database/lockstate.h"
#include "model/ecgindex.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

// The interface through which the local storage reads and writes the
// database, called only in the database thread. Every operation reports
// failure through its result alone:
// - a single-row look-up gives the default row (null Id) when nothing
//   matches, the database is not open or the query fails;
// - a list look-up gives an empty list in those cases;
// - an insert writes the row under its Id (a new random Id when it is null)
//   and returns it as stored; on failure it returns the row as given, so a
//   null Id coming back means the insert failed;
// - a removal returns true when the statement ran, also when no row had the
//   Id, and false when the database is not open or the statement failed.
// The base implementation answers every operation harmlessly without any
// database work; SQLiteECGDatabaseService overrides them all.
class ECGDatabaseService : public QObject
{
    Q_OBJECT
public:
    explicit ECGDatabaseService(QObject* parent = nullptr);

    virtual bool isOpen() const;

    // How the service's operations went, for a caller that must tell a
    // failure from an empty answer: it compares a count before and after its
    // calls. failureCount() counts the operations that could not run their
    // statements (the database not open, a statement refused);
    // unusableCount() those among them that failed because the database
    // cannot be opened, read or written at all (not open, not a database,
    // damaged, unreadable), and unusableReason() says why the latest of these
    // failed: the database file's path and the engine's message. The base:
    // 0, 0 and "".
    virtual quint64 failureCount() const;
    virtual quint64 unusableCount() const;
    virtual QString unusableReason() const;
    // Why the latest of the counted failures failed, in the same form as
    // unusableReason() (the base: "").
    virtual QString failureReason() const;

    // The data folder's lock as one value (see LockState); may be asked from
    // any thread and never waits for the lock file. The base: a default
    // state (not held, not read-only, no reasons).
    virtual LockState lockState() const;
    // May be called from any thread: takes the lock when nobody holds it any
    // more (true when this program holds it then), and never waits: a lock
    // it cannot take at once (a young empty lock file may be another
    // program's between making and locking it) is left to openForWriting().
    // The base: false.
    virtual bool takeWriteLock();
    // In the database thread: takes the lock too, waiting a moment where
    // needed, and opens a database opened for reading only again for
    // writing (which rolls back what an interrupted write left); true when
    // writes may go. The base: false.
    virtual bool openForWriting();

    virtual DBOrganization getOrganization(const QUuid& id);
    virtual DBOrganization getOrganization(const QString& name);
    virtual QList<DBOrganization> getAllOrganizations();
    virtual DBOrganization insertOrganization(const DBOrganization& row);
    virtual bool removeOrganization(const QUuid& id);

    virtual DBDeviceModel getDeviceModel(const QUuid& id);
    virtual DBDeviceModel getDeviceModel(const QString& name);
    virtual QList<DBDeviceModel> getAllDeviceModels();
    // The base answers a default row here (and for user accounts), not the
    // row as given.
    virtual DBDeviceModel insertDeviceModel(const DBDeviceModel& row);
    virtual bool removeDeviceModel(const QUuid& id);

    virtual DBUserAccount getUserAccount(const QUuid& id);
    virtual DBUserAccount getUserAccount(const QString& name);
    virtual QList<DBUserAccount> getAllUserAccounts();
    virtual DBUserAccount insertUserAccount(const DBUserAccount& row);
    virtual bool removeUserAccount(const QUuid& id);

    virtual DBOrganizationDivision getOrganizationDivision(const QUuid& id);
    virtual DBOrganizationDivision getOrganizationDivision(const QUuid& organizationId,
                                                           const QString& name);
    virtual QList<DBOrganizationDivision> getAllOrganizationDivisions(const QUuid& organizationId);
    virtual DBOrganizationDivision insertOrganizationDivision(const DBOrganizationDivision& row);
    virtual bool removeOrganizationDivision(const QUuid& id);

    virtual DBDevice getDevice(const QUuid& id);
    virtual DBDevice getDevice(const QUuid& divisionId, const QString& serial);
    // Every device of every division when divisionId is null.
    virtual QList<DBDevice> getAllDevices(const QUuid& divisionId);
    virtual DBDevice insertDevice(const DBDevice& row);
    virtual bool removeDevice(const QUuid& id);
    virtual int getDeviceECGCount(const QUuid& deviceId);

    virtual DBPatient getPatient(const QUuid& id);
    virtual DBPatient getPatient(const QString& ident);
    virtual QList<DBPatient> getAllPatients();
    virtual DBPatient insertPatient(const DBPatient& row);
    virtual bool removePatient(const QUuid& id);

    virtual DBMedicalRecord getMedicalRecord(const QUuid& id);
    virtual QList<DBMedicalRecord> getAllMedicalRecords(const QUuid& organizationId);
    virtual DBMedicalRecord insertMedicalRecord(const DBMedicalRecord& row);
    virtual bool removeMedicalRecord(const QUuid& id);

    virtual DBEcg getEcg(const QUuid& id);
    virtual DBEcg getEcg(const QString& ident);
    virtual DBEcg getEcgByImportedChecksum(const QString& checksum);
    // How many Ecg rows name the record file `path`; -1 when the database is
    // not open or the query fails (the base: -1).
    virtual int getEcgCountByStorageFilePath(const QString& path);
    // The first Ecg row naming the record file `path` (the base: a default
    // row).
    virtual DBEcg getEcgByStorageFilePath(const QString& path);
    virtual QList<DBEcg> getAllEcgs(const QUuid& organizationId);
    virtual DBEcg insertEcg(const DBEcg& row);
    virtual bool removeEcg(const QUuid& id);

    virtual DBEcgDiagnosis getDiagnosis(const QUuid& id);
    virtual DBEcgDiagnosis getDiagnosis(const QUuid& ecgId, const QUuid& authorId);
    virtual QList<DBEcgDiagnosis> getAllDiagnoses(const QUuid& ecgId);
    virtual DBEcgDiagnosis insertDiagnosis(const DBEcgDiagnosis& row);
    virtual bool removeDiagnosis(const QUuid& id);

    virtual DBImapMailBox getImapMailBox(const QUuid& id);
    virtual DBImapMailBox getImapMailBox(const QString& domain, const QString& mailBox);
    virtual QList<DBImapMailBox> getAllImapMailBoxes();
    virtual DBImapMailBox insertImapMailBox(const DBImapMailBox& row);
    virtual bool removeImapMailBox(const QUuid& id);

    virtual DBImapMailMessage getImapMailMessage(const QUuid& id);
    virtual DBImapMailMessage getImapMailMessage(const QUuid& mailBoxToId, int uidValidity,
                                                 int uid);
    virtual QList<DBImapMailMessage> getAllImapMailMessages(const QUuid& mailBoxToId);
    virtual DBImapMailMessage insertImapMailMessage(const DBImapMailMessage& row);
    virtual bool removeImapMailMessage(const QUuid& id);

    virtual ECGDBMetadata getEcgMetadata(const ECGIndex& index);
    // -1 when the database is not open or the query fails (the base: 0).
    virtual int getECGMetadataCount(const ECGFullSearchCriteria& criteria);
    // The rows from `offset` on, at most `limit` of them (a negative limit:
    // every row); the storage passes 0 and -1.
    virtual QList<ECGDBMetadata> searchECGMetadata(const ECGFullSearchCriteria& criteria,
                                                   ECGDBMetadataField sortField,
                                                   bool sortDescending, int offset, int limit);

    virtual bool transaction();
    // False when the commit failed (the base: false, nothing to commit).
    // When the engine ends a transaction by itself after an error (a full
    // disk, an I/O error), every operation fails from then on, commit()
    // too, until rollback(): none runs alone and commits by itself.
    virtual bool commit();
    virtual void rollback();

public slots:
    virtual void open();
    virtual void close();
};
