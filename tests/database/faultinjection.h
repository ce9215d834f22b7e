#pragma once

// Write errors on demand, for a process that works on the database and the
// record file tree: a SQLite VFS of the test wraps the default one and fails
// a chosen xWrite, xSync or xTruncate as the unix VFS reports EIO (an
// SQLITE_IOERR code) or ENOSPC (SQLITE_FULL from a write, SQLITE_IOERR from a
// sync or truncation); the record file store's fault hook fails a chosen
// system call with the same errno. Both draw on one count of calls, so a
// plan names one call of a whole operation:
//
//     FaultInjection faults;          // the VFS is the default while it lives
//     store.setFaultHookForTesting(faults.fileHook());
//     faults.arm(7, EIO);             // the seventh call from now fails
//     ... run a save ...
//     faults.disarm();
//     faults.injected();              // whether the save reached call 7
//
// The VFS is registered as the default while the object lives, so every
// connection opened meanwhile uses it.

#include <sqlite3.h>

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cerrno>
#include <functional>

class FaultInjection
{
public:
    enum class Where { Nowhere, Database, Files };

    FaultInjection()
    {
        s_real = sqlite3_vfs_find(nullptr);
        s_vfs = *s_real;
        s_vfs.iVersion = 2;
        s_vfs.szOsFile = int(sizeof(ShimFile)) + s_real->szOsFile;
        s_vfs.zName = "ecgfaults";
        s_vfs.pNext = nullptr;
        s_vfs.pAppData = nullptr;
        s_vfs.xOpen = &open;
        s_vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
            return s_real->xDelete(s_real, name, syncDir);
        };
        s_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return s_real->xAccess(s_real, name, flags, out);
        };
        s_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return s_real->xFullPathname(s_real, name, size, out);
        };
        s_vfs.xDlOpen
            = [](sqlite3_vfs*, const char* name) { return s_real->xDlOpen(s_real, name); };
        s_vfs.xDlError
            = [](sqlite3_vfs*, int size, char* out) { s_real->xDlError(s_real, size, out); };
        s_vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
            return s_real->xDlSym(s_real, handle, symbol);
        };
        s_vfs.xDlClose = [](sqlite3_vfs*, void* handle) { s_real->xDlClose(s_real, handle); };
        s_vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
            return s_real->xRandomness(s_real, size, out);
        };
        s_vfs.xSleep = [](sqlite3_vfs*, int us) { return s_real->xSleep(s_real, us); };
        s_vfs.xCurrentTime
            = [](sqlite3_vfs*, double* now) { return s_real->xCurrentTime(s_real, now); };
        s_vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
            return s_real->xGetLastError(s_real, size, out);
        };
        s_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* now) {
            return s_real->xCurrentTimeInt64(s_real, now);
        };
        m_registered = sqlite3_vfs_register(&s_vfs, 1) == SQLITE_OK;
    }
    ~FaultInjection()
    {
        disarm();
        if (m_registered) {
            sqlite3_vfs_unregister(&s_vfs);
            sqlite3_vfs_register(s_real, 1);
        }
    }
    FaultInjection(const FaultInjection&) = delete;
    FaultInjection& operator=(const FaultInjection&) = delete;

    bool isRegistered() const { return m_registered; }

    // The `call`-th call from now on (1 for the next one) fails with `error`
    // (EIO or ENOSPC); 0 fails none and only counts.
    void arm(int call, int error) { start(call, false, QByteArray(), false, error); }
    // Every call from the `call`-th on fails: the disk fails for good.
    void armFrom(int call, int error) { start(call, true, QByteArray(), false, error); }
    // Every call of the file store named `fileCall` ("rename", "remove", ...)
    // fails, nothing else; with `thenDatabase`, every call of the database
    // engine too once the first of them failed.
    void failFileCall(const QByteArray& fileCall, int error, bool thenDatabase = false)
    {
        start(0, false, fileCall, thenDatabase, error);
    }
    // The next call of the file store named `fileCall` fails, nothing else:
    // one error, after which the call works again.
    void failNextFileCall(const QByteArray& fileCall, int error)
    {
        start(0, false, fileCall, false, error, true);
    }
    // The `number`-th call (1 for the next one) of the file store whose
    // name is one of `fileCalls` fails, nothing else: to fail each look of
    // an operation in turn ({"stat", "lstat"}).
    void failFileCallNumber(const QList<QByteArray>& fileCalls, int number, int error)
    {
        start(0, false, QByteArray(), false, error, true);
        s_armed = false;
        s_numberedCalls = fileCalls;
        s_number = number;
        s_armed = true;
    }
    void disarm() { s_armed = false; }
    int calls() const { return s_calls; }
    bool injected() const { return s_where != Where::Nowhere; }
    Where where() const { return s_where; }
    // The file store's call that failed, when it was one.
    QByteArray fileCall() const { return s_fileCall; }

    // For ECGDBDefaultFileStorage::setFaultHookForTesting.
    std::function<int(const char*)> fileHook() const
    {
        return [](const char* call) {
            if (!countCall(call))
                return 0;
            s_where = Where::Files;
            s_fileCall = call;
            return int(s_error);
        };
    }

