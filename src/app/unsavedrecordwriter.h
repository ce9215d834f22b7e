#pragma once

#include "app/unsavedrecordfiles.h"
#include "model/ecgdocument.h"
#include "settings/filelook.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// Writes the files of unsaved records (see UnsavedRecordFiles) for the
// shut-down on threads of their own, so that none of the shut-down's calls
// waits without bound on a folder (a network share that stops answering).
//
// Each record is turned into the bytes of its file once, on the caller's
// thread, before any write; one thread to a folder then writes them there,
// one after another, and notes the time each time one of its system calls
// returns (a folder opened, a temporary file made, a step of the bytes
// written or flushed, a name claimed, a rename). A folder "answers" while
// such a call has returned lately; a write that goes on answering is waited
// for however long it takes.
//
// The records go to the folder beside the database. A folder that refuses a
// record (a link, another account's folder, a full disk) sends it to the
// account's own data folder. A folder none of whose calls has returned for
// the turn time (timeout(), 2 s) sends the records it has not kept yet to
// the account's own folder as well: its write goes on, and whichever of the
// two keeps a record whole first keeps it (the other leaves nothing, or
// removes the copy it finished later), so that a record is in one file. A
// folder none of whose calls has returned for the silence bound
// (silenceBound(), 5 s) gives no answer: it is waited for no longer. Its
// write is not cut short: should it finish after all, the file is kept,
// unless the record is whole in the other folder by then. A record counts as
// kept once its file is in place; one that is not is tried again by the next
// write() that names it, and a write still under way in a folder that gives
// no answer is awaited again rather than made twice.
//
// A thread still stuck in a system call is never joined: the process must
// then end without tearing down what it may use (leftBehind()).
//
// GUI thread only; each thread it starts shares with it only the writer's
// state under its lock.
class UnsavedRecordWriter
{
public:
    // What became of one record: the path of its file, or an empty path
    // with the reason of each place tried. `underWay`: a write of it still
    // goes on in a folder that gives no answer, and may keep it yet.
    struct Outcome
    {
        QString path;
        QString error;
        bool underWay = false;
    };
    // A record with the caller's key: written again under the same key, it
    // is the same record, not made twice.
    struct Keyed
    {
        quint64 key = 0;
        ECGDocument record;
    };

    explicit UnsavedRecordWriter(const QString& databaseFolder);
    ~UnsavedRecordWriter();
    UnsavedRecordWriter(const UnsavedRecordWriter&) = delete;
    UnsavedRecordWriter& operator=(const UnsavedRecordWriter&) = delete;

    // How long the folder beside the database may be without an answer
    // before the records go to the account's own folder as well (2 s: the
    // bound of the whole write in earlier versions, so that a folder that
    // stops answering holds the shut-down no longer than it did).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // How long a folder may be without an answer before it counts as giving
    // none and is waited for no longer (5 s by default; see the .cpp).
    void setSilenceBound(int ms) { m_silenceMs = ms; }
    int silenceBound() const { return m_silenceMs; }
    // Test seam: asked before every look and placement under the database's
    // folder (never in the account's own one); see UnsavedRecordFiles.
    void setDatabaseFolderFaultHook(const FileLook::FaultHook& fault);

    // "unsaved/<account>" beside the database, and the account's own folder.
    QString folder() const;
    QString ownFolder() const;

    // Writes each record to a file of its own; one outcome to a record, in
    // their order. Returns once each is kept, or has no write left that
    // answers.
    QList<Outcome> write(const QList<ECGDocument>& records, const QDateTime& now);
    QList<Outcome> write(const QList<Keyed>& records, const QDateTime& now);
    // The record of `key` was stored after all: a write of it still under
    // way leaves nothing, and its file goes, through its folder's own
    // thread when that folder gives no answer now (never by a new call
    // there). The outcome names the file (empty: none was kept); an empty
    // error when it is removed, `underWay` when it goes only once its folder
    // answers again.
    Outcome drop(quint64 key);
    // Removes a file write() made, for a record that was stored after all;
    // false with the reason in `error`.
    bool remove(const QString& path, QString* error);

    // A thread of this writer still runs (given up in a folder that gives
    // no answer, or finishing there).
    bool leftBehind() const;
    // The threads of every writer that still run (those left behind
    // included).
    static int running();

    // What the writer shares with its threads (see the .cpp).
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    int m_timeoutMs = 2000;
    int m_silenceMs = 5000;
};
