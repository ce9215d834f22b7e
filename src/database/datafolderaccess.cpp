// How this program may use its data folder (see datafolderaccess.h).

#include "database/datafolderaccess.h"

#include "database/datafolderlock.h"

#include <QDebug>
#include <QMutexLocker>

namespace sqliteservice {

LockState DataFolderAccess::state() const
{
    // The held flag is read before the mutex is taken, so it can be a moment older than the other
    // fields.
    LockState state;
    // Never waits for the lock file: asked from the interface thread.
    state.held = dataFolderLock().holds();
    QMutexLocker lock(&m_mutex);
    state.readOnly = m_readOnlyConnection;
    state.holderComputer = m_holderHost;
    state.failureReason = m_lockFailure;
    state.journalWaiting = m_readOnlyConnection && m_journalPending;
    return state;
}

void DataFolderAccess::reset(const QString& folder)
{
    QMutexLocker lock(&m_mutex);
    m_folder = folder;
    m_readOnlyConnection = false;
    m_holderHost.clear();
    m_lockFailure.clear();
    m_nobodyHoldsLock = false;
    m_journalPending = false;
    // Undoes an earlier close(), so that takeWriteLock() and openForWriting() work again.
    m_closed = false;
}

bool DataFolderAccess::take(const QString& folder, bool mayWait)
{
    const DataFolderLock::Outcome outcome = dataFolderLock().take(folder, mayWait);
    if (outcome.result == DataFolderLock::Result::NotNow)
        return false;
    QMutexLocker lock(&m_mutex);
    // A decided attempt overwrites all three findings: after HeldElsewhere the failure text is
    // empty, after Held both texts are.
    m_holderHost
        = outcome.result == DataFolderLock::Result::HeldElsewhere ? outcome.detail : QString();
    const bool unavailable = outcome.result == DataFolderLock::Result::Unavailable;
    m_lockFailure = unavailable ? outcome.detail : QString();
    m_nobodyHoldsLock = unavailable && outcome.nobodyHolds;
    return outcome.result == DataFolderLock::Result::Held;
}

bool DataFolderAccess::takeWriteLock()
{
    QString folder;
    {
        QMutexLocker lock(&m_mutex);
        if (m_closed)
            return false;
        folder = m_folder;
    }
    if (folder.isEmpty())
        return false;
    // True speaks of the lock alone; a connection opened for reading only stays so until
    // openForWriting() reopens it.
    return dataFolderLock().holds() || take(folder, false);
}

bool DataFolderAccess::openForWriting(const std::function<bool()>& reopen)
{
    QString folder;
    bool readOnly = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_closed)
            return false;
        folder = m_folder;
        readOnly = m_readOnlyConnection;
    }
    if (folder.isEmpty())
        return false;
    // A connection that already writes is not given a lost lock back here; the answer is simply
    // no.
    if (!readOnly)
        return dataFolderLock().holds();
    if (!dataFolderLock().holds() && !take(folder))
        return false;
    qDebug().nospace().noquote() << "the lock of the data folder " << folder
                                 << " is held now; the database is opened for writing\n";
    // Called without the mutex, which is not recursive, so that `reopen` can call
    // setReadOnlyConnection(). Unless that flag is cleared, the next call reopens again.
    return reopen();
}

void DataFolderAccess::setReadOnlyConnection(bool readOnly)
{
    QMutexLocker lock(&m_mutex);
    m_readOnlyConnection = readOnly;
    m_journalPending = false;
}

bool DataFolderAccess::readOnlyConnection() const
{
    QMutexLocker lock(&m_mutex);
    return m_readOnlyConnection;
}

void DataFolderAccess::setJournalPending(bool pending)
{
    QMutexLocker lock(&m_mutex);
    m_journalPending = pending;
}

void DataFolderAccess::noteRefusal(bool cannotWrite)
{
    QMutexLocker lock(&m_mutex);
    // A refusal for another reason also clears the flag, as does one over a writing connection.
    m_journalPending = m_readOnlyConnection && cannotWrite;
}

bool DataFolderAccess::mayRollBackJournal() const
{
    QMutexLocker lock(&m_mutex);
    // With the lock held elsewhere m_nobodyHoldsLock is false, so a running writer's journal is
    // left alone; rolling it back could damage the database.
    return m_readOnlyConnection && m_journalPending && m_nobodyHoldsLock;
}

// Keeps the folder and does not mark it closed, so takeWriteLock() may try again later, unlike
// after close().
void DataFolderAccess::release()
{
    dataFolderLock().release();
    QMutexLocker lock(&m_mutex);
    m_readOnlyConnection = false;
}

void DataFolderAccess::close()
{
    dataFolderLock().release();
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    m_readOnlyConnection = false;
}

DataFolderAccess& dataFolderAccess()
{
    static DataFolderAccess access;
    return access;
}

} // namespace sqliteservice
