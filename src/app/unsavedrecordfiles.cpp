#include "app/unsavedrecordfiles.h"

#include "files/ecgdocumentcontainer.h"
#include "files/ecgfileformatbase.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "model/ecgdocument.h"
#include "settings/environmentsettingssource.h"
#include "settings/fileplacement.h"
#include "settings/wholefilewriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const FolderName = "unsaved";
const char* const NoteName = ".told";
const char* const Suffix = ".iecg";
// The temporary file of a write: hidden, and without the record suffix, so
// that no listing takes it for a record.
const char* const TemporaryPattern = "/.unsaved-XXXXXX";
// Names tried within one second before the write gives up.
constexpr int MostNamesASecond = 1000;
// A note larger than this is no note of ours: it counts as empty.
constexpr qint64 MostNoteBytes = 1 << 20;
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

// Whether a look shows a real folder of this account; the reason otherwise.
QString ownFolderRefusal(const FileLook& look, bool closedToOthers)
{
    if (look.unknown())
        return QStringLiteral("cannot be looked at: %1").arg(look.reason());
    if (look.absent())
        return look.reason();
    if (look.isSymLink())
        return QStringLiteral("is a link");
    if (!look.isDirectory())
        return QStringLiteral("is no folder");
    if (look.owner() != ::geteuid())
        return QStringLiteral("belongs to another account (uid %1)").arg(look.owner());
    if (closedToOthers && (look.permissions() & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("is open to other accounts (mode %1)").arg(octal(look.permissions()));
    return QString();
}

} // namespace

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

// Empty when `folder` (made when missing) takes records; the reason otherwise.
QString UnsavedRecordFiles::prepareFolder(const QString& folder, bool inDatabase) const
{
    if (inDatabase) {
        // "unsaved/" itself: a real folder that no other account can empty
        // or swap under this account's folder.
        FileLook look = FileLook::at(m_parent, FileLook::Links::Keep, m_fault);
        if (look.absent()) {
            const QByteArray name = QFile::encodeName(m_parent);
            if (::mkdir(name.constData(), S_IRWXU) == 0)
                ::chmod(name.constData(), SharedFolderMode);
            else if (errno != EEXIST)
                return QStringLiteral("[%1] cannot be made: %2").arg(m_parent, systemReason(errno));
            look = FileLook::at(m_parent, FileLook::Links::Keep, m_fault);
        }
        if (look.unknown())
            return QStringLiteral("[%1] cannot be looked at: %2").arg(m_parent, look.reason());
        if (look.absent())
            return QStringLiteral("[%1] is gone: %2").arg(m_parent, look.reason());
        if (look.isSymLink())
            return QStringLiteral("[%1] is a link").arg(m_parent);
        if (!look.isDirectory())
            return QStringLiteral("[%1] is no folder").arg(m_parent);
        const bool sticky = (look.permissions() & S_ISVTX) != 0;
        const bool trustedOwner = look.owner() == ::geteuid() || look.owner() == 0;
        const bool othersWrite = (look.permissions() & (S_IWGRP | S_IWOTH)) != 0;
        if (!sticky && !trustedOwner)
            return QStringLiteral("[%1] belongs to another account (uid %2)").arg(m_parent).arg(look.owner());
        if (!sticky && othersWrite)
            return QStringLiteral("[%1] is open to other accounts (mode %2)")
                .arg(m_parent, octal(look.permissions()));
    } else {
        if (folder.isEmpty())
            return QStringLiteral("this account has no data folder of its own");
        // The account's own data folder may not exist yet; when it cannot
        // be made, the folder's own making below says why.
        if (FileLook::at(folder, FileLook::Links::Keep, m_fault).absent())
            QDir().mkpath(QFileInfo(folder).absolutePath());
    }

    FileLook look = FileLook::at(folder, FileLook::Links::Keep, m_fault);
    if (look.absent()) {
        // Only the account that runs the program reads what is kept here.
        if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return QStringLiteral("[%1] cannot be made: %2").arg(folder, systemReason(errno));
        look = FileLook::at(folder, FileLook::Links::Keep, m_fault);
    }
    const QString refusal = ownFolderRefusal(look, true);
    return refusal.isEmpty() ? QString() : QStringLiteral("[%1] %2").arg(folder, refusal);
}

// Writes the bytes to a temporary file of their own in `folder` and puts it
// under the first free name of the second.
QString UnsavedRecordFiles::keepIn(const QString& folder, const QDateTime& now, const QByteArray& bytes,
                                   QString* error, const std::atomic_bool* abandoned) const
{
    QByteArray temporary = QFile::encodeName(folder) + TemporaryPattern;
    // Made with O_EXCL and readable by the account only.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("no temporary file can be made in [%1]: %2").arg(folder, systemReason(errno));
        return QString();
    }
    int writeError = FilePlacement::writeWhole(fd, bytes);
    if (::close(fd) != 0 && writeError == 0)
        writeError = errno;
    const QString temporaryPath = QFile::decodeName(temporary);
    if (writeError != 0) {
        ::unlink(temporary.constData());
        *error = QStringLiteral("[%1] cannot be written: %2").arg(temporaryPath, systemReason(writeError));
        return QString();
    }

    if (abandoned && abandoned->load()) {
        ::unlink(temporary.constData());
        *error = QStringLiteral("the write into [%1] was given up").arg(folder);
        return QString();
    }
    const QString stem = now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    for (int n = 1; n <= MostNamesASecond; ++n) {
        const QString name = n == 1 ? stem : QStringLiteral("%1_%2").arg(stem).arg(n);
        const QString path = QDir(folder).filePath(name + QLatin1String(Suffix));
        // Refuses a name that anything has, a link included.
        const int placed = FilePlacement::putWithoutReplacing(temporaryPath, path, m_fault);
        if (placed == EEXIST)
            continue;
        if (placed != 0) {
            ::unlink(temporary.constData());
            *error = QStringLiteral("[%1] cannot be put in place: %2").arg(path, systemReason(placed));
            return QString();
        }
        // The new name reaches the disk with the folder's entry.
        if (const int unsynced = FilePlacement::syncFolder(folder))
            qWarning().noquote().nospace() << "the folder [" << folder
                                           << "] cannot be synced: " << systemReason(unsynced);
        return path;
    }
    ::unlink(temporary.constData());
    *error = QStringLiteral("every name of the second in [%1] is taken: %2").arg(folder, systemReason(EEXIST));
    return QString();
}

