/*
 * Lists, removes and opens the files stored on a device, each through an asynchronous response
 * whose handlers run later. Opening is a chain: the file is downloaded and read as a record, its
 * checksum is looked up in the database, then either the stored record is loaded or the download
 * is saved as a new one, and the result goes to the editor. m_opening is held from open() until
 * finishOpen() or endOpen(), so one chain at a time uses the shared download, import and file name
 * members. A step that gives up must reach one of those two, or later calls of open() are refused.
 */
#include "viewmodels/devicefilesvm.h"

#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecglocaldbstorage.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/deviceresponsebase.h"
#include "files/ecgdocumentcontainer.h"
#include "model/ecgdocument.h"
#include "model/responsesettle.h"
#include "model/threadidtext.h"
#include "session/ecgdocumenteditor.h"

#include <QDebug>

#include <exception>

namespace {

void logLine(const QString& text)
{
    qDebug().noquote().nospace() << text;
}

} // namespace

DeviceFilesVM::DeviceFilesVM(CompoundDevice* device, QObject* parent, ECGDocumentEditor* editor,
    ECGDBStorage* storage, int refreshDelayMs)
    : QObject(parent)
    , m_device(device)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
    , m_storage(storage ? storage : ECGLocalDBStorage::instance())
    , m_refreshDelayMs(refreshDelayMs)
{
    // One start gives one timeout; a repeating timer would keep firing after the refresh it was
    // started for.
    m_delayTimer.setSingleShot(true);
}

DeviceFilesVM::~DeviceFilesVM()
{
    logLine(QStringLiteral("******* VM is now being destroyed!!! *********\n"));
    // Requests still running are told to release themselves once settled, since the handlers that
    // would have deleted them belong to this view model. Entries whose response is already gone
    // are null and skipped.
    for (const QPointer<DeviceResponseBase>& response : qAsConst(m_deviceRequests)) {
        if (response)
            response->releaseWhenSettled();
    }
    if (m_databaseRequest)
        m_databaseRequest->releaseWhenSettled();
}

// ------------------------------------------------------------------ members

void DeviceFilesVM::setLoadRoad(std::function<bool()> mayOpen, LoadFunction load)
{
    // Both functions may be empty: open() is then not held back by a question, and records go
    // straight to m_editor.
    m_mayOpen = std::move(mayOpen);
    m_load = std::move(load);
}

void DeviceFilesVM::setMonitoringCheck(std::function<bool()> monitoring)
{
    m_monitoring = std::move(monitoring);
}

bool DeviceFilesVM::deviceMonitoring() const
{
    // Without a check set the answer is false.
    return m_monitoring && m_monitoring();
}

void DeviceFilesVM::activate()
{
    queryDeviceFiles();
}

void DeviceFilesVM::refresh()
{
    queryDeviceFiles();
}

void DeviceFilesVM::selectFile(const QString& fileName)
{
    m_selectedFileName = fileName;
}

void DeviceFilesVM::cancel() { }

void DeviceFilesVM::clearSelection()
{
    m_selection.clear();
}

void DeviceFilesVM::addSelectedFile(const QString& fileName)
{
    // Appends without looking for duplicates. open() and remove() work on m_selectedFileName, not
    // on this list.
    m_selection.append(fileName);
}

void DeviceFilesVM::onSuccessTest()
{
    logLine(QStringLiteral("======test is successful=====\n"));
}

void DeviceFilesVM::onLoadFileSuccess(const QString& fileName, const QByteArray& buf)
{
    logLine(QStringLiteral("a file ") + fileName + QStringLiteral(" successfully loaded, size is: ")
        + QString::number(buf.size()) + QLatin1Char('\n'));
    emit fileLoaded();
}

void DeviceFilesVM::track(DeviceResponseBase* response)
{
    m_deviceRequests.append(response);
}

void DeviceFilesVM::untrack(DeviceResponseBase* response)
{
    m_deviceRequests.removeAll(response);
    // Also drops the entries that became null because their response was deleted elsewhere.
    m_deviceRequests.removeAll(nullptr);
}

// -------------------------------------------------------------------- list

void DeviceFilesVM::queryDeviceFiles()
{
    logLine(QStringLiteral("****** file list started in ") + currentThreadIdText()
        + QStringLiteral(" *******\n"));
    const QPointer<CompoundDevice> device = m_device;
    if (!device) {
        onUpdateFilesError(QStringLiteral("the device is gone"));
        return;
    }
    DeviceFileListResponse* response = device->fileList();
    // Tracked before the handlers are attached, so the untrack() in a handler comes after it.
    track(response);
    onResponseSettled(
        response, this,
        [this, response] {
            untrack(response);
            const QStringList names = response->fileNames();
            response->deleteLater();
            onUpdateFilesSuccess(names);
            logLine(QStringLiteral("****** file list finished in ") + currentThreadIdText()
                + QStringLiteral(" *******\n"));
        },
        [this, response](const QString& message) {
            untrack(response);
            response->deleteLater();
            onUpdateFilesError(message);
        });
}

