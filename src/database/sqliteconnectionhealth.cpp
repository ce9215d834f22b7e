// The connection's health (see sqliteconnectionhealth.h): the counting and
// logging of failures and the state kept beside the engine.

#include "database/sqliteconnectionhealth.h"

#include "database/datafolderaccess.h"
#include "database/qmodsqlitedriver.h"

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
    // The low byte is the primary code; extended codes add detail above it. SQLITE_IOERR_READ is
    // 266, and 266 & 0xff is 10, SQLITE_IOERR.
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

} // namespace

QSqlDatabase connection()
{
    return QSqlDatabase::database(kConnectionName, false);
}

void ConnectionHealth::reset()
{
    // The busy time is left as it is, like the two counts.
    QMutexLocker lock(&m_mutex);
    m_unusableText.clear();
    m_failureText.clear();
    m_openFailure.clear();
    m_inTransaction = false;
    m_fileChecksumColumn = true;
    m_schemaPending = false;
}

quint64 ConnectionHealth::failures() const
{
    // Each getter locks by itself, so a count and a text read one after the other may belong to
    // different failures.
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

quint64 ConnectionHealth::unusable() const
{
    QMutexLocker lock(&m_mutex);
    return m_unusable;
}

QString ConnectionHealth::unusableText() const
{
    QMutexLocker lock(&m_mutex);
    return m_unusableText;
}

QString ConnectionHealth::failureText() const
{
    QMutexLocker lock(&m_mutex);
    return m_failureText;
}

void ConnectionHealth::noteUnusable(const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    // Both counts grow here, and m_unusable nowhere else, so it stays within m_failures.
    ++m_failures;
    ++m_unusable;
    m_unusableText = reason;
    m_failureText = reason;
}

void ConnectionHealth::noteFailure(const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    ++m_failures;
    m_failureText = reason;
}

void ConnectionHealth::countFailure()
{
    QMutexLocker lock(&m_mutex);
    ++m_failures;
}

QString ConnectionHealth::openFailure() const
{
    QMutexLocker lock(&m_mutex);
    return m_openFailure;
}

void ConnectionHealth::setOpenFailure(const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    m_openFailure = reason;
}

bool ConnectionHealth::inTransaction() const
{
    QMutexLocker lock(&m_mutex);
    return m_inTransaction;
}

void ConnectionHealth::setInTransaction(bool begun)
{
    QMutexLocker lock(&m_mutex);
    m_inTransaction = begun;
}

bool ConnectionHealth::fileChecksumColumn() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileChecksumColumn;
}

void ConnectionHealth::setFileChecksumColumn(bool present)
{
    QMutexLocker lock(&m_mutex);
    m_fileChecksumColumn = present;
}

bool ConnectionHealth::schemaPending() const
{
    QMutexLocker lock(&m_mutex);
    return m_schemaPending;
}

void ConnectionHealth::setSchemaPending(bool pending)
{
    QMutexLocker lock(&m_mutex);
    m_schemaPending = pending;
}

int ConnectionHealth::busyTimeoutMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_busyTimeoutMs;
}

void ConnectionHealth::setBusyTimeoutMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_busyTimeoutMs = ms;
}

ConnectionHealth& health()
{
    // Built on first use, which C++ makes safe when several threads arrive at once.
    static ConnectionHealth state;
    return state;
}

sqlite3* sqliteConnection(const QSqlDatabase& db)
{
    // A database on another driver gives null, so callers must check the handle.
    const auto* driver = dynamic_cast<const QModSQLiteDriver*>(db.driver());
    return driver ? driver->connection() : nullptr;
}

bool hasFileChecksumColumn()
{
    return health().fileChecksumColumn();
}

void setFileChecksumColumn(bool present)
{
    health().setFileChecksumColumn(present);
}

QString reasonText(const QString& message)
{
    const QString file = QSqlDatabase::contains(kConnectionName)
        ? QSqlDatabase::database(kConnectionName, false).databaseName()
        : QString();
    // Without a registered connection or a file name the message is returned alone.
    return file.isEmpty() ? message : file + QStringLiteral(": ") + message;
}

void noteUnusable(const QString& reason)
{
    health().noteUnusable(reason);
}

void noteFailure(int code, const QString& message)
{
    // Over a connection that only reads, nothing but a journal to roll back
    // makes the engine answer that it cannot write.
    dataFolderAccess().noteRefusal((code & 0xff) == SQLITE_READONLY);
    // noteUnusable counts the failure too; without the return it would be counted twice.
    if (isUnusableCode(code)) {
        noteUnusable(reasonText(message));
        return;
    }
    health().noteFailure(reasonText(message));
}

bool isLockedCode(int code)
{
    // Extended codes match as well: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

void noteFailure(const QSqlError& error)
{
    // An error without a native code, such as a parameter count mismatch, turns into 0 and is
    // counted as an ordinary failure.
    noteFailure(error.nativeErrorCode().toInt(), error.databaseText());
}

bool journalBlocksReading(const QSqlDatabase& db)
{
    // Reading sqlite_master makes SQLite open the file and look for a journal, which opening the
    // connection alone does not do. Other errors, a busy database among them, give false, and so
    // does a missing handle. Nothing is counted here.
    sqlite3* handle = sqliteConnection(db);
    return handle
        && (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
               & 0xff)
        == SQLITE_READONLY;
}

void logFailure(const char* text, const QSqlError& error)
{
    // The failure is counted here, so a caller must not pass the same error to noteFailure as
    // well.
    noteFailure(error);
    qDebug().nospace().noquote() << text << error << "\n";
}

} // namespace sqliteservice
