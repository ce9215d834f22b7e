#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class CompoundDevice;
class DefaultDeviceManager;
class DeviceResponseBase;
class ECGDBDocumentContainer;
class ECGDBStorage;
class ECGDBStorageResponse;
class ECGDocumentContainer;
class ECGDocumentEditor;
class ECGIndex;
class MainWindowPrompts;
class PrivilegedProcessLauncher;
class QWidget;
class SampleRecorder;

// The main window's device commands: connecting and disconnecting, the
// device search dialog, the offer to configure the system for a newly
// connected device, monitoring and recording, the device memory dialog and
// the synchronisation that copies every record file of the device's memory
// into the database. The window owns one and forwards its commands here.
//
// A synchronisation handles the files one after another: a pause, the
// download, the database's look for a record imported from the same bytes,
// and the save of a new one. The pause is a single-shot timer, so the window
// keeps painting and taking input. A file that cannot be downloaded, checked,
// read or stored is reported in a warning and the next one follows (one that
// cannot be read as "Невозможно прочитать файл %1" with its name, whatever
// its format threw). One
// synchronisation runs at a time; the wait cursor is shown from the arrival
// of the file list to the end, complete or stopped. Nothing is loaded into
// the editor and nothing is removed from the device.
//
// GUI thread. The manager, the devices and their responses live in the
// device thread, the storage in the database thread; their answers arrive
// queued, and devices are held as QPointer.
class MainWindowDevices : public QObject
{
    Q_OBJECT
public:
    struct Host {
        QWidget* window = nullptr;
        std::function<MainWindowPrompts*()> prompts;
        DefaultDeviceManager* devices = nullptr;
        SampleRecorder* recorder = nullptr;
        // The editor the device files dialog opens records into.
        ECGDocumentEditor* editor = nullptr;
        // The window's guard before the open record is replaced and its load
        // (see MainWindow::mayReplace() and loadContainer()), through which
        // the device files dialog opens its record; null: straight into the
        // editor.
        std::function<bool()> mayReplace;
        std::function<bool(ECGDocumentContainer* container, const QString& name)> load;
        // Shows that a device file cannot be read.
        std::function<void(const QString& fileName)> readRefused;
        // Looked up when the database is needed.
        std::function<ECGDBStorage*()> storage;
        PrivilegedProcessLauncher* launcher = nullptr;
        // The pause before each download of a synchronisation.
        int syncPauseMs = 1000;
    };

    // The command the configuration offer runs with administrator rights,
    // in the application's directory.
    static QString configurationCommand();

    explicit MainWindowDevices(Host host, QObject* parent = nullptr);
    ~MainWindowDevices() override;

    bool isSynchronising() const { return m_syncRunning; }

public slots:
    // The owner connects the manager's deviceConnected() here, queued.
    void onDeviceConnected(CompoundDevice* pDevice);
    // Disconnects the held device, or connects the first device found.
    void onConnectDevice();
    void onSearchDevices();
    // Starts monitoring, or stops it when running.
    void onStartMonitoring();
    void onStopMonitoring();
    void onStartRecording();
    void onDeviceMemory();
    // Starts a synchronisation; ignored while one runs.
    void onDeviceFilesSync();

private:
    MainWindowPrompts* prompts() const;
    ECGDBStorage* storage() const;
    // The held device when it is connected and has a file memory.
    CompoundDevice* fileDevice() const;
    // The device the synchronisation started with while it is still held,
    // connected and has a file memory.
    CompoundDevice* syncDevice() const;
    void showNotConfigured();
    void showRecordingFailure(const QString& message);

    void onNextSyncDeviceFile();
    // Downloads the file taken before the pause.
    void downloadSyncFile();
    // Take the download over.
    void onDeviceFileLoaded(ECGDocumentContainer* container);
    void onDeviceFileChecked(const ECGIndex& index);
    void onDeviceFileSyncComplete();
    // Warns about one file; the synchronisation goes on.
    void onDeviceFileSyncError(const QString& message);
    // Warns and ends the synchronisation without the completion box.
    void stopSynchronisation(const QString& message);
    // Ends the synchronisation: the cursor back, the running flag cleared.
    void endSynchronisation();

    Host m_host;

    bool m_syncRunning = false;
    bool m_waitCursor = false;
    QPointer<CompoundDevice> m_syncDevice;
    QStringList m_pendingFiles;
    QString m_currentFile;
    QTimer m_pause;
    // The device's and the database's answer awaited, released when this
    // object goes first.
    QPointer<DeviceResponseBase> m_deviceRequest;
    QPointer<ECGDBStorageResponse> m_databaseRequest;
    // The download being checked, and the record being stored.
    std::unique_ptr<ECGDocumentContainer> m_download;
    std::unique_ptr<ECGDBDocumentContainer> m_store;
};
