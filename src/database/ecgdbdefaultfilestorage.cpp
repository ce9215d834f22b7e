#include "database/ecgdbdefaultfilestorage.h"

#include "files/cardiofile.h"
#include "files/ecgfileformatbase.h"
#include "files/nelvofileformat.h"
#include "database/filetreelisting.h"
#include "settings/fileplacement.h"
#include "settings/globalsettingsmanager.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRootName = QStringLiteral("/ECGS");
const QString kPartSuffix = QStringLiteral(".part");
constexpr int kNameCount = 1024;
constexpr int kMaxNamePart = 64;
// The largest container the record format reads whole.
constexpr qint64 kMaxFileBytes = INT_MAX - 4096;

QString partOf(const QString& full)
{
    return full + kPartSuffix;
}

bool isNamePartCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
        || u == '-';
}

} // namespace

ECGDBDefaultFileStorage::ECGDBDefaultFileStorage(
    GlobalSettingsManager* settings, ECGFileFormatBase* format, QObject* parent)
    : ECGDBFileStorage(parent)
    , m_settings(settings)
    , m_format(format)
    , m_clock([] { return QDateTime::currentDateTime(); })
{ }

ECGDBDefaultFileStorage* ECGDBDefaultFileStorage::instance()
{
    static ECGDBDefaultFileStorage* const store = new ECGDBDefaultFileStorage(
        GlobalSettingsManager::instance(), NelvoFileFormat::instance());
    return store;
}

void ECGDBDefaultFileStorage::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void ECGDBDefaultFileStorage::setFaultHookForTesting(FaultHook hook)
{
    m_faultHook = std::move(hook);
}

QString ECGDBDefaultFileStorage::failureReason() const
{
    return m_failureReason;
}

void ECGDBDefaultFileStorage::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void ECGDBDefaultFileStorage::noteFailure(int error)
{
    noteFailure(QString::fromLocal8Bit(std::strerror(error)));
}

void ECGDBDefaultFileStorage::noteFailure(const QString& reason)
{
    m_failureReason = reason;
}

bool ECGDBDefaultFileStorage::injectedFault(const char* call)
{
    const int error = m_faultHook ? m_faultHook(call) : 0;
    if (error == 0)
        return false;
    errno = error;
    noteFailure(error);
    return true;
}

bool ECGDBDefaultFileStorage::renameFile(const QString& from, const QString& to)
{
    if (injectedFault("rename"))
        return false;
    // rename(2) replaces a file at `to` in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    noteFailure(errno);
    return false;
}

bool ECGDBDefaultFileStorage::removeFile(const QString& path, bool missingIsDone)
{
    if (injectedFault("remove"))
        return false;
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    if (missingIsDone && FileLook::isNoSuchFile(errno))
        return true;
    noteFailure(errno);
    return false;
}

int ECGDBDefaultFileStorage::settled(int error, const QString& full)
{
    if (error != 0)
        noteFailure(error);
    else
        FilePlacement::syncFolder(QFileInfo(full).path());
    return error;
}

int ECGDBDefaultFileStorage::claim(const QString& full, FileIdentity* claimed)
{
    return settled(FilePlacement::claimName(AT_FDCWD, full, 0644, claimed, m_faultHook), full);
}

int ECGDBDefaultFileStorage::putOverClaim(
    const QString& part, const QString& full, const FileIdentity& claimed)
{
    return settled(FilePlacement::putOverClaim(AT_FDCWD, part, full, claimed, m_faultHook), full);
}

int ECGDBDefaultFileStorage::dropClaim(const QString& full, const FileIdentity& claimed)
{
    return settled(FilePlacement::dropClaim(AT_FDCWD, full, claimed, m_faultHook), full);
}

bool ECGDBDefaultFileStorage::holdsSameRecord(const QString& full, const QString& part)
{
    ECGDocument stored;
    ECGDocument waiting;
    if (read(full, stored) != ReadResult::Read || read(part, waiting) != ReadResult::Read)
        return false;
    return !waiting.identCode().isEmpty() && stored.identCode() == waiting.identCode();
}

