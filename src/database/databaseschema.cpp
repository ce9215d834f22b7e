/*
 * Holds the layout of the local database as data, each entry joining a table's name, its CREATE
 * statement and the text for a failure. Ecg is the centre: a row must name an organization, a
 * medical record and a device, and may name an author and a current owner. The patient is reached
 * only through the medical record, and a device belongs to an organization only through its
 * division. Diagnoses hang from Ecg, while the two mail tables declare no foreign keys, so the
 * database does not check that a message's mailbox ids exist.
 */
#include "database/databaseschema.h"

// Each statement says IF NOT EXISTS, so running the whole list over an existing file creates only
// the tables it lacks and leaves the others as they are. A column added to a statement here would
// therefore appear in new files only, and a query naming it would fail on an older one. A new
// table has no such trouble, provided it is placed after the tables it refers to. SQLite does not
// enforce the lengths in VARCHAR(n), so a longer text is stored whole and code that reads a column
// must not count on the limit.
const QVector<DatabaseSchema::Table>& DatabaseSchema::tables()
{
    // Deletes spread widely where the connection enforces foreign keys, which SQLite does per
    // connection. Removing an organization removes its accounts, divisions, devices, medical
    // records, ECGs and their diagnoses. Removing a device model removes its devices and, through
    // them, their ECGs; removing an account also removes ECGs it merely owns at present. A null
    // AuthorId or DeviceModelId refers to nothing and passes the check. The UNIQUE keys are
    // scoped: serial 100 may exist in two divisions but not twice in one, and an author has at
    // most one diagnosis per ECG, so a second must update the first.
    static const QVector<Table> list {
        {QStringLiteral("Organization"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS Organization(Id VARCHAR(64) PRIMARY KEY NOT "
             "NULL,OrganizationName VARCHAR(128) NOT NULL,ExternalSystemId VARCHAR(255));"),
         QStringLiteral("failed to create table : ")},
        {QStringLiteral("DeviceModel"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS DeviceModel(Id VARCHAR(64) PRIMARY KEY NOT "
                        "NULL,DeviceType INTEGER NOT NULL DEFAULT 0,ModelName VARCHAR(128) NOT "
                        "NULL,UNIQUE(ModelName));"),
         QStringLiteral("failed to create table : ")},
        {QStringLiteral("UserAccount"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS UserAccount(Id VARCHAR(64) PRIMARY KEY NOT "
             "NULL,OrganizationId VARCHAR(64) NOT NULL,AccountName VARCHAR(64) NOT "
             "NULL,AccountType INTEGER NOT NULL DEFAULT 0,FullName VARCHAR(128) NOT "
             "NULL,ExternalSystemId VARCHAR(255),FOREIGN KEY(OrganizationId) REFERENCES "
             "Organization(Id) ON DELETE CASCADE,UNIQUE(OrganizationId,AccountName));"),
         QStringLiteral("failed to create table UserAccount: ")},
        {QStringLiteral("OrganizationDivision"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS OrganizationDivision(Id VARCHAR(64) PRIMARY KEY NOT "
             "NULL,OrganizationId VARCHAR(64) NOT NULL,DivisionName VARCHAR(128) NOT "
             "NULL,DivisionDescription VARCHAR(128),DivisionPhone VARCHAR(64),FOREIGN "
             "KEY(OrganizationId) REFERENCES Organization(Id) ON DELETE "
             "CASCADE,UNIQUE(OrganizationId,DivisionName));"),
         QStringLiteral("failed to create table OrganizationDivision: ")},
        {QStringLiteral("Device"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS Device(Id VARCHAR(64) PRIMARY KEY NOT "
             "NULL,OrganizationDivisionId VARCHAR(64) NOT NULL,DeviceType INTEGER NOT "
             "NULL,DeviceModelId VARCHAR(64),DeviceSerial VARCHAR(128) NOT NULL,DeviceDescription "
             "VARCHAR(128),DeviceState INTEGER NOT NULL DEFAULT 0,ExternalSystemId "
             "VARCHAR(255),FOREIGN KEY(OrganizationDivisionId) REFERENCES "
             "OrganizationDivision(Id) ON DELETE CASCADE,FOREIGN KEY(DeviceModelId) REFERENCES "
             "DeviceModel(Id) ON DELETE CASCADE,UNIQUE(OrganizationDivisionId,DeviceSerial));"),
         QStringLiteral("failed to create table Device: ")},
        {QStringLiteral("Patient"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS Patient(Id VARCHAR(64) PRIMARY KEY NOT NULL,Ident "
             "VARCHAR(128),GivenName VARCHAR(128),FamilyName VARCHAR(128),MiddleName "
             "VARCHAR(128),FullName VARCHAR(128),BirthDate VARCHAR(32),Sex INTEGER NOT NULL "
             "DEFAULT 0,Height INTEGER NOT NULL DEFAULT 0,Weight INTEGER NOT NULL DEFAULT "
             "0,Address VARCHAR(128),Comments VARCHAR(128),Medication "
             "VARCHAR(128),ExternalSystemId VARCHAR(255));"),
         QStringLiteral("failed to create table Patient: ")},
        {QStringLiteral("MedicalRecord"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS MedicalRecord(Id VARCHAR(64) PRIMARY KEY NOT "
             "NULL,OrganizationId VARCHAR(64) NOT NULL,AuthorId VARCHAR(64),PatientId "
             "VARCHAR(64),Created VARCHAR(32),Cito INTEGER NOT NULL DEFAULT "
             "0,IsDiagnosticComplete INTEGER NOT NULL DEFAULT 0,Priority INTEGER NOT NULL "
             "DEFAULT 0,Anamnesis VARCHAR(128),Comments VARCHAR(128),ExternalSystemId "
             "VARCHAR(255),FOREIGN KEY(OrganizationId) REFERENCES Organization(Id) ON DELETE "
             "CASCADE,FOREIGN KEY(AuthorId) REFERENCES UserAccount(Id) ON DELETE "
             "CASCADE,FOREIGN KEY(PatientId) REFERENCES Patient(Id) ON DELETE CASCADE);"),
         QStringLiteral("failed to create table MedicalRecord: ")},
        {QStringLiteral("Ecg"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS Ecg(Id VARCHAR(64) PRIMARY KEY NOT NULL,OrganizationId "
             "VARCHAR(64) NOT NULL,MedicalRecordId VARCHAR(64) NOT NULL,DeviceId VARCHAR(64) NOT "
             "NULL,AuthorId VARCHAR(64),CurrentOwnerId VARCHAR(64),Ident VARCHAR(64),Acquired "
             "VARCHAR(32) NOT NULL,Received VARCHAR(32) NOT NULL,LastAssigned "
             "VARCHAR(32),CableType INTEGER NOT NULL DEFAULT 0,LeadSystem INTEGER NOT NULL "
             "DEFAULT 0,HasRheography INTEGER NOT NULL DEFAULT 0,HasPacemaker INTEGER NOT NULL "
             "DEFAULT 0,HasBreaks INTEGER NOT NULL DEFAULT 0,DiagnosisCompletion "
             "VARCHAR(32),OriginalFileName VARCHAR(128) NOT NULL,StorageFilePath VARCHAR(128) NOT "
             "NULL,ExternalSystemId VARCHAR(255),ImportedFileChecksum VARCHAR(128),FOREIGN "
             "KEY(OrganizationId) REFERENCES Organization(Id) ON DELETE CASCADE,FOREIGN "
             "KEY(CurrentOwnerId) REFERENCES UserAccount(Id) ON DELETE CASCADE,FOREIGN "
             "KEY(MedicalRecordId) REFERENCES MedicalRecord(Id) ON DELETE CASCADE,FOREIGN "
             "KEY(DeviceId) REFERENCES Device(Id) ON DELETE CASCADE,FOREIGN KEY(AuthorId) "
             "REFERENCES UserAccount(Id) ON DELETE CASCADE);"),
         QStringLiteral("failed to create table Ecg: ")},
        {QStringLiteral("EcgDiagnosis"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS EcgDiagnosis(Id VARCHAR(64) PRIMARY KEY NOT NULL,EcgId "
             "VARCHAR(64) NOT NULL,AuthorId VARCHAR(64) NOT NULL,Written VARCHAR(32) NOT "
             "NULL,Diagnosis VARCHAR(255) NOT NULL,FOREIGN KEY(EcgId) REFERENCES Ecg(Id) ON "
             "DELETE CASCADE,FOREIGN KEY(AuthorId) REFERENCES UserAccount(Id) ON DELETE "
             "CASCADE,UNIQUE(EcgId,AuthorId));"),
         QStringLiteral("failed to create table EcgDiagnosis: ")},
        {QStringLiteral("ImapMailBox"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS ImapMailBox(Id VARCHAR(64) PRIMARY KEY NOT "
                        "NULL,Domain VARCHAR(128) NOT NULL,MailBox VARCHAR(128) NOT "
                        "NULL,UNIQUE(Domain,MailBox));"),
         QStringLiteral("failed to create table ImapMailBox: ")},
        {QStringLiteral("ImapMailMessage"),
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS ImapMailMessage(Id VARCHAR(64) PRIMARY KEY NOT "
             "NULL,MailBoxFromId VARCHAR(64)NOT NULL,MailBoxToId VARCHAR(64) NOT "
             "NULL,MessageUidValidity INTEGER NOT NULL DEFAULT 0,MessageUid INTEGER NOT NULL "
             "DEFAULT 0,Received VARCHAR(32) NOT NULL,Subject VARCHAR(255) NOT NULL,Processed "
             "INTEGER NOT NULL DEFAULT 0,UNIQUE(MailBoxToId,MessageUidValidity,MessageUid));"),
         QStringLiteral("failed to create table ImapMailMessage: ")},
    };
    // The list is built on the first call and lives until the program ends, so callers may keep
    // the reference, and several threads may read it since nothing changes it afterwards.
    return list;
}
