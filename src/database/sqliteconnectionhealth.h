#pragma once

// The health of the service's one SQLite connection: what went wrong on it
// (failures counted, the file found unusable, with their reasons), the
// engine's failure codes, the logging of a failed statement, and the step
// every operation takes before its statements (isUsable): the connection is
// open, the engine has not ended the caller's transaction, the journal an
// interrupted write left is rolled back where this program may, and a
// schema another program held back is tried again. Opening and closing the
// connection and the transactions are the service's; the schema is
// sqliteschema's. An internal header of the database library.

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

// What went wrong on the one connection: every operation that could not run
// its statements is counted, and so are, apart, those that failed because
// the file cannot be used at all, with the latest such reason. Read by the
// storage around its calls.
struct ConnectionHealth
{
    QMutex mutex;
    quint64 failures = 0;
    quint64 unusable = 0;
    QString unusableText;
    // Why the latest failed operation failed: the file's path and the
    // engine's message.
    QString failureText;
    // Why the last open() could not open the file; empty once it opened.
    QString openFailure;
    // A transaction begun by transaction() and not yet committed or rolled
    // back. When the engine ends it by itself after an error, no statement
    // runs until the caller rolls back: one would run alone and commit.
    bool inTransaction = false;
    // A file made before the Ecg rows kept the digest of their record file
    // lacks the column until a write can add it; its rows read no digest.
    bool fileChecksumColumn = true;
    // The schema could not be read or made at opening because another
    // program held the database; it is tried again before each operation.
    bool schemaPending = false;
    // How this program may use the data folder (see DataFolderLock): the
    // folder whose lock it takes; whether the connection was opened for
    // reading only, the lock not being held; and what the latest attempt to
    // take the lock found: the computer of another running program that
    // holds it (when that is another computer), or why it could not be made.
    QString lockFolder;
    bool readOnlyConnection = false;
    QString holderHost;
    QString lockFailure;
    // The lock could not be taken, and no program holds it: its file could
    // not be made, opened or written.
    bool nobodyHoldsLock = false;
    // The latest statement refused on a connection that only reads met the
    // journal of an interrupted write, which SQLite rolls back only over a
    // connection that may write: every read fails until it is rolled back.
    bool journalPending = false;
    // The busy time of the connection (SQLite's driver default while
    // negative), for the connection that rolls such a journal back.
    int busyTimeoutMs = -1;
    // close() ends the connection for good.
    bool closed = false;
};

// The one state of the process, whichever service object uses it.
ConnectionHealth& health();

// The engine's handle of an open connection; null without one.
sqlite3* sqliteConnection(const QSqlDatabase& db);

// Whether the Ecg table has the column of its record file's digest.
bool hasFileChecksumColumn();

// Whether the connection was opened for reading only, the data folder's
// lock not being held.
bool openedReadOnly();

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

// Whether an operation may run its statements: false, counted, when the
// connection is not open, the engine ended the transaction of
// transaction(), or the journal of an interrupted write could not be rolled
// back; a schema held back at opening is tried again first.
bool isUsable(const QSqlDatabase& db);

// One debug line: the operation's text, the error, "\n".
void logFailure(const char* text, const QSqlError& error);

} // namespace sqliteservice
