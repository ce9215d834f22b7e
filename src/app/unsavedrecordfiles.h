#pragma once

#include "settings/filelook.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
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
// Each folder is opened once, without following a link at its own name, and
// checked through that descriptor; every file is then made, put in place,
// listed, read and removed relative to it, so a folder swapped for a link
// after the check gets nothing.
//
// Each file is written whole to a temporary file of its own in the folder
// (".unsaved-XXXXXX", readable by the account only, hidden from the
// listing) and flushed to disk; then its final name is claimed (an empty
// file made only where nothing is, the next name taken when one is) and the
// temporary file put over that claim: two copies of the program that shut
// down in the same second each keep their own file, and no file is ever put
// over another. A temporary file is locked (flock(2)) while it is written,
// so that a start of another copy meanwhile leaves it alone; and the whole
// write, from the making of the temporary file until the file is in place,
// holds a shared lock on the folder.
//
// A kill during the write leaves the temporary file, and a kill between the
// claim and the put an empty file at the claimed name too. The next start
// first removes such empty files (empty claims at a record's name and empty
// temporary files, in the two folders written through claims), but only
// while it holds the folder's lock alone, taken without waiting: no copy of
// the program is then between the making of a file and its put, so an empty
// file is no claim or temporary file that a writer is about to fill or put
// over. Each is removed only when nobody holds it locked, it is still empty
// and its name still holds that very file; a file that is not empty is never
// removed. When a write holds the folder, the empty files wait for a later
// start; until then an empty file at a record's name is not named, and it
// only takes a name that the next write passes. The start then puts a
// temporary file of the account's that reads back as a whole record under a
// name of its own (by its time of writing) and names it with the others; one
// that does not is left where it is and logged.
//
// A write tells its caller each time one of its calls on a folder has
// returned (setAnswered()), and asks it between the steps whether the file
// is still needed (Watch): a caller on another thread tells a folder that
// answers, however slowly, from one that gives no answer (none of its calls
// returns), and stops a write whose record is whole elsewhere. Large records
// are written in steps of 1 MiB, each flushed as the write goes on, so that
// no single call of a slow disk waits for long.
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
    // ownFolder()), with no second place tried. May be called from any
    // thread.
    QString writeIn(Place place, const ECGDocument& record, const QDateTime& now, QString* error) const;
    // What a write asks its caller on the way (from the thread that
    // writes); either may be empty.
    struct Watch
    {
        // Asked between the steps: false when the file is needed no more
        // (the record is whole elsewhere, or stored): the write stops and
        // leaves nothing.
        std::function<bool()> wanted;
        // Told the path as soon as the file is in place; false when it must
        // go again (the record became whole elsewhere meanwhile, or was
        // stored): it is removed, and the write answers an empty path.
        std::function<bool(const QString& path)> placed;
    };
    // Writes the bytes of a record (recordBytes()) as writeIn() does.
    QString writeBytesIn(Place place, const QByteArray& bytes, const QDateTime& now, QString* error,
                         const Watch& watch = {}) const;
    // The record in the main record format; empty with the reason in
    // `error`.
    static QByteArray recordBytes(const ECGDocument& record, QString* error);
    // A record that folder() did not take (for `why`) may go to
    // ownFolder(): true when there is one; logged either way.
    bool turnToOwnFolder(const QString& why) const;
    // Logs a record kept in ownFolder() after folder() did not take it.
    void noteKeptInOwnFolder() const;
    // Removes a file that write() or writeIn() made, for a record that was
    // stored after all: only a record file of the account's in folder() or
    // ownFolder(), reached without a link; true also when it is gone
    // already, false with the reason in `error`.
    bool remove(const QString& path, QString* error) const;
    // The account's record files that no start has named yet, as full paths
    // in the order of their names; whole records left in temporary files
    // are put in place first.
    QStringList untold() const;
    // Notes the files as named; each note keeps only files still there.
    // False with the reason when a note cannot be written.
    bool markTold(const QStringList& files, QString* error) const;

    // The login name of the account that runs the program, as one safe
    // path component ("uid-<n>" when it has none that is safe).
    static QString accountName();

    // Test seam: asked with the name of a step before it: "open" (a
    // folder), "fstat" (a folder's owner and mode), "temporary" (a
    // temporary file made), "write" and "sync" (its bytes), "claim",
    // "lstat" and "rename" (the placement, see FilePlacement; "lstat" also
    // for each listed file), "remove" (a file removed again). A non-zero answer is taken as the step's
    // errno, and the step is not made.
    void setFaultHookForTesting(const FileLook::FaultHook& fault);
    // Called each time one of this object's calls on a folder has returned
    // (before each step named above, and after the last), from the thread
    // that made it: a folder that answers calls it often however slow the
    // whole write is, one that gives no answer stops calling it.
    void setAnswered(const std::function<void()>& answered);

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
                   const Watch& watch) const;
    QString placeUnderNewName(const Folder& folder, const QByteArray& temporary, const QString& stem,
                              QString* error, const Watch* watch) const;
    void removeLeftEmpties(const Folder& folder) const;
    void placeLeftTemporaries(const Folder& folder) const;
    QStringList recordFiles(const Folder& folder) const;
    QStringList toldNames(const Folder& folder) const;
    QString writeNote(const Folder& folder, const QByteArray& bytes) const;

    QString m_parent;
    QString m_folder;
    QString m_ownFolder;
    // The test's hook and the answered hook, asked through m_fault.
    FileLook::FaultHook m_testFault;
    std::function<void()> m_answered;
    FileLook::FaultHook m_fault;
};
