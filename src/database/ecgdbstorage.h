#pragma once

#include "database/databaseenumerations.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgfullsearchcriteria.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"

#include <QObject>
#include <QString>

// The one door to stored ECG records. The storage lives in the database
// thread; every request slot may be called from any thread, returns at once
// with a fresh response and queues the matching do… operation into the
// storage's thread, where the requests run one at a time in the order they
// were made. The response is moved to the storage's thread and made the
// storage's child there, before its operation runs.
//
// What a completed response carries:
//   searchAsync                DBListResult<ECGDBMetadata>: rows and total
//   searchPageAsync            DBListResult<ECGDBMetadata>: the page's rows,
//                              the count being their number
//   getImportedFileIndexAsync  ECGIndex of the record imported from the
//                              checksum's bytes (empty when none)
//   loadDocumentAsync          ECGDocument with its row's index and checksum
//   saveDocumentAsync          ECGIndex under which the record is stored
//   removeDocumentAsync        ECGIndex that was given
//   getAllUsersAsync           QList<DBUserAccount>
//   getAllDevicesAsync         QList<DBDevice>
//   generateRandomAsync        int: the number asked for
//
// The base class fails every request with "Невозможно вызвать метод
// абстрактного класса"; a concrete storage overrides the do… operations.
// The operations 4 to 11 are invoked by name, so their argument lists (types
// and order) are part of the contract; an override must not repeat
// Q_INVOKABLE.
class ECGDBStorage : public QObject
{
    Q_OBJECT
public:
    explicit ECGDBStorage(QObject* parent = nullptr);

public slots:
    // Answered at once in the calling thread, from what the storage knows:
    // true while this program may not write the records (another program
    // holds the data folder, or its lock could not be made). Takes nothing:
    // a road that is to write asks takeWriteLock(). The base answers true.
    virtual bool isReadOnly() const;
    // Called at once in the calling thread by a road that is to write (a
    // recording, a save): takes the data folder's lock when it has become
    // free, never waiting, and lets the storage become writable; true when
    // the storage may write then. The base answers !isReadOnly().
    virtual bool takeWriteLock();
    // Answered at once in the calling thread: the text to show when a write
    // is refused because the storage is read-only, in the interface
    // language; never empty while isReadOnly(), empty while the storage may
    // write. The base answers "База данных открыта только для чтения".
    virtual QString readOnlyReason() const;

    // Queue doOpen() / doClose(); the concrete storage answers with
    // opened() / closed().
    void openAsync();
    void closeAsync();

    ECGDBStorageResponse* searchAsync(ECGFullSearchCriteria criteria,
        ECGDBMetadataField sortField = ECGDBMetadataField::None, bool sortDescending = false);
    // At most `limit` matching rows from position `offset` on, in the sort's
    // order (rows equal in the sort field in one fixed order, so pages join
    // up). A page shorter than `limit` is the last one.
    ECGDBStorageResponse* searchPageAsync(ECGFullSearchCriteria criteria,
        ECGDBMetadataField sortField, bool sortDescending, int offset, int limit);
    ECGDBStorageResponse* getImportedFileIndexAsync(QString checksum);
    ECGDBStorageResponse* loadDocumentAsync(ECGIndex index);
    ECGDBStorageResponse* saveDocumentAsync(ECGDocument document);
    ECGDBStorageResponse* removeDocumentAsync(ECGIndex index);
    ECGDBStorageResponse* getAllUsersAsync();
    ECGDBStorageResponse* getAllDevicesAsync();
    ECGDBStorageResponse* generateRandomAsync(int numDocuments);

signals:
    void opened();
    void closed();
    // The opening found that the database cannot be opened or read: the
    // database file's path and the engine's message. Emitted before
    // opened(); the storage then answers its requests with failures.
    void unavailable(const QString& reason);
    // The opening found the data folder held by another running program:
    // records are read, saves and removals are refused with `message` (the
    // text to show). Emitted once, before opened().
    void openedReadOnly(const QString& message);

protected:
    // Run in the storage's thread.
    virtual void doOpen();
    virtual void doClose();

    Q_INVOKABLE virtual void doSearchECG(ECGFullSearchCriteria criteria,
        ECGDBMetadataField sortField, bool sortDescending, ECGDBStorageResponse* pResponse);
    Q_INVOKABLE virtual void doSearchPage(ECGFullSearchCriteria criteria,
        ECGDBMetadataField sortField, bool sortDescending, int offset, int limit,
        ECGDBStorageResponse* pResponse);
    Q_INVOKABLE virtual void doGetImportedFileIndexAsync(
        QString checksum, ECGDBStorageResponse* pResponse);
    Q_INVOKABLE virtual void doLoadDocumentAsync(ECGIndex index, ECGDBStorageResponse* pResponse);
    Q_INVOKABLE virtual void doSaveDocumentAsync(
        ECGDocument document, ECGDBStorageResponse* pResponse);
    Q_INVOKABLE virtual void doRemoveDocument(ECGIndex index, ECGDBStorageResponse* pResponse);
    Q_INVOKABLE virtual void doGetAllUsersAsync(ECGDBStorageResponse* pResponse);
    Q_INVOKABLE virtual void doGetAllDevicesAsync(ECGDBStorageResponse* pResponse);
    Q_INVOKABLE virtual void doGenerateRandomAsync(int numDocuments, ECGDBStorageResponse* pResponse);

    // The base answer of an operation a storage does not provide.
    static void failAbstract(ECGDBStorageResponse* pResponse);

private:
    // A new response in the caller's thread, moved to the storage's thread
    // and made the storage's child there ahead of any later queued call.
    ECGDBStorageResponse* createResponse();
};
