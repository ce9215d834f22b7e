#pragma once

// The health of the service's one SQLite connection: what went wrong on it
// (failures counted, the file found unusable, with their reasons), the
// state the connection keeps beside its engine (the reason it could not be
// opened, the transaction of transaction(), the digest column, a schema
// held back, the busy time), the engine's failure codes and the logging of
// a failed statement. Opening and closing the connection and the
// transactions are the service's; the data folder's lock is
// DataFolderAccess's; the check every operation makes first is
// sqliteoperations'. An internal header of the database library.

#include <QMutex>
#include <QString>

class QSqlDatabase;
class QSqlError;
struct sqlite3;

namespace sqliteservice {

// The name of the one connection of the service.
extern const QString kConnectionName;

// The connection by name, never opened here; invalid when none is registered.
QSqlDatabase connection();

// What went wrong on the one connection, and what it keeps beside its
// engine. Read from any thread, each value under the mutex.
class ConnectionHealth
{
public:
    // A new connection starts with a clean state: no reasons, no
    // transaction, the digest column taken as present, no schema held back.
    // The counts go on growing: callers compare them before and after their
    // calls, an opening among them.
    void reset();

    // Every operation that could not run its statements is counted, and so
    // are, apart, those that failed because the file cannot be used at all,
    // with the latest such reason; failureText(): why the latest failed
    // operation failed (the file's path and the engine's message).
    quint64 failures() const;
    quint64 unusable() const;
    QString unusableText() const;
    QString failureText() const;
    // A failure that says the file cannot be used at all, with its reason.
    void noteUnusable(const QString& reason);
    // A counted failure with its reason.
    void noteFailure(const QString& reason);
    // A counted failure that keeps the latest reason.
    void countFailure();

    // Why the last opening could not open the file; empty once it opened.
    QString openFailure() const;
    void setOpenFailure(const QString& reason);

    // A transaction begun by transaction() and not yet committed or rolled
    // back. When the engine ends it by itself after an error, no statement
    // runs until the caller rolls back: one would run alone and commit.
    bool inTransaction() const;
    void setInTransaction(bool begun);

    // A file made before the Ecg rows kept the digest of their record file
    // lacks the column until a write can add it; its rows read no digest.
    bool fileChecksumColumn() const;
    void setFileChecksumColumn(bool present);

    // The schema could not be read or made at opening because another
    // program held the database; it is tried again before each operation.
    bool schemaPending() const;
    void setSchemaPending(bool pending);

    // The busy time of the connection (SQLite's driver default while
    // negative), for the connection that rolls a journal back.
    int busyTimeoutMs() const;
    void setBusyTimeoutMs(int ms);

private:
    mutable QMutex m_mutex;
    quint64 m_failures = 0;
    quint64 m_unusable = 0;
    QString m_unusableText;
    QString m_failureText;
    QString m_openFailure;
    bool m_inTransaction = false;
    bool m_fileChecksumColumn = true;
    bool m_schemaPending = false;
    int m_busyTimeoutMs = -1;
};

// The one state of the process, whichever service object uses it.
ConnectionHealth& health();

// The engine's handle of an open connection; null without one.
sqlite3* sqliteConnection(const QSqlDatabase& db);

// Whether the Ecg table has the column of its record file's digest.
bool hasFileChecksumColumn();

// What the schema found: whether the Ecg table has that column.
void setFileChecksumColumn(bool present);

// "<database file>: <message>".
QString reasonText(const QString& message);

// A failure that says the file cannot be used at all, with its reason.
void noteUnusable(const QString& reason);

// A statement the engine refused with `code`.
void noteFailure(int code, const QString& message);
void noteFailure(const QSqlError& error);

// Engine codes of a database another program holds.
bool isLockedCode(int code);

// Whether a read over the connection meets the journal of an interrupted
// write, which SQLite rolls back only over a connection that may write.
bool journalBlocksReading(const QSqlDatabase& db);

// One debug line: the operation's text, the error, "\n".
void logFailure(const char* text, const QSqlError& error);

} // namespace sqliteservice
