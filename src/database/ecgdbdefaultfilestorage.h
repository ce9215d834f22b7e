#pragma once

#include "database/ecgdbfilestorage.h"
#include "settings/filelook.h"
#include "settings/fileplacement.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class ECGFileFormatBase;
class GlobalSettingsManager;
class QFile;

// The record file tree: one file in the main record format per stored record,
// below "<storage path>/ECGS" in directories of year, month, day and hour of
// the record's acquisition ("2024/03/05/09/S-0428-0000.iecg": device serial,
// second within the hour, counter of the second).
//
// Paths handed in are relative to the tree's root. A path that is absolute,
// holds a NUL or leaves the root after cleaning is refused, and so is one
// whose deepest existing part, symbolic links resolved, lies outside the
// root, links resolved (a link inside the tree that points out of it); a
// ".part" is never written through a link. Every operation is refused while
// the storage path is empty. So nothing is ever read, written or removed
// outside the tree. The storage path is taken from the global settings at the
// first call that finds it set and kept for the life of the store: the tree
// stays beside the database that was opened, and both follow a changed path at
// the next start.
//
// Writes go to "<path>.part" and reach their name by commitECG (see
// ECGDBFileStorage). Before answering for a path whose write is not in
// progress in this store, a ".part" left by an interrupted commit (file
// missing or an empty claim, ".part" present) is renamed into place. While a write is in
// progress (saved, neither committed nor discarded), "<path>.part" itself can
// be read, e.g. for its checksum. The folder of a ".part" is flushed to disk
// after the ".part" is made and after every rename, so that a crash of the
// system keeps the names a committed row relies on.
//
// Every look at a path (stat(2), lstat(2), a listing) tells "nothing there"
// (ENOENT, ENOTDIR) from "cannot be looked at" (FileLook): a name that cannot
// be looked at is never free, a file that cannot be looked at is never gone,
// a path whose place cannot be told is neither inside nor outside the tree,
// and each of these fails with the system's reason. A new record's name is
// claimed by an empty file (O_CREAT|O_EXCL) when it is chosen, taking the next
// name when another file has it; its finished ".part" is renamed over that
// claim only while the name still holds it, so a new record's file never
// replaces another file and never has two names, on any file system with
// rename(2).
//
// A failed look, write, rename, removal or read keeps the system's reason
// for failureReason(); a file that is not there is no failure, so a read that
// fails with an empty reason found no file (or a damaged one), never one it
// could not read. (A read of a missing file whose ".part" waits and cannot be
// renamed into place answers with the reason of that rename, or of the look
// at it that failed.) While read-only, nothing in the tree is changed.
//
// A digest is taken of the bytes read up to the end the file has then; a file
// that grows or changes while it is read (another program's write in
// progress) gives the digest of what was read, which names no file a save
// committed. The digest of a file that stayed the same while it was read is
// remembered with the file's stamp (device, inode, size, modification and
// change time, as fstat(2) gives them after the read), and carried across
// this store's own rename of a ".part" to its name when the ".part" is the
// file that was read (same device, inode, size and modification time; the
// rename sets a new change time, which is the one remembered).
// rememberedCheckSum answers from that memory only for a file whose bytes
// were written before its latest change (as every file this store renamed
// into place): a write after the look then sets a modification time past
// the one remembered even on a file system whose clock ticks coarsely; and
// only while stat(2) at the name gives the same stamp: a file replaced there
// (another program's rename, a copy by hand) is another inode or has another
// change time, and a file written where it is has another modification time,
// so it is read again. The stamps are not asked of the fault hook: a look
// that fails only sends the digest to a read.
//
// Used in the database thread only.
class ECGDBDefaultFileStorage : public ECGDBFileStorage
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    ECGDBDefaultFileStorage(
        GlobalSettingsManager* settings, ECGFileFormatBase* format, QObject* parent = nullptr);

    // Created on the first call without a parent over the process-wide
    // settings and the main record format; the shut-down of the storage
    // deletes it.
    static ECGDBDefaultFileStorage* instance();

    QString saveECG(const ECGDocument& document) override;
    bool saveECG(const ECGDocument& document, const QString& path) override;
    ECGDocument loadECG(const QString& path) override;
    bool removeECG(const QString& path) override;
    bool ecgExists(const QString& path) override;
    QString ecgCheckSum(const QString& path) override;
    QString rememberedCheckSum(const QString& path) override;
    bool loadECG(const QString& path, ECGDocument& document) override;
    bool commitECG(const QString& path) override;
    bool nameTaken() const override;
    bool discardECG(const QString& path) override;
    bool discardNewECG(const QString& path) override;
    bool withdrawECG(const QString& path) override;
    QStringList leftoverECGs() override;
    bool isOutsideTree(const QString& path) override;
    QString failureReason() const override;
    void setReadOnly(bool readOnly) override;

    // The tree's root: the storage path + "/ECGS" ("/ECGS" while the storage
    // path is empty; no operation works there).
    QString getPath();
    // The root + "/" + `path`, as given.
    QString getPath(const QString& path);
    // The relative path for a new file of this record, or an empty text when
    // the storage path is empty or cannot be created, a name cannot be
    // looked at (with the system's reason) or all 1024 names of the record's
    // second are taken. Creates no file.
    QString getPath(const ECGDocument& document);
    // Makes sure the storage path exists; false for an empty `path` or an
    // empty storage path. The directory `path` itself is not created.
    bool ensureDirectoryCreated(const QString& path);
    bool settingsValid() const;

    // The file name part made of a device serial: letters A-Z and a-z, digits,
    // "_" and "-" are kept, every other character becomes "_", the result is
    // cut at 64 characters, and an empty serial gives "UNKNOWN".
    static QString fileNamePart(const QString& serial);
    // The time that files a record without a valid acquisition time; the
    // current local time unless a test sets another clock.
    void setClock(Clock clock);

    // Test seam: asked before each system call that looks at, reads or
    // changes a record file or folder: "stat" and "lstat" (every look, the
    // resolving of links and the size of a file read included), "opendir"
    // and "readdir" of the listing, "mkdir", "claim" of a new record's name,
    // "create", "write" and "sync" of a ".part", "rename", "remove" and
    // "read". A non-zero answer is taken as
    // the errno of that call, which is then not made. Unset in the program.
    using FaultHook = std::function<int(const char* call)>;
    void setFaultHookForTesting(FaultHook hook);

