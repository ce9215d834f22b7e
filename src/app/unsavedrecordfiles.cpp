#include "app/unsavedrecordfiles.h"

#include "files/ecgdocumentcontainer.h"
#include "files/ecgfileformatbase.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "model/ecgdocument.h"
#include "settings/environmentsettingssource.h"
#include "settings/fileplacement.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const FolderName = "unsaved";
const char* const NoteName = ".told";
const char* const Suffix = ".iecg";
// The temporary file of a write: hidden, and without the record suffix, so
// that no listing takes it for a record.
const char* const TemporaryPrefix = ".unsaved-";
// The temporary file of a note.
const char* const NoteTemporaryPrefix = ".told-";
// Random names tried for a temporary file before the write gives up.
constexpr int MostTemporaryNames = 100;
// Names tried within one second before the write gives up.
constexpr int MostNamesASecond = 1000;
// A note larger than this is no note of ours: it counts as empty.
constexpr qint64 MostNoteBytes = 1 << 20;
// A temporary file larger than this holds no record of ours.
constexpr qint64 MostRecordBytes = qint64(1) << 30;
// A new "unsaved/" in the database's folder: every account may make its own
// folder in it, none may list it or remove what another made.
constexpr mode_t SharedFolderMode = S_ISVTX | S_IRWXU | S_IWGRP | S_IXGRP | S_IWOTH | S_IXOTH;

QString systemReason(int error)
{
    return FileLook::systemReason(error);
}

QString octal(uint permissions)
{
    return QStringLiteral("0%1").arg(permissions, 3, 8, QLatin1Char('0'));
}