QByteArray UnsavedRecordFiles::recordBytes(const ECGDocument& record, const QString& folder, QString* error)
{
    // The program's own writer of the main record format makes the bytes.
    const QString probe = QDir(folder).filePath(QStringLiteral("record") + QLatin1String(Suffix));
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
                                    QString* error, const std::atomic_bool* abandoned) const
{
    QString why;
    QString path;
    const bool inDatabase = place == Place::DatabaseFolder;
    const QString folder = inDatabase ? m_folder : m_ownFolder;
    const QByteArray bytes = recordBytes(record, folder, &why);
    if (!bytes.isEmpty()) {
        why = prepareFolder(folder, inDatabase);
        if (why.isEmpty())
            path = keepIn(folder, now, bytes, &why, abandoned);
    }
    if (path.isEmpty() && error)
        *error = why;
    return path;
}

QString UnsavedRecordFiles::write(const ECGDocument& record, const QDateTime& now, QString* error) const
{
    QString why;
    QString path = writeIn(Place::DatabaseFolder, record, now, &why);
    if (!path.isEmpty())
        return path;
    if (m_ownFolder.isEmpty() || m_ownFolder == m_folder) {
        qWarning().noquote().nospace() << "the unsaved record cannot be kept in [" << m_folder << "]: " << why
                                       << "; this account has no data folder of its own";
        if (error)
            *error = why;
        return QString();
    }
    qWarning().noquote().nospace() << "the unsaved record is not kept in [" << m_folder << "]: " << why
                                   << "; it goes to this account's own folder [" << m_ownFolder << "]";
    QString ownWhy;
    path = writeIn(Place::OwnFolder, record, now, &ownWhy);
    if (path.isEmpty()) {
        if (error)
            *error = why + QStringLiteral("; ") + ownWhy;
        return QString();
    }
    qInfo().noquote().nospace() << "the unsaved record is kept in this account's own folder [" << m_ownFolder
                                << "]";
    return path;
}

