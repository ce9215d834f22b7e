#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The folder each kind of file dialog of the window starts in: the folder of
// the file last chosen for that kind, at first the user's home folder. The
// open dialogs of a kind may be pointed to another folder (one where files
// wait to be opened, as a notice names them) until a file of that kind is
// chosen elsewhere. A file chosen in such a folder, or below it, keeps the
// open dialogs there but never becomes the folder the save dialogs start
// in: a record opened from among the waiting files is not saved back among
// them by chance. Kept for the run of the program.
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
    // empty name changes nothing. A file in a folder the open dialogs were
    // pointed to (or below it) points them to its own folder instead, and
    // folder() stays as it was.
    void remember(Kind kind, const QString& chosenFile);
    // The open dialogs of the kind start in `folder` until a file of the
    // kind is chosen elsewhere; the save dialogs keep folder(). An empty
    // folder ends the pointing.
    void pointOpenTo(Kind kind, const QString& folder);

private:
    // Whether `folder` is one the open dialogs of the kind were pointed to,
    // or lies below one.
    bool isPointedFolder(Kind kind, const QString& folder) const;

    QHash<int, QString> m_folders;
    QHash<int, QString> m_openFolders;
    // Every folder the open dialogs of a kind were pointed to in this run.
    QHash<int, QStringList> m_pointedFolders;
};
