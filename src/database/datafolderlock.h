#pragma once

// The data folder's lock: which program may write the folder, judged by an
// advisory lock on a file beside the database. It holds taking, releasing
// and asking, the text written into the lock file and the removal of an
// older build's stale guard, with the test seams of the lock's system calls.
// What the program makes of an attempt (opening for reading only, the
// reasons it shows) is DataFolderAccess's; an internal header of the
// database library.

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

namespace sqliteservice {

// The lock file beside the database that one program at a time holds while
// it writes the data folder: the first program takes it, a second one finds
// it held and only reads. The holder is the program that keeps an advisory
// lock (flock) on the file; the system drops it when the program ends, however
// it ends, so a file nobody holds is stale whatever it says and however old
// it is: it is taken over in place. The holder writes what QLockFile writes
// (its process id, program name, computer name and the computer's and boot's
// ids), so that an older build of the program, which judges by that text,
// finds it held by a running program. Released when the connection closes or
// the database cannot be opened. Taken and released from any thread.
class DataFolderLock
{
public:
    // NotNow: the answer cannot be had without waiting (a young empty file,
    // or another thread taking or letting go of the lock); nothing changed.
    enum class Result { Held, HeldElsewhere, Unavailable, NotNow };
    struct Outcome
    {
        Result result = Result::Unavailable;
        // HeldElsewhere: the other computer's name when the holder runs on
        // another computer; Unavailable: the system's reason.
        QString detail;
        // Unavailable: the lock file could not be made, opened or written,
        // so no program holds it; false when it could not be locked, which
        // leaves open whether another program holds it.
        bool nobodyHolds = false;
    };

    // `mayWait` (the database thread): a file made a moment ago and still
    // empty may be the lock of an older build between making it and locking
    // it, and is given a moment before it is taken over; the waiting holds
    // no mutex. Without it (any other thread) such a file, or another
    // thread at work on the lock, is answered NotNow at once.
    Outcome take(const QString& folder, bool mayWait);

    // Test seams: what stands for the moment given to a young empty file
    // (100 ms while unset), and a hook whose errno (0: none) fails the
    // lock's system call it names ("open" for making the file, "flock").
    void setPauseForTesting(std::function<void()> pause);
    void setFaultHookForTesting(std::function<int(const char*)> hook);

    void release();

    // Never waits for the mutex: asked from the interface thread.
    bool holds() const { return m_held; }

private:
    enum class Step { Done, Again, Young };
    struct Attempt
    {
        Step step = Step::Again;
        Outcome outcome;
    };

    // One look at the lock file under the mutex: Done with the outcome,
    // Again when the file changed under it, Young for a young empty file
    // that nobody holds, unless `takeYoung`.
    Attempt attemptLocked(const QString& folder, bool takeYoung);

    static Attempt done(const Outcome& outcome) { return { Step::Done, outcome }; }

    int faultOf(const char* call) const { return m_fault ? m_fault(call) : 0; }

    void pause();

    void releaseLocked();

    static Outcome unavailable(const QString& path, int error, bool nobodyHolds);

    QMutex m_mutex;
    int m_fd = -1;
    std::atomic_bool m_held { false };
    QString m_folder;
    QString m_path;
    std::function<void()> m_pause;
    std::function<int(const char*)> m_fault;
};

// The one lock of the process, whichever service object uses it.
DataFolderLock& dataFolderLock();

} // namespace sqliteservice
