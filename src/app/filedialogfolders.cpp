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

void FileDialogFolders::remember(Kind kind, const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    m_folders.insert(static_cast<int>(kind), QFileInfo(chosenFile).absolutePath());
    m_openFolders.remove(static_cast<int>(kind));
}

void FileDialogFolders::pointOpenTo(Kind kind, const QString& folder)
{
    if (folder.isEmpty())
        m_openFolders.remove(static_cast<int>(kind));
    else
        m_openFolders.insert(static_cast<int>(kind), QFileInfo(folder).absoluteFilePath());
}
