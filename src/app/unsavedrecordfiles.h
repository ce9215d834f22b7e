#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class ECGDocument;

// The record files a shut-down leaves for records that were not stored:
// "unsaved/" in the database's folder, one file of the main record format to
// a record, named by the time of the shut-down ("2026-12-18_10-31-05.iecg",
// then "…_2.iecg" and on within one second). The folder also keeps a note,
// ".told", of the files a start has named to the user, one file name to a
// line, so that each is named once; a note that cannot be read or makes no
// sense counts as empty, so every file is named again rather than hidden.
//
// No Qt parent, no thread of its own; the file formats must be registered.
class UnsavedRecordFiles
{
public:
    explicit UnsavedRecordFiles(const QString& databaseFolder);

    QString folder() const { return m_folder; }

    // Writes the record whole to a new file (a temporary file renamed into
    // place); its path, or an empty text with the system's reason in `error`.
    QString write(const ECGDocument& record, const QDateTime& now, QString* error) const;
    // The record files in the folder that no start has named yet, as full
    // paths in the order of their names.
    QStringList untold() const;
    // Notes the files as named; the note keeps only files still there. False
    // with the reason when the note cannot be written.
    bool markTold(const QStringList& files, QString* error) const;

private:
    QStringList recordFiles() const;
    QStringList toldNames() const;

    QString m_folder;
};
