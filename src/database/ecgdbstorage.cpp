/*
 * Turns calls from any thread into operations that run one after another in the storage's thread.
 * Each request makes a response, queues the matching operation with that response as its last
 * argument and returns the response without waiting. createResponse() has to come first, since the
 * parenting it may queue must run ahead of the operation. The operations here only settle the
 * response with an error; a concrete storage overrides them.
 */
#include "database/ecgdbstorage.h"

#include "database/databasemetatypes.h"
#include "model/threadidtext.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>

namespace {

void logWithThread(const char* text)
{
    // The parts are joined into one string first; noquote() keeps QDebug from quoting it and
    // escaping the line break.
    qDebug().noquote().nospace() << QLatin1String(text) + currentThreadIdText()
            + QLatin1Char('\n');
}

} // namespace

ECGDBStorage::ECGDBStorage(QObject* parent)
    : QObject(parent)
{
    // The requests queue their operations by name with these types.
    registerDatabaseMetaTypes();
}

bool ECGDBStorage::isReadOnly() const
{
    return true;
}

// Asks the virtual isReadOnly(), so a storage that overrides only that one still gets a matching
// answer here. The base itself takes no lock.
bool ECGDBStorage::takeWriteLock()
{
    return !isReadOnly();
}

QString ECGDBStorage::readOnlyReason() const
{
    return isReadOnly() ? tr("База данных открыта только для чтения") : QString();
}

void ECGDBStorage::openAsync()
{
    logWithThread("OpenAsync called at ");
    // Queued even when called in the storage's own thread, so doOpen() runs from the event loop
    // after this returns. The member pointer calls the virtual method, so an override is reached.
    QMetaObject::invokeMethod(this, &ECGDBStorage::doOpen, Qt::QueuedConnection);
}

void ECGDBStorage::closeAsync()
{
    // Waits behind the requests queued before it, so those still run ahead of doClose().
    QMetaObject::invokeMethod(this, &ECGDBStorage::doClose, Qt::QueuedConnection);
}

ECGDBStorageResponse* ECGDBStorage::createResponse()
{
    // Starts without a parent: a QObject that has one cannot be moved to another thread, and
    // parent and child must live in the same thread.
    auto* response = new ECGDBStorageResponse(nullptr);
    if (QThread::currentThread() == thread()) {
        // Already in the right thread, so the parent is set directly and nothing needs queuing.
        response->setParent(this);
        return response;
    }
    // Parenting from here would touch the storage's child list while the
    // database thread works on it; the parenting is queued instead, and runs
    // before the operation queued after it.
    response->moveToThread(thread());
    QMetaObject::invokeMethod(
        this, [this, response]() { response->setParent(this); }, Qt::QueuedConnection);
    return response;
}

