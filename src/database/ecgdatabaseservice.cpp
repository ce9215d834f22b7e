/*
 * Supplies the do-nothing defaults behind the database interface: no state is kept and no argument
 * is used, except that most inserts hand their row back. Look-ups give default rows or empty
 * lists, and methods that report success by a bool give false. The calls need no order here, since
 * open() changes nothing and transaction() answers the same before and after it. A subclass that
 * leaves a method out still compiles and silently gets the answer below, so a new operation must
 * be overridden wherever real work is expected.
 */
#include "database/ecgdatabaseservice.h"

ECGDatabaseService::ECGDatabaseService(QObject* parent)
    : QObject(parent)
{
}

bool ECGDatabaseService::isOpen() const
{
    // Stays false even after open(), whose body is empty here.
    return false;
}

quint64 ECGDatabaseService::failureCount() const
{
    // A constant, so a caller comparing the count before and after a call sees no failure: the
    // default rows and empty lists of this class pass for plain empty answers.
    return 0;
}

quint64 ECGDatabaseService::unusableCount() const
{
    return 0;
}

QString ECGDatabaseService::unusableReason() const
{
    return QString();
}

QString ECGDatabaseService::failureReason() const
{
    return QString();
}

LockState ECGDatabaseService::lockState() const
{
    return LockState();
}

bool ECGDatabaseService::takeWriteLock()
{
    return false;
}

bool ECGDatabaseService::openForWriting()
{
    // False tells the caller that writes may not go, which agrees with isOpen() and transaction().
    return false;
}

DBOrganization ECGDatabaseService::getOrganization(const QUuid& id)
{
    // The empty braces below build a default row, whose null Id is the sign of "nothing found".
    Q_UNUSED(id)
    return {};
}

// Overloads share one name, so a subclass that overrides just one of them hides the other from
// calls made through the subclass type.
DBOrganization ECGDatabaseService::getOrganization(const QString& name)
{
    Q_UNUSED(name)
    return {};
}

QList<DBOrganization> ECGDatabaseService::getAllOrganizations()
{
    return {};
}

DBOrganization ECGDatabaseService::insertOrganization(const DBOrganization& row)
{
    // No Id is made here: a row given with a null Id comes back with a null Id and reads as a
    // failed insert, while a row that already has an Id comes back with it although nothing was
    // stored.
    return row;
}

bool ECGDatabaseService::removeOrganization(const QUuid& id)
{
    // False rather than true, because true would say that a removal statement ran.
    Q_UNUSED(id)
    return false;
}

