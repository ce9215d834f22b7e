#pragma once

#include <QHash>
#include <QString>

// The folder each kind of file dialog of the window starts in: the folder of
// the file last chosen for that kind, at first the user's home folder. The
// open dialogs of a kind may be pointed to another folder (one a notice
// names) until a file of that kind is chosen. Kept for the run of the
// program.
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
    // Where an open dialog of the kind starts: the folder it is pointed to,
    // otherwise folder().
    QString openFolder(Kind kind) const;
    // Takes the folder of a chosen file and ends a pointing of the kind; an
    // empty name changes nothing.
    void remember(Kind kind, const QString& chosenFile);
    // The open dialogs of the kind start in `folder` until a file of the
    // kind is chosen; the save dialogs keep folder(). An empty folder ends
    // the pointing.
    void pointOpenTo(Kind kind, const QString& folder);

private:
    QHash<int, QString> m_folders;
    QHash<int, QString> m_openFolders;
};
