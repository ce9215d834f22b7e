#pragma once

#include "app/filedialogfolders.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class ECGDBStorage;
class ECGDocumentContainer;
class ECGDocument;
class ECGDocumentEditor;
class ECGIndex;
class MainWindowPrompts;
class QEventLoop;
class QWidget;

// The main window's roads by which a record reaches the editor and leaves it
// for a file or the database: opening a file (with its look into the
// database and the question whether to import it), loading a stored record,
// saving, the database browser and dropped files. The window owns one and
// forwards its commands here; every record goes into the editor through the
// window's one load function.
//
// A file is read whole before anything else: one that cannot be read, or
// that its format finds damaged, is refused with the critical box
// "Невозможно прочитать файл %1"; the open record stays, nothing is stored
// and nothing asked. Then the window may refuse the replacement (monitoring
// runs, or the user keeps the edits of the open record). A record is stored
// as a new one and then loaded by one road, storeAndLoad().
//
// A stored record that cannot be loaded is refused with the same critical
// read box, named by its ident. When the database cannot be asked whether
// it holds an opened file (unusable, locked), its message is shown and the
// file opens from disk without the import question.
//
// A refused save shows "Невозможно сохранить файл %1" with the file's name,
// or "Невозможно сохранить запись: %1" with the record's name as the browser
// lists it (patient and date, or the session number), and, on a line of its
// own, the reason: the system's for a file, the storage's message for a
// record of the database (whose save is answered later).
//
// The save chosen in the question before a replacement is awaited under a
// modal progress window, so nothing is typed into the record and no road
// starts meanwhile; the replacement goes on only when the record is stored
// with no edits left.
class RecordFileRoads : public QObject
{
    Q_OBJECT
public:
    // Hands a container to the editor; true when the editor took it (the
    // window's load function, which deletes what it did not take).
    using LoadFunction = std::function<bool(ECGDocumentContainer* container, const QString& name)>;

    struct Host {
        QWidget* window = nullptr;
        std::function<MainWindowPrompts*()> prompts;
        ECGDocumentEditor* editor = nullptr;
        // Looked up when a road needs the database.
        std::function<ECGDBStorage*()> storage;
        LoadFunction load;
        // Asked before the open record is replaced: false when it may not be
        // (monitoring runs, or the user keeps its edits); the window has said
        // why. Null: always true.
        std::function<bool()> mayReplace;
        // The folders the file dialogs start in; null: the home folder.
        FileDialogFolders* folders = nullptr;
        // How long a save asked for before a replacement waits for the
        // database's answer.
        int saveAnswerTimeoutMs = 30000;
        // The print form the browser prints with (see RecordExports).
        std::function<QWidget*(const ECGDocument& document, const QString& pdfFileName)> printForm;
    };

    explicit RecordFileRoads(Host host, QObject* parent = nullptr);

    // The MD5 digest of the whole file as 32 lower-case hexadecimal digits;
    // empty when the file cannot be read (missing, a directory).
    static QString getFileChecksum(const QString& fileName);

    // A container of the registered formats for the file when one accepts
    // the name and the container says it can load (owned by the caller);
    // null otherwise.
    static ECGDocumentContainer* loadableContainer(const QString& fileName);

    // Reads the whole record of a file through the registered formats; false
    // when no format accepts the name or the file cannot be read or is
    // damaged (logged).
    static bool readFile(const QString& fileName, ECGDocument& record);

    void openFile();
    void fileChecked(const QString& fileName, const QString& checkSum, const ECGIndex& idx);
    void loadDocumentFromBase(const ECGIndex& idx);

