#include "settings/wholefilewriter.h"

#include "settings/fileplacement.h"
#include "settings/filelook.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Result = WholeFileWriter::Result;
using FaultHook = WholeFileWriter::FaultHook;

int injected(const FaultHook& fault, const char* call)
{
    return fault ? fault(call) : 0;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The file a path names, as QSaveFile takes it: a chain of links is followed
// to its end, so the file it names is replaced and the links stay; a chain
// that does not end (a loop) is taken as it stands.
QString resolvedPath(const QString& path)
{
    QFileInfo info(path);
    int depth = 128;
    while (--depth > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : path;
}

// The writer's own names beside a file `<name>`: its new bytes on their way
// to the name, and its earlier file kept for the take-back.
const char s_newSuffix[] = ".nelvo-new~";
const char s_oldSuffix[] = ".nelvo-old~";

QByteArray ownName(const QByteArray& name, const char* suffix)
{
    return '.' + name + suffix;
}

void logFailure(const char* what, const QString& path, int error)
{
    qDebug().noquote().nospace() << "WholeFileWriter: cannot " << what << " [" << path
                                 << "]: " << FileLook::systemReason(error);
}

// How long a write waits for another one in its folder to end before it
// goes on without the lock (another copy stopped by a debugger, say).
std::atomic<int> s_lockWaitMs { 10000 };

void sleepMs(long ms)
{
    timespec wait { 0, ms * 1000000L };
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
}

// Takes the exclusive lock (flock(2)) of the file or folder open at `fd`,
// waiting up to `waitMs` for another write that holds it: true once it is
// had, and where the file system has no locks (a network share); false when
// it is still held after the wait.
bool takeLock(int fd, qint64 waitMs)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return true;
    QElapsedTimer waited;
    waited.start();
    long pause = 1;
    while (waited.elapsed() < waitMs) {
        sleepMs(pause);
        pause = std::min(pause * 2, 50L);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return true;
    }
    return false;
}

// Locks held on the files of a set while it runs (the new files, the
// earlier ones kept aside), so that a write of the same name that cannot
// lock the folder leaves them alone; released when this goes.
class HeldLocks
{
public:
    HeldLocks() = default;
    HeldLocks(const HeldLocks&) = delete;
    HeldLocks& operator=(const HeldLocks&) = delete;
    ~HeldLocks()
    {
        for (const int fd : qAsConst(m_fds))
            ::close(fd);
    }
    // Locks the file open at `fd` on a descriptor of its own, so that the
    // caller may close `fd`; a file system without locks holds none.
    void hold(int fd, int operation)
    {
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0)
            return;
        if (::flock(own, operation) != 0) {
            ::close(own);
            return;
        }
        m_fds.append(own);
    }
    // Opens and locks the file at `name` in the folder, not following a link.
    void holdAt(int folderFd, const QByteArray& name, int operation)
    {
        const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        hold(fd, operation);
        ::close(fd);
    }

private:
    QVector<int> m_fds;
};

// The folders of a set, each open once for the *at(2) calls and locked
// while the set runs; released when this goes.
class Folders
{
public:
    Folders() = default;
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;
    ~Folders()
    {
        for (const Folder& folder : qAsConst(m_folders))
            ::close(folder.fd);
    }

    // Opens the folder at `path` (once, however it is named): its index, or
    // -1 with the errno in `error`.
    int open(const QString& path, int* error)
    {
        const QByteArray name = encoded(path);
        int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that may be written but not read is still one to write
        // into: its descriptor serves the *at(2) calls, without a lock.
        if (fd < 0 && errno == EACCES)
            fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            *error = errno;
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        for (int i = 0; i < m_folders.size(); ++i) {
            if (m_folders.at(i).device == quint64(info.st_dev) && m_folders.at(i).inode == quint64(info.st_ino)) {
                ::close(fd);
                return i;
            }
        }
        m_folders.append({ path, fd, quint64(info.st_dev), quint64(info.st_ino) });
        return m_folders.size() - 1;
    }

