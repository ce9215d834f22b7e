#include "settings/wholefilewriter.h"

#include "settings/fileplacement.h"
#include "settings/filelook.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

WholeFileWriter::Result WholeFileWriter::write(const QString& path, const QByteArray& bytes, QString* error)
{
    // A set of one: its bytes go through the system's own calls, so a full
    // disk is said as the system says it, also when part of the file was
    // written before the disk filled.
    return writeTogether({ File { path, bytes } }, nullptr, error);
}

namespace {

int injected(const WholeFileWriter::FaultHook& fault, const char* call)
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

const char s_letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int s_suffixLength = 6;

// The hidden names beside a file: "." + its name + "." + kind + six random
// letters. "new-": the new bytes on their way in; "old-": the earlier file,
// kept for the take-back.
QString hiddenPrefix(const QString& target, const char* kind)
{
    const QFileInfo info(target);
    return QStringLiteral(".") + info.fileName() + QLatin1Char('.') + QLatin1String(kind);
}

// A hidden name beside `target` that nothing has yet, claimed by `make`
// (an open with O_EXCL, a link): 0, or the errno of the failure.
template <typename Make>
int claimHiddenName(const QString& target, const char* kind, QString* name, const Make& make)
{
    const QString folder = QFileInfo(target).path() + QLatin1Char('/');
    const QString prefix = hiddenPrefix(target, kind);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int k = 0; k < s_suffixLength; ++k)
            suffix.append(QLatin1Char(s_letters[QRandomGenerator::global()->bounded(int(sizeof(s_letters) - 1))]));
        *name = folder + prefix + suffix;
        const int error = make(encoded(*name));
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// Whether `entry` is a hidden name of `kind` beside a file.
bool isHiddenName(const QString& entry, const QString& prefix)
{
    if (entry.size() != prefix.size() + s_suffixLength || !entry.startsWith(prefix))
        return false;
    for (int k = prefix.size(); k < entry.size(); ++k) {
        const QChar c = entry.at(k);
        if (c.unicode() > 127 || !std::strchr(s_letters, char(c.unicode())))
            return false;
    }
    return true;
}

void logFailure(const char* what, const QString& path, int error)
{
    qDebug().noquote().nospace() << "WholeFileWriter: cannot " << what << " [" << path
                                 << "]: " << FileLook::systemReason(error);
}

// Descriptors that hold a lock (flock(2)) on the hidden files of a set
// while it runs, so that a set of the same name started meanwhile (another
// copy of the program) takes none of them for a leftover. Closed with it.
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
    // Locks the file open at `fd` (a descriptor of its own is kept, so that
    // the caller may close `fd`); a file system without locks holds none.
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
    // Opens and locks the file at `path` without following a link.
    void holdPath(const QString& path, int operation)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        hold(fd, operation);
        ::close(fd);
    }
    // Whether a hidden file is held by a set under way: true when its lock
    // cannot be had at once (the lock taken is then kept while this lives).
    bool heldElsewhere(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            // Where the file system has no locks no set holds one either.
            return why == EWOULDBLOCK;
        }
        m_fds.append(fd);
        return false;
    }

private:
    QVector<int> m_fds;
};

