#pragma once

#include "settings/filelook.h"

#include <QCommandLineParser>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ApplicationCommandVM;
class ECGFileFormatBase;
class MainWindow;
class QApplication;
class QSocketNotifier;
class QWidget;
class QThread;
class UnsavedRecordWriter;

// The running program: start-up builds it in a fixed order in the GUI thread
// (the device manager with its searchers in the device thread, the database
// objects in the database thread, the file formats, font and translator, the
// main window with its view models), run() runs the event loop and
// shutDown() takes it down so that nothing is lost: a recording in progress
// is stopped and saved, the held device closed, every record that is still
// not stored (after a signal, which asks nothing: the open record's unsaved
// edits and every recording the database refused) written to a file of its
// own in "unsaved/" beside the database, both threads ended, the database
// closed after the saves queued before it. The next start names those files
// once.
//
// A termination signal (SIGINT, SIGTERM, SIGHUP) writes the records known to
// be unsaved at once, before anything waits, and with them every recording
// whose save has no answer yet (the one in progress as soon as the shut-down
// has stopped it); should the database store such a recording during the
// waits, its file is removed again. The shut-down then writes what was
// refused meanwhile and every recording whose save still has no answer when
// it stops waiting (should the database store it later, it is in both
// places). Until then further signals are taken by the shut-down, which then
// waits no longer; afterwards a signal ends the process at once. The waits
// for the recorder, the recording's save, the device and the database's
// close are bounded, and so is the wait for a folder that gives no answer:
// the files are written by threads of their own (see UnsavedRecordWriter),
// waited for as long as their folder answers, however slowly; a record
// counts as kept once its file is in place, and a write of the signal still
// under way is awaited again at the end. Threads in a folder that gives no
// answer are left behind.
//
// The database singletons are deleted by the shut-down, so a process starts
// up at most once.
class ApplicationShell : public QObject
{
    Q_OBJECT
public:
    explicit ApplicationShell(QApplication& application, QObject* parent = nullptr);
    ~ApplicationShell() override;

    // Reads the command line ("-l"/"--log", a record file name); an unknown
    // option ends the process in the parser's own way. Then builds the
    // system and shows the window.
    void startUp(const QStringList& arguments);
    // Runs the event loop until the window closes, the application quits or
    // SIGINT/SIGTERM/SIGHUP arrives; answers the loop's exit code.
    int run();
    // Takes the system down; answers `exitCode`. From its start the window
    // asks, shows and loads nothing (see MainWindow::beginShutDown()), and
    // its waits take no input from the user.
    int shutDown(int exitCode);

    // How long each of the shut-down's waits (the recorder, the recording's
    // save, the device, the database's close) may last before it gives up
    // (10 s by default).
    void setLocalLoopTimeout(int ms) { m_localLoopTimeoutMs = ms; }
    // How long the folder of the unsaved records beside the database may be
    // without an answer before they go to the account's own folder as well
    // (2 s by default), and how long a folder may be without one before it
    // is waited for no longer (5 s); see UnsavedRecordWriter.
    void setUnsavedWriteTimeout(int ms);
    void setUnsavedSilenceBound(int ms);
    // Test seam: asked before every look and placement the shut-down makes
    // under the database's folder for the unsaved records (never in the
    // account's own folder); see UnsavedRecordFiles. Set before the
    // shut-down's first write.
    void setUnsavedFilesFaultHookForTesting(const FileLook::FaultHook& fault) { m_unsavedFilesFault = fault; }
    // The shut-down gave up waiting for the database's close: its thread may
    // still run, and the process should end without tearing down what that
    // thread may use.
    bool databaseLeftOpen() const { return m_databaseLeftOpen; }
    // The shut-down left a thread behind (the database's, or one writing an
    // unsaved record into a folder that gave no answer): the process should
    // end without tearing down what it may use.
    bool threadsLeftBehind() const;
    // Runs on the new main window before its view models are handed over
    // and before it is shown (tests script its prompts here).
    void setWindowPreparation(std::function<void(MainWindow&)> prepare) { m_prepareWindow = std::move(prepare); }
    // Shows a critical message box (QMessageBox::critical by default); tests
    // replace it before startUp().
    using CriticalBox = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    void setCriticalBox(CriticalBox box) { m_criticalBox = std::move(box); }