bool ECGDBDefaultFileStorage::putLeftover(const QString& part, const QString& full, bool claimFirst)
{
    if (!claimFirst)
        return putOverClaim(part, full, FileIdentity()) == 0;
    FileIdentity claimed;
    if (claim(full, &claimed) != 0)
        return false;
    if (putOverClaim(part, full, claimed) == 0)
        return true;
    // The claim of a put that failed goes again; the put's reason stays.
    const QString reason = m_failureReason;
    dropClaim(full, claimed);
    m_failureReason = reason;
    return false;
}

bool ECGDBDefaultFileStorage::placeLeftover(const QString& part, const QString& full)
{
    const FileLook there = lookAt(full, FileLook::Links::Keep);
    if (there.unknown())
        return false;
    if (there.absent() || (there.isRegularFile() && there.size() == 0))
        return putLeftover(part, full, there.absent());
    // The record's own older file is replaced in one step (an overwrite
    // committed before its rename); any other file keeps the name.
    const QString reason = m_failureReason;
    const bool same = there.isRegularFile() && holdsSameRecord(full, part);
    m_failureReason = reason;
    if (!same) {
        m_nameTaken = true;
        noteFailure(EEXIST);
        qDebug().noquote() << "ECGDBDefaultFileStorage: another file has the name of" << part
                           << "; it waits beside it";
        return false;
    }
    if (!renameFile(part, full))
        return false;
    FilePlacement::syncFolder(QFileInfo(full).path());
    return true;
}

FileLook ECGDBDefaultFileStorage::lookAt(const QString& path, FileLook::Links links)
{
    const FileLook look = FileLook::at(path, links, m_faultHook);
    if (look.unknown())
        noteFailure(look.error());
    return look;
}

int ECGDBDefaultFileStorage::canonical(const QString& path, QString& resolved)
{
    if (const int injected = m_faultHook ? m_faultHook("stat") : 0)
        return injected;
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buffer))
        return errno;
    resolved = QFile::decodeName(buffer);
    return 0;
}

bool ECGDBDefaultFileStorage::makeDirectory(const QString& directory)
{
    QStringList missing;
    for (QString probe = directory;;) {
        const FileLook look = lookAt(probe, FileLook::Links::Keep);
        if (look.unknown())
            return false;
        if (look.present()) {
            // A link stands for a folder only when it leads to one.
            const FileLook target = look.isSymLink() ? lookAt(probe) : look;
            if (target.unknown())
                return false;
            if (!target.isDirectory()) {
                noteFailure(ENOTDIR);
                return false;
            }
            break;
        }
        missing.prepend(probe);
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            break;
        probe = parent;
    }
    for (const QString& made : qAsConst(missing)) {
        if (injectedFault("mkdir"))
            return false;
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0) {
            noteFailure(errno);
            return false;
        }
        FilePlacement::syncFolder(QFileInfo(made).path());
    }
    return true;
}

QString ECGDBDefaultFileStorage::storagePath() const
{
    if (m_storagePath.isEmpty() && m_settings)
        m_storagePath = m_settings->globalSettings().localDBStorageSettings().storagePath();
    return m_storagePath;
}

bool ECGDBDefaultFileStorage::settingsValid() const
{
    return !storagePath().isEmpty();
}

QString ECGDBDefaultFileStorage::getPath()
{
    return storagePath() + kRootName;
}

QString ECGDBDefaultFileStorage::getPath(const QString& path)
{
    return getPath() + QLatin1Char('/') + path;
}

bool ECGDBDefaultFileStorage::ensureDirectoryCreated(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString storage = storagePath();
    return !storage.isEmpty() && makeDirectory(storage);
}

QString ECGDBDefaultFileStorage::fileNamePart(const QString& serial)
{
    if (serial.isEmpty())
        return QStringLiteral("UNKNOWN");
    QString part = serial.left(kMaxNamePart);
    for (QChar& c : part) {
        if (!isNamePartCharacter(c))
            c = QLatin1Char('_');
    }
    return part;
}