bool UnsavedRecordFiles::remove(const QString& path, QString* error) const
{
    const QString folder = QFileInfo(path).path();
    if (folder != m_folder && folder != m_ownFolder) {
        if (error)
            *error = QStringLiteral("[%1] is not in a folder of unsaved records").arg(path);
        return false;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        if (error)
            *error = systemReason(errno);
        return false;
    }
    FilePlacement::syncFolder(folder);
    return true;
}

QStringList UnsavedRecordFiles::readFolders() const
{
    QStringList folders { m_folder };
    if (!m_ownFolder.isEmpty() && !folders.contains(m_ownFolder))
        folders << m_ownFolder;
    // Earlier versions kept the files directly in "unsaved/".
    folders << m_parent;
    QStringList own;
    for (const QString& folder : qAsConst(folders)) {
        const FileLook look = FileLook::at(folder, FileLook::Links::Keep, m_fault);
        if (look.absent())
            continue;
        const QString refusal = ownFolderRefusal(look, false);
        // "unsaved/" of another account is the folder shared by the
        // accounts: not worth a line, unless it cannot be looked at.
        if (refusal.isEmpty())
            own << folder;
        else if (folder != m_parent || look.unknown())
            qWarning().noquote().nospace() << "the unsaved records' folder [" << folder << "] is not read: "
                                           << refusal;
    }
    return own;
}

QStringList UnsavedRecordFiles::recordFiles(const QString& folder) const
{
    QStringList paths;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        qWarning().noquote().nospace() << "the unsaved records' folder [" << folder
                                       << "] cannot be listed: " << systemReason(errno);
        return paths;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                qWarning().noquote().nospace() << "the unsaved records' folder [" << folder
                                               << "] cannot be listed whole: " << systemReason(errno);
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(Suffix)))
            continue;
        const QString path = QDir(folder).filePath(name);
        const FileLook look = FileLook::at(path, FileLook::Links::Keep, m_fault);
        if (look.unknown()) {
            // A file that cannot be looked at is named rather than hidden.
            paths << path;
        } else if (look.isRegularFile() && look.owner() == ::geteuid()) {
            paths << path;
        }
    }
    ::closedir(dir);
    std::sort(paths.begin(), paths.end());
    return paths;
}

QStringList UnsavedRecordFiles::toldNames(const QString& folder) const
{
    const QString path = QDir(folder).filePath(QLatin1String(NoteName));
    const FileLook look = FileLook::at(path, FileLook::Links::Keep, m_fault);
    if (!look.present() || !look.isRegularFile() || look.size() > MostNoteBytes)
        return {};
    QFile note(path);
    if (!note.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = note.read(MostNoteBytes);
    if (note.error() != QFileDevice::NoError)
        return {};
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList UnsavedRecordFiles::untold() const
{
    QStringList waiting;
    for (const QString& folder : readFolders()) {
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

bool UnsavedRecordFiles::markTold(const QStringList& files, QString* error) const
{
    bool noted = true;
    for (const QString& folder : readFolders()) {
        QSet<QString> told;
        for (const QString& name : toldNames(folder))
            told.insert(name);
        for (const QString& path : files) {
            const QString name = QFileInfo(path).fileName();
            if (QDir(folder).filePath(name) == path)
                told.insert(name);
        }
        const QStringList present = recordFiles(folder);
        QStringList kept;
        for (const QString& path : present) {
            const QString name = QFileInfo(path).fileName();
            if (told.contains(name))
                kept << name;
        }
        const QString note = QDir(folder).filePath(QLatin1String(NoteName));
        // A folder without files and without a note needs none.
        if (present.isEmpty() && FileLook::at(note, FileLook::Links::Keep, m_fault).absent())
            continue;
        const QByteArray bytes = kept.isEmpty() ? QByteArray("\n")
                                                : (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        QString reason;
        if (WholeFileWriter::write(note, bytes, &reason) != WholeFileWriter::Result::Written) {
            noted = false;
            if (error)
                *error = reason;
        }
    }
    return noted;
}
