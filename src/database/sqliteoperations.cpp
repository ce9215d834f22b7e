// The operations' first step and their runners (see sqliteoperations.h).

#include "database/sqliteoperations.h"

#include "database/datafolderaccess.h"
#include "database/sqliteschema.h"

#include <QDebug>

#include <sqlite3.h>

namespace sqliteservice {

namespace {

// An operation asked for while the connection is not open.
void noteNotOpen()
{
    const QString reason = health().openFailure();
    noteUnusable(reason.isEmpty() ? reasonText(QStringLiteral("the database is not open")) : reason);
}

// Whether the engine ended a transaction of transaction() by itself (after
// an I/O error or a full disk); the statement that failed has said why.
bool transactionEndedByEngine(const QSqlDatabase& db)
{
    const bool begun = health().inTransaction();
    sqlite3* handle = begun ? sqliteConnection(db) : nullptr;
    return handle && sqlite3_get_autocommit(handle) != 0;
}

// Rolls back the journal an interrupted write left beside the database file
// over a connection of its own that may write, which reads the schema and is
// closed again. The engine's message when that fails, else an empty text.
QString rollBackJournal(const QString& file, int busyTimeoutMs)
{
    sqlite3* writer = nullptr;
    int result = sqlite3_open_v2(file.toUtf8().constData(), &writer,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(writer, busyTimeoutMs < 0 ? 5000 : busyTimeoutMs);
        result = sqlite3_exec(writer, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    const QString failure = result == SQLITE_OK ? QString()
        : writer                                ? QString::fromUtf8(sqlite3_errmsg(writer))
                                                : QString::fromUtf8(sqlite3_errstr(result));
    sqlite3_close(writer);
    return failure;
}

// Over a connection that only reads, the journal of an interrupted write
// keeps every read failing until a connection that may write rolls it back.
// When no program holds the data folder's lock (its file could not be made),
// a short-lived connection of this program rolls it back, as the first read
// of any program that writes would: SQLite's own file locks keep it off a
// journal whose transaction still runs, and it touches nothing else. While
// another program holds the lock, or may hold it, the journal is left to
// that program and the reads fail until it has rolled it back. False,
// counted with the engine's reason, when the rollback failed.
bool rollBackForReading(const QSqlDatabase& db)
{
    if (!dataFolderAccess().mayRollBackJournal())
        return true;
    const QString failure = rollBackJournal(db.databaseName(), health().busyTimeoutMs());
    if (!failure.isEmpty()) {
        qDebug().nospace().noquote() << "cannot roll back the journal of an interrupted write: "
                                     << failure << "\n";
        noteUnusable(reasonText(failure));
        return false;
    }
    qDebug() << "rolled back the journal of an interrupted write, the data folder's lock "
                "being held by nobody\n";
    dataFolderAccess().setJournalPending(false);
    return true;
}

} // namespace

bool isUsable(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen()) {
        noteNotOpen();
        return false;
    }
    if (transactionEndedByEngine(db)) {
        qDebug() << "refused a statement: the engine ended the transaction\n";
        health().countFailure();
        return false;
    }
    if (!rollBackForReading(db))
        return false;
    retryPendingSchema(db);
    return true;
}

bool runLookUp(QSqlQuery& query, const LookUp& lookUp, const QVariantList& values)
{
    query.setForwardOnly(true);
    query.prepare(lookUp.statement);
    bindInOrder(query, values);
    if (!query.exec()) {
        logFailure(lookUp.failureText, query.lastError());
        return false;
    }
    return true;
}

bool removeById(const QUuid& id, const char* statement, const char* failureText)
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return false;
    QSqlQuery query(db);
    query.prepare(QString::fromUtf8(statement));
    query.bindValue(QStringLiteral(":v1"), uuidValue(id), QSql::In);
    if (!query.exec()) {
        logFailure(failureText, query.lastError());
        return false;
    }
    return true;
}

} // namespace sqliteservice
