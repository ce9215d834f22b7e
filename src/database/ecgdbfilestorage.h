#pragma once

#include "model/ecgdocument.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The store of record files: one file per stored record, addressed by a path
// relative to the store's root. Called only in the database thread.
//
// Writing is two-step so that a record's file and its rows never disagree:
// saveECG writes the record whole beside its final name (as "<path>.part"),
// the caller commits its rows and then commitECG renames the file into place,
// replacing a stored file atomically; on any failure before that the caller
// calls discardECG. A new record's name is claimed by an empty file before
// saveECG answers it, so that no row ever names a file another has put
// there. A removal runs the other way: withdrawECG moves the stored file
// aside to "<path>.part" before the caller commits the removal of its row;
// discardECG then removes it, or commitECG puts it back when the commit
// fails. A ".part" that a crash left behind is listed by leftoverECGs, to be
// put in place where its row confirms it and removed where none does. Every operation that answers for a path first finishes a
// rename left pending by an interrupted save (file missing, ".part" present),
// except while that path's own write is in progress in this store: between
// saveECG and commitECG, "<path>.part" itself may be asked for (its checksum).
//
// The base answers every operation with its failure value; the subclass
// ECGDBDefaultFileStorage does the work.
class ECGDBFileStorage : public QObject
{
    Q_OBJECT
public:
    explicit ECGDBFileStorage(QObject* parent = nullptr);

    // Writes the record into "<path>.part" under a new name and returns that
    // path (without ".part"), or an empty text.
    virtual QString saveECG(const ECGDocument& document);
    // Prepares an overwrite of the stored file at `path` in "<path>.part"; the
    // stored file stays whole until commitECG. False when no file is stored
    // there: this never creates a record.
    virtual bool saveECG(const ECGDocument& document, const QString& path);
    // Reads the record at `path`; an empty document when it cannot be opened,
    // whatever the record format makes of damaged bytes otherwise.
    virtual ECGDocument loadECG(const QString& path);
    virtual bool removeECG(const QString& path);
    // Whether a record file is stored at `path`. When not, failureReason()
    // gives the system's reason when it could not be told (empty when no
    // file is there).
    virtual bool ecgExists(const QString& path);
    // The MD5 digest of the file's bytes as 32 lower-case hexadecimal digits,
    // or a null text: failureReason() is then empty when no file is there,
    // and gives the system's reason when the file could not be read.
    virtual QString ecgCheckSum(const QString& path);
    // ecgCheckSum, answered from memory when the file at `path` is the very
    // file whose digest this store last took or committed at that name: a
    // file that anything else replaced or wrote is read again. The base:
    // ecgCheckSum.
    virtual QString rememberedCheckSum(const QString& path);

    // Reads the record at `path` into `document`; false when the file cannot
    // be opened, is read short or cannot be parsed as a record.
    // failureReason() then gives the system's reason when the file could not
    // be read, and is empty when it is not there or is damaged.
    virtual bool loadECG(const QString& path, ECGDocument& document);
    // Renames "<path>.part" to `path`, replacing a stored file. A new
    // record's file (written by saveECG(document) and not yet committed)
    // replaces only the empty file that claimed its name: when anything else
    // has the name by then, it fails and nameTaken() says so. A ".part" left
    // by an earlier program goes only where the name is free, holds an empty
    // claim or holds an older file of the same record.
    virtual bool commitECG(const QString& path);
    // Whether the latest commitECG failed because another file has the name.
    // The base: false.
    virtual bool nameTaken() const;
    // Removes "<path>.part"; a missing ".part" counts as done. A new
    // record's save that this store began gives up the name it claimed too.
    virtual bool discardECG(const QString& path);
    // Removes what a new record's save that never reached its rows left at
    // `path`: "<path>.part" and the empty file that claimed its name (never
    // a file that holds anything). The base: discardECG.
    virtual bool discardNewECG(const QString& path);
    // Moves the stored file at `path` aside to "<path>.part" (replacing one
    // there), ahead of a removal. A file already gone counts as done; one
    // that cannot be looked at fails, with the system's reason.
    virtual bool withdrawECG(const QString& path);
    // The paths (without ".part") of every ".part", and of every empty file
    // (a claimed name), in the store that no write of this store is working
    // on.
    virtual QStringList leftoverECGs();
    // Whether the store refuses `path` because it names a place outside its
    // tree (absolute, climbing out, through a link that leads out); false
    // while the store has no root. The base: false.
    virtual bool isOutsideTree(const QString& path);

    // The system's reason for the latest failed operation of the store (such
    // as "No space left on device"), or an empty text when it gave none. The
    // base: empty.
    virtual QString failureReason() const;
    // While set, the store changes nothing in its tree (another program
    // writes there): every write, rename and removal fails, and no rename an
    // interrupted save left is finished. Reading goes on. The base: ignored.
    virtual void setReadOnly(bool readOnly);
};