private:
    struct ShimFile
    {
        sqlite3_file base;
        sqlite3_file* real;
    };

    void start(int call, bool onward, const QByteArray& fileCall, bool thenDatabase, int error,
        bool once = false)
    {
        s_armed = false;
        s_error = error;
        s_calls = 0;
        s_failAt = call;
        s_onward = onward;
        s_onlyFileCall = fileCall;
        s_thenDatabase = thenDatabase;
        s_once = once;
        s_databaseFailing = false;
        s_numberedCalls.clear();
        s_number = 0;
        s_numberedSeen = 0;
        s_where = Where::Nowhere;
        s_armed = true;
    }

    // Counts one call (of the file store when `fileCall` names it, else of
    // the engine); true when it is one to fail.
    static bool countCall(const char* fileCall = nullptr)
    {
        if (!s_armed)
            return false;
        const int call = ++s_calls;
        if (!s_numberedCalls.isEmpty()) {
            if (!fileCall || !s_numberedCalls.contains(QByteArray(fileCall)))
                return false;
            return ++s_numberedSeen == s_number;
        }
        if (!s_onlyFileCall.isEmpty()) {
            if (!fileCall)
                return s_databaseFailing;
            if (s_onlyFileCall != fileCall || (s_once && s_where != Where::Nowhere))
                return false;
            if (s_thenDatabase)
                s_databaseFailing = true;
            return true;
        }
        if (s_failAt <= 0)
            return false;
        return s_onward ? call >= s_failAt : call == s_failAt;
    }
    static sqlite3_file* real(sqlite3_file* file)
    {
        return reinterpret_cast<ShimFile*>(file)->real;
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* shim = reinterpret_cast<ShimFile*>(file);
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        shim->real->pMethods = nullptr;
        const int result = s_real->xOpen(s_real, name, shim->real, flags, outFlags);
        file->pMethods = shim->real->pMethods ? &s_methods : nullptr;
        return result;
    }
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
    {
        if (countCall()) {
            s_where = Where::Database;
            return s_error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        }
        return real(file)->pMethods->xWrite(real(file), data, amount, offset);
    }
    static int sync(sqlite3_file* file, int flags)
    {
        if (countCall()) {
            s_where = Where::Database;
            return SQLITE_IOERR_FSYNC;
        }
        return real(file)->pMethods->xSync(real(file), flags);
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size)
    {
        if (countCall()) {
            s_where = Where::Database;
            return SQLITE_IOERR_TRUNCATE;
        }
        return real(file)->pMethods->xTruncate(real(file), size);
    }

    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs {};
    static inline std::atomic_bool s_armed { false };
    static inline std::atomic_int s_calls { 0 };
    static inline std::atomic_int s_failAt { 0 };
    static inline std::atomic_int s_error { EIO };
    static inline std::atomic_bool s_onward { false };
    static inline std::atomic_bool s_thenDatabase { false };
    static inline std::atomic_bool s_once { false };
    static inline std::atomic_bool s_databaseFailing { false };
    // Set while disarmed only.
    static inline QByteArray s_onlyFileCall;
    static inline QList<QByteArray> s_numberedCalls;
    static inline std::atomic_int s_number { 0 };
    static inline std::atomic_int s_numberedSeen { 0 };
    static inline std::atomic<Where> s_where { Where::Nowhere };
    static inline QByteArray s_fileCall;

    static inline const sqlite3_io_methods s_methods {
        3,
        [](sqlite3_file* f) {
            const int result = real(f)->pMethods->xClose(real(f));
            return result;
        },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return real(f)->pMethods->xRead(real(f), data, amount, offset);
        },
        &write,
        &truncate,
        &sync,
        [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        },
        [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int deleteFlag) {
            return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            return real(f)->pMethods->xFetch(real(f), offset, amount, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
            return real(f)->pMethods->xUnfetch(real(f), offset, page);
        },
    };

    bool m_registered = false;
};
