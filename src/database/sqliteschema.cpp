// The service's schema (see sqliteschema.h): the statements, the indexes,
// the digest column's migration and its retry.

#include "database/sqliteschema.h"

#include "database/databaseschema.h"
#include "database/datafolderaccess.h"
#include "database/sqliteconnectionhealth.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace sqliteservice {

// ---------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------

const Upsert kInsertOrganization {
    "INSERT INTO Organization(Id,OrganizationName,ExternalSystemId)VALUES(:v1,:v2,:v3)ON "
    "CONFLICT(Id) DO UPDATE SET OrganizationName=:v2,ExternalSystemId=:v3",
    false, "failed to insert new organization : "};
const Upsert kInsertDeviceModel {
    "INSERT INTO DeviceModel(Id,DeviceType,ModelName)VALUES(:v1,:v2,:v3)ON CONFLICT(Id) DO "
    "UPDATE SET DeviceType=:v2,ModelName=:v3",
    false, "failed to insert new model : "};
const Upsert kInsertUserAccount {
    "INSERT INTO "
    "UserAccount(Id,OrganizationId,AccountName,AccountType,FullName,ExternalSystemId)VALUES(:v1,:"
    "v2,:v3,:v4,:v5,:v6)ON CONFLICT(Id) DO UPDATE SET "
    "AccountName=:v3,AccountType=:v4,FullName=:v5,ExternalSystemId=:v6",
    false, "failed to insert new user : "};
const Upsert kInsertOrganizationDivision {
    "INSERT INTO "
    "OrganizationDivision(Id,OrganizationId,DivisionName,DivisionDescription,DivisionPhone)VALUES("
    ":v1,:v2,:v3,:v4,:v5)ON CONFLICT(Id) DO UPDATE SET "
    "DivisionName=:v3,DivisionDescription=:v4,DivisionPhone=:v5",
    false, "failed to insert new division : "};
const Upsert kInsertDevice {
    "INSERT INTO "
    "Device(Id,OrganizationDivisionId,DeviceType,DeviceModelId,DeviceSerial,DeviceDescription,"
    "DeviceState,ExternalSystemId) VALUES(:v1,:v2,:v3,:v4,:v5,:v6,:v7,:v8) ON CONFLICT(Id) DO "
    "UPDATE SET "
    "OrganizationDivisionId=:v2,DeviceType=:v3,DeviceModelId=:v4,DeviceSerial=:v5,"
    "DeviceDescription=:v6,DeviceState=:v7,ExternalsystemId=:v8;",
    true, "failed to insert new device : "};
const Upsert kInsertPatient {
    "INSERT INTO "
    "Patient(Id,Ident,GivenName,FamilyName,MiddleName,FullName,BirthDate,Sex,Height,Weight,"
    "Address,Comments,Medication,ExternalSystemId) "
    "VALUES(:v1,:v2,:v3,:v4,:v5,:v6,:v7,:v8,:v9,:v10,:v11,:v12,:v13,:v14) ON CONFLICT(Id) DO "
    "UPDATE SET "
    "Ident=:v2,GivenName=:v3,FamilyName=:v4,MiddleName=:v5,FullName=:v6,BirthDate=:v7,Sex=:v8,"
    "Height=:v9,Weight=:v10,Address=:v11,Comments=:v12,Medication=:v13,ExternalSystemId=:v14;",
    true, "failed to insert new patient : "};
const Upsert kInsertMedicalRecord {
    "INSERT INTO "
    "MedicalRecord(Id,PatientId,OrganizationId,AuthorId,Created,Cito,IsDiagnosticComplete,"
    "Priority,Anamnesis,Comments,ExternalSystemId) "
    "VALUES(:v1,:v2,:v3,:v4,:v5,:v6,:v7,:v8,:v9,:v10,:v11) ON CONFLICT(Id) DO UPDATE SET "
    "PatientId=:v2,OrganizationId=:v3,AuthorId=:v4,Created=:v5,Cito=:v6,IsDiagnosticComplete=:"
    "v7,Priority=:v8,Anamnesis=:v9,Comments=:v10,ExternalSystemId=:v11;",
    true, "failed to insert new medical record : "};
