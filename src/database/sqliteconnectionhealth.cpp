// The connection's health (see sqliteconnectionhealth.h): the counting and
// logging of failures, and the checks every operation makes first.

#include "database/sqliteconnectionhealth.h"

#include "database/qmodsqlitedriver.h"
#include "database/sqliteschema.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>

#include <sqlite3.h>

namespace sqliteservice {

const QString kConnectionName = QStringLiteral("defaultconnection");

namespace {

// Engine codes that say the file itself cannot be opened, read or written
// (rather than a refused row or statement).
bool isUnusableCode(int code)
{
    switch (code & 0xff) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

// An operation asked for while the connection is not open.
void noteNotOpen()
{
    QString reason;
    {
        ConnectionHealth& state = health();
        QMutexLocker lock(&state.mutex);
        reason = state.openFailure;
    }
    noteUnusable(reason.isEmpty() ? reasonText(QStringLiteral("the database is not open")) : reason);
}

// Whether the engine ended a transaction of transaction() by itself (after
// an I/O error or a full disk); the statement that failed has said why.
bool transactionEndedByEngine(const QSqlDatabase& db)
{
    bool begun = false;
    {
        ConnectionHealth& state = health();
        QMutexLocker lock(&state.mutex);
        begun = state.inTransaction;
    }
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
    int busyTimeoutMs = -1;
    {
        ConnectionHealth& state = health();
        QMutexLocker lock(&state.mutex);
        if (!state.readOnlyConnection || !state.journalPending || !state.nobodyHoldsLock)
            return true;
        busyTimeoutMs = state.busyTimeoutMs;
    }
    const QString failure = rollBackJournal(db.databaseName(), busyTimeoutMs);
    if (!failure.isEmpty()) {
        qDebug().nospace().noquote() << "cannot roll back the journal of an interrupted write: "
                                     << failure << "\n";
        noteUnusable(reasonText(failure));
        return false;
    }
    qDebug() << "rolled back the journal of an interrupted write, the data folder's lock "
                "being held by nobody\n";
    ConnectionHealth& state = health();
    QMutexLocker lock(&state.mutex);
    state.journalPending = false;
    return true;
}

} // namespace

QSqlDatabase connection()
{
    return QSqlDatabase::database(kConnectionName, false);
}

ConnectionHealth& health()
{
    static ConnectionHealth state;
    return state;
}

sqlite3* sqliteConnection(const QSqlDatabase& db)
{
    const auto* driver = dynamic_cast<const QModSQLiteDriver*>(db.driver());
    return driver ? driver->connection() : nullptr;
}

bool hasFileChecksumColumn()
{
    ConnectionHealth& state = health();
    QMutexLocker lock(&state.mutex);
    return state.fileChecksumColumn;
}

bool openedReadOnly()
{
    ConnectionHealth& state = health();
    QMutexLocker lock(&state.mutex);
    return state.readOnlyConnection;
}

void setFileChecksumColumn(bool present)
{
    ConnectionHealth& state = health();
    QMutexLocker lock(&state.mutex);
    state.fileChecksumColumn = present;
}

QString reasonText(const QString& message)
{
    const QString file = QSqlDatabase::contains(kConnectionName)
        ? QSqlDatabase::database(kConnectionName, false).databaseName()
        : QString();
    return file.isEmpty() ? message : file + QStringLiteral(": ") + message;
}

void noteUnusable(const QString& reason)
{
    ConnectionHealth& state = health();
    QMutexLocker lock(&state.mutex);
    ++state.failures;
    ++state.unusable;
    state.unusableText = reason;
    state.failureText = reason;
}

void noteFailure(int code, const QString& message)
{
    {
        // Over a connection that only reads, nothing but a journal to roll
        // back makes the engine answer that it cannot write.
        ConnectionHealth& state = health();
        QMutexLocker lock(&state.mutex);
        state.journalPending = state.readOnlyConnection && (code & 0xff) == SQLITE_READONLY;
    }
    if (isUnusableCode(code)) {
        noteUnusable(reasonText(message));
        return;
    }
    const QString reason = reasonText(message);
    ConnectionHealth& state = health();
    QMutexLocker lock(&state.mutex);
    ++state.failures;
    state.failureText = reason;
}

bool isLockedCode(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

void noteFailure(const QSqlError& error)
{
    noteFailure(error.nativeErrorCode().toInt(), error.databaseText());
}

bool journalBlocksReading(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteConnection(db);
    return handle
        && (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
               & 0xff)
        == SQLITE_READONLY;
}

bool isUsable(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen()) {
        noteNotOpen();
        return false;
    }
    if (transactionEndedByEngine(db)) {
        qDebug() << "refused a statement: the engine ended the transaction\n";
        ConnectionHealth& state = health();
        QMutexLocker lock(&state.mutex);
        ++state.failures;
        return false;
    }
    if (!rollBackForReading(db))
        return false;
    retryPendingSchema(db);
    return true;
}

void logFailure(const char* text, const QSqlError& error)
{
    noteFailure(error);
    qDebug().nospace().noquote() << text << error << "\n";
}

} // namespace sqliteservice
