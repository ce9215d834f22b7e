#include "app/unsavedrecordwriter.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

// The two times, and why they are what they are:
//
// The turn time (2 s) is the bound that earlier versions set on the whole
// write: after it, the records the folder beside the database has not kept
// go to the account's own folder too, so that a folder that stops answering
// holds the shut-down no longer than it did. Nothing is given up by it.
//
// The silence bound (5 s) tells a folder that gives no answer from one that
// is slow. A stopped network share never answers, so a longer wait buys
// nothing there; a slow disk always does: a USB disk, a disk busy with a
// logout or a share under load were seen to answer a call 1 to 3 s late
// (each step of a large record is written and flushed on its own, so no
// single call has much to do). 5 s is about twice the slowest answer seen,
// and within the shut-down's other waits (10 s). Only when every folder
// that still has a record to write has been silent that long does a write
// end without it.

namespace {

using Clock = std::chrono::steady_clock;

std::atomic_int g_running { 0 };

constexpr int DatabasePlace = 0;
constexpr int OwnPlace = 1;
constexpr int Places = 2;

qint64 clockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

UnsavedRecordFiles::Place placeOf(int place)
{
    return place == DatabasePlace ? UnsavedRecordFiles::Place::DatabaseFolder : UnsavedRecordFiles::Place::OwnFolder;
}

} // namespace

// What the writer shares with its threads; all but the answer times under
// the mutex.
struct UnsavedRecordWriter::Shared
{
    // One record, turned into bytes once.
    struct Entry
    {
        QByteArray bytes;
        // Why it has no bytes.
        QString unwritable;
        QDateTime now;
        // Where it is whole (placedIn: -1, or the place).
        QString path;
        int placedIn = -1;
        // Stored after all: no file of it is wanted.
        bool unwanted = false;
        // Handed to a place's thread; that thread is done with it (kept,
        // failed or passed over); the reason a place did not keep it.
        bool queued[Places] = { false, false };
        bool done[Places] = { false, false };
        QString why[Places];
        // Sent to the account's own folder with a line that says why; none
        // to be had; the line that it is kept there written.
        bool turned = false;
        bool noOwnFolder = false;
        bool notedOwn = false;
    };
    using EntryPointer = std::shared_ptr<Entry>;

    // One folder and its thread.
    struct Place
    {
        bool running = false;
        std::deque<EntryPointer> queue;
        // Files to remove there, and what came of each (empty: removed).
        std::deque<QString> removals;
        QHash<QString, QString> removed;
        // When a call there last returned, and the last long silence that
        // ended (its length and end), in ms of the steady clock.
        std::atomic<qint64> answeredAt { 0 };
        std::atomic<qint64> gapMs { 0 };
        std::atomic<qint64> gapEndedAt { 0 };
        // What the log said already (GUI thread): the silence it named (by
        // the answer it came after), the end of a silence it named and that
        // it named one, the answer after which the folder was given up.
        qint64 silenceNamedAfter = -1;
        qint64 gapNamedAt = 0;
        bool slowNamed = false;
        qint64 givenUpAfter = -1;
    };

    explicit Shared(const UnsavedRecordFiles& files)
        : files { files, files }
    { }

    // A call of `place` has returned.
    void answered(int place)
    {
        Place& at = places[place];
        const qint64 now = clockMs();
        const qint64 before = at.answeredAt.exchange(now);
        if (before > 0 && now - before >= longSilenceMs.load()) {
            at.gapMs = now - before;
            at.gapEndedAt = now;
        }
    }
    qint64 silentFor(int place) const
    {
        const Place& at = places[place];
        return at.running ? qMax<qint64>(0, clockMs() - at.answeredAt.load()) : 0;
    }

    std::mutex mutex;
    std::condition_variable changed;
    UnsavedRecordFiles files[Places];
    Place places[Places];
    // A silence this long is named when it ends (the turn time).
    std::atomic<qint64> longSilenceMs { 2000 };
    // GUI thread only: every record handed in, by its key.
    QHash<quint64, EntryPointer> byKey;
};