ECGDBStorageResponse* ECGDBStorage::searchAsync(
    ECGFullSearchCriteria criteria, ECGDBMetadataField sortField, bool sortDescending)
{
    ECGDBStorageResponse* response = createResponse();
    // The call goes by name: the method name and the type names in Q_ARG must match the
    // declaration exactly. A mismatch still compiles; at run time nothing is queued and the
    // response stays unsettled.
    QMetaObject::invokeMethod(this, "doSearchECG", Qt::QueuedConnection,
        Q_ARG(ECGFullSearchCriteria, criteria), Q_ARG(ECGDBMetadataField, sortField),
        Q_ARG(bool, sortDescending), Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

ECGDBStorageResponse* ECGDBStorage::searchPageAsync(ECGFullSearchCriteria criteria,
    ECGDBMetadataField sortField, bool sortDescending, int offset, int limit)
{
    ECGDBStorageResponse* response = createResponse();
    // For example, offset 200 and limit 100 ask for the rows at positions 200 to 299, counted from
    // 0. Neither number is checked here.
    QMetaObject::invokeMethod(this, "doSearchPage", Qt::QueuedConnection,
        Q_ARG(ECGFullSearchCriteria, criteria), Q_ARG(ECGDBMetadataField, sortField),
        Q_ARG(bool, sortDescending), Q_ARG(int, offset), Q_ARG(int, limit),
        Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

ECGDBStorageResponse* ECGDBStorage::getImportedFileIndexAsync(QString checksum)
{
    ECGDBStorageResponse* response = createResponse();
    QMetaObject::invokeMethod(this, "doGetImportedFileIndexAsync", Qt::QueuedConnection,
        Q_ARG(QString, checksum), Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

ECGDBStorageResponse* ECGDBStorage::loadDocumentAsync(ECGIndex index)
{
    ECGDBStorageResponse* response = createResponse();
    QMetaObject::invokeMethod(this, "doLoadDocumentAsync", Qt::QueuedConnection,
        Q_ARG(ECGIndex, index), Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

ECGDBStorageResponse* ECGDBStorage::saveDocumentAsync(ECGDocument document)
{
    ECGDBStorageResponse* response = createResponse();
    // The queued call holds its own copy of the argument, made through the metatype system, so the
    // parameter may go out of scope when this returns.
    QMetaObject::invokeMethod(this, "doSaveDocumentAsync", Qt::QueuedConnection,
        Q_ARG(ECGDocument, document), Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

ECGDBStorageResponse* ECGDBStorage::removeDocumentAsync(ECGIndex index)
{
    ECGDBStorageResponse* response = createResponse();
    QMetaObject::invokeMethod(this, "doRemoveDocument", Qt::QueuedConnection,
        Q_ARG(ECGIndex, index), Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

ECGDBStorageResponse* ECGDBStorage::getAllUsersAsync()
{
    ECGDBStorageResponse* response = createResponse();
    QMetaObject::invokeMethod(this, "doGetAllUsersAsync", Qt::QueuedConnection,
        Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

ECGDBStorageResponse* ECGDBStorage::getAllDevicesAsync()
{
    ECGDBStorageResponse* response = createResponse();
    QMetaObject::invokeMethod(this, "doGetAllDevicesAsync", Qt::QueuedConnection,
        Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

ECGDBStorageResponse* ECGDBStorage::generateRandomAsync(int numDocuments)
{
    ECGDBStorageResponse* response = createResponse();
    QMetaObject::invokeMethod(this, "doGenerateRandomAsync", Qt::QueuedConnection,
        Q_ARG(int, numDocuments), Q_ARG(ECGDBStorageResponse*, response));
    return response;
}

// Its log line and the one from openAsync() show the change from the caller's thread to the
// storage's. opened() is not emitted here; that is left to the override.
void ECGDBStorage::doOpen()
{
    logWithThread("doOpen called at ");
}

void ECGDBStorage::doClose() { }

// A null response is accepted, as there is nothing to settle then.
void ECGDBStorage::failAbstract(ECGDBStorageResponse* pResponse)
{
    if (pResponse)
        pResponse->setError(QStringLiteral("Невозможно вызвать метод абстрактного класса"));
}

// Settles the response although nothing is searched, so a request the concrete storage does not
// provide ends in an error instead of leaving its caller waiting.
void ECGDBStorage::doSearchECG(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
    bool sortDescending, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(criteria)
    Q_UNUSED(sortField)
    Q_UNUSED(sortDescending)
    failAbstract(pResponse);
}

void ECGDBStorage::doSearchPage(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
    bool sortDescending, int offset, int limit, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(criteria)
    Q_UNUSED(sortField)
    Q_UNUSED(sortDescending)
    Q_UNUSED(offset)
    Q_UNUSED(limit)
    failAbstract(pResponse);
}

void ECGDBStorage::doGetImportedFileIndexAsync(QString checksum, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(checksum)
    failAbstract(pResponse);
}

void ECGDBStorage::doLoadDocumentAsync(ECGIndex index, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(index)
    failAbstract(pResponse);
}

void ECGDBStorage::doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(document)
    failAbstract(pResponse);
}

void ECGDBStorage::doRemoveDocument(ECGIndex index, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(index)
    failAbstract(pResponse);
}

void ECGDBStorage::doGetAllUsersAsync(ECGDBStorageResponse* pResponse)
{
    failAbstract(pResponse);
}

void ECGDBStorage::doGetAllDevicesAsync(ECGDBStorageResponse* pResponse)
{
    failAbstract(pResponse);
}

void ECGDBStorage::doGenerateRandomAsync(int numDocuments, ECGDBStorageResponse* pResponse)
{
    Q_UNUSED(numDocuments)
    failAbstract(pResponse);
}
