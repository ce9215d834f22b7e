#pragma once

#include <QHash>
#include <QString>

// The folder each kind of file dialog of the window starts in: the folder of
// the file last chosen for that kind, at first the user's home folder. Kept
// for the run of the program.
class FileDialogFolders
{
public:
    enum class Kind : int {
        Record = 0,
        PDF = 1,
        MITBIH = 2,
        DICOM = 3,
    };

    QString folder(Kind kind) const;
    // Takes the folder of a chosen file; an empty name changes nothing.
    void remember(Kind kind, const QString& chosenFile);

private:
    QHash<int, QString> m_folders;
};