namespace {

using Shared = UnsavedRecordWriter::Shared;
using EntryPointer = Shared::EntryPointer;

QString folderOf(const Shared& shared, int place)
{
    return place == DatabasePlace ? shared.files[DatabasePlace].folder() : shared.files[DatabasePlace].ownFolder();
}

QString folderLabel(const Shared& shared, int place)
{
    return (place == DatabasePlace ? QStringLiteral("the unsaved records' folder [")
                                   : QStringLiteral("this account's own folder ["))
        + folderOf(shared, place) + QLatin1Char(']');
}

QString silence(const Shared& shared, int place, qint64 ms)
{
    return QStringLiteral("[%1] has given no answer for %2 ms").arg(folderOf(shared, place)).arg(ms);
}

bool underWay(const Shared::Entry& entry, int place)
{
    return entry.queued[place] && !entry.done[place];
}

// The thread of one place: writes its queue, then removes what it is asked
// to, and ends when nothing is left.
void work(const std::shared_ptr<Shared>& shared, int place)
{
    Shared::Place& at = shared->places[place];
    std::unique_lock<std::mutex> lock(shared->mutex);
    UnsavedRecordFiles files = shared->files[place];
    Shared* state = shared.get();
    files.setAnswered([state, place] { state->answered(place); });
    for (;;) {
        if (!at.removals.empty()) {
            const QString path = at.removals.front();
            at.removals.pop_front();
            lock.unlock();
            QString error;
            try {
                if (files.remove(path, &error))
                    error.clear();
                else if (error.isEmpty())
                    error = QStringLiteral("unknown error");
            } catch (...) {
                error = QStringLiteral("unknown error");
            }
            shared->answered(place);
            lock.lock();
            at.removed.insert(path, error);
            shared->changed.notify_all();
            continue;
        }
        if (at.queue.empty())
            break;
        const EntryPointer entry = at.queue.front();
        at.queue.pop_front();
        if (entry->unwanted || entry->placedIn >= 0) {
            entry->done[place] = true;
            shared->changed.notify_all();
            continue;
        }
        const QByteArray bytes = entry->bytes;
        const QDateTime now = entry->now;
        lock.unlock();
        UnsavedRecordFiles::Watch watch;
        watch.wanted = [state, entry] {
            const std::lock_guard<std::mutex> guard(state->mutex);
            return !entry->unwanted && entry->placedIn < 0;
        };
        watch.placed = [state, entry, place](const QString& path) {
            const std::lock_guard<std::mutex> guard(state->mutex);
            if (entry->unwanted || entry->placedIn >= 0)
                return false;
            entry->placedIn = place;
            entry->path = path;
            entry->bytes = QByteArray();
            state->changed.notify_all();
            return true;
        };
        QString why;
        try {
            files.writeBytesIn(placeOf(place), bytes, now, &why, watch);
        } catch (const std::exception& e) {
            why = QString::fromLocal8Bit(e.what());
        } catch (...) {
            why = QStringLiteral("unknown error");
        }
        shared->answered(place);
        lock.lock();
        entry->done[place] = true;
        if (entry->placedIn < 0 && !entry->unwanted)
            entry->why[place] = why;
        shared->changed.notify_all();
    }
    at.running = false;
    shared->changed.notify_all();
    lock.unlock();
    --g_running;
}

// Starts the thread of `place` unless it runs; `lock` is held.
void start(const std::shared_ptr<Shared>& shared, int place, std::unique_lock<std::mutex>& lock)
{
    Shared::Place& at = shared->places[place];
    if (at.running)
        return;
    at.running = true;
    at.answeredAt = clockMs();
    ++g_running;
    try {
        std::thread([shared, place] { work(shared, place); }).detach();
    } catch (const std::system_error& e) {
        // No thread to be had: the write is better done here than not.
        qWarning().noquote() << "no thread can be started for the unsaved records:" << e.what()
                             << "; they are written without a bound";
        lock.unlock();
        work(shared, place);
        lock.lock();
    }
}

void enqueue(const std::shared_ptr<Shared>& shared, int place, const EntryPointer& entry,
    std::unique_lock<std::mutex>& lock)
{
    entry->queued[place] = true;
    entry->done[place] = false;
    entry->why[place].clear();
    shared->places[place].queue.push_back(entry);
    shared->changed.notify_all();
    start(shared, place, lock);
}

// Sends a record that the folder beside the database did not take (for
// `why`) to the account's own folder, with the line that says so.
void turnToOwnFolder(const std::shared_ptr<Shared>& shared, const EntryPointer& entry, const QString& why,
    std::unique_lock<std::mutex>& lock)
{
    if (entry->turned || entry->queued[OwnPlace])
        return;
    entry->turned = true;
    if (!shared->files[DatabasePlace].turnToOwnFolder(why)) {
        entry->noOwnFolder = true;
        return;
    }
    enqueue(shared, OwnPlace, entry, lock);
}

// Lines for what the folders did since the last look: a silence that ended,
// one that reached `silenceMs`.
void nameSilences(Shared& shared, int silenceMs)
{
    for (int place = 0; place < Places; ++place) {
        Shared::Place& at = shared.places[place];
        const qint64 ended = at.gapEndedAt.load();
        // Once a folder, and again after it was given up.
        const bool newGap = ended > at.gapNamedAt;
        at.gapNamedAt = qMax(at.gapNamedAt, ended);
        if (newGap && !at.slowNamed) {
            at.slowNamed = true;
            qInfo().noquote().nospace() << folderLabel(shared, place) << " answered after " << at.gapMs.load()
                                        << " ms without an answer: it is slow, not stopped";
        }
        const qint64 after = at.answeredAt.load();
        if (at.running && shared.silentFor(place) >= silenceMs && at.givenUpAfter != after) {
            at.givenUpAfter = after;
            at.slowNamed = false;
            qWarning().noquote().nospace()
                << folderLabel(shared, place) << " has given no answer for " << silenceMs
                << " ms: it is waited for no longer; should its write still finish, its file is kept unless the "
                   "record is whole elsewhere by then";
        }
    }
}

// Waits while a thread that has just done its work ends (and answers):
// one that gives no answer is left.
void letThreadsEnd(Shared& shared, std::unique_lock<std::mutex>& lock, int turnMs)
{
    const qint64 until = clockMs() + qMax(0, turnMs);
    const auto ending = [&shared, turnMs] {
        for (int place = 0; place < Places; ++place) {
            if (shared.places[place].running && shared.silentFor(place) < turnMs)
                return true;
        }
        return false;
    };
    while (ending() && clockMs() < until)
        shared.changed.wait_for(lock, std::chrono::milliseconds(20));
}

} // namespace

