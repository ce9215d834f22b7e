#include "app/unsavedrecordfiles.h"

#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "model/ecgdocument.h"
#include "settings/wholefilewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <sys/stat.h>

namespace {

const char* const FolderName = "unsaved";
const char* const NoteName = ".told";
const char* const Suffix = ".iecg";
// Names tried within one second before the write gives up.
constexpr int MostNamesASecond = 1000;
// A note larger than this is no note of ours: it counts as empty.
constexpr qint64 MostNoteBytes = 1 << 20;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

UnsavedRecordFiles::UnsavedRecordFiles(const QString& databaseFolder)
    : m_folder(QDir(databaseFolder).filePath(QLatin1String(FolderName)))
{ }

QString UnsavedRecordFiles::write(const ECGDocument& record, const QDateTime& now, QString* error) const
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QString();
    };
    // Only the account that runs the program reads what is kept here.
    if (::mkdir(QFile::encodeName(m_folder).constData(), 0700) != 0 && errno != EEXIST)
        return fail(systemReason(errno));
    if (!QFileInfo(m_folder).isDir())
        return fail(systemReason(ENOTDIR));

    const QString stem = now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString path;
    for (int n = 1; n <= MostNamesASecond && path.isEmpty(); ++n) {
        const QString name = n == 1 ? stem : QStringLiteral("%1_%2").arg(stem).arg(n);
        const QString candidate = QDir(m_folder).filePath(name + QLatin1String(Suffix));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            path = candidate;
    }
    if (path.isEmpty())
        return fail(systemReason(EEXIST));

    std::unique_ptr<ECGDocumentContainer> container(
        FSContainerProvider::Instance()->GetDocumentContainer(path));
    auto* file = dynamic_cast<FileDocumentContainer*>(container.get());
    if (!file)
        return fail(QStringLiteral("no record format writes %1").arg(path));
    try {
        file->SaveDocument(record);
    } catch (const std::exception& e) {
        const QString reason = file->saveErrorString();
        return fail(reason.isEmpty() ? QString::fromLocal8Bit(e.what()) : reason);
    } catch (...) {
        return fail(QStringLiteral("unknown error"));
    }
    return path;
}

QStringList UnsavedRecordFiles::recordFiles() const
{
    const QStringList names = QDir(m_folder).entryList(
        { QStringLiteral("*") + QLatin1String(Suffix) }, QDir::Files, QDir::Name);
    QStringList paths;
    for (const QString& name : names)
        paths << QDir(m_folder).filePath(name);
    return paths;
}

QStringList UnsavedRecordFiles::toldNames() const
{
    QFile note(QDir(m_folder).filePath(QLatin1String(NoteName)));
    const QFileInfo info(note.fileName());
    if (!info.isFile() || info.size() > MostNoteBytes || !note.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = note.read(MostNoteBytes);
    if (note.error() != QFileDevice::NoError)
        return {};
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList UnsavedRecordFiles::untold() const
{
    const QStringList told = toldNames();
    const QSet<QString> known(told.cbegin(), told.cend());
    QStringList waiting;
    for (const QString& path : recordFiles()) {
        if (!known.contains(QFileInfo(path).fileName()))
            waiting << path;
    }
    return waiting;
}

bool UnsavedRecordFiles::markTold(const QStringList& files, QString* error) const
{
    QSet<QString> told;
    for (const QString& name : toldNames())
        told.insert(name);
    for (const QString& path : files)
        told.insert(QFileInfo(path).fileName());
    QStringList kept;
    for (const QString& path : recordFiles()) {
        const QString name = QFileInfo(path).fileName();
        if (told.contains(name))
            kept << name;
    }
    const QByteArray bytes = kept.isEmpty() ? QByteArray("\n") : (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return WholeFileWriter::write(QDir(m_folder).filePath(QLatin1String(NoteName)), bytes, error)
        == WholeFileWriter::Result::Written;
}