    // Locks every folder, in the order of their identities, so that two
    // sets over the same folders never wait for each other.
    void lockAll() const
    {
        QVector<const Folder*> order;
        for (const Folder& folder : m_folders)
            order.append(&folder);
        std::sort(order.begin(), order.end(), [](const Folder* a, const Folder* b) {
            return a->device != b->device ? a->device < b->device : a->inode < b->inode;
        });
        for (const Folder* folder : qAsConst(order))
            lock(*folder);
    }

    int fd(int index) const { return m_folders.at(index).fd; }
    int size() const { return m_folders.size(); }

private:
    struct Folder {
        QString path;
        int fd = -1;
        quint64 device = 0;
        quint64 inode = 0;
    };

    // Waits for a write of another under way in the folder; one that does
    // not end in time is waited for no longer (its files stay its own: it
    // holds them locked).
    static void lock(const Folder& folder)
    {
        if (!takeLock(folder.fd, s_lockWaitMs))
            qDebug().noquote().nospace() << "WholeFileWriter: another write in [" << folder.path
                                         << "] has not ended after " << s_lockWaitMs
                                         << " ms: this one goes on beside it";
    }

    QVector<Folder> m_folders;
};

// One file of the set on its way.
struct Piece
{
    QString path;         // as the caller named it
    QString target;       // the file replaced (links followed)
    QByteArray name;      // the target's name in its folder
    int folder = -1;      // its folder, in Folders
    bool existed = false;
    mode_t mode = 0;      // the earlier file's permissions
    int fd = -1;          // the new file, while it is open
    FileIdentity file;    // the new file's identity
    bool unnamed = false; // the new file is open at `fd` and has no name yet
    bool staged = false;  // the new file is at the writer's "new" name
    bool aside = false;   // the earlier file is at the writer's "old" name
    bool placed = false;  // the new file is at the target's name

    QString ownPath(const char* suffix) const
    {
        return QFileInfo(target).path() + QLatin1Char('/') + QFile::decodeName(ownName(name, suffix));
    }
};

int closeFile(Piece& piece)
{
    const int fd = piece.fd;
    piece.fd = -1;
    return ::close(fd) == 0 ? 0 : errno;
}

