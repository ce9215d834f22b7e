#include "app/filedialogfolders.h"

#include <QDir>
#include <QFileInfo>

QString FileDialogFolders::folder(Kind kind) const
{
    const QString last = m_folders.value(static_cast<int>(kind));
    return last.isEmpty() ? QDir::homePath() : last;
}

void FileDialogFolders::remember(Kind kind, const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    m_folders.insert(static_cast<int>(kind), QFileInfo(chosenFile).absolutePath());
}