QString ECGDBDefaultFileStorage::getPath(const ECGDocument& document)
{
    if (!settingsValid())
        return QString();
    const QDateTime acquired = document.study().acquired();
    const QDateTime time = acquired.isValid() ? acquired : m_clock();
    const QDate date = time.date();
    const QTime clock = time.time();
    const QString serial = fileNamePart(document.deviceRecord().serial());

    const QString dated = QStringLiteral("%1/%2/%3/%4")
                              .arg(date.year(), 4, 10, QLatin1Char('0'))
                              .arg(date.month(), 2, 10, QLatin1Char('0'))
                              .arg(date.day(), 2, 10, QLatin1Char('0'))
                              .arg(clock.hour(), 2, 10, QLatin1Char('0'));
    const QString directory = getPath() + QLatin1Char('/') + dated;
    if (!ensureDirectoryCreated(directory))
        return QString();

    const int seconds = clock.minute() * 60 + clock.second();
    const QString name = freeName(directory,
        QStringLiteral("%1-%2").arg(serial).arg(seconds, 4, 10, QLatin1Char('0')));
    return name.isEmpty() ? QString() : dated + QLatin1Char('/') + name;
}

QString ECGDBDefaultFileStorage::freeName(const QString& directory, const QString& stem)
{
    for (int counter = 0; counter < kNameCount; ++counter) {
        const QString name
            = QStringLiteral("%1-%2.iecg").arg(stem).arg(counter, 4, 10, QLatin1Char('0'));
        const QString full = directory + QLatin1Char('/') + name;
        // A name is taken by a stored file and by one still being written,
        // links included. A name that cannot be looked at is not free: the
        // file there may be another record's.
        const FileLook stored = lookAt(full, FileLook::Links::Keep);
        if (stored.unknown())
            return QString();
        if (stored.present())
            continue;
        const FileLook written = lookAt(partOf(full), FileLook::Links::Keep);
        if (written.unknown())
            return QString();
        if (written.absent())
            return name;
    }
    noteFailure(EEXIST);
    return QString();
}

QString ECGDBDefaultFileStorage::resolve(const QString& path, Where* where)
{
    Where found = Where::Outside;
    const auto answer = [&](const QString& full) {
        if (where)
            *where = found;
        return full;
    };
    // A NUL would end the name the system sees early.
    if (!settingsValid() || path.isEmpty() || path.contains(QChar(0)) || QDir::isAbsolutePath(path))
        return answer(QString());
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String(".") || clean == QLatin1String("..")
        || clean.startsWith(QLatin1String("../")) || clean.startsWith(QLatin1Char('/')))
        return answer(QString());
    const QString full = getPath(clean);
    found = whereIs(full);
    if (found == Where::Unknown) {
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot tell whether" << full
                           << "stays in the tree:" << m_failureReason;
        return answer(QString());
    }
    if (found == Where::Outside) {
        qDebug().noquote() << "ECGDBDefaultFileStorage: refused a path that leads out of the tree:"
                           << full;
        return answer(QString());
    }
    return answer(full);
}

bool ECGDBDefaultFileStorage::isOutsideTree(const QString& path)
{
    // A path whose place could not be told is no path outside the tree: its
    // row must not go without its file.
    Where where = Where::Inside;
    return settingsValid() && !path.isEmpty() && resolve(path, &where).isEmpty()
        && where == Where::Outside;
}

ECGDBDefaultFileStorage::Where ECGDBDefaultFileStorage::whereIs(const QString& full)
{
    const QString root = getPath();
    QString probe = full;
    for (;;) {
        const FileLook look = lookAt(probe, FileLook::Links::Keep);
        if (look.unknown())
            return Where::Unknown;
        if (look.present())
            break;
        // Nothing of it is there yet, the root included.
        if (probe.size() <= root.size())
            return Where::Inside;
        probe = QFileInfo(probe).path();
    }
    QString canonicalRoot;
    QString canonicalProbe;
    for (const auto& [path, resolved] :
        { std::pair<QString, QString*> { root, &canonicalRoot }, { probe, &canonicalProbe } }) {
        const int error = canonical(path, *resolved);
        // A link that leads nowhere is refused; any other failure (a link
        // that loops included) says nothing about where the path leads.
        if (FileLook::isNoSuchFile(error))
            return Where::Outside;
        if (error != 0) {
            noteFailure(error);
            return Where::Unknown;
        }
    }
    return canonicalProbe == canonicalRoot
            || canonicalProbe.startsWith(canonicalRoot + QLatin1Char('/'))
        ? Where::Inside
        : Where::Outside;
}