    // How a save ended when its road returned.
    enum class SaveOutcome : int {
        Stored = 0,
        // A stored record's save, answered by the database later.
        Waiting = 1,
        NotSaved = 2,
    };
    // Command 3: a record with a container that can save goes back there; a
    // stored record of a read-only database is refused with the storage's
    // reason (it never becomes a file); any other record goes to a file.
    SaveOutcome saveFileAs();
    // Command 4: the record goes to a file the user names, whatever it came
    // from.
    SaveOutcome saveToFile();
    // Command 3's road, for the question before a replacement: true once the
    // record is stored and has no edits left. A stored record's save is
    // awaited for at most Host::saveAnswerTimeoutMs under a modal progress
    // window; a time-out shows a box, a refusal the save box, and either
    // keeps the record (false). Only the answer of the save begun here ends
    // the wait; the user cannot close it.
    bool saveBeforeReplacing();
    // Stores a record that is not in the editor (a recording the database
    // refused before) as a new one, awaited as saveBeforeReplacing() awaits
    // its save; true once stored. A refusal or a time-out is shown.
    bool storeAwaited(const ECGDocument& record, const QString& name);
    // True while a save is awaited; nothing may replace the record then.
    bool awaitsSave() const { return m_awaitingSave; }

    // Stores the record as a new one (its identity cleared) and loads what
    // was stored; a refusal shows the storage's message.
    void storeAndLoad(ECGDocument record, const QString& name);

    void showDatabase();
    // Opens the first URL that names a local file some format accepts; true
    // when it was loaded. A damaged one is refused with the read box.
    bool loadDropped(const QList<QUrl>& urls);

    void showReadError(const QString& fileName, const QString& reason = QString()) const;
    // "Невозможно сохранить файл %1", with the reason on a line of its own
    // when there is one.
    void showSaveError(const QString& name, const QString& reason) const;
    // The same for a record of the database, named as the browser lists it:
    // "Невозможно сохранить запись: %1".
    void showRecordSaveError(const QString& name, const QString& reason) const;

private:
    MainWindowPrompts* prompts() const;
    ECGDBStorage* storage() const;
    bool mayReplace() const;
    // Where a file dialog of the kind starts; `opening` for an open dialog.
    QString startFolder(FileDialogFolders::Kind kind, bool opening = false) const;
    void rememberFolder(FileDialogFolders::Kind kind, const QString& fileName) const;
    void showError(const QString& text) const;
    // Reads the file or shows the read box.
    bool readOrRefuse(const QString& fileName, ECGDocument& record) const;
    // The decision after the database's answer, with the record read.
    void checked(const QString& fileName, const QString& checkSum, const ECGIndex& idx, ECGDocument record);
    void onSaveFailed(const QString& recordName, const QString& message);
    // Why a save of the editor's stored record is refused now (its database
    // is read-only); empty when it may be saved.
    QString readOnlyRefusal() const;
    // The look-up of an opened file failed: shown, and the file opened from
    // disk.
    void lookUpFailed(const QString& fileName, const QString& message);
    // The system's reason of the last failed save of a file container.
    static QString fileSaveReason(ECGDocumentContainer* container);
    // Runs `wait` under a modal progress window that the user cannot close
    // until it is quit or, after Host::saveAnswerTimeoutMs, `timedOut` runs;
    // false when the roads went meanwhile.
    bool awaitAnswer(QEventLoop& wait, const std::function<void()>& timedOut);

    // How an awaited save ended: None when the save ended without an
    // answer to await (it was not begun, failed at once or stored a file);
    // `reason` is the storage's message of a refusal that brings one;
    // `gone` when the roads went while it was awaited (touch nothing then).
    enum class SaveAnswer : quint8 { None, Stored, Refused, TimedOut };
    struct AwaitedSave
    {
        SaveAnswer answer = SaveAnswer::None;
        QString reason;
        bool gone = false;
    };
    // Settles the awaited save; the first answer counts.
    using SaveSettle = std::function<void(SaveAnswer, const QString&)>;
    // Begins the save: its answers are connected through `context`, which
    // goes when the wait ends, and settle it; true when an answer is to be
    // awaited.
    using AwaitedSaveStart = std::function<bool(QObject* context, const SaveSettle& settle)>;
    // The awaited save of both roads: begins it with `start` and, unless it
    // has settled already, awaits its answer as awaitAnswer() does, the
    // time-out settling it as TimedOut.
    AwaitedSave awaitSave(const AwaitedSaveStart& start);

    Host m_host;
    bool m_awaitingSave = false;
};
