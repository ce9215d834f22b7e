#include "database/ecgdbdefaultfilestorage.h"

#include "files/cardiofile.h"
#include "files/ecgfileformatbase.h"
#include "files/nelvofileformat.h"
#include "settings/globalsettingsmanager.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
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

// Flushes a folder's entries (a file made, renamed or removed in it) to disk.
bool syncDirectory(const QString& directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Only "no such file" (a folder on the way missing included) says that
// nothing is there; any other error of the system (a failing disk, a network
// folder gone, no permission) says nothing about the file, which may well be
// there.
bool isNoSuchFile(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// stat(2) of `path`, links followed: 0, or the error it failed with.
int statOf(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? 0 : errno;
}

bool existsOrLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Makes `directory` with the folders above it that are missing, and flushes
// the new entries of each to disk.
bool makeDirectory(const QString& directory)
{
    QStringList created;
    for (QString probe = directory; !existsOrLink(probe);) {
        created.prepend(probe);
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            break;
        probe = parent;
    }
    if (created.isEmpty())
        return QFileInfo(directory).isDir();
    if (!QDir().mkpath(directory))
        return false;
    for (const QString& made : qAsConst(created))
        syncDirectory(QFileInfo(made).path());
    return true;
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

bool ECGDBDefaultFileStorage::removeFile(const QString& path)
{
    if (injectedFault("remove"))
        return false;
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    noteFailure(errno);
    return false;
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
    if (storage.isEmpty())
        return false;
    QDir dir(storage);
    return dir.exists() || dir.mkpath(QStringLiteral("."));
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
    for (int counter = 0; counter < kNameCount; ++counter) {
        const QString name = QStringLiteral("%1-%2-%3.iecg")
                                 .arg(serial)
                                 .arg(seconds, 4, 10, QLatin1Char('0'))
                                 .arg(counter, 4, 10, QLatin1Char('0'));
        const QString full = directory + QLatin1Char('/') + name;
        // A name is taken by a stored file and by one still being written.
        if (!QFile::exists(full) && !QFile::exists(partOf(full)))
            return dated + QLatin1Char('/') + name;
    }
    return QString();
}

QString ECGDBDefaultFileStorage::resolve(const QString& path)
{
    // A NUL would end the name the system sees early.
    if (!settingsValid() || path.isEmpty() || path.contains(QChar(0)) || QDir::isAbsolutePath(path))
        return QString();
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String(".") || clean == QLatin1String("..")
        || clean.startsWith(QLatin1String("../")) || clean.startsWith(QLatin1Char('/')))
        return QString();
    const QString full = getPath(clean);
    if (!staysInTree(full)) {
        qDebug().noquote() << "ECGDBDefaultFileStorage: refused a path that leads out of the tree:"
                           << full;
        return QString();
    }
    return full;
}

bool ECGDBDefaultFileStorage::isOutsideTree(const QString& path)
{
    return settingsValid() && !path.isEmpty() && resolve(path).isEmpty();
}

bool ECGDBDefaultFileStorage::staysInTree(const QString& full)
{
    const QString root = getPath();
    QString probe = full;
    while (probe.size() > root.size() && !existsOrLink(probe))
        probe = QFileInfo(probe).path();
    if (!existsOrLink(probe))
        return true;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    if (canonical.isEmpty() || canonicalRoot.isEmpty())
        return false;
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

void ECGDBDefaultFileStorage::finishPendingRename(const QString& full)
{
    // A file that is there but cannot be looked at is not replaced.
    struct stat stored;
    if (m_readOnly || m_pending.contains(full) || !isNoSuchFile(statOf(full, stored)))
        return;
    const QString part = partOf(full);
    const QFileInfo info(part);
    if (!info.isFile() || info.isSymLink())
        return;
    if (renameFile(part, full)) {
        syncDirectory(info.path());
        qDebug().noquote() << "ECGDBDefaultFileStorage: finished the interrupted store of" << full;
    } else
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot finish the interrupted store of"
                           << full;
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
    if (existsOrLink(part) && !removeFile(part))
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
    bool written = !injectedFault("write");
    for (qint64 done = 0; written && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote > 0) {
            done += wrote;
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            noteFailure(wrote < 0 ? errno : EIO);
            written = false;
        }
    }
    if (written && injectedFault("sync"))
        written = false;
    if (written && ::fsync(fd) != 0) {
        noteFailure(errno);
        written = false;
    }
    if (::close(fd) != 0 && written) {
        noteFailure(errno);
        written = false;
    }
    if (!written) {
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot write" << part << m_failureReason;
        removeFile(part);
        return false;
    }
    syncDirectory(QFileInfo(part).path());
    return true;
}

QString ECGDBDefaultFileStorage::saveECG(const ECGDocument& document)
{
    m_failureReason.clear();
    if (m_readOnly)
        return QStringLiteral("");
    const QString path = getPath(document);
    if (path.isEmpty())
        return QStringLiteral("");
    const QString full = getPath(path);
    // A dated folder may be a link out of the tree: nothing is written there.
    if (!makeDirectory(QFileInfo(full).absolutePath()) || !staysInTree(full)) {
        noteFailure(errno);
        qDebug().noquote() << "ECGDBDefaultFileStorage: refused to write outside the tree:" << full;
        return QStringLiteral("");
    }
    if (!writePart(full, document))
        return QStringLiteral("");
    m_pending.insert(full);
    return path;
}

bool ECGDBDefaultFileStorage::saveECG(const ECGDocument& document, const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    finishPendingRename(full);
    // An overwrite never creates a record.
    if (!QFileInfo(full).isFile())
        return false;
    if (!writePart(full, document)) {
        m_pending.remove(full);
        return false;
    }
    m_pending.insert(full);
    return true;
}

bool ECGDBDefaultFileStorage::commitECG(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    m_pending.remove(full);
    const QString part = partOf(full);
    const QFileInfo info(part);
    if (!info.isFile() || info.isSymLink())
        return false;
    if (!renameFile(part, full)) {
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot rename" << part;
        return false;
    }
    syncDirectory(info.path());
    return true;
}

bool ECGDBDefaultFileStorage::discardECG(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    m_pending.remove(full);
    const QString part = partOf(full);
    return !existsOrLink(part) || removeFile(part);
}

bool ECGDBDefaultFileStorage::withdrawECG(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (m_readOnly || full.isEmpty())
        return false;
    finishPendingRename(full);
    // A file already gone counts as withdrawn while the storage is there.
    if (!existsOrLink(full))
        return QFileInfo(storagePath()).isDir();
    if (!renameFile(full, partOf(full))) {
        qDebug().noquote() << "ECGDBDefaultFileStorage: cannot move aside" << full;
        return false;
    }
    syncDirectory(QFileInfo(full).path());
    // Until it is put back or removed, the ".part" is not an interrupted store.
    m_pending.insert(full);
    return true;
}

QStringList ECGDBDefaultFileStorage::leftoverECGs()
{
    QStringList paths;
    if (!settingsValid())
        return paths;
    const QString root = getPath();
    const QDir tree(root);
    // Links are listed, never followed.
    QDirIterator it(root, { QStringLiteral("*") + kPartSuffix },
                    QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString full = it.next().chopped(kPartSuffix.size());
        if (!m_pending.contains(full))
            paths.append(tree.relativeFilePath(full));
    }
    return paths;
}

ECGDBDefaultFileStorage::Opening ECGDBDefaultFileStorage::openForReading(
    const QString& full, QFile& file)
{
    const int fd = ::open(QFile::encodeName(full).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (isNoSuchFile(errno))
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
    const qint64 size = file.size();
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
    if (full.isEmpty())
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
    if (full.isEmpty())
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
    // is there: an absent (unmounted) storage says nothing about its files.
    if (!QFileInfo::exists(full))
        return QFileInfo(storagePath()).isDir();
    if (!removeFile(full))
        return false;
    // A prepared overwrite of the removed record must not come back later as
    // an interrupted store.
    if (!m_pending.contains(full) && existsOrLink(partOf(full)))
        removeFile(partOf(full));
    return true;
}

bool ECGDBDefaultFileStorage::ecgExists(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (full.isEmpty())
        return false;
    finishPendingRename(full);
    struct stat info;
    const int error = statOf(full, info);
    if (error != 0 && !isNoSuchFile(error))
        noteFailure(error);
    return error == 0 && S_ISREG(info.st_mode);
}

QString ECGDBDefaultFileStorage::ecgCheckSum(const QString& path)
{
    m_failureReason.clear();
    const QString full = resolve(path);
    if (full.isEmpty())
        return QString();
    finishPendingRename(full);
    QFile file;
    if (openForReading(full, file) != Opening::Opened || injectedFault("read"))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        noteFailure(file.errorString());
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}