void DeviceFilesVM::onUpdateFilesSuccess(const QList<QString>& newFileList)
{
    m_fileNames = newFileList;
    emit fileNamesModified();
}

void DeviceFilesVM::onUpdateFilesError(const QString& errorMessage)
{
    // The previous m_fileNames stay and nothing is emitted, so a failed query leaves the shown
    // list as it was.
    logLine(QStringLiteral("error occurred: ") + errorMessage + QLatin1Char('\n'));
}

// ----------------------------------------------------------------- removal

void DeviceFilesVM::remove()
{
    if (m_selectedFileName.isEmpty())
        return;
    const QPointer<CompoundDevice> device = m_device;
    if (!device) {
        onRemoveFileError(QStringLiteral("the device is gone"));
        return;
    }
    DeviceRemoveFileResponse* response = device->removeFile(m_selectedFileName);
    track(response);
    onResponseSettled(
        response, this,
        [this, response] {
            untrack(response);
            response->deleteLater();
            onRemoveFileSuccess();
        },
        [this, response](const QString& message) {
            untrack(response);
            response->deleteLater();
            onRemoveFileError(message);
        });
}

void DeviceFilesVM::onRemoveFileSuccess()
{
    // The list is asked for again only after m_refreshDelayMs, not directly from the removal's
    // handler.
    logLine(QStringLiteral("file was successfully removed!\n"));
    DeviceResponseBase* delay = artificialDelay(m_refreshDelayMs);
    connect(
        delay, &DeviceResponseBase::complete, this,
        [this, delay] {
            delay->deleteLater();
            queryDeviceFiles();
        },
        Qt::DirectConnection);
}

void DeviceFilesVM::onRemoveFileError(const QString& errorMessage)
{
    logLine(QStringLiteral("error have occurred when removing file: ") + errorMessage
        + QLatin1Char('\n'));
}

// Gives a response that completes after `ms`, so a pause is awaited like a device request. The
// single timer is shared: with a delay of 500, calls at 0 and 100 both complete at 600, because
// the second start restarts the timer. The caller deletes the response, which also ends its
// connection to the timer.
DeviceResponseBase* DeviceFilesVM::artificialDelay(int ms)
{
    auto* response = new DeviceResponseBase(this);
    connect(&m_delayTimer, &QTimer::timeout, response, &DeviceResponseBase::setComplete,
        Qt::DirectConnection);
    // The timeout comes from the event loop, so the caller can still connect to the response after
    // this returns, even with a delay of 0.
    m_delayTimer.start(ms);
    return response;
}

// ----------------------------------------------------------------- opening

void DeviceFilesVM::open()
{
    if (m_selectedFileName.isEmpty())
        return;
    // A second chain would overwrite the name and the download of the one in progress.
    if (m_opening) {
        logLine(QStringLiteral("a file is being opened already, ") + m_selectedFileName
            + QStringLiteral(" is not opened\n"));
        return;
    }
    if (m_mayOpen && !m_mayOpen()) {
        logLine(QStringLiteral("the file ") + m_selectedFileName + QStringLiteral(" is not opened now\n"));
        return;
    }
    m_opening = true;
    // The name is copied because selectFile() may change the selection while the download runs;
    // the later steps and their messages use this copy.
    m_openingFileName = m_selectedFileName;
    const QPointer<CompoundDevice> device = m_device;
    if (!device) {
        // This call only logs; failOpen() is what ends the chain and tells the listeners. The
        // empty message makes it use its general text.
        onLoadFileError(QStringLiteral("the device is gone"));
        failOpen(QString());
        return;
    }
    logLine(QStringLiteral("***** file response started in ") + currentThreadIdText()
        + QStringLiteral(" *****\n"));
    DeviceFileResponse* response = device->getFile(m_openingFileName);
    track(response);
    onResponseSettled(
        response, this,
        [this, response] {
            untrack(response);
            // From here the container belongs to this view model; the response is deleted without
            // it.
            ECGDocumentContainer* container = response->container();
            response->deleteLater();
            onLoadFileSuccess(container);
        },
        [this, response](const QString& message) {
            untrack(response);
            onLoadFileError(message);
            logLine(QStringLiteral("======= ERROR ========\n"));
            // A failed response may still carry a container, and no other step would delete it.
            // Deleting null does nothing.
            delete response->container();
            response->deleteLater();
            failOpen(message);
        });
}

