#pragma once

#include "app/unsavedrecordfiles.h"
#include "settings/filelook.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class ECGDocument;

// Writes the files of unsaved records (see UnsavedRecordFiles) for the
// shut-down on threads of their own, so that none of the shut-down's calls
// waits without bound on a folder (a network share that stops answering).
//
// The records go to the folder beside the database; the caller waits for
// that thread within a bound. A folder that refuses a record (a link, another
// account's folder, a full disk) sends it to the account's own data folder.
// A folder that gives no answer within the bound is given up: the write
// there is abandoned (should it finish late, it leaves nothing), the records
// go to the account's own data folder, on a thread of its own and within the
// same bound, and a folder that gave no answer once is not tried again. A
// thread still stuck in a system call is left behind and never joined: the
// process must then end without tearing down what it may use (leftBehind()).
//
// GUI thread only; each thread it starts owns copies of what it uses.
class UnsavedRecordWriter
{
public:
    // What became of one record: the path of its file, or an empty path
    // with the reason of each place tried.
    struct Outcome
    {
        QString path;
        QString error;
    };

    explicit UnsavedRecordWriter(const QString& databaseFolder);
    ~UnsavedRecordWriter();
    UnsavedRecordWriter(const UnsavedRecordWriter&) = delete;
    UnsavedRecordWriter& operator=(const UnsavedRecordWriter&) = delete;

    // How long one folder may take to answer (2 s by default).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // Test seam: asked before every look and placement under the database's
    // folder (never in the account's own one); see UnsavedRecordFiles.
    void setDatabaseFolderFaultHook(const FileLook::FaultHook& fault);

    // "unsaved/<account>" beside the database, and the account's own folder.
    QString folder() const { return m_files.folder(); }
    QString ownFolder() const { return m_files.ownFolder(); }

    // Writes each record to a file of its own; one outcome to a record, in
    // their order.
    QList<Outcome> write(const QList<ECGDocument>& records, const QDateTime& now);
    // Removes a file write() made, for a record that was stored after all;
    // false with the reason in `error`.
    bool remove(const QString& path, QString* error);

    // A thread of this writer was given up while it still ran.
    bool leftBehind() const { return m_leftBehind; }
    // The threads of every writer that still run (those left behind
    // included).
    static int running();

private:
    using Job = std::function<Outcome(int index, const std::atomic_bool* abandoned)>;
    // Runs the jobs one after another on a thread of its own and waits for
    // them within the bound; answers how many answered, with their outcomes
    // first in `outcomes`. The rest are abandoned.
    int runBounded(const Job& job, int count, QList<Outcome>* outcomes);
    // The records of `indices`, which the folder beside the database did not
    // take (for the reason in `whys`), into the account's own folder.
    void writeOwn(const QList<ECGDocument>& records, const QList<int>& indices,
        const QStringList& whys, const QDateTime& now, QList<Outcome>* outcomes);

    UnsavedRecordFiles m_files;
    UnsavedRecordFiles m_ownFiles;
    int m_timeoutMs = 2000;
    bool m_databaseFolderSilent = false;
    bool m_ownFolderSilent = false;
    bool m_leftBehind = false;
};