void ECGDBDefaultFileStorage::finishPendingRename(const QString& full)
{
    // A file that is there, or that cannot be looked at, is not replaced,
    // unless it is an empty claim of the name; a look that failed keeps its
    // reason, so that an answer of "no file" that follows is not taken for
    // one.
    if (m_readOnly || m_pending.contains(full))
        return;
    const FileLook there = lookAt(full, FileLook::Links::Keep);
    if (!there.absent() && !(there.isRegularFile() && there.size() == 0))
        return;
    const QString part = partOf(full);
    const FileLook waiting = lookAt(part, FileLook::Links::Keep);
    if (!waiting.isRegularFile())
        return;
    // Nothing appearing at the name meanwhile is replaced either.
    if (putLeftover(part, full, there.absent()))
        qDebug().noquote() << "ECGDBDefaultFileStorage: finished the interrupted store of" << full;
    else
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot finish the interrupted store of"
                           << full << m_failureReason;
}

bool ECGDBDefaultFileStorage::writePart(const QString& full, const ECGDocument& document)
{
    if (!m_format)
        return false;
    QByteArray bytes;
    try {
        bytes = m_format->SerializeDocument(document);
    } catch (const std::exception& error) {
        qDebug() << "ECGDBDefaultFileStorage: cannot build the record file:" << error.what();
        return false;
    }
    // No bytes is no record: nothing is written.
    if (bytes.isEmpty())
        return false;

    const QString part = partOf(full);
    // A ".part" already there is an earlier write given up; it goes, and the
    // new one is made afresh, never through a link.
    if (!removeFile(part, true))
        return false;
    if (injectedFault("create"))
        return false;
    const int fd = ::open(QFile::encodeName(part).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        noteFailure(errno);
        return false;
    }
    // A short write, a failed flush of the system's buffers (a full disk) or
    // a failed close leaves no ".part" behind and fails the save, with the
    // system's reason.
    int error = FilePlacement::writeWhole(fd, bytes, m_faultHook);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        noteFailure(error);
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot write" << part << m_failureReason;
        removeFile(part);
        return false;
    }
    FilePlacement::syncFolder(QFileInfo(part).path());
    return true;
}

QString ECGDBDefaultFileStorage::saveECG(const ECGDocument& document)
{
    m_failureReason.clear();
    if (m_readOnly)
        return QStringLiteral("");
    // The name is claimed by an empty file before anything names it; a name
    // another file took since it was chosen gives way to the next free one.
    QString path;
    QString full;
    FileIdentity claimed;
    for (int attempt = 0;; ++attempt) {
        path = getPath(document);
        if (path.isEmpty()) {
            qDebug().noquote() << "ECGDBDefaultFileStorage: no name for a new record file:"
                               << m_failureReason;
            return QStringLiteral("");
        }
        full = getPath(path);
        // A dated folder may be a link out of the tree: nothing is written there.
        const Where where = whereIs(full);
        if (where == Where::Outside) {
            qDebug().noquote() << "ECGDBDefaultFileStorage: refused to write outside the tree:"
                               << full;
            return QStringLiteral("");
        }
        if (where == Where::Unknown || !makeDirectory(QFileInfo(full).absolutePath())) {
            qDebug().noquote() << "ECGDBDefaultFileStorage: cannot make the folder of" << full
                               << m_failureReason;
            return QStringLiteral("");
        }
        const int error = claim(full, &claimed);
        if (error == 0)
            break;
        if (error != EEXIST || attempt + 1 >= kNameCount) {
            qDebug().noquote() << "ECGDBDefaultFileStorage: cannot claim the name" << full
                               << m_failureReason;
            return QStringLiteral("");
        }
        qDebug().noquote() << "ECGDBDefaultFileStorage: the name" << full
                           << "was taken meanwhile; the next free one is used";
    }
    m_failureReason.clear();
    if (!writePart(full, document)) {
        // The claim goes again; the write's reason stays the answer's.
        const QString reason = m_failureReason;
        dropClaim(full, claimed);
        m_failureReason = reason;
        return QStringLiteral("");
    }
    m_pending.insert(full);
    m_claims.insert(full, claimed);
    return path;
}