const Upsert kInsertEcg {
    "INSERT INTO "
    "Ecg(Id,OrganizationId,MedicalRecordId,DeviceId,AuthorId,CurrentOwnerId,Ident,Acquired,"
    "Received,LastAssigned,CableType,LeadSystem,HasRheography,HasPacemaker,HasBreaks,"
    "DiagnosisCompletion,OriginalFileName,StorageFilePath,ExternalSystemId,ImportedFileChecksum,"
    "StorageFileChecksum)"
    "VALUES(:v1,:v2,:v3,:v4,:v5,:v6,:v7,:v8,:v9,:v10,:v11,:v12,:v13,:v14,:v15,:v16,:v17,:v18,:"
    "v19,:v20,:v21) ON CONFLICT(Id) DO UPDATE SET OrganizationId = :v2,MedicalRecordId = "
    ":v3,DeviceId = :v4,AuthorId = :v5,CurrentOwnerId = :v6,Ident = :v7,Acquired = "
    ":v8,Received = :v9,LastAssigned = :v10,CableType = :v11,LeadSystem = :v12,HasRheography = "
    ":v13,HasPacemaker = :v14,HasBreaks = :v15,DiagnosisCompletion = :v16,OriginalFileName = "
    ":v17,StorageFilePath = :v18,ExternalSystemId = :v19,StorageFileChecksum = :v21",
    true, "failed to insert new ecg : "};
// The same in a file made before the file digest was kept, which a write
// could not give the column.
const Upsert kInsertEcgWithoutFileChecksum {
    "INSERT INTO "
    "Ecg(Id,OrganizationId,MedicalRecordId,DeviceId,AuthorId,CurrentOwnerId,Ident,Acquired,"
    "Received,LastAssigned,CableType,LeadSystem,HasRheography,HasPacemaker,HasBreaks,"
    "DiagnosisCompletion,OriginalFileName,StorageFilePath,ExternalSystemId,ImportedFileChecksum)"
    "VALUES(:v1,:v2,:v3,:v4,:v5,:v6,:v7,:v8,:v9,:v10,:v11,:v12,:v13,:v14,:v15,:v16,:v17,:v18,:"
    "v19,:v20) ON CONFLICT(Id) DO UPDATE SET OrganizationId = :v2,MedicalRecordId = "
    ":v3,DeviceId = :v4,AuthorId = :v5,CurrentOwnerId = :v6,Ident = :v7,Acquired = "
    ":v8,Received = :v9,LastAssigned = :v10,CableType = :v11,LeadSystem = :v12,HasRheography = "
    ":v13,HasPacemaker = :v14,HasBreaks = :v15,DiagnosisCompletion = :v16,OriginalFileName = "
    ":v17,StorageFilePath = :v18,ExternalSystemId = :v19",
    true, "failed to insert new ecg : "};

// An Ecg select with `condition`; the digest reads NULL in a file without
// its column.
QString ecgSelect(const char* condition)
{
    return QStringLiteral(ECG_COLUMNS)
        + (hasFileChecksumColumn() ? QStringLiteral("StorageFileChecksum") : QStringLiteral("NULL"))
        + QStringLiteral(" FROM Ecg") + QLatin1String(condition);
}
const Upsert kInsertDiagnosis {
    "INSERT INTO EcgDiagnosis(Id,EcgId,AuthorId,Written,Diagnosis) VALUES(:v1,:v2,:v3,:v4,:v5) "
    "ON CONFLICT(Id) DO UPDATE SET Written=:v4,Diagnosis=:v5;",
    true, ""};
const Upsert kInsertImapMailBox {
    "INSERT INTO ImapMailBox(Id,Domain,MailBox) VALUES(:v1,:v2,:v3) ON CONFLICT(Id) DO UPDATE "
    "SET Domain=:v2,MailBox=:v3;",
    true, "failed to insert new mail box : "};
const Upsert kInsertImapMailMessage {
    "INSERT INTO "
    "ImapMailMessage(Id,MailBoxFromId,MailBoxToId,MessageUidValidity,MessageUid,Received,"
    "Subject,Processed) VALUES(:v1,:v2,:v3,:v4,:v5,:v6,:v7,:v8) ON CONFLICT(Id) DO UPDATE SET "
    "Processed=:v8;",
    true, "failed to insert new message : "};

