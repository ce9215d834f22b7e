#include "settings/wholefilewriter.h"

#include "settings/fileplacement.h"
#include "settings/filelook.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WholeFileWriter::Result WholeFileWriter::write(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QSaveFile& file, Result result) {
        if (error)
            *error = file.errorString();
        return result;
    };

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file, Result::CannotOpen);

    // Qt 5's commit() renames the file into place even when flushing its
    // write buffer fails (a full disk would give a truncated file reported
    // as written), so the buffer is flushed and checked first.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const Result result = fail(file, Result::CannotWrite);
        // Drops the temporary file; a direct write cannot be undone.
        file.cancelWriting();
        file.commit();
        return result;
    }
    if (!file.commit())
        return fail(file, Result::CannotCommit);
    return Result::Written;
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

// A hidden name beside `target` that nothing has yet, claimed by `make`
// (an open with O_EXCL): "." + the file's name + "." + `kind` + random
// letters. 0, or the errno of the failure.
template <typename Make>
int claimHiddenName(const QString& target, const char* kind, QString* name, const Make& make)
{
    const QFileInfo info(target);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int k = 0; k < 6; ++k)
            suffix.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]));
        *name = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + QLatin1String(kind)
            + suffix;
        const int error = make(encoded(*name));
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// One file of the set on its way.
struct Piece
{
    QString path;       // as the caller named it
    QString target;     // the file replaced (links followed)
    QString temporary;  // the new bytes, until put in place
    QString aside;      // the earlier file, while the new one goes in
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

// Puts every earlier file back under its name and drops every new one:
// each target as it was before the set was begun.
void takeBack(QVector<Piece>& pieces, const WholeFileWriter::FaultHook& fault)
{
    for (Piece& piece : pieces) {
        if (!piece.aside.isEmpty()) {
            // Over the new file, when it went in already.
            int error = injected(fault, "restore");
            if (error == 0 && ::rename(encoded(piece.aside).constData(), encoded(piece.target).constData()) != 0)
                error = errno;
            if (error != 0)
                qDebug().noquote().nospace() << "WholeFileWriter: cannot put [" << piece.target << "] back from ["
                                             << piece.aside << "]: " << FileLook::systemReason(error);
            else
                piece.aside.clear();
        } else if (piece.placed) {
            ::unlink(encoded(piece.target).constData());
        }
        piece.placed = false;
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
                                                        QString* error, const FaultHook& fault)
{
    QVector<Piece> pieces;
    pieces.reserve(files.size());

    // What is there now; a look that fails says nothing and stops the set.
    for (const File& file : files) {
        Piece piece;
        piece.path = file.path;
        piece.target = resolvedPath(file.path);
        FileLook::FaultHook lookFault;
        if (fault)
            lookFault = [&fault](const char*) { return fault("look"); };
        const FileLook look = FileLook::at(piece.target, FileLook::Links::Keep, lookFault);
        if (look.unknown())
            return failed(Result::CannotOpen, piece.path, look.error(), failedPath, error);
        if (look.present() && !look.isDirectory()) {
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
            takeBack(pieces, fault);
            if (why == EACCES)
                return writeDirectly(pieces, files, why, failedPath, error, fault);
            return failed(Result::CannotOpen, piece.path, why, failedPath, error);
        }
        why = FilePlacement::writeWhole(fd, files.at(i).bytes, fault);
        if (why == 0 && piece.existed && ::fchmod(fd, piece.mode) != 0)
            why = errno;
        if (::close(fd) != 0 && why == 0)
            why = errno;
        if (why != 0) {
            takeBack(pieces, fault);
            return failed(Result::CannotWrite, piece.path, why, failedPath, error);
        }
    }

    // The earlier files aside, under names of their own.
    for (Piece& piece : pieces) {
        if (!piece.existed)
            continue;
        int why = injected(fault, "aside");
        if (why == 0) {
            why = claimHiddenName(piece.target, "old-", &piece.aside, [](const QByteArray& name) {
                return FilePlacement::claimName(AT_FDCWD, QFile::decodeName(name), 0600);
            });
        }
        if (why == 0 && ::rename(encoded(piece.target).constData(), encoded(piece.aside).constData()) != 0) {
            why = errno;
            removeQuietly(piece.aside); // the empty claim
        }
        if (why != 0) {
            piece.aside.clear();
            takeBack(pieces, fault);
            return failed(Result::CannotCommit, piece.path, why, failedPath, error);
        }
    }

    // The new files in place.
    for (Piece& piece : pieces) {
        int why = injected(fault, "rename");
        if (why == 0 && ::rename(encoded(piece.temporary).constData(), encoded(piece.target).constData()) != 0)
            why = errno;
        if (why != 0) {
            takeBack(pieces, fault);
            return failed(Result::CannotCommit, piece.path, why, failedPath, error);
        }
        piece.temporary.clear();
        piece.placed = true;
    }

    // Done: the earlier files go, and the folders' entries reach the disk.
    QStringList folders;
    for (Piece& piece : pieces) {
        if (!piece.aside.isEmpty()) {
            const int why = injected(fault, "remove");
            if (why != 0 || ::unlink(encoded(piece.aside).constData()) != 0)
                qDebug().noquote().nospace() << "WholeFileWriter: cannot remove the earlier file [" << piece.aside
                                             << "]: " << FileLook::systemReason(why ? why : errno);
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