bool ECGDBDefaultFileStorage::saveECG(const ECGDocument& document, const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    finishPendingRename(full);
    // An overwrite never creates a record: without a stored file (or when
    // it cannot be looked at) it fails with the system's reason.
    const FileLook stored = lookAt(full);
    if (stored.absent())
        noteFailure(stored.error());
    if (!stored.isRegularFile())
        return false;
    if (!writePart(full, document)) {
        m_pending.remove(full);
        m_claims.remove(full);
        return false;
    }
    m_pending.insert(full);
    m_claims.remove(full);
    return true;
}

bool ECGDBDefaultFileStorage::commitECG(const QString& path)
{
    m_failureReason.clear();
    m_nameTaken = false;
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    const bool pending = m_pending.remove(full);
    const auto claimed = m_claims.constFind(full);
    const bool isNew = claimed != m_claims.constEnd();
    const QString part = partOf(full);
    const FileLook waiting = lookAt(part, FileLook::Links::Keep);
    if (waiting.absent())
        noteFailure(waiting.error());
    if (!waiting.isRegularFile())
        return false;
    const bool remembered = partIsRemembered(part);
    bool placed = false;
    if (isNew) {
        // A new record's file replaces its own claim and nothing else; the
        // claim stays the store's until the file is put or discarded.
        const int error = putOverClaim(part, full, claimed.value());
        m_nameTaken = error == EEXIST;
        placed = error == 0;
        if (placed)
            m_claims.remove(full);
    } else if (pending) {
        // The record's own stored file is replaced in one step.
        placed = renameFile(part, full);
        if (placed)
            FilePlacement::syncFolder(QFileInfo(full).path());
    } else {
        placed = placeLeftover(part, full);
    }
    if (placed)
        carryDigest(part, full, remembered);
    else
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot rename" << part << m_failureReason;
    return placed;
}

bool ECGDBDefaultFileStorage::nameTaken() const
{
    return m_nameTaken;
}

bool ECGDBDefaultFileStorage::discardECG(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    m_pending.remove(full);
    m_digests.remove(partOf(full));
    if (!removeFile(partOf(full), true))
        return false;
    // The claim goes after the ".part": a kill between leaves an empty claim
    // without a row, which the next opening removes.
    const auto claimed = m_claims.constFind(full);
    if (claimed == m_claims.constEnd())
        return true;
    const int error = dropClaim(full, claimed.value());
    // A name that holds another file by now is not the store's any more.
    if (error == 0 || error == EEXIST) {
        m_claims.remove(full);
        m_failureReason.clear();
        return true;
    }
    return false;
}

bool ECGDBDefaultFileStorage::discardNewECG(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    if (!discardECG(path))
        return false;
    // An empty file at the name is a claim whose save never reached its
    // rows; a file that holds anything is not touched.
    const int error = dropClaim(full, FileIdentity());
    if (error == EEXIST) {
        m_failureReason.clear();
        return true;
    }
    return error == 0;
}

bool ECGDBDefaultFileStorage::storageThere()
{
    const FileLook storage = lookAt(storagePath());
    if (storage.absent())
        noteFailure(storage.error());
    else if (storage.present() && !storage.isDirectory())
        noteFailure(ENOTDIR);
    return storage.isDirectory();
}

bool ECGDBDefaultFileStorage::withdrawECG(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    finishPendingRename(full);
    // A file already gone counts as withdrawn while the storage is there; a
    // file that cannot be looked at is not gone.
    const FileLook stored = lookAt(full, FileLook::Links::Keep);
    if (stored.unknown())
        return false;
    if (stored.absent())
        return storageThere();
    m_digests.remove(full);
    if (!renameFile(full, partOf(full))) {
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot move aside" << full;
        return false;
    }
    FilePlacement::syncFolder(QFileInfo(full).path());
    // Until it is put back or removed, the ".part" is not an interrupted store.
    m_pending.insert(full);
    return true;
}