void DeviceFilesVM::onLoadFileError(const QString& errorMessage)
{
    logLine(
        QStringLiteral("error occurred when loading file: ") + errorMessage + QLatin1Char('\n'));
}

void DeviceFilesVM::onLoadFileSuccess(ECGDocumentContainer* pContainer)
{
    // Owned by the member from the first line on, so each early return through failOpen() frees
    // it.
    m_download.reset(pContainer);
    if (!m_download) {
        logLine(QStringLiteral("the device gave no record for ") + m_openingFileName
            + QLatin1Char('\n'));
        failOpen(QString());
        return;
    }
    // A file that holds no readable record is refused before anything else.
    try {
        m_downloadRecord = std::make_unique<ECGDocument>(m_download->LoadDocument());
    } catch (const std::exception& failure) {
        logLine(QStringLiteral("the file ") + m_openingFileName
            + QStringLiteral(" cannot be read: ") + QString::fromLocal8Bit(failure.what())
            + QLatin1Char('\n'));
        // Copied because failOpen() emits, and a listener may call open() again at once, which
        // changes m_openingFileName. Listeners get fileOpenFailed() first and then
        // fileUnreadable().
        const QString name = m_openingFileName;
        failOpen(QString());
        emit fileUnreadable(name);
        return;
    }
    // A failure to take the checksum leaves it empty and so ends in the same refusal as a file
    // without one. Without a checksum an earlier import could not be recognised.
    QString checksum;
    try {
        checksum = m_download->importedChecksum();
    } catch (const std::exception& failure) {
        logLine(QStringLiteral("the checksum of ") + m_openingFileName
            + QStringLiteral(" cannot be taken: ") + QString::fromLocal8Bit(failure.what())
            + QLatin1Char('\n'));
    }
    if (checksum.isEmpty()) {
        logLine(QStringLiteral("the file ") + m_openingFileName
            + QStringLiteral(" has no checksum, it is not opened\n"));
        failOpen(QString());
        return;
    }
    if (!m_storage) {
        logLine(QStringLiteral("no database to check the file in\n"));
        failOpen(QString());
        return;
    }
    ECGDBStorageResponse* check = m_storage->getImportedFileIndexAsync(checksum);
    // Kept so that the destructor can release the request that is running. The check and the later
    // load share this member, as they run one after the other.
    m_databaseRequest = check;
    onResponseSettled(
        check, this,
        [this, check] {
            const QVariant data = check->responseData();
            check->deleteLater();
            // The type is tested because value() on another type would give a default-constructed
            // index, which could pass for the answer "not imported yet" and start an import.
            if (data.userType() != qMetaTypeId<ECGIndex>()) {
                logLine(QStringLiteral("the database answered the check of ") + m_openingFileName
                    + QStringLiteral(" with no record index\n"));
                failOpen(QString());
                return;
            }
            // Ownership of the container passes to onFileCheckSuccess(); the record already read
            // stays in m_downloadRecord.
            onFileCheckSuccess(m_download.release(), data.value<ECGIndex>());
        },
        [this, check](const QString& message) {
            check->deleteLater();
            logLine(QStringLiteral("error occurred when checking file: ") + message
                + QLatin1Char('\n'));
            failOpen(message);
        });
}

// Chooses between the two ways to finish: an index with an ecgId means the database holds this
// file already, a null ecgId means it has to be imported first. The container is deleted in both
// cases.
void DeviceFilesVM::onFileCheckSuccess(ECGDocumentContainer* pContainer, const ECGIndex& index)
{
    // The download's record was read before the database was asked; the
    // container itself is needed no more.
    delete pContainer;
    if (!index.ecgId().isNull()) {
        // Imported before: the stored record is opened, the download dropped.
        m_downloadRecord.reset();
        loadStoredRecord(index);
        return;
    }
    if (!m_downloadRecord) {
        failOpen(QString());
        return;
    }
    // The record is moved into a local because importRecord() takes it by reference and may call
    // failOpen(), whose endOpen() resets m_downloadRecord while the reference is still in use.
    const std::unique_ptr<ECGDocument> record = std::move(m_downloadRecord);
    importRecord(*record);
}