UnsavedRecordWriter::UnsavedRecordWriter(const QString& databaseFolder)
    : m_shared(std::make_shared<Shared>(UnsavedRecordFiles(databaseFolder)))
{ }

UnsavedRecordWriter::~UnsavedRecordWriter() = default;

QString UnsavedRecordWriter::folder() const
{
    return m_shared->files[DatabasePlace].folder();
}

QString UnsavedRecordWriter::ownFolder() const
{
    return m_shared->files[DatabasePlace].ownFolder();
}

void UnsavedRecordWriter::setDatabaseFolderFaultHook(const FileLook::FaultHook& fault)
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->files[DatabasePlace].setFaultHookForTesting(fault);
}

int UnsavedRecordWriter::running()
{
    return g_running.load();
}

bool UnsavedRecordWriter::leftBehind() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->places[DatabasePlace].running || m_shared->places[OwnPlace].running;
}

QList<UnsavedRecordWriter::Outcome> UnsavedRecordWriter::write(
    const QList<ECGDocument>& records, const QDateTime& now)
{
    // Each a record of its own: keys no caller gives.
    static quint64 unkeyed = quint64(1) << 63;
    QList<Keyed> keyed;
    for (const ECGDocument& record : records)
        keyed << Keyed { ++unkeyed, record };
    return write(keyed, now);
}