QStringList ECGDBDefaultFileStorage::leftoverECGs()
{
    QStringList paths;
    if (!settingsValid())
        return paths;
    QSet<QString> listed;
    const QString root = getPath();
    const QDir tree(root);
    // Links are listed, never followed. A folder that cannot be listed keeps
    // what it holds for a later opening.
    QString failedAt;
    const int error = FileTreeListing::walk(
        root,
        [&](const QString& found) {
            if (found.endsWith(kPartSuffix)) {
                const QString full = found.chopped(kPartSuffix.size());
                if (!m_pending.contains(full))
                    listed.insert(tree.relativeFilePath(full));
            } else if (!m_pending.contains(found)) {
                // An empty file is a claimed name whose file never came; a
                // look that fails keeps it for a later opening.
                const FileLook look = lookAt(found, FileLook::Links::Keep);
                if (look.isRegularFile() && look.size() == 0)
                    listed.insert(tree.relativeFilePath(found));
            }
            return true;
        },
        m_faultHook, &failedAt);
    if (error != 0 && !FileLook::isNoSuchFile(error)) {
        noteFailure(error);
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot list" << failedAt
                           << "for unfinished files:" << m_failureReason;
    }
    paths = QStringList(listed.cbegin(), listed.cend());
    paths.sort();
    return paths;
}

ECGDBDefaultFileStorage::Opening ECGDBDefaultFileStorage::openForReading(
    const QString& full, QFile& file)
{
    const int fd = ::open(QFile::encodeName(full).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (FileLook::isNoSuchFile(errno))
            return Opening::Absent;
        noteFailure(errno);
        return Opening::Failed;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        noteFailure(file.errorString());
        return Opening::Failed;
    }
    return Opening::Opened;
}

ECGDBDefaultFileStorage::ReadResult ECGDBDefaultFileStorage::read(
    const QString& full, ECGDocument& document)
{
    QFile file;
    switch (openForReading(full, file)) {
    case Opening::Opened:
        break;
    case Opening::Absent:
        return ReadResult::Absent;
    case Opening::Failed:
        return ReadResult::Unreadable;
    }
    // The size is a look too: one that fails is no damage.
    struct stat info {};
    if (injectedFault("stat"))
        return ReadResult::Unreadable;
    if (::fstat(file.handle(), &info) != 0) {
        noteFailure(errno);
        return ReadResult::Unreadable;
    }
    const qint64 size = info.st_size;
    if (size <= 0 || size > kMaxFileBytes || injectedFault("read"))
        return ReadResult::Unreadable;
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size || file.error() != QFileDevice::NoError) {
        noteFailure(file.errorString());
        return ReadResult::Unreadable;
    }
    if (!m_format)
        return ReadResult::Unparsable;

    // The tree holds only our own writer's output in the main format, so a
    // container that does not read whole (short, bad checksum, trailing or
    // malformed bytes) is damage, even though the format would still make a
    // partial record of it.
    if (qobject_cast<NelvoFileFormat*>(m_format)) {
        cardioFile container;
        if (container.loadFromBuffer(bytes) < 0)
            return ReadResult::Unparsable;
    }
    try {
        document = m_format->DeserializeDocument(bytes);
    } catch (const std::exception& error) {
        qDebug() << "ECGDBDefaultFileStorage: cannot read the record file:" << error.what();
        return ReadResult::Unparsable;
    }
    return ReadResult::Read;
}

ECGDocument ECGDBDefaultFileStorage::loadECG(const QString& path)
{
    const QString full = resolve(path);
    if (full.isEmpty() || m_claims.contains(full))
        return ECGDocument();
    finishPendingRename(full);
    if (!m_format)
        return ECGDocument();
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return ECGDocument();
    // Whatever the format makes of the bytes, unchecked; only an exception of
    // the format is turned into the empty record.
    try {
        return m_format->DeserializeDocument(file.readAll());
    } catch (const std::exception& error) {
        qDebug() << "ECGDBDefaultFileStorage: cannot read the record file:" << error.what();
    }
    return ECGDocument();
}

bool ECGDBDefaultFileStorage::loadECG(const QString& path, ECGDocument& document)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (full.isEmpty() || m_claims.contains(full))
        return false;
    finishPendingRename(full);
    ECGDocument loaded;
    if (read(full, loaded) != ReadResult::Read)
        return false;
    document = loaded;
    return true;
}