void DeviceFilesVM::loadStoredRecord(const ECGIndex& index)
{
    // Asked again at this step because the storage may have gone since the checksum was looked up.
    if (!m_storage) {
        failOpen(QString());
        return;
    }
    ECGDBStorageResponse* load = m_storage->loadDocumentAsync(index);
    m_databaseRequest = load;
    // A guarded copy for the handler: if the storage goes before the record arrives, the new
    // container gets null instead of a dangling pointer.
    const QPointer<ECGDBStorage> storage = m_storage;
    onResponseSettled(
        load, this,
        [this, load, index, storage] {
            const QVariant data = load->responseData();
            load->deleteLater();
            // As with the check, another type would otherwise turn into an empty record and be
            // loaded as if it were the stored one.
            if (data.userType() != qMetaTypeId<ECGDocument>()) {
                logLine(QStringLiteral("the database gave no record for ")
                    + index.ecgId().toString() + QLatin1Char('\n'));
                failOpen(QString());
                return;
            }
            // Only success is handled here: loadIntoEditor() has already ended the chain when it
            // returns false.
            if (loadIntoEditor(
                    new ECGDBDocumentContainer(data.value<ECGDocument>(), index, storage.data())))
                finishOpen();
        },
        [this, load](const QString& message) {
            load->deleteLater();
            logLine(QStringLiteral("error occurred when loading a stored record: ") + message
                + QLatin1Char('\n'));
            failOpen(message);
        });
}

void DeviceFilesVM::importRecord(const ECGDocument& record)
{
    if (!m_storage) {
        failOpen(QString());
        return;
    }
    // A new record for the database: an identity the download carries (its
    // UUID or its ident) would make the storage overwrite the row it names.
    ECGDocument imported = record;
    imported.setECGIndex(ECGIndex());

    // A member, not a local, because the container must live until the save has answered; after
    // that the same container is handed on with the saved record.
    m_import = std::make_unique<ECGDBDocumentContainer>(m_storage.data());
    // Handlers of the save run in the context's thread and never after the
    // view model (its parent) has gone.
    m_importContext = new QObject(this);
    QObject* context = m_importContext;
    m_import->SaveDocument(
        imported, context,
        [this, context](ECGIndex) {
            // The context is deleted later, as this handler runs on its behalf. Clearing the
            // member before the next step leaves endOpen() no context to handle.
            context->deleteLater();
            m_importContext = nullptr;
            // release() gives the container up before loading, so the reset of m_import in
            // endOpen() cannot delete what the load function or the editor may already own.
            if (loadIntoEditor(m_import.release()))
                finishOpen();
        },
        [this, context](QString message) {
            context->deleteLater();
            m_importContext = nullptr;
            failOpen(message);
        });
}

// Hands the container to the load function if one is set, otherwise to the editor. Returns true
// when the record was taken, and the caller then calls finishOpen(). On false the chain has been
// ended here and the caller must do nothing more.
bool DeviceFilesVM::loadIntoEditor(ECGDocumentContainer* container)
{
    if (m_load) {
        // The container is not deleted here for either answer, so the load function has to take
        // ownership even when it returns false.
        if (m_load(container, m_openingFileName))
            return true;
        // A refusal by the load function ends the chain without fileOpenFailed(), unlike the
        // failures below.
        endOpen();
        return false;
    }
    std::unique_ptr<ECGDocumentContainer> owned(container);
    if (!m_editor) {
        failOpen(QString());
        return false;
    }
    try {
        // The editor owns the container once LoadDocument() returns. If it throws, release() is
        // not reached and the container is deleted here.
        m_editor->LoadDocument(owned.get());
        owned.release();
    } catch (const std::exception& failure) {
        logLine(QStringLiteral("the record of ") + m_openingFileName
            + QStringLiteral(" cannot be loaded: ") + QString::fromLocal8Bit(failure.what())
            + QLatin1Char('\n'));
        failOpen(QString());
        return false;
    }
    return true;
}

void DeviceFilesVM::finishOpen()
{
    // The flag and the leftovers are cleared before the signal, so a listener may call open()
    // straight away.
    m_opening = false;
    m_download.reset();
    m_downloadRecord.reset();
    emit fileLoaded();
}

void DeviceFilesVM::failOpen(const QString& message)
{
    // The state is cleared before the signal for the same reason as in finishOpen().
    // m_openingFileName is not cleared, because the general text still needs it.
    endOpen();
    emit fileOpenFailed(
        message.isEmpty() ? tr("Невозможно прочитать файл %1").arg(m_openingFileName) : message);
}

// Drops whatever the chain has gathered, at whichever step it stopped, and lets open() work again.
// It emits nothing; failOpen() adds the announcement. Members not filled yet are null, and
// resetting them does nothing.
void DeviceFilesVM::endOpen()
{
    m_downloadRecord.reset();
    m_download.reset();
    m_import.reset();
    if (m_importContext) {
        m_importContext->deleteLater();
        m_importContext = nullptr;
    }
    m_opening = false;
}