    // What start-up built, for the program's tests.
    MainWindow* mainWindow() const { return m_window.get(); }
    ApplicationCommandVM* commands() const { return m_commands; }
    QThread* deviceThread() const { return m_deviceThread.get(); }
    QThread* databaseThread() const { return m_databaseThread.get(); }
    const QList<ECGFileFormatBase*>& fileFormats() const { return m_fileFormats; }
    const QList<ECGFileFormatBase*>& deviceFormats() const { return m_deviceFormats; }
    const QList<QObject*>& viewModels() const { return m_viewModels; }
    bool logRequested() const;
    QString startFileName() const { return m_startFile; }

    // Makes SIGINT, SIGTERM and SIGHUP (unless ignored at the start) end the
    // event loop (through a socket pair, so the handler itself only writes a
    // byte); run() hands them to its shell until its shut-down has written
    // the unsaved records.
    static bool installSignalHandlers();
    // A termination signal reached the event loop: writes the records known
    // to be unsaved and the recordings whose save has no answer, and ends
    // the loop; during the shut-down the waits give up.
    void takeTerminationSignal();

private:
    void registerTypes();
    void writePaths();
    void applyStyle();
    void buildDevices();
    void buildDatabase();
    void registerFormats();
    void loadSettings();
    void buildWindow();
    void createViewModels();
    void startRecord();

    static bool installSignalActions();
    void stopRecorder();
    // Writes every record that is not stored and not kept before (the
    // recordings whose save has no answer included) to a file of its own
    // below the database's folder and logs where (or why not); `last`: the
    // shut-down's last try.
    void keepUnsavedRecords(bool last = false);
    // The database stored a recording whose file the shut-down wrote: the
    // file goes.
    void removeStoredRecordingFile(quint64 key);
    UnsavedRecordWriter& unsavedWriter();
    // Names, once, the files an earlier shut-down kept.
    void tellUnsavedFiles();
    static QString databaseFolder();
    void releaseDevice();
    void closeDatabase();
    // Tells the user, once, that the database cannot be opened or read; the
    // program goes on without records.
    void reportDatabaseUnavailable(const QString& reason);
    // Runs the event loop until `done`, the local loop time-out or a further
    // signal; false (with a debug line naming `what`) when it gave up.
    bool waitLocally(const std::function<bool()>& done, const char* what);

    QApplication& m_application;
    QCommandLineParser m_parser;
    QString m_startFile;
    ApplicationCommandVM* m_commands = nullptr;
    std::unique_ptr<QThread> m_deviceThread;
    std::unique_ptr<QThread> m_databaseThread;
    std::unique_ptr<MainWindow> m_window;
    QList<ECGFileFormatBase*> m_fileFormats;
    QList<ECGFileFormatBase*> m_deviceFormats;
    QList<QObject*> m_viewModels;
    std::function<void(MainWindow&)> m_prepareWindow;
    int m_localLoopTimeoutMs = 10000;
    CriticalBox m_criticalBox;
    bool m_databaseUnavailableShown = false;
    bool m_started = false;
    bool m_shutDown = false;
    // A termination signal came; a further one (or one during the shut-down)
    // ends the shut-down's waits.
    bool m_signalled = false;
    bool m_hurried = false;
    // What the shut-down kept already, each once its file is in place: the
    // editor's record (or its typed edits' fate) and the keys of kept and
    // pending recordings. The editor's record goes to the writer under a key
    // of its own (the recordings' keys start at 1).
    static constexpr quint64 EditorRecordKey = 0;
    bool m_editorRecordKept = false;
    QSet<quint64> m_keysKept;
    // The names of the recordings whose save had no answer when they went to
    // the writer, by key.
    QHash<quint64, QString> m_pendingNames;
    QMetaObject::Connection m_pendingStoredConnection;
    std::unique_ptr<UnsavedRecordWriter> m_unsavedWriter;
    int m_unsavedWriteTimeoutMs = 2000;
    int m_unsavedSilenceBoundMs = 5000;
    FileLook::FaultHook m_unsavedFilesFault;
    // Taken when the shut-down begins: the typed edits of the empty record go
    // with the recording in progress.
    bool m_typedGoesWithRecording = false;
    bool m_databaseLeftOpen = false;
};