namespace {

// Look-ups the saving road makes for every record and every file opened
// scan the whole Ecg table without these. They are made after the tables,
// also in files made by earlier runs; a failure is logged and changes nothing.
const char* const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS EcgImportedFileChecksumIndex ON Ecg(ImportedFileChecksum)",
    "CREATE INDEX IF NOT EXISTS EcgDeviceIdIndex ON Ecg(DeviceId)",
    "CREATE INDEX IF NOT EXISTS EcgIdentIndex ON Ecg(Ident)",
    // The browser's first page by received time reads it in index order.
    "CREATE INDEX IF NOT EXISTS EcgReceivedIndex ON Ecg(Received)",
    // The browser finds the ECGs of matching patients through their medical
    // records, and walks the patients or devices in the order of a column for
    // a page sorted by it.
    "CREATE INDEX IF NOT EXISTS EcgMedicalRecordIdIndex ON Ecg(MedicalRecordId)",
    "CREATE INDEX IF NOT EXISTS MedicalRecordPatientIdIndex ON MedicalRecord(PatientId)",
    "CREATE INDEX IF NOT EXISTS PatientBirthDateIndex ON Patient(BirthDate)",
    "CREATE INDEX IF NOT EXISTS PatientIdentIndex ON Patient(Ident)",
    "CREATE INDEX IF NOT EXISTS DeviceSerialIndex ON Device(DeviceSerial)",
    "CREATE INDEX IF NOT EXISTS PatientNameIndex ON Patient((COALESCE(FamilyName,'') || ' ' || "
    "COALESCE(GivenName,'') || ' ' || COALESCE(MiddleName,'')))",
};
// Made once the Ecg table has the column: the imported-file look-up also
// finds a copy of a record's current file.
const char* const kFileChecksumIndex
    = "CREATE INDEX IF NOT EXISTS EcgStorageFileChecksumIndex ON Ecg(StorageFileChecksum)";

} // namespace

bool addFileChecksumColumn(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteConnection(db);
    if (dataFolderAccess().readOnlyConnection() || !handle || sqlite3_get_autocommit(handle) == 0)
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("ALTER TABLE Ecg ADD COLUMN StorageFileChecksum VARCHAR(64)"))) {
        qDebug().nospace().noquote() << "failed to add the file checksum column: "
                                     << query.lastError().databaseText() << "\n";
        return false;
    }
    setFileChecksumColumn(true);
    if (!query.exec(QString::fromUtf8(kFileChecksumIndex)))
        qDebug().nospace().noquote() << "failed to create index: "
                                     << query.lastError().databaseText() << "\n";
    return true;
}

bool makeSchema(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    // A program that only reads leaves the schema to the one that writes.
    const bool readOnly = dataFolderAccess().readOnlyConnection();
    for (const DatabaseSchema::Table& table : DatabaseSchema::tables()) {
        if (readOnly)
            break;
        if (!query.exec(table.createStatement)) {
            const QSqlError error = query.lastError();
            qDebug().nospace().noquote() << table.failureText << error.databaseText() << "\n";
            if (isLockedCode(error.nativeErrorCode().toInt())) {
                // Another program holds the database past the busy time:
                // tried again before the next operation.
                health().setSchemaPending(true);
                return false;
            }
            // A file that cannot hold its tables cannot be used, whatever
            // the engine's reason.
            noteUnusable(reasonText(error.databaseText()));
            return false;
        }
    }
    bool hasFileChecksum = false;
    if (!query.exec(QStringLiteral("SELECT name FROM pragma_table_info('Ecg')"))) {
        const QSqlError error = query.lastError();
        qDebug().nospace().noquote() << "cannot read the columns of Ecg: " << error.databaseText()
                                     << "\n";
        // Another program holds the database, or an interrupted write's
        // journal waits for its rollback: read again before each operation.
        const int code = error.nativeErrorCode().toInt();
        if (isLockedCode(code) || (readOnly && (code & 0xff) == SQLITE_READONLY)) {
            health().setSchemaPending(true);
        }
        return false;
    }
    while (query.next())
        hasFileChecksum = hasFileChecksum
            || query.value(0).toString() == QLatin1String("StorageFileChecksum");
    query.finish();
    setFileChecksumColumn(hasFileChecksum);
    if (!hasFileChecksum)
        hasFileChecksum = addFileChecksumColumn(db);
    if (readOnly)
        return true;
    for (const char* statement : kIndexes) {
        if (!query.exec(QString::fromUtf8(statement))) {
            qDebug().nospace().noquote() << "failed to create index: "
                                         << query.lastError().databaseText() << "\n";
        }
    }
    if (hasFileChecksum && !query.exec(QString::fromUtf8(kFileChecksumIndex)))
        qDebug().nospace().noquote() << "failed to create index: "
                                     << query.lastError().databaseText() << "\n";
    return true;
}

void retryPendingSchema(const QSqlDatabase& db)
{
    if (!health().schemaPending())
        return;
    // Not inside a transaction of the caller, which may yet be rolled back.
    sqlite3* handle = sqliteConnection(db);
    if (!handle || sqlite3_get_autocommit(handle) == 0)
        return;
    health().setSchemaPending(false);
    makeSchema(db);
}

} // namespace sqliteservice
