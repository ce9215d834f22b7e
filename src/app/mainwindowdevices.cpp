/*
 * Turns the window's device commands into calls on the device manager, the recorder and modal
 * dialogs, and copies a device's files into the database. The copy is a chain of callbacks, not a
 * loop: the file list fills m_pendingFiles, then a name passes through the pause timer, the
 * download, the checksum lookup and the save, and the step that finishes or fails calls
 * onNextSyncDeviceFile() again. Between steps the state lives in members, so one chain may run at
 * a time, which m_syncRunning guards. The connected device is looked up afresh before it is used,
 * because it can go while the event loop runs.
 */
#include "app/mainwindowdevices.h"

#include "app/mainwindowprompts.h"
#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/deviceresponsebase.h"
#include "dialogs/devicefilesdialog.h"
#include "dialogs/devicesearchdialog.h"
#include "files/ecgdocumentcontainer.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"
#include "model/responsesettle.h"
#include "session/samplerecorder.h"
#include "settings/privilegedprocesslauncher.h"
#include "viewmodels/connectionbasedsearchvm.h"
#include "viewmodels/devicefilesvm.h"
#include "viewmodels/maindevicesearchvm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QMessageBox>

#include <exception>

namespace {

// Only marked for translation here and translated by tr() when shown. The context has to stay the
// class name, since that is the one tr() looks up.
const char* const SyncErrorTitle = QT_TRANSLATE_NOOP("MainWindowDevices", "Ошибка синхронизации");
const char* const DeviceGoneText
    = QT_TRANSLATE_NOOP("MainWindowDevices", "Невозможно скачать файл с устройства");

// What a record container threw while the file was read: logged as it
// stands (the formats' texts are English), shown as the translated read
// failure naming the file.
QString thrownText(const QString& fileName)
{
    // Must be called from inside a catch block: the bare throw below rethrows the exception being
    // handled, and with none in flight the program would terminate. Something thrown that is not a
    // std::exception keeps this default reason.
    QString reason = QStringLiteral("unknown error");
    try {
        throw;
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) { }
    qDebug().noquote().nospace() << "cannot read device file [" << fileName << "]: " << reason
                                 << "\n";
    return QCoreApplication::translate("MainWindowDevices", "Невозможно прочитать файл %1")
        .arg(fileName);
}

} // namespace

QString MainWindowDevices::configurationCommand()
{
    return QStringLiteral("/bin/sh ./launchcmd.sh");
}

MainWindowDevices::MainWindowDevices(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    // One start gives one download; a repeating timer would begin another while the first is still
    // awaited.
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &MainWindowDevices::downloadSyncFile);
    // Queued: the box waits until the recorder has finished its own work.
    if (m_host.recorder)
        connect(m_host.recorder, &SampleRecorder::recordingFailed, this,
            &MainWindowDevices::showRecordingFailure, Qt::QueuedConnection);
}