// What an earlier set that was stopped midway (a kill, a power cut) left
// beside `target`: its new files that never went in are removed; its earlier
// files kept aside are removed too once the name holds a file, and put back
// when the name holds nothing (the newest of them; a set of an older release
// moved the earlier file away before the new one went in). A hidden file
// that a set under way holds locked is its own and left to it. Failures are
// logged; they do not stop the set, which writes its own names.
void tidyLeftovers(const QString& target, const WholeFileWriter::FaultHook& fault)
{
    const QString folder = QFileInfo(target).path();
    const QString newPrefix = hiddenPrefix(target, "new-");
    const QString oldPrefix = hiddenPrefix(target, "old-");
    QStringList unplaced;
    QStringList earlier;
    HeldLocks locks;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const bool isNew = isHiddenName(name, newPrefix);
        if (!isNew && !isHiddenName(name, oldPrefix))
            continue;
        // Only a regular file of its own: never a link.
        struct stat info {};
        const QString path = folder + QLatin1Char('/') + name;
        if (::lstat(encoded(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Another copy's set of this name under way holds its files.
        if (locks.heldElsewhere(path))
            continue;
        (isNew ? unplaced : earlier).append(path);
    }
    if (unplaced.isEmpty() && earlier.isEmpty())
        return;
    const auto removeEach = [&fault](const QStringList& paths) {
        for (const QString& path : paths) {
            int why = injected(fault, "remove");
            if (why == 0 && ::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
                why = errno;
            if (why != 0)
                logFailure("remove the leftover", path, why);
        }
    };
    removeEach(unplaced);
    // The name holds nothing, or only the empty claim of a put-back that a
    // stop cut short.
    struct stat info {};
    const bool missing = ::lstat(encoded(target).constData(), &info) != 0 && errno == ENOENT;
    const bool claimLeft = !missing && S_ISREG(info.st_mode) && info.st_size == 0;
    if (!earlier.isEmpty() && (missing || claimLeft)) {
        QString newest;
        qint64 newestTime = 0;
        for (const QString& path : qAsConst(earlier)) {
            struct stat aside {};
            if (::lstat(encoded(path).constData(), &aside) != 0)
                continue;
            const qint64 time = qint64(aside.st_mtim.tv_sec) * 1000000000 + aside.st_mtim.tv_nsec;
            if (newest.isEmpty() || time > newestTime) {
                newest = path;
                newestTime = time;
            }
        }
        if (!newest.isEmpty()) {
            // Only where the name still holds nothing (or that empty
            // claim): claimed first, so that a file another copy puts there
            // meanwhile is never replaced by the older one.
            FilePlacement::Identity claim;
            int why = injected(fault, "restore");
            if (why == 0 && missing)
                why = FilePlacement::claimName(AT_FDCWD, target, 0600, &claim);
            if (why == 0) {
                why = FilePlacement::putOverClaim(AT_FDCWD, newest, target, claim);
                if (why != 0 && missing)
                    FilePlacement::dropClaim(AT_FDCWD, target, claim);
            }
            if (why != 0)
                logFailure("put back the earlier file", newest, why);
            else
                qDebug().noquote().nospace() << "WholeFileWriter: put back [" << target << "] from [" << newest
                                             << "]";
            earlier.removeOne(newest);
        }
    }
    removeEach(earlier);
}

// One file of the set on its way.
struct Piece
{
    QString path;       // as the caller named it
    QString target;     // the file replaced (links followed)
    QString temporary;  // the new bytes, until put in place
    QString aside;      // a second name (or a copy) of the earlier file, for the take-back
    bool existed = false;
    mode_t mode = 0;    // the earlier file's permissions
    bool placed = false;
};

void removeQuietly(QString& path)
{
    if (!path.isEmpty())
        ::unlink(encoded(path).constData());
    path.clear();
}

// Whether a failed link(2) says that the file system keeps one name to a
// file: the earlier file is then copied instead.
bool linksUnavailable(int error)
{
    return error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS
        || error == EXDEV;
}

// Copies the earlier file `piece.target` into a hidden name of its own,
// locked in `locks` as soon as it is made, with its permissions, flushed: 0,
// or the errno of the failure (and no copy left).
int copyAside(Piece& piece, const WholeFileWriter::FaultHook& fault, HeldLocks& locks)
{
    if (const int why = injected(fault, "copy"))
        return why;
    const int from = ::open(encoded(piece.target).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from < 0)
        return errno;
    int to = -1;
    int why = claimHiddenName(piece.target, "old-", &piece.aside, [&to](const QByteArray& name) {
        to = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return to < 0 ? errno : 0;
    });
    if (why != 0) {
        piece.aside.clear();
        ::close(from);
        return why;
    }
    locks.hold(to, LOCK_SH);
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
    if (why == 0 && ::fsync(to) != 0)
        why = errno;
    if (::close(to) != 0 && why == 0)
        why = errno;
    ::close(from);
    if (why != 0)
        removeQuietly(piece.aside);
    return why;
}

// Keeps the earlier file under a second hidden name, locked in `locks`
// while the set runs: a hard link, or a copy where the file system has no
// hard links. 0, or the errno of the failure.
int keepAside(Piece& piece, const WholeFileWriter::FaultHook& fault, HeldLocks& locks)
{
    int why = injected(fault, "aside");
    if (why == 0) {
        why = claimHiddenName(piece.target, "old-", &piece.aside, [&piece](const QByteArray& name) {
            return ::link(encoded(piece.target).constData(), name.constData()) == 0 ? 0 : errno;
        });
    }
    if (why == 0) {
        locks.holdPath(piece.aside, LOCK_SH);
        return 0;
    }
    piece.aside.clear();
    return linksUnavailable(why) ? copyAside(piece, fault, locks) : why;
}

// Puts every earlier file back under its name and drops every new one:
// each target as it was before the set was begun. A file that cannot be put
// back (it keeps the new bytes, or the new file stays where none was) is
// logged and named in `notPutBack`.
void takeBack(QVector<Piece>& pieces, const WholeFileWriter::FaultHook& fault,
              QVector<WholeFileWriter::NotPutBack>* notPutBack)
{
    for (Piece& piece : pieces) {
        if (piece.placed) {
            int error = 0;
            if (!piece.aside.isEmpty()) {
                // The earlier file over the new one.
                error = injected(fault, "restore");
                if (error == 0 && ::rename(encoded(piece.aside).constData(), encoded(piece.target).constData()) != 0)
                    error = errno;
                if (error == 0)
                    piece.aside.clear();
            } else {
                error = injected(fault, "remove");
                if (error == 0 && ::unlink(encoded(piece.target).constData()) != 0 && errno != ENOENT)
                    error = errno;
            }
            if (error != 0) {
                logFailure("put back", piece.target, error);
                if (notPutBack)
                    notPutBack->append({ piece.path, FileLook::systemReason(error) });
                // Kept: the next set of this name removes it.
                piece.aside.clear();
            }
        }
        piece.placed = false;
        removeQuietly(piece.aside);
        removeQuietly(piece.temporary);
    }
}

WholeFileWriter::Result failed(WholeFileWriter::Result result, const QString& path, int errorNumber,
                               QString* failedPath, QString* error)
{
    if (failedPath)
        *failedPath = path;
    if (error)
        *error = FileLook::systemReason(errorNumber);
    return result;
}

// The folder forbids new files: every existing file is opened first, then
// each is written in place.
WholeFileWriter::Result writeDirectly(const QVector<Piece>& pieces, const QVector<WholeFileWriter::File>& files,
                                      int temporaryError, QString* failedPath, QString* error,
                                      const WholeFileWriter::FaultHook& fault)
{
    using Result = WholeFileWriter::Result;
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
            why = FilePlacement::writeWhole(fds.at(i), files.at(i).bytes, fault);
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

WholeFileWriter::Result WholeFileWriter::writeTogether(const QVector<File>& files, QString* failedPath,
                                                        QString* error, const FaultHook& fault,
                                                        QVector<NotPutBack>* notPutBack)
{
    QVector<Piece> pieces;
    pieces.reserve(files.size());
    // This set's hidden files, locked until it ends.
    HeldLocks locks;

    // What an earlier set left, then what is there now; a look that fails
    // says nothing and stops the set.
    for (const File& file : files) {
        Piece piece;
        piece.path = file.path;
        piece.target = resolvedPath(file.path);
        tidyLeftovers(piece.target, fault);
        FileLook::FaultHook lookFault;
        if (fault)
            lookFault = [&fault](const char*) { return fault("look"); };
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
        pieces.append(piece);
    }

    // The new bytes, each in a temporary file beside its target.
    for (int i = 0; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        int fd = -1;
        const mode_t mode = piece.existed ? 0600 : 0666;
        int why = injected(fault, "open");
        if (why == 0) {
            why = claimHiddenName(piece.target, "new-", &piece.temporary, [&fd, mode](const QByteArray& name) {
                fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
                return fd < 0 ? errno : 0;
            });
        }
        if (why != 0) {
            piece.temporary.clear();
            takeBack(pieces, fault, nullptr);
            if (why == EACCES)
                return writeDirectly(pieces, files, why, failedPath, error, fault);
            return failed(Result::CannotOpen, piece.path, why, failedPath, error);
        }
        locks.hold(fd, LOCK_EX);
        why = FilePlacement::writeWhole(fd, files.at(i).bytes, fault);
        if (why == 0 && piece.existed && ::fchmod(fd, piece.mode) != 0)
            why = errno;
        if (::close(fd) != 0 && why == 0)
            why = errno;
        if (why != 0) {
            takeBack(pieces, fault, nullptr);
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
        if (const int why = keepAside(piece, fault, locks)) {
            takeBack(pieces, fault, nullptr);
            return failed(Result::CannotCommit, piece.path, why, failedPath, error);
        }
    }
    for (Piece& piece : pieces) {
        int why = injected(fault, "rename");
        if (why == 0 && ::rename(encoded(piece.temporary).constData(), encoded(piece.target).constData()) != 0)
            why = errno;
        if (why != 0) {
            takeBack(pieces, fault, notPutBack);
            return failed(Result::CannotCommit, piece.path, why, failedPath, error);
        }
        piece.temporary.clear();
        piece.placed = true;
    }

    // Done: the earlier files kept aside go, and the folders' entries reach
    // the disk.
    QStringList folders;
    for (Piece& piece : pieces) {
        if (!piece.aside.isEmpty()) {
            int why = injected(fault, "remove");
            if (why == 0 && ::unlink(encoded(piece.aside).constData()) != 0)
                why = errno;
            if (why != 0)
                logFailure("remove the earlier file", piece.aside, why);
            piece.aside.clear();
        }
        const QString folder = QFileInfo(piece.target).path();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : qAsConst(folders))
        FilePlacement::syncFolder(folder);
    return Result::Written;
}