bool ECGDBDefaultFileStorage::removeECG(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    finishPendingRename(full);
    // A file already gone counts as removed, but only while the storage path
    // is there: an absent (unmounted) storage says nothing about its files,
    // and a file that cannot be looked at is not gone.
    const FileLook stored = lookAt(full, FileLook::Links::Keep);
    if (stored.unknown())
        return false;
    if (stored.absent())
        return storageThere();
    m_digests.remove(full);
    if (!removeFile(full))
        return false;
    // A prepared overwrite of the removed record must not come back later as
    // an interrupted store.
    if (!m_pending.contains(full))
        removeFile(partOf(full), true);
    return true;
}

bool ECGDBDefaultFileStorage::ecgExists(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (full.isEmpty())
        return false;
    // A name this store claimed holds no record until its file is put there.
    if (m_claims.contains(full))
        return false;
    finishPendingRename(full);
    return lookAt(full).isRegularFile();
}

QString ECGDBDefaultFileStorage::ecgCheckSum(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (full.isEmpty() || m_claims.contains(full))
        return QString();
    finishPendingRename(full);
    return digestOf(full);
}

QString ECGDBDefaultFileStorage::rememberedCheckSum(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (full.isEmpty() || m_claims.contains(full))
        return QString();
    finishPendingRename(full);
    const auto known = m_digests.constFind(full);
    FileStamp now;
    if (known != m_digests.constEnd() && stampOf(full, now) && now == known->stamp
        && now.settled())
        return known->digest;
    return digestOf(full);
}

QString ECGDBDefaultFileStorage::digestOf(const QString& full)
{
    m_digests.remove(full);
    QFile file;
    if (openForReading(full, file) != Opening::Opened || injectedFault("read"))
        return QString();
    const int fd = file.handle();
    FileStamp before;
    const bool stamped = stampOf(fd, before);
    // Read to the end the file has now: a file another program is still
    // writing grows meanwhile, and its digest is of what was read.
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            noteFailure(errno);
            return QString();
        }
        if (got == 0)
            break;
        hash.addData(buffer.constData(), static_cast<int>(got));
        total += got;
    }
    const QString digest = QString::fromLatin1(hash.result().toHex());
    FileStamp after;
    if (stamped && stampOf(fd, after) && after == before && total == before.size) {
        // A bounded memory: a store that has hashed many files starts afresh.
        constexpr int kRememberedDigests = 4096;
        if (m_digests.size() >= kRememberedDigests)
            m_digests.clear();
        m_digests.insert(full, RememberedDigest { after, digest });
    }
    return digest;
}

namespace {

void fillStamp(const struct stat& info, quint64& device, quint64& inode, qint64& size, qint64& modified,
    qint64& changed)
{
    device = static_cast<quint64>(info.st_dev);
    inode = static_cast<quint64>(info.st_ino);
    size = static_cast<qint64>(info.st_size);
    modified = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    changed = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

} // namespace

bool ECGDBDefaultFileStorage::stampOf(const QString& full, FileStamp& stamp)
{
    struct stat info {};
    if (::stat(QFile::encodeName(full).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    fillStamp(info, stamp.device, stamp.inode, stamp.size, stamp.modifiedNs, stamp.changedNs);
    return true;
}

bool ECGDBDefaultFileStorage::stampOf(int fd, FileStamp& stamp)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    fillStamp(info, stamp.device, stamp.inode, stamp.size, stamp.modifiedNs, stamp.changedNs);
    return true;
}

bool ECGDBDefaultFileStorage::partIsRemembered(const QString& part) const
{
    const auto known = m_digests.constFind(part);
    FileStamp now;
    return known != m_digests.constEnd() && stampOf(part, now) && now == known->stamp;
}

void ECGDBDefaultFileStorage::carryDigest(
    const QString& part, const QString& full, bool partWasRemembered)
{
    RememberedDigest moved = m_digests.take(part);
    m_digests.remove(full);
    FileStamp placed;
    if (partWasRemembered && stampOf(full, placed) && placed.sameBytes(moved.stamp)) {
        moved.stamp = placed;
        m_digests.insert(full, moved);
    }
}