MainWindowDevices::~MainWindowDevices()
{
    // A callback clears its pointer before it disposes of its response, so a pointer still set
    // here means an answer is outstanding. Such a response is handed over to release itself rather
    // than deleted while its request is pending.
    if (m_deviceRequest)
        m_deviceRequest->releaseWhenSettled();
    if (m_databaseRequest)
        m_databaseRequest->releaseWhenSettled();
    // Qt stacks override cursors, so the one pushed for the synchronisation has to be popped
    // exactly once; the flag tells whether it is still there.
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

MainWindowPrompts* MainWindowDevices::prompts() const
{
    // Called without a check, so the host must supply this function, and likewise the storage one.
    return m_host.prompts();
}

ECGDBStorage* MainWindowDevices::storage() const
{
    return m_host.storage();
}

CompoundDevice* MainWindowDevices::fileDevice() const
{
    CompoundDevice* device = m_host.devices ? m_host.devices->connectedDevice() : nullptr;
    return device && device->hasFileAPI() ? device : nullptr;
}

CompoundDevice* MainWindowDevices::syncDevice() const
{
    CompoundDevice* device = fileDevice();
    // A different device connected in the meantime does not match, and a deleted one has turned
    // the QPointer null, so both give null and the synchronisation stops instead of reading from
    // another device.
    return device && device == m_syncDevice.data() ? device : nullptr;
}

void MainWindowDevices::onConnectDevice()
{
    if (!m_host.devices)
        return;
    if (m_host.devices->isDeviceConnected())
        m_host.devices->disconnectDevice();
    else
        m_host.devices->connectDevice();
}

void MainWindowDevices::onSearchDevices()
{
    auto* search = new MainDeviceSearchVM(m_host.window);
    // One search model per connection type, gathered under the model the dialog shows.
    for (DeviceConnectionType type :
        { DeviceConnectionType::UART, DeviceConnectionType::LAN, DeviceConnectionType::BLE }) {
        auto* transport = new ConnectionBasedSearchVM(search);
        transport->setDeviceManager(m_host.devices);
        transport->setSupportedType(type);
        search->addConnectionSearchVM(transport);
    }
    auto* dialog = new DeviceSearchDialog(m_host.window);
    dialog->setViewModel(search);
    if (prompts()->runModal(*dialog) == QDialog::Accepted) {
        qDebug().noquote().nospace() << "device accepted\n";
        // Read before the search model is released below. It can be null even when the dialog was
        // accepted.
        if (CompoundDevice* device = search->requestedDevice())
            device->openDevice();
    } else {
        qDebug().noquote().nospace() << "dialog cancelled";
    }
    // Deletion waits for the event loop, and the dialog is queued first, so it goes while its
    // model still exists.
    dialog->deleteLater();
    search->deleteLater();
}

void MainWindowDevices::onDeviceConnected(CompoundDevice* pDevice)
{
    // The signal came queued from the device thread: the device is used only
    // while the manager still holds it, which keeps it alive.
    const QPointer<CompoundDevice> device = m_host.devices ? m_host.devices->connectedDevice() : nullptr;
    // The pointer from the signal is only compared, not dereferenced, as its device may be gone
    // already. The held one is kept as a QPointer because the boxes below run an event loop in
    // which it can be deleted.
    if (!device || device.data() != pDevice) {
        qDebug().noquote().nospace() << "the connected device is no longer held\n";
        return;
    }
    if (device->isConfigured())
        return;
    PrivilegedProcessLauncher* launcher = m_host.launcher;
    // A missing launcher counts as unprivileged: the box is still shown, but accepting it launches
    // nothing and leads to the plain warning.
    const bool unprivileged = !launcher || !launcher->isPrivileged();
    if (device->requiresPrivileges() && unprivileged) {
        QMessageBox box(QMessageBox::Warning, QString(), tr("Требуется запуск с правами администратора"),
            QMessageBox::Ok | QMessageBox::Cancel, m_host.window);
        box.setInformativeText(tr("Для корректной работы устройства\nтребуется применение настроек\n"
                                  "с правами администратора\nПосле перезапуска повторите попытку подключения"));
        if (prompts()->runModal(box) == QMessageBox::Ok && launcher) {
            const bool launched
                = launcher->launchProcess(configurationCommand(), QCoreApplication::applicationDirPath());
            // The device is tested again before it is called, since time has passed in the box.
            // Cancelling, or a launch that fails, falls through to the warning below, as does a
            // device that needs no privileges but is not configured.
            if (launched && device && device->requiresPrivileges() && !launcher->isPrivileged())
                return;
        }
    }
    showNotConfigured();
}

void MainWindowDevices::showNotConfigured()
{
    QMessageBox box(QMessageBox::Warning, QString(), tr("Устройство не настроено"), QMessageBox::Ok,
        m_host.window);
    box.setInformativeText(
        tr("Возникли проблемы с настрокой данного устройства\nОно может работать некорректно"));
    prompts()->runModal(box);
}

void MainWindowDevices::showRecordingFailure(const QString& message)
{
    prompts()->warning(m_host.window, tr("Ошибка"), message);
}

void MainWindowDevices::onStartMonitoring()
{
    if (!m_host.recorder)
        return;
    if (m_host.recorder->isMonitoring())
        m_host.recorder->stopMonitoring();
    else
        m_host.recorder->startMonitoring();
}

void MainWindowDevices::onStopMonitoring()
{
    if (m_host.recorder)
        m_host.recorder->stopMonitoring();
}

void MainWindowDevices::onStartRecording()
{
    if (m_host.recorder)
        m_host.recorder->startRecord();
}

void MainWindowDevices::onDeviceMemory()
{
    CompoundDevice* device = fileDevice();
    if (!device)
        return;
    auto* files = new DeviceFilesVM(device, nullptr, m_host.editor, storage());
    if (m_host.load)
        files->setLoadRoad(m_host.mayReplace, m_host.load);
    if (m_host.readRefused)
        connect(files, &DeviceFilesVM::fileUnreadable, this, m_host.readRefused);
    // Captured as a QPointer, so the check answers false once the recorder is deleted.
    const QPointer<SampleRecorder> recorder = m_host.recorder;
    files->setMonitoringCheck([recorder] { return recorder && recorder->isMonitoring(); });
    {
        // The inner scope destroys the dialog before its view model is scheduled for deletion.
        DeviceFilesDialog dialog(m_host.window);
        dialog.setViewModel(files);
        if (prompts()->runModal(dialog) == QDialog::Accepted)
            qDebug().noquote().nospace() << "accepted file: " << files->selectedFileName() << "\n";
        else
            qDebug().noquote().nospace() << "device file loading cancelled\n";
    }
    files->deleteLater();
}

void MainWindowDevices::onDeviceFilesSync()
{
    if (m_syncRunning) {
        qDebug().noquote().nospace() << "a synchronisation is running; the new one is ignored\n";
        return;
    }
    CompoundDevice* device = fileDevice();
    if (!device || !storage())
        return;
    // Set before the request, because the list arrives later and a second command given meanwhile
    // must find the flag.
    m_syncRunning = true;
    m_syncDevice = device;
    DeviceFileListResponse* response = device->fileList();
    m_deviceRequest = response;
    onResponseSettled(
        response, this,
        [this, response] {
            // Cleared first, so that the destructor does not release a response already due for
            // deletion. The other callbacks keep the same order.
            m_deviceRequest = nullptr;
            const QStringList names = response->fileNames();
            response->deleteLater();
            if (!m_waitCursor) {
                QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
                m_waitCursor = true;
            }
            // Replaces whatever a stopped run left. An empty list goes straight to the completion
            // box.
            m_pendingFiles = names;
            onNextSyncDeviceFile();
        },
        [this, response](const QString& message) {
            m_deviceRequest = nullptr;
            response->deleteLater();
            stopSynchronisation(message);
        });
}

void MainWindowDevices::onNextSyncDeviceFile()
{
    // Tested before the device, so losing the device after the last file still counts as complete.
    // With files A and B, the first call takes A, the second B, and the third finds the list empty
    // and ends the run.
    if (m_pendingFiles.isEmpty()) {
        onDeviceFileSyncComplete();
        return;
    }
    if (!syncDevice()) {
        stopSynchronisation(tr(DeviceGoneText));
        return;
    }
    m_currentFile = m_pendingFiles.takeFirst();
    // A negative pause becomes 0, so -5 behaves like 0. Even then the download starts from the
    // event loop, so a long run of files does not nest ever deeper calls.
    m_pause.start(qMax(0, m_host.syncPauseMs));
}

void MainWindowDevices::downloadSyncFile()
{
    const QString fileName = m_currentFile;
    // Looked up again because the device may have gone during the pause. That ends the whole run,
    // whereas a failed download costs only its own file.
    CompoundDevice* device = syncDevice();
    if (!device) {
        stopSynchronisation(tr(DeviceGoneText));
        return;
    }
    qDebug().noquote().nospace() << "trying to synchronize: " << fileName << "\n";
    DeviceFileResponse* response = device->getFile(fileName);
    m_deviceRequest = response;
    onResponseSettled(
        response, this,
        [this, response] {
            m_deviceRequest = nullptr;
            ECGDocumentContainer* container = response->container();
            response->deleteLater();
            onDeviceFileLoaded(container);
        },
        [this, response](const QString& message) {
            m_deviceRequest = nullptr;
            response->deleteLater();
            // The warning is modal, so the next file waits until the user has closed it.
            onDeviceFileSyncError(message);
            onNextSyncDeviceFile();
        });
}

void MainWindowDevices::onDeviceFileLoaded(ECGDocumentContainer* container)
{
    // Takes ownership of the container. An answer without one is reported like a failed download
    // and the run goes on.
    m_download.reset(container);
    if (!m_download) {
        onDeviceFileSyncError(tr(DeviceGoneText));
        onNextSyncDeviceFile();
        return;
    }
    QString checksum;
    try {
        checksum = m_download->importedChecksum();
    } catch (...) {
        // Released before the warning, so no download is held while the box is open.
        m_download.reset();
        onDeviceFileSyncError(thrownText(m_currentFile));
        onNextSyncDeviceFile();
        return;
    }
    ECGDBStorageResponse* response = storage()->getImportedFileIndexAsync(checksum);
    m_databaseRequest = response;
    onResponseSettled(
        response, this,
        [this, response] {
            m_databaseRequest = nullptr;
            // The index is copied out before the response is released; an answer of another type
            // is replaced by a default index.
            const QVariant data = response->responseData();
            const ECGIndex index = data.canConvert<ECGIndex>() ? data.value<ECGIndex>() : ECGIndex();
            response->deleteLater();
            onDeviceFileChecked(index);
        },
        [this, response](const QString& message) {
            m_databaseRequest = nullptr;
            response->deleteLater();
            m_download.reset();
            onDeviceFileSyncError(message);
            onNextSyncDeviceFile();
        });
}

void MainWindowDevices::onDeviceFileChecked(const ECGIndex& index)
{
    // Held locally from here on, so each early return below frees the download.
    std::unique_ptr<ECGDocumentContainer> download = std::move(m_download);
    // A non-null id means these bytes were imported before, so a repeated synchronisation passes
    // over the file without a message or a second copy.
    if (!index.ecgId().isNull()) {
        qDebug().noquote().nospace() << "a file exists with id=[" << index.ecgId().toString() << "]\n";
        onNextSyncDeviceFile();
        return;
    }
    ECGDocument record;
    try {
        record = download->LoadDocument();
    } catch (...) {
        onDeviceFileSyncError(thrownText(m_currentFile));
        onNextSyncDeviceFile();
        return;
    }
    download.reset();
    // Stored as a new record, as an imported file is: the identity a device
    // file carries would make the save overwrite a stored record of that
    // identity, and a save that keeps the record's identity is never
    // answered by the container.
    record.setECGIndex(ECGIndex());

    // Kept in a member because the save answers later; both callbacks drop it before the next file
    // starts.
    m_store = std::make_unique<ECGDBDocumentContainer>(storage());
    // The answer runs through this context; when this object goes first, it
    // goes too and nothing runs.
    auto* context = new QObject(this);
    m_store->SaveDocument(
        record, context,
        [this, context](ECGIndex) {
            context->deleteLater();
            m_store.reset();
            onNextSyncDeviceFile();
        },
        [this, context](QString message) {
            context->deleteLater();
            m_store.reset();
            onDeviceFileSyncError(message);
            onNextSyncDeviceFile();
        });
}

void MainWindowDevices::onDeviceFileSyncComplete()
{
    // Ended before the box opens, so the normal cursor is back and a new synchronisation can be
    // started while it is shown. stopSynchronisation() keeps the same order.
    endSynchronisation();
    prompts()->information(m_host.window, tr("Синхронизация"),
        tr("Синхронизация файлов завершена"), QMessageBox::Ok);
}

void MainWindowDevices::onDeviceFileSyncError(const QString& message)
{
    prompts()->warning(m_host.window, tr(SyncErrorTitle), message, QMessageBox::Ok);
}

void MainWindowDevices::stopSynchronisation(const QString& message)
{
    endSynchronisation();
    onDeviceFileSyncError(message);
}

void MainWindowDevices::endSynchronisation()
{
    // Not set when the run stops before the file list has arrived, and then there is no cursor to
    // restore.
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
    m_syncRunning = false;
    m_syncDevice = nullptr;
}