DBDeviceModel ECGDatabaseService::getDeviceModel(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBDeviceModel ECGDatabaseService::getDeviceModel(const QString& name)
{
    Q_UNUSED(name)
    return {};
}

QList<DBDeviceModel> ECGDatabaseService::getAllDeviceModels()
{
    return {};
}

DBDeviceModel ECGDatabaseService::insertDeviceModel(const DBDeviceModel& row)
{
    // The given Id is dropped as well, so the result has a null Id and reads as a failed insert
    // even when the caller had set one.
    Q_UNUSED(row)
    return {};
}

bool ECGDatabaseService::removeDeviceModel(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

DBUserAccount ECGDatabaseService::getUserAccount(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBUserAccount ECGDatabaseService::getUserAccount(const QString& name)
{
    Q_UNUSED(name)
    return {};
}

QList<DBUserAccount> ECGDatabaseService::getAllUserAccounts()
{
    return {};
}

DBUserAccount ECGDatabaseService::insertUserAccount(const DBUserAccount& row)
{
    Q_UNUSED(row)
    return {};
}

bool ECGDatabaseService::removeUserAccount(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

DBOrganizationDivision ECGDatabaseService::getOrganizationDivision(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBOrganizationDivision ECGDatabaseService::getOrganizationDivision(const QUuid& organizationId, const QString& name)
{
    Q_UNUSED(organizationId)
    Q_UNUSED(name)
    return {};
}

QList<DBOrganizationDivision> ECGDatabaseService::getAllOrganizationDivisions(const QUuid& organizationId)
{
    Q_UNUSED(organizationId)
    return {};
}

DBOrganizationDivision ECGDatabaseService::insertOrganizationDivision(const DBOrganizationDivision& row)
{
    return row;
}

bool ECGDatabaseService::removeOrganizationDivision(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

DBDevice ECGDatabaseService::getDevice(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBDevice ECGDatabaseService::getDevice(const QUuid& divisionId, const QString& serial)
{
    Q_UNUSED(divisionId)
    Q_UNUSED(serial)
    return {};
}

QList<DBDevice> ECGDatabaseService::getAllDevices(const QUuid& divisionId)
{
    // The argument is ignored, so a null divisionId, which asks for the devices of every division,
    // gives an empty list too.
    Q_UNUSED(divisionId)
    return {};
}

DBDevice ECGDatabaseService::insertDevice(const DBDevice& row)
{
    return row;
}

bool ECGDatabaseService::removeDevice(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

int ECGDatabaseService::getDeviceECGCount(const QUuid& deviceId)
{
    // Zero here cannot be told from a device that has no recordings.
    Q_UNUSED(deviceId)
    return 0;
}

DBPatient ECGDatabaseService::getPatient(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBPatient ECGDatabaseService::getPatient(const QString& ident)
{
    Q_UNUSED(ident)
    return {};
}

QList<DBPatient> ECGDatabaseService::getAllPatients()
{
    return {};
}

DBPatient ECGDatabaseService::insertPatient(const DBPatient& row)
{
    return row;
}

bool ECGDatabaseService::removePatient(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

DBMedicalRecord ECGDatabaseService::getMedicalRecord(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

QList<DBMedicalRecord> ECGDatabaseService::getAllMedicalRecords(const QUuid& organizationId)
{
    Q_UNUSED(organizationId)
    return {};
}

DBMedicalRecord ECGDatabaseService::insertMedicalRecord(const DBMedicalRecord& row)
{
    return row;
}

bool ECGDatabaseService::removeMedicalRecord(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

DBEcg ECGDatabaseService::getEcg(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBEcg ECGDatabaseService::getEcg(const QString& ident)
{
    Q_UNUSED(ident)
    return {};
}

DBEcg ECGDatabaseService::getEcgByImportedChecksum(const QString& checksum)
{
    Q_UNUSED(checksum)
    return {};
}

int ECGDatabaseService::getEcgCountByStorageFilePath(const QString& path)
{
    // -1 means the count is not known. Zero would claim that no row names the file, and a caller
    // could then take the file for one without an owner.
    Q_UNUSED(path)
    return -1;
}

DBEcg ECGDatabaseService::getEcgByStorageFilePath(const QString& path)
{
    Q_UNUSED(path)
    return DBEcg();
}

QList<DBEcg> ECGDatabaseService::getAllEcgs(const QUuid& organizationId)
{
    Q_UNUSED(organizationId)
    return {};
}

DBEcg ECGDatabaseService::insertEcg(const DBEcg& row)
{
    return row;
}

bool ECGDatabaseService::removeEcg(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

DBEcgDiagnosis ECGDatabaseService::getDiagnosis(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBEcgDiagnosis ECGDatabaseService::getDiagnosis(const QUuid& ecgId, const QUuid& authorId)
{
    Q_UNUSED(ecgId)
    Q_UNUSED(authorId)
    return {};
}

QList<DBEcgDiagnosis> ECGDatabaseService::getAllDiagnoses(const QUuid& ecgId)
{
    Q_UNUSED(ecgId)
    return {};
}

DBEcgDiagnosis ECGDatabaseService::insertDiagnosis(const DBEcgDiagnosis& row)
{
    return row;
}

bool ECGDatabaseService::removeDiagnosis(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

DBImapMailBox ECGDatabaseService::getImapMailBox(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBImapMailBox ECGDatabaseService::getImapMailBox(const QString& domain, const QString& mailBox)
{
    Q_UNUSED(domain)
    Q_UNUSED(mailBox)
    return {};
}

QList<DBImapMailBox> ECGDatabaseService::getAllImapMailBoxes()
{
    return {};
}

DBImapMailBox ECGDatabaseService::insertImapMailBox(const DBImapMailBox& row)
{
    return row;
}

bool ECGDatabaseService::removeImapMailBox(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

DBImapMailMessage ECGDatabaseService::getImapMailMessage(const QUuid& id)
{
    Q_UNUSED(id)
    return {};
}

DBImapMailMessage ECGDatabaseService::getImapMailMessage(const QUuid& mailBoxToId, int uidValidity, int uid)
{
    // An IMAP UID identifies a message only within one mailbox and one UIDVALIDITY value, so the
    // look-up takes all three.
    Q_UNUSED(mailBoxToId)
    Q_UNUSED(uidValidity)
    Q_UNUSED(uid)
    return {};
}

QList<DBImapMailMessage> ECGDatabaseService::getAllImapMailMessages(const QUuid& mailBoxToId)
{
    Q_UNUSED(mailBoxToId)
    return {};
}

DBImapMailMessage ECGDatabaseService::insertImapMailMessage(const DBImapMailMessage& row)
{
    return row;
}

bool ECGDatabaseService::removeImapMailMessage(const QUuid& id)
{
    Q_UNUSED(id)
    return false;
}

ECGDBMetadata ECGDatabaseService::getEcgMetadata(const ECGIndex& index)
{
    Q_UNUSED(index)
    return {};
}

int ECGDatabaseService::getECGMetadataCount(const ECGFullSearchCriteria& criteria)
{
    // Zero, not the -1 of a failed query, so the count agrees with the empty list from
    // searchECGMetadata().
    Q_UNUSED(criteria)
    return 0;
}

QList<ECGDBMetadata> ECGDatabaseService::searchECGMetadata(const ECGFullSearchCriteria& criteria, ECGDBMetadataField sortField, bool sortDescending, int offset, int limit)
{
    Q_UNUSED(criteria)
    Q_UNUSED(sortField)
    Q_UNUSED(sortDescending)
    Q_UNUSED(offset)
    Q_UNUSED(limit)
    return {};
}

bool ECGDatabaseService::transaction()
{
    // A caller that checks this result stops before its writes, so commit() need not be reached.
    return false;
}

bool ECGDatabaseService::commit()
{
    return false;
}

// Has nothing to undo, so calling it after a transaction() or commit() that returned false is
// harmless.
void ECGDatabaseService::rollback()
{
}

// An override is reached through the slot as well, since slots are ordinary virtual methods; this
// body leaves isOpen() false.
void ECGDatabaseService::open()
{
}

// With no connection or other state to release, repeated calls and a call without open() have no
// effect.
void ECGDatabaseService::close()
{
}
