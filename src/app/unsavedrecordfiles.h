#pragma once

#include "settings/filelook.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

#include <sys/types.h>

class ECGDocument;

// The record files a shut-down leaves for records that were not stored, one
// file of the main record format to a record, named by the time of the
// shut-down ("2026-12-18_10-31-05.iecg", then "…_2.iecg" and on within one
// second).
//
// Where: "unsaved/<account>/" in the database's folder, <account> being the
// login name of the system account that runs the program, so that accounts
// sharing a database folder never share their files. That folder must be the
// account's own: a real folder (no link), owned by the account, closed to
// every other account. "unsaved/" itself must be a real folder that no other
// account can empty under it (owned by the account or the system, or with
// the sticky bit when others may write it); a new one is made so that each
// account can make its own folder in it and see no other's. When either is
// refused (or the file cannot be written there) the record goes to the
// account's own data folder ("unsaved/" in EnvironmentSettingsSource's
// accountDataPath()), and the log says why and where.
//
// Each file is written whole to a temporary file of its own in the folder
// (readable by the account only, its name hidden from the listing), flushed
// to disk and then put in place under a name that nothing has: two copies of
// the program that shut down in the same second each keep their own file,
// and no file is ever put over another.
//
// Each folder also keeps a note, ".told", of the files a start has named to
// the user, one file name to a line, so that each is named once; a note that
// cannot be read or makes no sense counts as empty, so every file is named
// again rather than hidden. A start names the account's files from its
// folder, its own data folder and (files of earlier versions) directly from
// "unsaved/" when that folder is the account's.
//
// No Qt parent, no thread of its own; the file formats must be registered.
class UnsavedRecordFiles
{
public:
    // The account's own data folder is taken from EnvironmentSettingsSource.
    explicit UnsavedRecordFiles(const QString& databaseFolder);
    // With the folder taken when the database's one is refused (empty: none).
    UnsavedRecordFiles(const QString& databaseFolder, const QString& ownFolder);

    // "unsaved/<account>" in the database's folder.
    QString folder() const { return m_folder; }
    // The folder in the account's own data folder.
    QString ownFolder() const { return m_ownFolder; }
    // How a start names a file: its name when it lies in folder(), its full
    // path otherwise.
    QString shownName(const QString& path) const;

    // Writes the record whole to a new file in folder(), or in ownFolder()
    // when that is refused or cannot be written; its path, or an empty text
    // with the system's reason in `error`.
    QString write(const ECGDocument& record, const QDateTime& now, QString* error) const;

    enum class Place : quint8 { DatabaseFolder, OwnFolder };
    // Writes the record whole to a new file in that one place (folder() or
    // ownFolder()), with no second place tried. When `abandoned` is set (by
    // another thread that gave up waiting) before the file is in place, the
    // write leaves nothing behind and fails. May be called from any thread.
    QString writeIn(Place place, const ECGDocument& record, const QDateTime& now, QString* error,
                    const std::atomic_bool* abandoned = nullptr) const;
    // Removes a file that write() or writeIn() made, for a record that was
    // stored after all; false with the system's reason in `error`.
    bool remove(const QString& path, QString* error) const;
    // The account's record files that no start has named yet, as full paths
    // in the order of their names.
    QStringList untold() const;
    // Notes the files as named; each note keeps only files still there.
    // False with the reason when a note cannot be written.
    bool markTold(const QStringList& files, QString* error) const;

    // The login name of the account that runs the program, as one safe
    // path component ("uid-<n>" when it has none that is safe).
    static QString accountName();

    // Test seam: asked before every look and every placement (see FileLook
    // and FilePlacement).
    void setFaultHookForTesting(const FileLook::FaultHook& fault) { m_fault = fault; }

private:
    class Folder;

    Folder openPath(const QString& path) const;
    Folder openIn(const Folder& parent, const QString& path, mode_t makeMode, bool* made) const;
    Folder openShared(bool make) const;
    Folder openOwn(const Folder& parent, const QString& path, bool make) const;
    Folder openPlace(Place place, bool make) const;
    // The folders read by a start, in this order: the account's folder, its
    // own data folder, the folder of earlier versions.
    std::vector<Folder> readFolders() const;
    QString keepIn(const Folder& folder, const QDateTime& now, const QByteArray& bytes, QString* error,
                   const std::atomic_bool* abandoned) const;
    QString placeUnderNewName(const Folder& folder, const QByteArray& temporary, const QString& stem,
                              QString* error, const std::atomic_bool* abandoned) const;
    void placeLeftTemporaries(const Folder& folder) const;
    // The record in the main record format; empty with the reason in `error`.
    static QByteArray recordBytes(const ECGDocument& record, const QString& folder, QString* error);
    QStringList recordFiles(const Folder& folder) const;
    QStringList toldNames(const Folder& folder) const;
    QString writeNote(const Folder& folder, const QByteArray& bytes) const;

    QString m_parent;
    QString m_folder;
    QString m_ownFolder;
    FileLook::FaultHook m_fault;
};
