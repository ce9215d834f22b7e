#pragma once

#include <QString>

// How this program may use its data folder, as one value read at once: a
// caller that must tell "read only" from its reasons reads them together
// rather than piece by piece while another thread changes them.
struct LockState
{
    // This program holds the data folder's write lock: it alone writes the
    // database and its record files, and may tidy what an interrupted write
    // left.
    bool held = false;
    // The database was opened for reading only, this program not holding
    // the lock.
    bool readOnly = false;
    // The name of the other computer whose program holds the lock; empty
    // when it runs on this one, or when nobody holds it.
    QString holderComputer;
    // Why the lock could not be made (the lock file's path and the system's
    // reason); empty when it could.
    QString failureReason;
    // The latest operation over the database opened for reading only failed
    // on the journal of an interrupted write, not rolled back yet: the
    // program that holds the lock rolls it back (when nobody holds it, this
    // one tried and failed).
    bool journalWaiting = false;
};
