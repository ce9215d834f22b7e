#pragma once

// The service's schema beyond the tables DatabaseSchema creates: the
// statements of the tables' operations, the look-up indexes, the column of
// the record file's digest that databases made before it lack (added at
// opening, or at the first write that can add it), and the schema tried
// again when another program held the database at opening. Opening the
// connection is the service's; the tables' CREATE statements are
// DatabaseSchema's. An internal header of the database library.

#include "database/sqliterowforms.h"

#include <QString>

class QSqlDatabase;

// The statements of the tables' operations: the select lists of the
// look-ups, their columns in the order the row readers of sqliterowforms
// read them (the Ecg list ends before its digest column, see ecgSelect).
#define ORGANIZATION_COLUMNS "SELECT Id,OrganizationName,ExternalSystemId FROM Organization"
#define MODEL_COLUMNS "SELECT Id,DeviceType,ModelName FROM DeviceModel"
#define ACCOUNT_COLUMNS                                                                          \
    "SELECT Id,OrganizationId,AccountName,AccountType,FullName,ExternalSystemId FROM UserAccount"
#define DIVISION_COLUMNS                                                                         \
    "SELECT Id,OrganizationId,DivisionName,DivisionDescription,DivisionPhone FROM "              \
    "OrganizationDivision"
#define DEVICE_COLUMNS                                                                           \
    "SELECT Id,OrganizationDivisionId,DeviceType,DeviceModelId,DeviceSerial,DeviceDescription,"  \
    "DeviceState,ExternalSystemId FROM Device"
#define PATIENT_COLUMNS                                                                          \
    "SELECT Id,Ident,GivenName,FamilyName,MiddleName,FullName,BirthDate,Sex,Height,Weight,"      \
    "Address,Comments,Medication,ExternalSystemId FROM Patient"
#define RECORD_COLUMNS                                                                           \
    "SELECT Id,PatientId,OrganizationId,AuthorId,Created,Cito,IsDiagnosticComplete,Priority,"    \
    "Anamnesis,Comments,ExternalSystemId FROM MedicalRecord"
#define ECG_COLUMNS                                                                              \
    "SELECT Id,OrganizationId,MedicalRecordId,DeviceId,AuthorId,CurrentOwnerId,Ident,Acquired,"  \
    "Received,LastAssigned,CableType,LeadSystem,HasRheography,HasPacemaker,HasBreaks,"           \
    "DiagnosisCompletion,OriginalFileName,StorageFilePath,ExternalSystemId,ImportedFileChecksum,"
#define DIAGNOSIS_COLUMNS "SELECT Id,EcgId,AuthorId,Written,Diagnosis FROM EcgDiagnosis"
#define MAILBOX_COLUMNS "SELECT Id,Domain,MailBox FROM ImapMailBox"
#define MESSAGE_COLUMNS                                                                          \
    "SELECT Id,MailBoxFromId,MailBoxToId,MessageUidValidity,MessageUid,Received,Subject,"        \
    "Processed FROM ImapMailMessage"

namespace sqliteservice {

// The upserts, binding the values of the row writers in their order.
extern const Upsert kInsertOrganization;
extern const Upsert kInsertDeviceModel;
extern const Upsert kInsertUserAccount;
extern const Upsert kInsertOrganizationDivision;
extern const Upsert kInsertDevice;
extern const Upsert kInsertPatient;
extern const Upsert kInsertMedicalRecord;
extern const Upsert kInsertEcg;
// The same in a file made before the file digest was kept, which a write
// could not give the column.
extern const Upsert kInsertEcgWithoutFileChecksum;
extern const Upsert kInsertDiagnosis;
extern const Upsert kInsertImapMailBox;
extern const Upsert kInsertImapMailMessage;

// An Ecg select with `condition`; the digest reads NULL in a file without
// its column.
QString ecgSelect(const char* condition);

// Makes what is missing of the schema: the tables and the indexes (not over
// a connection that only reads) and the digest column where it can be
// added. False when a table or the columns of Ecg could not be made or
// read; one held back by another program is tried again before the next
// operation.
bool makeSchema(const QSqlDatabase& db);

// Adds the column of the record file's digest (later than the others, so
// files made before it lack it; their rows keep it NULL) outside any
// transaction of a caller. A store that may only be read, or a database
// another program holds, keeps it missing for now; nothing is counted as a
// failure, the rows read without a digest.
bool addFileChecksumColumn(const QSqlDatabase& db);

// Tries the schema again when another program held the database at opening.
void retryPendingSchema(const QSqlDatabase& db);

} // namespace sqliteservice