private:
    // Whether the fault hook fails `call`; keeps its reason when it does.
    bool injectedFault(const char* call);
    // rename(2) and unlink(2) through the fault hook, keeping the reason of
    // a failure.
    bool renameFile(const QString& from, const QString& to);
    // With `missingIsDone`, a file that is not there counts as removed.
    bool removeFile(const QString& path, bool missingIsDone = false);
    // FilePlacement's claimName, putOverClaim and dropClaim through the
    // fault hook, the folder flushed after each: 0 or the errno (EEXIST:
    // another file has the name), whose reason is kept.
    int claim(const QString& full, FileIdentity* claimed);
    int putOverClaim(const QString& part, const QString& full, const FileIdentity& claimed);
    int dropClaim(const QString& full, const FileIdentity& claimed);
    // The step's errno as it came: a failure's reason kept, or the folder
    // of `full` flushed after a step that changed it.
    int settled(int error, const QString& full);
    // Puts a ".part" that no write of this store left in place: over nothing
    // (the name claimed first), over an empty claim, or over an older file
    // of the same record (the same ident); never over another file.
    bool placeLeftover(const QString& part, const QString& full);
    // Puts `part` over the empty claim at `full`, claiming the missing name
    // first with `claimFirst` (that claim goes again when the put fails).
    bool putLeftover(const QString& part, const QString& full, bool claimFirst);
    // Whether `full` reads as a record with the ident of the record in
    // `part` (both read whole).
    bool holdsSameRecord(const QString& full, const QString& part);
    // FileLook::at through the fault hook; keeps the reason of a look that
    // failed (not of one that found nothing).
    FileLook lookAt(const QString& path, FileLook::Links links = FileLook::Links::Follow);
    // realpath(3) through the fault hook ("stat"): 0 or its errno.
    int canonical(const QString& path, QString& resolved);
    // Makes `directory` with the folders above it that are missing, each
    // flushed into its folder; false, with the reason, when one cannot be
    // looked at or made, or something that is no folder stands in the way.
    bool makeDirectory(const QString& directory);
    // The first "<stem>-NNNN.iecg" in `directory` that neither a file nor a
    // ".part" has; an empty text, with the reason, when a name cannot be
    // looked at or all are taken.
    QString freeName(const QString& directory, const QString& stem);
    // Whether the storage path is a folder; false with the reason when not.
    bool storageThere();
    void noteFailure(int error);
    void noteFailure(const QString& reason);

    // The storage path (kept once found set), or an empty text.
    QString storagePath() const;
    enum class Where : quint8 { Inside, Outside, Unknown };
    // The full path of a relative path below the root, or an empty text when
    // the storage path is empty or `path` is refused (`where`: Outside) or
    // its place cannot be told (Unknown, with the reason).
    QString resolve(const QString& path, Where* where = nullptr);
    // Whether the deepest existing part of `full`, links resolved, lies in
    // the tree's root, links resolved (Inside while nothing of it is there);
    // Unknown, with the reason, when a look on the way failed.
    Where whereIs(const QString& full);
    // Puts "<full>.part" at `full` when `full` is missing (claimed first),
    // unless a write of `full` is in progress here.
    void finishPendingRename(const QString& full);
    // The record's bytes written whole to "<full>.part" and flushed to disk.
    bool writePart(const QString& full, const ECGDocument& document);
    enum class Opening : quint8 { Opened, Absent, Failed };
    // Opens `full` for reading into `file`. Absent, keeping no failure of
    // its own, only when no file is there; Failed, with the system's reason,
    // for every other error.
    Opening openForReading(const QString& full, QFile& file);
    // Unreadable keeps the system's reason when there is one (none for an
    // empty or oversized file, which is damage).
    enum class ReadResult : quint8 { Read, Absent, Unreadable, Unparsable };
    ReadResult read(const QString& full, ECGDocument& document);

    // What tells one file's bytes from another's at a name, as stat(2) gives it.
    struct FileStamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        // The same file with the same bytes, its change time aside.
        bool sameBytes(const FileStamp& other) const
        {
            return device == other.device && inode == other.inode && size == other.size
                && modifiedNs == other.modifiedNs;
        }
        bool operator==(const FileStamp& other) const
        {
            return sameBytes(other) && changedNs == other.changedNs;
        }
        // Whether its bytes were last written before its latest change (the
        // rename to its name): any write after this look then sets a later
        // modification time, whatever the clock's tick.
        bool settled() const { return modifiedNs < changedNs; }
    };
    struct RememberedDigest
    {
        FileStamp stamp;
        QString digest;
    };
    // stat(2) of `full`, or fstat(2) of `fd`; false when the look failed.
    static bool stampOf(const QString& full, FileStamp& stamp);
    static bool stampOf(int fd, FileStamp& stamp);
    // The MD5 digest of the bytes of `full` up to its end, remembered when
    // the file stayed the same while it was read; a null text with the
    // system's reason when it could not be read, without one when it is not
    // there.
    QString digestOf(const QString& full);
    // After `part` was renamed to `full`: the digest remembered for `part`
    // goes to `full` when `part` had its remembered stamp just before the
    // rename (`partWasRemembered`) and `full` shows the same bytes now.
    void carryDigest(const QString& part, const QString& full, bool partWasRemembered);
    // Whether `part` is there with the stamp its remembered digest has.
    bool partIsRemembered(const QString& part) const;

    GlobalSettingsManager* m_settings;
    ECGFileFormatBase* m_format;
    Clock m_clock;
    FaultHook m_faultHook;
    QString m_failureReason;
    bool m_readOnly = false;
    mutable QString m_storagePath;
    // Full paths whose ".part" is written and not yet committed or discarded.
    QSet<QString> m_pending;
    // Those among them that are new records' files, with the identity of the
    // empty file that claimed their name.
    QHash<QString, FileIdentity> m_claims;
    bool m_nameTaken = false;
    // Full paths whose digest is known, with the stamp of the file it is of.
    QHash<QString, RememberedDigest> m_digests;
};
