#pragma once

// How this program may use its data folder: the state of the folder's lock
// as the connection sees it and the policy of taking it. DataFolderLock
// makes, locks and reads the lock file; opening the connection is the
// service's, which asks this class whether it may write and tells it how
// the connection was opened. An internal header of the database library.

#include "database/lockstate.h"

#include <QMutex>
#include <QString>

#include <functional>

namespace sqliteservice {

// What the process knows of the data folder's lock: the folder whose lock it
// takes; whether the connection was opened for reading only, the lock not
// being held; what the latest attempt to take the lock found (the computer
// of another running program that holds it, when that is another computer,
// or why it could not be made, and whether nobody holds it then); and
// whether a journal of an interrupted write waits for its rollback. Read
// from any thread, as one LockState; the mutex is never held while the lock
// file is looked at.
class DataFolderAccess
{
public:
    LockState state() const;

    // A new connection on `folder`: nothing taken, found or closed yet.
    void reset(const QString& folder);

    // Takes the lock of `folder` and keeps what the attempt found. True
    // when this program holds it. `mayWait`: see DataFolderLock::take; an
    // attempt that could not be decided without waiting keeps what the
    // last one found.
    bool take(const QString& folder, bool mayWait = true);

    // From any thread: takes the lock of the folder opened when nobody
    // holds it any more, never waiting (a lock it cannot take at once is
    // left to openForWriting()). True when this program holds it then;
    // false before the first opening and after the closing.
    bool takeWriteLock();

    // In the database thread: a connection opened for reading only is
    // opened again for writing by `reopen` once the lock is held, taken
    // here when needed (waiting a moment where needed). True when writes
    // may go: the connection may write and the lock is held.
    bool openForWriting(const std::function<bool()>& reopen);

    // The connection was opened, for reading only when `readOnly`; no
    // journal is known to wait yet.
    void setReadOnlyConnection(bool readOnly);
    bool readOnlyConnection() const;

    // Whether the journal of an interrupted write keeps the reads of a
    // connection that only reads failing.
    void setJournalPending(bool pending);
    // A statement was refused: over a connection that only reads, nothing
    // but a journal to roll back makes the engine answer that it cannot
    // write (`cannotWrite`).
    void noteRefusal(bool cannotWrite);
    // Whether this program rolls such a journal back itself: the connection
    // only reads, a journal waits and no program holds the lock (its file
    // could not be made, opened or written).
    bool mayRollBackJournal() const;

    // Lets the lock go: the connection could not be opened, or no lock is
    // kept without a database to write.
    void release();
    // The connection is closed for good: the lock is let go and never taken
    // again by takeWriteLock() or openForWriting().
    void close();

private:
    mutable QMutex m_mutex;
    QString m_folder;
    bool m_readOnlyConnection = false;
    QString m_holderHost;
    QString m_lockFailure;
    bool m_nobodyHoldsLock = false;
    bool m_journalPending = false;
    bool m_closed = false;
};

// The one state of the process, whichever service object uses it.
DataFolderAccess& dataFolderAccess();

} // namespace sqliteservice
