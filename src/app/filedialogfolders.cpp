/*
 * Keeps two folders for each kind of dialog: the one of the last chosen file, with the home folder
 * as fallback, and an optional one the open dialogs are pointed to, which falls back to the first.
 * pointOpenTo() also adds to a list of pointed folders that ending the pointing does not shorten.
 * remember() checks that list to decide which of the two folders a chosen file changes.
 */
#include "app/filedialogfolders.h"

#include <QDir>
#include <QFileInfo>

QString FileDialogFolders::folder(Kind kind) const
{
    const QString last = m_folders.value(static_cast<int>(kind));
    return last.isEmpty() ? QDir::homePath() : last;
}

QString FileDialogFolders::openFolder(Kind kind) const
{
    const QString pointed = m_openFolders.value(static_cast<int>(kind));
    return pointed.isEmpty() ? folder(kind) : pointed;
}

namespace {

// A folder as a path without links where it can be resolved, so that a
// folder reached through a link is known as the same folder.
QString comparable(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist; such a folder is compared by
    // its cleaned absolute path.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

void FileDialogFolders::remember(Kind kind, const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    const QString folder = QFileInfo(chosenFile).absolutePath();
    if (isPointedFolder(kind, folder)) {
        m_openFolders.insert(static_cast<int>(kind), folder);
        return;
    }
    m_folders.insert(static_cast<int>(kind), folder);
    m_openFolders.remove(static_cast<int>(kind));
}

void FileDialogFolders::pointOpenTo(Kind kind, const QString& folder)
{
    if (folder.isEmpty()) {
        m_openFolders.remove(static_cast<int>(kind));
        return;
    }
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    m_openFolders.insert(static_cast<int>(kind), absolute);
    QStringList& pointed = m_pointedFolders[static_cast<int>(kind)];
    if (!pointed.contains(absolute))
        pointed.append(absolute);
}

bool FileDialogFolders::isPointedFolder(Kind kind, const QString& folder) const
{
    const QString chosen = comparable(folder);
    for (const QString& pointed : m_pointedFolders.value(static_cast<int>(kind))) {
        const QString root = comparable(pointed);
        // The added slash keeps siblings apart: for the root /a/in, /a/in/x matches and /a/inbox
        // does not. The root "/" already ends in one.
        if (chosen == root || chosen.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
            return true;
    }
    return false;
}