QList<UnsavedRecordWriter::Outcome> UnsavedRecordWriter::write(const QList<Keyed>& records, const QDateTime& now)
{
    Shared& shared = *m_shared;
    // The bytes first, before any write waits.
    QList<EntryPointer> batch;
    for (const Keyed& record : records) {
        EntryPointer entry = shared.byKey.value(record.key);
        if (!entry) {
            entry = std::make_shared<Shared::Entry>();
            entry->now = now;
            entry->unwritable = QStringLiteral("not written yet");
            shared.byKey.insert(record.key, entry);
        }
        // Made again only when they could not be made before (no thread
        // holds the entry then).
        if (!entry->unwritable.isEmpty()) {
            QString why;
            const QByteArray bytes = UnsavedRecordFiles::recordBytes(record.record, &why);
            const std::lock_guard<std::mutex> lock(shared.mutex);
            entry->bytes = bytes;
            entry->unwritable = bytes.isEmpty() ? why : QString();
        }
        batch << entry;
    }

    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.longSilenceMs = qMax(1, m_timeoutMs);
    const bool hasOwnFolder = !ownFolder().isEmpty() && ownFolder() != folder();
    for (const EntryPointer& entry : qAsConst(batch)) {
        if (entry->placedIn >= 0 || !entry->unwritable.isEmpty() || entry->unwanted)
            continue;
        // Still under way from an earlier write: awaited, not made twice.
        if (underWay(*entry, DatabasePlace) || underWay(*entry, OwnPlace))
            continue;
        for (int place = 0; place < Places; ++place) {
            entry->queued[place] = false;
            entry->done[place] = false;
            entry->why[place].clear();
        }
        entry->turned = false;
        entry->noOwnFolder = false;
        const qint64 silent = shared.silentFor(DatabasePlace);
        // Without a folder of the account's own the one beside the database
        // is all there is, answering or not.
        if (silent >= m_timeoutMs && hasOwnFolder) {
            entry->why[DatabasePlace] = silence(shared, DatabasePlace, silent);
            turnToOwnFolder(m_shared, entry, entry->why[DatabasePlace], lock);
        } else {
            enqueue(m_shared, DatabasePlace, entry, lock);
        }
    }

    const auto settled = [&shared, this](const Shared::Entry& entry) {
        if (entry.placedIn >= 0 || entry.unwanted || !entry.unwritable.isEmpty())
            return true;
        for (int place = 0; place < Places; ++place) {
            if (underWay(entry, place) && shared.silentFor(place) < m_silenceMs)
                return false;
        }
        return true;
    };
    for (;;) {
        const qint64 silent = shared.silentFor(DatabasePlace);
        bool turned = false;
        for (const EntryPointer& entry : qAsConst(batch)) {
            if (entry->placedIn >= 0 || entry->unwanted || !entry->unwritable.isEmpty())
                continue;
            // Refused beside the database: the account's own folder.
            if (entry->queued[DatabasePlace] && entry->done[DatabasePlace])
                turnToOwnFolder(m_shared, entry, entry->why[DatabasePlace], lock);
            // The folder beside the database gives no answer for now: the
            // account's own folder as well, while that write goes on.
            if (underWay(*entry, DatabasePlace) && silent >= m_timeoutMs && hasOwnFolder
                && !entry->queued[OwnPlace]) {
                turned = true;
                enqueue(m_shared, OwnPlace, entry, lock);
            }
        }
        Shared::Place& database = shared.places[DatabasePlace];
        if (turned && database.silenceNamedAfter != database.answeredAt.load()) {
            database.silenceNamedAfter = database.answeredAt.load();
            qWarning().noquote().nospace()
                << folderLabel(shared, DatabasePlace) << " has given no answer for " << m_timeoutMs
                << " ms: the records it has not kept yet go to this account's own folder [" << ownFolder()
                << "] as well, while its write goes on; each is kept where it is whole first";
        }
        nameSilences(shared, m_silenceMs);
        bool all = true;
        for (const EntryPointer& entry : qAsConst(batch))
            all = all && settled(*entry);
        if (all)
            break;
        shared.changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    letThreadsEnd(shared, lock, m_timeoutMs);
    nameSilences(shared, m_silenceMs);

    QList<Outcome> outcomes;
    for (const EntryPointer& entry : qAsConst(batch)) {
        Outcome outcome;
        if (entry->placedIn >= 0) {
            outcome.path = entry->path;
            if (entry->placedIn == OwnPlace && !entry->notedOwn) {
                entry->notedOwn = true;
                shared.files[DatabasePlace].noteKeptInOwnFolder();
            }
        } else if (!entry->unwritable.isEmpty()) {
            outcome.error = entry->unwritable;
        } else {
            QStringList whys;
            for (int place = 0; place < Places; ++place) {
                if (underWay(*entry, place)) {
                    outcome.underWay = true;
                    whys << silence(shared, place, shared.silentFor(place));
                } else if (!entry->why[place].isEmpty()) {
                    whys << entry->why[place];
                }
            }
            if (entry->noOwnFolder)
                whys << QStringLiteral("this account has no data folder of its own");
            outcome.error = whys.join(QStringLiteral("; "));
        }
        outcomes << outcome;
    }
    return outcomes;
}

namespace {

// Removes `path` through the thread of `place`, waiting while that folder
// answers, and no longer than the turn time for an answer (a file left
// costs only a name at the next start); `lock` is held.
UnsavedRecordWriter::Outcome removeIn(const std::shared_ptr<Shared>& shared, int place, const QString& path,
    std::unique_lock<std::mutex>& lock, int turnMs, int silenceMs)
{
    UnsavedRecordWriter::Outcome outcome;
    outcome.path = path;
    Shared::Place& at = shared->places[place];
    at.removed.remove(path);
    at.removals.push_back(path);
    // A folder that gives no answer now is asked nothing new: its thread
    // removes the file should it answer again.
    const qint64 silent = shared->silentFor(place);
    if (at.running && silent >= turnMs) {
        outcome.error = silence(*shared, place, silent);
        outcome.underWay = true;
        return outcome;
    }
    start(shared, place, lock);
    while (!at.removed.contains(path) && !(at.running && shared->silentFor(place) >= turnMs))
        shared->changed.wait_for(lock, std::chrono::milliseconds(20));
    if (at.removed.contains(path)) {
        outcome.error = at.removed.take(path);
        letThreadsEnd(*shared, lock, turnMs);
    } else {
        outcome.error = silence(*shared, place, shared->silentFor(place));
        outcome.underWay = true;
    }
    nameSilences(*shared, silenceMs);
    return outcome;
}

} // namespace

UnsavedRecordWriter::Outcome UnsavedRecordWriter::drop(quint64 key)
{
    const EntryPointer entry = m_shared->byKey.value(key);
    if (!entry)
        return Outcome();
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    entry->unwanted = true;
    entry->bytes = QByteArray();
    m_shared->changed.notify_all();
    // A write under way leaves nothing now.
    if (entry->placedIn < 0)
        return Outcome();
    return removeIn(m_shared, entry->placedIn, entry->path, lock, m_timeoutMs, m_silenceMs);
}

bool UnsavedRecordWriter::remove(const QString& path, QString* error)
{
    const QString in = QFileInfo(path).path();
    const int place = in == folder() ? DatabasePlace : in == ownFolder() ? OwnPlace : -1;
    Outcome outcome;
    if (place < 0) {
        // Refused before any call on a folder.
        if (m_shared->files[DatabasePlace].remove(path, &outcome.error))
            outcome.error.clear();
    } else {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        outcome = removeIn(m_shared, place, path, lock, m_timeoutMs, m_silenceMs);
    }
    if (!outcome.error.isEmpty() && error)
        *error = outcome.error;
    return outcome.error.isEmpty();
}