// Frees the writer's own name `suffix` beside the piece of what a write
// stopped by a kill or a power cut left there: a regular file at it goes,
// unless a write under way holds it locked (waited for up to `waitMs`).
// Anything else there (a link, a folder) stays. 0 when the name is free,
// EEXIST when it is not, or the errno of the removal.
int clearOwnName(int folderFd, const Piece& piece, const char* suffix, qint64 waitMs, const FaultHook& fault)
{
    const QByteArray own = ownName(piece.name, suffix);
    int fd = ::openat(folderFd, own.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folderFd, own.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : EEXIST;
    struct stat opened {};
    struct stat now {};
    int why = 0;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !takeLock(fd, waitMs))
        why = EEXIST;
    // Still the file opened: the write that held it may have renamed it in.
    else if (::fstatat(folderFd, own.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        why = errno == ENOENT ? 0 : errno;
    else if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino)
        why = EEXIST;
    else if ((why = injected(fault, "remove")) == 0 && ::unlinkat(folderFd, own.constData(), 0) != 0)
        why = errno == ENOENT ? 0 : errno;
    else if (why == 0)
        qDebug().noquote().nospace() << "WholeFileWriter: removed the leftover [" << piece.ownPath(suffix)
                                     << "] of a write that was stopped";
    ::close(fd);
    return why;
}

// What a write of `piece` stopped by a kill or a power cut left beside it:
// the regular files at the writer's own names go, but for those another
// write under way holds (never a link, a folder or any other name).
// Failures are logged; they do not stop the write, whose step at that name
// then says why.
void tidyLeftovers(int folderFd, const Piece& piece, const FaultHook& fault)
{
    for (const char* suffix : { s_newSuffix, s_oldSuffix }) {
        const int why = clearOwnName(folderFd, piece, suffix, 0, fault);
        if (why != 0 && why != EEXIST)
            logFailure("remove the leftover", piece.ownPath(suffix), why);
    }
}

// Whether unnamed files can be given a name here (through /proc).
bool unnamedFilesLinkable()
{
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    return linkable;
}

// Whether a failed O_TMPFILE says that the file system has no unnamed files.
bool unnamedUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file open at `fd` the name `name` in the folder.
int linkUnnamed(int fd, int folderFd, const QByteArray& name)
{
    char source[64];
    std::snprintf(source, sizeof source, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, source, folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Opens the file for the new bytes: unnamed where the file system has such
// files, at the writer's "new" name otherwise. 0, or the errno.
int openTemporary(Piece& piece, int folderFd, const FaultHook& fault, HeldLocks& locks)
{
    // An earlier file's permissions are given once the bytes are in.
    const mode_t mode = piece.existed ? 0600 : 0666;
    int why = injected(fault, "unnamed");
    if (why == 0) {
        if (unnamedFilesLinkable()) {
            piece.fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            why = piece.fd < 0 ? errno : 0;
        } else {
            why = EOPNOTSUPP;
        }
    }
    if (why == 0) {
        piece.unnamed = true;
    } else {
        if (!unnamedUnsupported(why))
            return why;
        if ((why = injected(fault, "open")))
            return why;
        const QByteArray own = ownName(piece.name, s_newSuffix);
        const auto open = [&] {
            piece.fd = ::openat(folderFd, own.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            return piece.fd < 0 ? errno : 0;
        };
        // Taken by a write under way that the folder's lock did not keep
        // out: its file is waited for, never removed.
        if ((why = open()) == EEXIST && clearOwnName(folderFd, piece, s_newSuffix, s_lockWaitMs, fault) == 0)
            why = open();
        if (why != 0)
            return why;
        piece.staged = true;
    }
    // Locked from the start: an unnamed file is locked before it has a name.
    locks.hold(piece.fd, LOCK_EX);
    struct stat info {};
    if (::fstat(piece.fd, &info) != 0)
        return errno;
    piece.file = FileIdentity { quint64(info.st_dev), quint64(info.st_ino) };
    return 0;
}

// Whether a failed link(2) says that the file system keeps one name to a
// file: the earlier file is then copied instead.
bool linksUnavailable(int error)
{
    return error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS
        || error == EXDEV;
}

// Copies the earlier file into the writer's "old" name, with its
// permissions, flushed: 0, or the errno of the failure (and no copy left).
int copyAside(Piece& piece, int folderFd, const FaultHook& fault, HeldLocks& locks)
{
    if (const int why = injected(fault, "copy"))
        return why;
    const int from = ::openat(folderFd, piece.name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from < 0)
        return errno;
    const QByteArray old = ownName(piece.name, s_oldSuffix);
    const int to = ::openat(folderFd, old.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (to < 0) {
        const int why = errno;
        ::close(from);
        return why;
    }
    locks.hold(to, LOCK_SH);
    int why = 0;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(from, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got && why == 0;) {
            const ssize_t wrote = ::write(to, chunk.constData() + done, size_t(got - done));
            if (wrote > 0)
                done += wrote;
            else if (!(wrote < 0 && errno == EINTR))
                why = wrote < 0 ? errno : EIO;
        }
        if (why != 0)
            break;
    }
    if (why == 0 && ::fchmod(to, piece.mode) != 0)
        why = errno;
    if (why == 0 && ::fdatasync(to) != 0)
        why = errno;
    if (::close(to) != 0 && why == 0)
        why = errno;
    ::close(from);
    if (why != 0)
        ::unlinkat(folderFd, old.constData(), 0);
    else
        piece.aside = true;
    return why;
}

// Keeps the earlier file under the writer's "old" name: a hard link, or a
// copy where the file system has no hard links. 0, or the errno.
int keepAside(Piece& piece, int folderFd, const FaultHook& fault, HeldLocks& locks)
{
    const QByteArray old = ownName(piece.name, s_oldSuffix);
    int why = injected(fault, "aside");
    const auto link = [&] {
        return ::linkat(folderFd, piece.name.constData(), folderFd, old.constData(), 0) == 0 ? 0 : errno;
    };
    if (why == 0 && (why = link()) == EEXIST && clearOwnName(folderFd, piece, s_oldSuffix, s_lockWaitMs, fault) == 0)
        why = link();
    if (why == 0) {
        piece.aside = true;
        locks.holdAt(folderFd, old, LOCK_SH);
        return 0;
    }
    return linksUnavailable(why) ? copyAside(piece, folderFd, fault, locks) : why;
}

// Puts the new file at its name, in one step: an unnamed one that goes
// where nothing is gets the name at once; one that goes over a file is
// first given the writer's "new" name, then renamed over it. 0, or the
// errno.
int place(Piece& piece, int folderFd, const FaultHook& fault)
{
    const QByteArray own = ownName(piece.name, s_newSuffix);
    int why = 0;
    if (piece.unnamed && !piece.existed) {
        why = injected(fault, "rename");
        if (why == 0)
            why = linkUnnamed(piece.fd, folderFd, piece.name);
        if (why == 0) {
            piece.unnamed = false;
            piece.placed = true;
            return closeFile(piece);
        }
        // A file that came at the name meanwhile is replaced as an earlier
        // one would be.
        if (why != EEXIST)
            return why;
    }
    if (piece.unnamed) {
        why = injected(fault, "stage");
        if (why == 0 && (why = linkUnnamed(piece.fd, folderFd, own)) == EEXIST
            && clearOwnName(folderFd, piece, s_newSuffix, s_lockWaitMs, fault) == 0)
            why = linkUnnamed(piece.fd, folderFd, own);
        if (why != 0)
            return why;
        piece.unnamed = false;
        piece.staged = true;
        if ((why = closeFile(piece)))
            return why;
    }
    if ((why = injected(fault, "rename")))
        return why;
    // Only the new file of this write goes in, never another's that took
    // the name where the folder could not be locked; the name is then no
    // longer this write's to remove.
    struct stat info {};
    if (::fstatat(folderFd, own.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        why = errno;
    else if (!(FileIdentity { quint64(info.st_dev), quint64(info.st_ino) } == piece.file))
        why = EEXIST;
    if (why != 0) {
        piece.staged = false;
        return why;
    }
    if (::renameat(folderFd, own.constData(), folderFd, piece.name.constData()) != 0)
        return errno;
    piece.staged = false;
    piece.placed = true;
    return 0;
}

// Puts every earlier file back under its name and drops every new one:
// each target as it was before the set was begun. A file that cannot be put
// back (it keeps the new bytes, or the new file stays where none was) is
// logged and named in `notPutBack`.
void takeBack(QVector<Piece>& pieces, const Folders& folders, const FaultHook& fault,
              QVector<WholeFileWriter::NotPutBack>* notPutBack)
{
    for (Piece& piece : pieces) {
        const int folderFd = folders.fd(piece.folder);
        if (piece.placed) {
            int error = 0;
            if (piece.aside) {
                // The earlier file over the new one.
                error = injected(fault, "restore");
                if (error == 0
                    && ::renameat(folderFd, ownName(piece.name, s_oldSuffix).constData(), folderFd,
                                  piece.name.constData()) != 0)
                    error = errno;
                if (error == 0)
                    piece.aside = false;
            } else {
                error = injected(fault, "remove");
                if (error == 0 && ::unlinkat(folderFd, piece.name.constData(), 0) != 0 && errno != ENOENT)
                    error = errno;
            }
            if (error != 0) {
                logFailure("put back", piece.target, error);
                if (notPutBack)
                    notPutBack->append({ piece.path, FileLook::systemReason(error) });
                // Kept: the next set of this name removes it.
                piece.aside = false;
            }
        }
        piece.placed = false;
        if (piece.aside)
            ::unlinkat(folderFd, ownName(piece.name, s_oldSuffix).constData(), 0);
        if (piece.staged)
            ::unlinkat(folderFd, ownName(piece.name, s_newSuffix).constData(), 0);
        piece.aside = piece.staged = piece.unnamed = false;
        if (piece.fd >= 0)
            closeFile(piece);
    }
}

Result failed(Result result, const QString& path, int errorNumber, QString* failedPath, QString* error)
{
    if (failedPath)
        *failedPath = path;
    if (error)
        *error = FileLook::systemReason(errorNumber);
    return result;
}

// The folder forbids new files: every existing file is opened first, then
// each is written in place.
Result writeDirectly(const QVector<Piece>& pieces, const QVector<WholeFileWriter::File>& files, int temporaryError,
                     QString* failedPath, QString* error, const FaultHook& fault)
{
    QVector<int> fds;
    const auto closeAll = [&fds] {
        for (const int fd : qAsConst(fds))
            ::close(fd);
    };
    for (const Piece& piece : pieces) {
        const int refused = injected(fault, "open");
        const int fd = refused ? -1 : ::open(encoded(piece.target).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int why = refused ? refused : errno;
            closeAll();
            // A file that is not there cannot be made where no file can.
            return failed(Result::CannotOpen, piece.path, why == ENOENT ? temporaryError : why, failedPath, error);
        }
        fds.append(fd);
    }
    for (int i = 0; i < pieces.size(); ++i) {
        int why = ::ftruncate(fds.at(i), 0) == 0 ? 0 : errno;
        if (why == 0)
            why = FilePlacement::writeWhole(fds.at(i), files.at(i).bytes, fault, FilePlacement::Sync::Data);
        if (why != 0) {
            closeAll();
            return failed(Result::CannotWrite, pieces.at(i).path, why, failedPath, error);
        }
    }
    for (int i = 0; i < fds.size(); ++i) {
        if (::close(fds.at(i)) != 0) {
            const int why = errno;
            for (int k = i + 1; k < fds.size(); ++k)
                ::close(fds.at(k));
            return failed(Result::CannotWrite, pieces.at(i).path, why, failedPath, error);
        }
    }
    return Result::Written;
}

} // namespace

void WholeFileWriter::setLockWaitForTesting(int ms)
{
    s_lockWaitMs = ms;
}

WholeFileWriter::Result WholeFileWriter::write(const QString& path, const QByteArray& bytes, QString* error,
                                               Flush flush)
{
    // A set of one: its bytes go through the system's own calls, so a full
    // disk is said as the system says it, also when part of the file was
    // written before the disk filled.
    return writeTogether({ File { path, bytes } }, nullptr, error, {}, nullptr, flush);
}

WholeFileWriter::Result WholeFileWriter::writeTogether(const QVector<File>& files, QString* failedPath,
                                                        QString* error, const FaultHook& fault,
                                                        QVector<NotPutBack>* notPutBack, Flush flush)
{
    QVector<Piece> pieces;
    pieces.reserve(files.size());
    // Every folder of the set, locked until it ends, and the set's own files.
    Folders folders;
    HeldLocks locks;
    for (const File& file : files) {
        Piece piece;
        piece.path = file.path;
        piece.target = resolvedPath(file.path);
        const QFileInfo info(piece.target);
        piece.name = encoded(info.fileName());
        int why = 0;
        piece.folder = folders.open(info.path(), &why);
        if (piece.folder < 0)
            return failed(Result::CannotOpen, piece.path, why, failedPath, error);
        pieces.append(piece);
    }
    folders.lockAll();

    // What a stopped write left, then what is there now; a look that fails
    // says nothing and stops the set.
    FileLook::FaultHook lookFault;
    if (fault)
        lookFault = [&fault](const char*) { return fault("look"); };
    for (Piece& piece : pieces) {
        // A name that ends in a slash names a folder.
        if (piece.name.isEmpty())
            return failed(Result::CannotOpen, piece.path, EISDIR, failedPath, error);
        tidyLeftovers(folders.fd(piece.folder), piece, fault);
        const FileLook look = FileLook::at(piece.target, FileLook::Links::Keep, lookFault);
        if (look.unknown())
            return failed(Result::CannotOpen, piece.path, look.error(), failedPath, error);
        // A folder cannot be replaced by a file.
        if (look.isDirectory())
            return failed(Result::CannotOpen, piece.path, EISDIR, failedPath, error);
        if (look.present()) {
            piece.existed = true;
            piece.mode = look.permissions();
            // A file that may not be written is not replaced.
            const int fd = ::open(encoded(piece.target).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && errno != ENXIO)
                return failed(Result::CannotOpen, piece.path, errno, failedPath, error);
            if (fd >= 0)
                ::close(fd);
        }
    }

    // The new bytes, each in a temporary file in its target's folder,
    // flushed.
    for (int i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        int why = openTemporary(piece, folders.fd(piece.folder), fault, locks);
        if (why != 0) {
            takeBack(pieces, folders, fault, nullptr);
            if (why == EACCES)
                return writeDirectly(pieces, files, why, failedPath, error, fault);
            return failed(Result::CannotOpen, piece.path, why, failedPath, error);
        }
        why = FilePlacement::writeWhole(piece.fd, files.at(i).bytes, fault, FilePlacement::Sync::Data);
        if (why == 0 && piece.existed && ::fchmod(piece.fd, piece.mode) != 0)
            why = errno;
        // A named file is done with; an unnamed one stays open until it has
        // its name.
        if (why == 0 && piece.staged)
            why = closeFile(piece);
        if (why != 0) {
            takeBack(pieces, folders, fault, nullptr);
            return failed(Result::CannotWrite, piece.path, why, failedPath, error);
        }
    }

    // Each new file goes straight over its name (rename(2) replaces it in
    // one step, so a kill at any point leaves each name with its earlier or
    // its new file whole). An earlier file whose new one is not the last to
    // go in is first kept under a second name, for the take-back when a later
    // one cannot go in; the last one's failure leaves nothing to take back.
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (!piece.existed)
            continue;
        if (const int why = keepAside(piece, folders.fd(piece.folder), fault, locks)) {
            takeBack(pieces, folders, fault, nullptr);
            return failed(Result::CannotCommit, piece.path, why, failedPath, error);
        }
    }
    for (Piece& piece : pieces) {
        if (const int why = place(piece, folders.fd(piece.folder), fault)) {
            takeBack(pieces, folders, fault, notPutBack);
            return failed(Result::CannotCommit, piece.path, why, failedPath, error);
        }
    }

    // Done: the earlier files kept aside go, and the folders' entries reach
    // the disk when the caller waits for them.
    for (Piece& piece : pieces) {
        if (!piece.aside)
            continue;
        const QByteArray old = ownName(piece.name, s_oldSuffix);
        int why = injected(fault, "remove");
        if (why == 0 && ::unlinkat(folders.fd(piece.folder), old.constData(), 0) != 0)
            why = errno;
        if (why != 0)
            logFailure("remove the earlier file", piece.ownPath(s_oldSuffix), why);
        piece.aside = false;
    }
    if (flush == Flush::FileAndFolder) {
        for (int i = 0; i < folders.size(); ++i)
            FilePlacement::syncFolder(folders.fd(i));
    }
    return Result::Written;
}
