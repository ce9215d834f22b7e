// The service's schema (see sqliteschema.h): the indexes, the digest
// column's migration and its retry.

#include "database/sqliteschema.h"

#include "database/databaseschema.h"
#include "database/sqliteconnectionhealth.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace sqliteservice {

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
    if (openedReadOnly() || !handle || sqlite3_get_autocommit(handle) == 0)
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
    const bool readOnly = openedReadOnly();
    for (const DatabaseSchema::Table& table : DatabaseSchema::tables()) {
        if (readOnly)
            break;
        if (!query.exec(table.createStatement)) {
            const QSqlError error = query.lastError();
            qDebug().nospace().noquote() << table.failureText << error.databaseText() << "\n";
            if (isLockedCode(error.nativeErrorCode().toInt())) {
                // Another program holds the database past the busy time:
                // tried again before the next operation.
                ConnectionHealth& state = health();
                QMutexLocker lock(&state.mutex);
                state.schemaPending = true;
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
            ConnectionHealth& state = health();
            QMutexLocker lock(&state.mutex);
            state.schemaPending = true;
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
    {
        ConnectionHealth& state = health();
        QMutexLocker lock(&state.mutex);
        if (!state.schemaPending)
            return;
    }
    // Not inside a transaction of the caller, which may yet be rolled back.
    sqlite3* handle = sqliteConnection(db);
    if (!handle || sqlite3_get_autocommit(handle) == 0)
        return;
    {
        ConnectionHealth& state = health();
        QMutexLocker lock(&state.mutex);
        state.schemaPending = false;
    }
    makeSchema(db);
}

} // namespace sqliteservice