QString stemOf(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

int injected(const FileLook::FaultHook& fault, const char* call)
{
    return fault ? fault(call) : 0;
}

// A descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    { }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Whether the folder's own state shows a folder of this account; the reason
// otherwise.
QString ownFolderRefusal(const struct stat& info, bool closedToOthers)
{
    const uint permissions = info.st_mode & 07777;
    if (info.st_uid != ::geteuid())
        return QStringLiteral("belongs to another account (uid %1)").arg(info.st_uid);
    if (closedToOthers && (permissions & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("is open to other accounts (mode %1)").arg(octal(permissions));
    return QString();
}

// The place where `path` is now: the folder of `fd` may have been moved
// since it was opened. Empty when the system does not tell.
QString currentFolderPath(int fd)
{
    char target[PATH_MAX + 1];
    const QByteArray link = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, PATH_MAX);
    if (length <= 0 || target[0] != '/')
        return QString();
    return QFile::decodeName(QByteArray(target, int(length)));
}

// Whether a file of the main record format holds these bytes whole.
bool readsBackWhole(const QByteArray& bytes, QString* why)
{
    const QString probe = QStringLiteral("record") + QLatin1String(Suffix);
    std::unique_ptr<ECGDocumentContainer> container(FSContainerProvider::Instance()->GetDocumentContainer(probe));
    auto* file = dynamic_cast<FileDocumentContainer*>(container.get());
    if (!file || !file->format() || !file->format()->canDeserialize()) {
        *why = QStringLiteral("no record format reads it");
        return false;
    }
    try {
        file->format()->DeserializeDocument(bytes);
        return true;
    } catch (const std::exception& e) {
        *why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        *why = QStringLiteral("unknown error");
    }
    return false;
}

// Reads the `size` bytes of the file of `fd`; 0, or the errno.
int readWhole(int fd, qint64 size, QByteArray* bytes)
{
    bytes->resize(int(size));
    for (qint64 done = 0; done < size;) {
        const ssize_t got = ::pread(fd, bytes->data() + done, size_t(size - done), off_t(done));
        if (got > 0)
            done += got;
        else if (got < 0 && errno == EINTR)
            continue;
        else
            return got < 0 ? errno : EIO;
    }
    return 0;
}

// The entries of the folder `fd`, listed through a descriptor of its own;
// 0, or the errno of the listing.
int listFolder(int fd, QList<QByteArray>* names)
{
    const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return errno;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        const int error = errno;
        ::close(listed);
        return error;
    }
    // The copy shares the position of the folder's descriptor.
    ::rewinddir(dir);
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    ::closedir(dir);
    return error;
}

// Makes a hidden temporary file of its own in `folder` (O_EXCL, readable by
// the account only); its descriptor, or none with the errno in `error`.
Descriptor makeTemporary(int folderFd, const char* prefix, QByteArray* name, int* error,
                                const FileLook::FaultHook& fault)
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if ((*error = injected(fault, "temporary")) != 0)
        return Descriptor();
    for (int attempt = 0; attempt < MostTemporaryNames; ++attempt) {
        *name = prefix;
        for (int i = 0; i < 6; ++i)
            name->append(Letters[QRandomGenerator::system()->bounded(int(sizeof(Letters) - 1))]);
        Descriptor fd(::openat(folderFd, name->constData(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (fd.valid()) {
            *error = 0;
            return fd;
        }
        if ((*error = errno) != EEXIST)
            return Descriptor();
    }
    return Descriptor();
}

// A lock (flock(2)) on the folder of `fd`, held while this lives. A write
// holds it shared from the making of its temporary file until its file is in
// place; a start removes the empty files that writes cut short left only
// while it holds it alone. So no removal falls within a write: not between
// the making of its temporary file and the lock on it, nor between the claim
// of its name and the put over that claim.
class FolderLock
{
public:
    FolderLock(int fd, int operation)
        : m_fd(fd)
    {
        int locked = 0;
        do
            locked = ::flock(fd, operation);
        while (locked != 0 && errno == EINTR);
        m_held = locked == 0;
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock()
    {
        if (m_held)
            ::flock(m_fd, LOCK_UN);
    }
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

} // namespace

// A folder of unsaved records opened once: everything in it is done through
// its descriptor.
class UnsavedRecordFiles::Folder
{
public:
    QString path;
    Descriptor fd;
    // Nothing is there (and nothing was to be made).
    bool absent = false;
    // Why the folder is refused or cannot be opened ("[path] …"), and the
    // errno when the system refused.
    QString refusal;
    int error = 0;
    struct stat info {};
    // Records are put here through claimed names (an empty file at a name
    // is such a claim).
    bool claimed = false;
};

UnsavedRecordFiles::UnsavedRecordFiles(const QString& databaseFolder)
    : UnsavedRecordFiles(databaseFolder, [] {
        const QString own = EnvironmentSettingsSource::instance()->accountDataPath();
        return own.isEmpty() ? QString() : QDir(own).filePath(QLatin1String(FolderName));
    }())
{ }

UnsavedRecordFiles::UnsavedRecordFiles(const QString& databaseFolder, const QString& ownFolder)
    : m_parent(QDir(databaseFolder).filePath(QLatin1String(FolderName)))
    , m_folder(QDir(m_parent).filePath(accountName()))
    , m_ownFolder(ownFolder.isEmpty() ? QString() : QDir::cleanPath(ownFolder))
{ }

QString UnsavedRecordFiles::accountName()
{
    const uid_t uid = ::geteuid();
    QString name;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    // One path component of plain letters: anything else becomes "_".
    for (QChar& c : name) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '_' || u == '-' || u == '.';
        if (!plain)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.size() > 64)
        return QStringLiteral("uid-%1").arg(uid);
    return name;
}

QString UnsavedRecordFiles::shownName(const QString& path) const
{
    const QString name = QFileInfo(path).fileName();
    if (QDir(m_folder).filePath(name) == path)
        return name;
    return QDir::toNativeSeparators(path);
}

// Opens the folder at `path` by its full path, links on the way followed:
// the database's folder and the account's data folder are where the
// settings say.
UnsavedRecordFiles::Folder UnsavedRecordFiles::openPath(const QString& path) const
{
    Folder folder;
    folder.path = path;
    int error = injected(m_fault, "open");
    if (error == 0) {
        folder.fd = Descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        error = folder.fd.valid() ? 0 : errno;
    }
    if (error != 0) {
        folder.fd.reset();
        folder.error = error;
        folder.absent = FileLook::isNoSuchFile(error);
        folder.refusal = QStringLiteral("[%1] cannot be opened: %2").arg(path, systemReason(error));
    }
    return folder;
}

// Opens the folder named by the last part of `path` in `parent` itself,
// never what a link there points at, and looks at it through its descriptor.
// With `makeMode` (not 0) a missing folder is made with it; `made` tells.
UnsavedRecordFiles::Folder UnsavedRecordFiles::openIn(
    const Folder& parent, const QString& path, mode_t makeMode, bool* made) const
{
    Folder folder;
    folder.path = path;
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    const auto open = [&]() -> int {
        if (const int error = injected(m_fault, "open"))
            return error;
        folder.fd = Descriptor(
            ::openat(parent.fd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        return folder.fd.valid() ? 0 : errno;
    };
    int error = open();
    if (error == ENOENT && makeMode != 0) {
        if (::mkdirat(parent.fd.get(), name.constData(), makeMode) == 0) {
            if (made)
                *made = true;
        } else if (errno != EEXIST) {
            folder.refusal = QStringLiteral("[%1] cannot be made: %2").arg(path, systemReason(errno));
            return folder;
        }
        error = open();
    }
    if (error != 0) {
        folder.fd.reset();
        folder.error = error;
        folder.absent = error == ENOENT;
        struct stat what {};
        // Only to say why: the descriptor decides, not this look.
        const bool looked = (error == ELOOP || error == ENOTDIR)
            && ::fstatat(parent.fd.get(), name.constData(), &what, AT_SYMLINK_NOFOLLOW) == 0;
        if (looked && S_ISLNK(what.st_mode))
            folder.refusal = QStringLiteral("[%1] is a link").arg(path);
        else if (looked && !S_ISDIR(what.st_mode))
            folder.refusal = QStringLiteral("[%1] is no folder").arg(path);
        else
            folder.refusal = QStringLiteral("[%1] cannot be opened: %2").arg(path, systemReason(error));
        return folder;
    }
    error = injected(m_fault, "fstat");
    if (error == 0 && ::fstat(folder.fd.get(), &folder.info) != 0)
        error = errno;
    if (error != 0) {
        folder.fd.reset();
        folder.refusal = QStringLiteral("[%1] cannot be looked at: %2").arg(path, systemReason(error));
    }
    return folder;
}

// "unsaved/" in the database's folder, opened; for writing (`make`), made
// when missing and refused unless it is a real folder that no other account
// can empty or swap under this account's folder.
UnsavedRecordFiles::Folder UnsavedRecordFiles::openShared(bool make) const
{
    Folder database = openPath(QFileInfo(m_parent).path());
    if (!database.fd.valid())
        return database;
    bool made = false;
    Folder shared = openIn(database, m_parent, make ? S_IRWXU : 0, &made);
    if (!shared.fd.valid() || !make)
        return shared;
    if (made && shared.info.st_uid == ::geteuid() && ::fchmod(shared.fd.get(), SharedFolderMode) == 0)
        shared.info.st_mode = (shared.info.st_mode & ~mode_t(07777)) | SharedFolderMode;
    const uint permissions = shared.info.st_mode & 07777;
    const bool sticky = (permissions & S_ISVTX) != 0;
    const bool trustedOwner = shared.info.st_uid == ::geteuid() || shared.info.st_uid == 0;
    const bool othersWrite = (permissions & (S_IWGRP | S_IWOTH)) != 0;
    if (!sticky && !trustedOwner) {
        shared.fd.reset();
        shared.refusal
            = QStringLiteral("[%1] belongs to another account (uid %2)").arg(m_parent).arg(shared.info.st_uid);
    } else if (!sticky && othersWrite) {
        shared.fd.reset();
        shared.refusal = QStringLiteral("[%1] is open to other accounts (mode %2)").arg(m_parent, octal(permissions));
    }
    return shared;
}

// The folder `path` in `parent`, opened, refused unless it is the account's
// own; for writing (`make`), made when missing, and refused when it is open
// to other accounts too.
UnsavedRecordFiles::Folder UnsavedRecordFiles::openOwn(const Folder& parent, const QString& path, bool make) const
{
    // Only the account that runs the program reads what is kept here.
    Folder own = openIn(parent, path, make ? S_IRWXU : 0, nullptr);
    if (own.fd.valid()) {
        const QString refusal = ownFolderRefusal(own.info, make);
        if (!refusal.isEmpty()) {
            own.fd.reset();
            own.refusal = QStringLiteral("[%1] %2").arg(path, refusal);
        }
    }
    return own;
}

// The folder of the place, opened and checked; for writing (`make`), made
// when missing. Without a descriptor the folder's refusal says why.
UnsavedRecordFiles::Folder UnsavedRecordFiles::openPlace(Place place, bool make) const
{
    if (place == Place::DatabaseFolder) {
        Folder shared = openShared(make);
        if (!shared.fd.valid())
            return shared;
        Folder own = openOwn(shared, m_folder, make);
        own.claimed = true;
        return own;
    }
    Folder none;
    if (m_ownFolder.isEmpty()) {
        none.absent = true;
        none.refusal = QStringLiteral("this account has no data folder of its own");
        return none;
    }
    const QString parentPath = QFileInfo(m_ownFolder).path();
    // The account's own data folder may not exist yet; when it cannot be
    // made, the opening below says why.
    if (make)
        QDir().mkpath(parentPath);
    Folder parent = openPath(parentPath);
    if (!parent.fd.valid()) {
        if (make)
            parent.refusal = QStringLiteral("[%1] cannot be made: %2").arg(m_ownFolder, systemReason(parent.error));
        return parent;
    }
    Folder own = openOwn(parent, m_ownFolder, make);
    own.claimed = true;
    return own;
}

// Puts the finished temporary file `temporary` of `folder` under the first
// free name of the second `stem`: each name is claimed first, then the file
// is put over the claim. Its full path, or an empty text with the reason.
QString UnsavedRecordFiles::placeUnderNewName(const Folder& folder, const QByteArray& temporary, const QString& stem,
                                              QString* error, const Watch* watch) const
{
    const int fd = folder.fd.get();
    for (int n = 1; n <= MostNamesASecond; ++n) {
        const QString name = (n == 1 ? stem : QStringLiteral("%1_%2").arg(stem).arg(n)) + QLatin1String(Suffix);
        const QString path = QDir(folder.path).filePath(name);
        FilePlacement::Identity claim;
        // Refuses a name that anything has, a link included.
        const int claimed = FilePlacement::claimName(fd, name, S_IRUSR | S_IWUSR, &claim, m_fault);
        if (claimed == EEXIST)
            continue;
        if (claimed != 0) {
            *error = QStringLiteral("[%1] cannot be claimed: %2").arg(path, systemReason(claimed));
            return QString();
        }
        if (watch && watch->wanted && !watch->wanted()) {
            FilePlacement::dropClaim(fd, name, claim, m_fault);
            *error = QStringLiteral("the file in [%1] is needed no more").arg(folder.path);
            return QString();
        }
        const int put = FilePlacement::putOverClaim(fd, QFile::decodeName(temporary), name, claim, m_fault);
        if (put != 0) {
            // No empty claim stays behind.
            FilePlacement::dropClaim(fd, name, claim, m_fault);
            struct stat info {};
            const bool stillThere = ::fstatat(fd, temporary.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            // The claim was taken from under this write: the next name.
            if ((put == EEXIST || put == ENOENT) && stillThere)
                continue;
            *error = QStringLiteral("[%1] cannot be put in place: %2").arg(path, systemReason(put));
            return QString();
        }
        // The folder may have been moved away (and something else put at its
        // name) since it was opened: the file is where the folder is now.
        QString placedPath = path;
        struct stat placed {};
        struct stat named {};
        const bool same = ::fstatat(fd, QFile::encodeName(name).constData(), &placed, AT_SYMLINK_NOFOLLOW) == 0
            && ::stat(QFile::encodeName(path).constData(), &named) == 0 && placed.st_dev == named.st_dev
            && placed.st_ino == named.st_ino;
        if (!same) {
            const QString now = currentFolderPath(fd);
            qWarning().noquote().nospace() << "the folder [" << folder.path
                                           << "] was replaced while a record was written into it; the record is in ["
                                           << (now.isEmpty() ? QStringLiteral("the folder that was there") : now)
                                           << "] as " << name;
            if (!now.isEmpty())
                placedPath = QDir(now).filePath(name);
        }
        const bool kept = !watch || !watch->placed || watch->placed(placedPath);
        if (!kept) {
            // Whole elsewhere already, or stored: this copy goes.
            ::unlinkat(fd, QFile::encodeName(name).constData(), 0);
            *error = QStringLiteral("the file in [%1] is needed no more").arg(folder.path);
        }
        // The new name (or its removal) reaches the disk with the folder's
        // entry.
        if (const int unsynced = FilePlacement::syncFolder(fd))
            qWarning().noquote().nospace() << "the folder [" << folder.path
                                           << "] cannot be synced: " << systemReason(unsynced);
        if (m_answered)
            m_answered();
        return kept ? placedPath : QString();
    }
    *error = QStringLiteral("every name of the second in [%1] is taken: %2").arg(folder.path, systemReason(EEXIST));
    return QString();
}

// Writes the bytes to a temporary file of their own in `folder` and puts it
// under the first free name of the second.
QString UnsavedRecordFiles::keepIn(const Folder& folder, const QDateTime& now, const QByteArray& bytes,
                                   QString* error, const Watch& watch) const
{
    const auto notWanted = [&] {
        if (!watch.wanted || watch.wanted())
            return false;
        *error = QStringLiteral("the file in [%1] is needed no more").arg(folder.path);
        return true;
    };
    if (notWanted())
        return QString();
    // Until the file is in place no start removes what it finds empty here.
    const FolderLock writing(folder.fd.get(), LOCK_SH);
    QByteArray temporary;
    int made = 0;
    const Descriptor fd = makeTemporary(folder.fd.get(), TemporaryPrefix, &temporary, &made, m_fault);
    if (!fd.valid()) {
        *error = QStringLiteral("no temporary file can be made in [%1]: %2").arg(folder.path, systemReason(made));
        return QString();
    }
    // Held until the file is in place: a start of another copy meanwhile
    // leaves it to this write.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    const QString temporaryPath = QDir(folder.path).filePath(QFile::decodeName(temporary));
    // Between the steps of a large record: each one is an answer, and a
    // file needed no more is not written on.
    const int writeError = FilePlacement::writeWholeInSteps(fd.get(), bytes, m_fault, [this, &watch] {
        if (m_answered)
            m_answered();
        return !watch.wanted || watch.wanted();
    });
    if (writeError != 0) {
        ::unlinkat(folder.fd.get(), temporary.constData(), 0);
        if (writeError != ECANCELED || !notWanted())
            *error = QStringLiteral("[%1] cannot be written: %2").arg(temporaryPath, systemReason(writeError));
        return QString();
    }
    QString path;
    if (!notWanted())
        path = placeUnderNewName(folder, temporary, stemOf(now), error, &watch);
    if (path.isEmpty())
        ::unlinkat(folder.fd.get(), temporary.constData(), 0);
    return path;
}

QByteArray UnsavedRecordFiles::recordBytes(const ECGDocument& record, QString* error)
{
    // The program's own writer of the main record format makes the bytes.
    const QString probe = QStringLiteral("record") + QLatin1String(Suffix);
    std::unique_ptr<ECGDocumentContainer> container(FSContainerProvider::Instance()->GetDocumentContainer(probe));
    auto* file = dynamic_cast<FileDocumentContainer*>(container.get());
    if (!file || !file->format() || !file->format()->canSerialize()) {
        *error = QStringLiteral("no record format writes %1").arg(probe);
        return QByteArray();
    }
    QByteArray bytes;
    try {
        bytes = file->format()->SerializeDocument(record);
    } catch (const std::exception& e) {
        *error = QString::fromLocal8Bit(e.what());
        return QByteArray();
    } catch (...) {
        *error = QStringLiteral("unknown error");
        return QByteArray();
    }
    if (bytes.isEmpty())
        *error = QStringLiteral("the record format produced no bytes");
    return bytes;
}

QString UnsavedRecordFiles::writeIn(Place place, const ECGDocument& record, const QDateTime& now,
                                    QString* error) const
{
    QString why;
    const QByteArray bytes = recordBytes(record, &why);
    if (bytes.isEmpty()) {
        if (error)
            *error = why;
        return QString();
    }
    return writeBytesIn(place, bytes, now, error);
}

QString UnsavedRecordFiles::writeBytesIn(Place place, const QByteArray& bytes, const QDateTime& now,
                                         QString* error, const Watch& watch) const
{
    QString why;
    QString path;
    const Folder folder = openPlace(place, true);
    if (m_answered)
        m_answered();
    if (folder.fd.valid())
        path = keepIn(folder, now, bytes, &why, watch);
    else
        why = folder.refusal;
    if (path.isEmpty() && error)
        *error = why;
    return path;
}

void UnsavedRecordFiles::setFaultHookForTesting(const FileLook::FaultHook& fault)
{
    m_testFault = fault;
    setAnswered(m_answered);
}

void UnsavedRecordFiles::setAnswered(const std::function<void()>& answered)
{
    m_answered = answered;
    if (!m_answered) {
        m_fault = m_testFault;
        return;
    }
    const FileLook::FaultHook fault = m_testFault;
    m_fault = [fault, answered](const char* call) {
        answered();
        return fault ? fault(call) : 0;
    };
}

QString UnsavedRecordFiles::write(const ECGDocument& record, const QDateTime& now, QString* error) const
{
    QString why;
    QString path = writeIn(Place::DatabaseFolder, record, now, &why);
    if (!path.isEmpty())
        return path;
    if (!turnToOwnFolder(why)) {
        if (error)
            *error = why;
        return QString();
    }
    QString ownWhy;
    path = writeIn(Place::OwnFolder, record, now, &ownWhy);
    if (path.isEmpty()) {
        if (error)
            *error = why + QStringLiteral("; ") + ownWhy;
        return QString();
    }
    noteKeptInOwnFolder();
    return path;
}

bool UnsavedRecordFiles::turnToOwnFolder(const QString& why) const
{
    if (m_ownFolder.isEmpty() || m_ownFolder == m_folder) {
        qWarning().noquote().nospace() << "the unsaved record cannot be kept in [" << m_folder << "]: " << why
                                       << "; this account has no data folder of its own";
        return false;
    }
    qWarning().noquote().nospace() << "the unsaved record is not kept in [" << m_folder << "]: " << why
                                   << "; it goes to this account's own folder [" << m_ownFolder << "]";
    return true;
}

void UnsavedRecordFiles::noteKeptInOwnFolder() const
{
    qInfo().noquote().nospace() << "the unsaved record is kept in this account's own folder [" << m_ownFolder
                                << "]";
}

bool UnsavedRecordFiles::remove(const QString& path, QString* error) const
{
    const QFileInfo info(path);
    const QString folderPath = info.path();
    const QString name = info.fileName();
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (folderPath != m_folder && (m_ownFolder.isEmpty() || folderPath != m_ownFolder))
        return refuse(QStringLiteral("[%1] is not in a folder of unsaved records").arg(path));
    if (name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(Suffix)))
        return refuse(QStringLiteral("[%1] is no unsaved record file").arg(path));
    const Folder folder = openPlace(folderPath == m_folder ? Place::DatabaseFolder : Place::OwnFolder, false);
    if (!folder.fd.valid())
        return folder.absent ? true : refuse(folder.refusal);
    const QByteArray entry = QFile::encodeName(name);
    struct stat file {};
    if (::fstatat(folder.fd.get(), entry.constData(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? true : refuse(systemReason(errno));
    if (!S_ISREG(file.st_mode) || file.st_uid != ::geteuid())
        return refuse(QStringLiteral("[%1] is no record file of this account").arg(path));
    int removed = injected(m_fault, "remove");
    if (removed == 0 && ::unlinkat(folder.fd.get(), entry.constData(), 0) != 0 && errno != ENOENT)
        removed = errno;
    if (removed != 0)
        return refuse(systemReason(removed));
    FilePlacement::syncFolder(folder.fd.get());
    return true;
}

std::vector<UnsavedRecordFiles::Folder> UnsavedRecordFiles::readFolders() const
{
    std::vector<Folder> own;
    const auto take = [&own](Folder folder) {
        if (folder.fd.valid())
            own.push_back(std::move(folder));
        else if (!folder.absent)
            qWarning().noquote().nospace() << "an unsaved records' folder is not read: " << folder.refusal;
    };
    Folder shared = openShared(false);
    if (shared.fd.valid()) {
        Folder account = openOwn(shared, m_folder, false);
        account.claimed = true;
        take(std::move(account));
    } else
        take(std::move(shared));
    if (!m_ownFolder.isEmpty() && m_ownFolder != m_folder)
        take(openPlace(Place::OwnFolder, false));
    // Earlier versions kept the files directly in "unsaved/", when it is
    // the account's. "unsaved/" of another account is the folder shared by
    // the accounts: not worth a line.
    if (shared.fd.valid() && shared.info.st_uid == ::geteuid())
        own.push_back(std::move(shared));
    return own;
}

// Puts every whole record that a hidden temporary file of a write that was
// cut short holds in `folder` under a name of its own; leaves a damaged one
// where it is, with a line.
void UnsavedRecordFiles::placeLeftTemporaries(const Folder& folder) const
{
    // Its claims are a write's like any other.
    const FolderLock placing(folder.fd.get(), LOCK_SH);
    QList<QByteArray> names;
    if (listFolder(folder.fd.get(), &names) != 0)
        return; // recordFiles() says why
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : qAsConst(names)) {
        if (!name.startsWith(TemporaryPrefix))
            continue;
        const QString path = QDir(folder.path).filePath(QFile::decodeName(name));
        const Descriptor fd(::openat(folder.fd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid())
            continue; // put in place meanwhile, or no file of ours
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        // A copy of the program writing it right now holds it.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        QString why;
        QByteArray bytes;
        if (info.st_size > MostRecordBytes) {
            why = QStringLiteral("it is too large for a record (%1 bytes)").arg(info.st_size);
        } else if (const int unread = readWhole(fd.get(), info.st_size, &bytes)) {
            why = QStringLiteral("it cannot be read: %1").arg(systemReason(unread));
        } else if (bytes.isEmpty()) {
            why = QStringLiteral("it is empty");
        } else {
            readsBackWhole(bytes, &why);
        }
        if (!why.isEmpty()) {
            qWarning().noquote().nospace() << "the temporary file [" << path
                                           << "] of an unsaved record that was cut short holds no whole record ("
                                           << why << "); it is left where it is";
            continue;
        }
        const QDateTime written = info.st_mtime > 0 ? QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime))
                                                    : QDateTime::currentDateTime();
        const QString placed = placeUnderNewName(folder, name, stemOf(written), &why, nullptr);
        if (placed.isEmpty())
            qWarning().noquote().nospace() << "the whole record in the temporary file [" << path
                                           << "] cannot be put in place: " << why;
        else
            qInfo().noquote().nospace() << "the whole record in the temporary file [" << path
                                        << "] of a write that was cut short is kept as [" << placed << "]";
    }
}

// Removes the empty files that writes cut short left in a folder where
// records are put through claimed names: the claims of record names and the
// hidden temporary files. Only while no write holds the folder (FolderLock),
// and each only when nobody holds it locked, its name still holds that very
// file and it is empty; anything else is left where it is.
void UnsavedRecordFiles::removeLeftEmpties(const Folder& folder) const
{
    if (!folder.claimed)
        return;
    const FolderLock alone(folder.fd.get(), LOCK_EX | LOCK_NB);
    if (!alone.held())
        return; // a write is under way: left to a later start
    QList<QByteArray> names;
    if (listFolder(folder.fd.get(), &names) != 0)
        return; // recordFiles() says why
    std::sort(names.begin(), names.end());
    QStringList removed;
    for (const QByteArray& entry : qAsConst(names)) {
        const QString name = QFile::decodeName(entry);
        const bool claim
            = !name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(Suffix));
        if (!claim && !entry.startsWith(TemporaryPrefix))
            continue;
        const Descriptor fd(::openat(
            folder.fd.get(), entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid() || info.st_size != 0)
            continue;
        // Held by a writer (of a copy that takes no lock on the folder).
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat named {};
        if (::fstat(fd.get(), &info) != 0 || info.st_size != 0
            || ::fstatat(folder.fd.get(), entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || named.st_dev != info.st_dev || named.st_ino != info.st_ino)
            continue;
        const QString path = QDir(folder.path).filePath(name);
        if (::unlinkat(folder.fd.get(), entry.constData(), 0) != 0) {
            if (errno != ENOENT)
                qWarning().noquote().nospace()
                    << "the empty file [" << path
                    << "] that a write cut short left cannot be removed: " << systemReason(errno);
            continue;
        }
        removed << path;
    }
    if (removed.isEmpty())
        return;
    if (const int unsynced = FilePlacement::syncFolder(folder.fd.get()))
        qWarning().noquote().nospace()
            << "the folder [" << folder.path << "] cannot be synced: " << systemReason(unsynced);
    qInfo().noquote().nospace() << "the empty files that writes cut short left are removed: ["
                                << removed.join(QStringLiteral("], [")) << "]";
}

QStringList UnsavedRecordFiles::recordFiles(const Folder& folder) const
{
    QStringList paths;
    QList<QByteArray> names;
    if (const int error = listFolder(folder.fd.get(), &names))
        qWarning().noquote().nospace() << "the unsaved records' folder [" << folder.path
                                       << "] cannot be listed whole: " << systemReason(error);
    for (const QByteArray& entry : qAsConst(names)) {
        const QString name = QFile::decodeName(entry);
        if (name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(Suffix)))
            continue;
        const QString path = QDir(folder.path).filePath(name);
        struct stat info {};
        int error = injected(m_fault, "lstat");
        if (error == 0 && ::fstatat(folder.fd.get(), entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            error = errno;
        if (error != 0) {
            // A file that cannot be looked at is named rather than hidden.
            if (error != ENOENT)
                paths << path;
            continue;
        }
        // An empty file where records are put through claimed names is a
        // name claimed by a write under way, or by one cut short that
        // removeLeftEmpties() could not remove yet: no record either way.
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_size > 0 || !folder.claimed))
            paths << path;
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

QStringList UnsavedRecordFiles::toldNames(const Folder& folder) const
{
    const Descriptor fd(::openat(folder.fd.get(), NoteName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MostNoteBytes)
        return {};
    QByteArray bytes;
    if (readWhole(fd.get(), info.st_size, &bytes) != 0)
        return {};
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList UnsavedRecordFiles::untold() const
{
    QStringList waiting;
    for (const Folder& folder : readFolders()) {
        removeLeftEmpties(folder);
        placeLeftTemporaries(folder);
        const QStringList told = toldNames(folder);
        const QSet<QString> known(told.cbegin(), told.cend());
        for (const QString& path : recordFiles(folder)) {
            if (!known.contains(QFileInfo(path).fileName()))
                waiting << path;
        }
    }
    // In the order of their names, which is the order of their times.
    std::stable_sort(waiting.begin(), waiting.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return waiting;
}

// Replaces the folder's note by `bytes`, written whole to a temporary file
// first; empty, or the reason.
QString UnsavedRecordFiles::writeNote(const Folder& folder, const QByteArray& bytes) const
{
    const QString note = QDir(folder.path).filePath(QLatin1String(NoteName));
    QByteArray temporary;
    int error = 0;
    const Descriptor fd = makeTemporary(folder.fd.get(), NoteTemporaryPrefix, &temporary, &error, m_fault);
    if (!fd.valid())
        return QStringLiteral("no temporary file can be made in [%1]: %2").arg(folder.path, systemReason(error));
    error = FilePlacement::writeWhole(fd.get(), bytes, m_fault);
    if (error == 0) {
        error = injected(m_fault, "rename");
        if (error == 0 && ::renameat(folder.fd.get(), temporary.constData(), folder.fd.get(), NoteName) != 0)
            error = errno;
    }
    if (error != 0) {
        ::unlinkat(folder.fd.get(), temporary.constData(), 0);
        return QStringLiteral("[%1] cannot be written: %2").arg(note, systemReason(error));
    }
    FilePlacement::syncFolder(folder.fd.get());
    return QString();
}

bool UnsavedRecordFiles::markTold(const QStringList& files, QString* error) const
{
    bool noted = true;
    for (const Folder& folder : readFolders()) {
        QSet<QString> told;
        for (const QString& name : toldNames(folder))
            told.insert(name);
        for (const QString& path : files) {
            const QString name = QFileInfo(path).fileName();
            if (QDir(folder.path).filePath(name) == path)
                told.insert(name);
        }
        const QStringList present = recordFiles(folder);
        QStringList kept;
        for (const QString& path : present) {
            const QString name = QFileInfo(path).fileName();
            if (told.contains(name))
                kept << name;
        }
        // A folder without files and without a note needs none.
        struct stat info {};
        if (present.isEmpty() && ::fstatat(folder.fd.get(), NoteName, &info, AT_SYMLINK_NOFOLLOW) != 0
            && errno == ENOENT)
            continue;
        const QByteArray bytes = kept.isEmpty() ? QByteArray("\n")
                                                : (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        const QString reason = writeNote(folder, bytes);
        if (!reason.isEmpty()) {
            noted = false;
            if (error)
                *error = reason;
        }
    }
    return noted;
}
