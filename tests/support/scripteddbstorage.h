#pragma once

#include "database/dblistresult.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

// A storage that answers nothing by itself: every request is recorded with
// its arguments and its response, and the test settles the responses when it
// likes (or gives `answer`, run in the storage's thread as each request
// arrives). Safe to use from the test's thread while the storage runs in its
// own. No Q_OBJECT: the requests reach the overrides through the base's
// meta-object.
class ScriptedDBStorage : public ECGDBStorage
{
public:
    struct Request
    {
        // "search", "page", "importedFileIndex", "load", "save", "remove", "users",
        // "devices", "generateRandom"
        QString operation;
        // The request's argument: ECGFullSearchCriteria, QString, ECGIndex,
        // ECGDocument or int; invalid for the lists.
        QVariant argument;
        ECGDBMetadataField sortField = ECGDBMetadataField::None;
        bool sortDescending = false;
        // A page's first row and its most rows.
        int offset = 0;
        int limit = -1;
        QPointer<ECGDBStorageResponse> response;
    };

    explicit ScriptedDBStorage(QObject* parent = nullptr)
        : ECGDBStorage(parent)
    { }

    bool readOnly = false;
    // Given as the reason while `readOnly` is set; the storage's own text
    // when empty.
    QString readOnlyText;
    std::function<void(const Request&)> answer;

    bool isReadOnly() const override { return readOnly; }
    QString readOnlyReason() const override
    {
        return readOnly && !readOnlyText.isEmpty() ? readOnlyText : ECGDBStorage::readOnlyReason();
    }

    QList<Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    QList<Request> requests(const QString& operation) const
    {
        QList<Request> found;
        for (const Request& request : requests()) {
            if (request.operation == operation)
                found.append(request);
        }
        return found;
    }
    int count(const QString& operation) const { return requests(operation).size(); }
    Request last(const QString& operation) const
    {
        const QList<Request> found = requests(operation);
        return found.isEmpty() ? Request() : found.last();
    }

    // A search answer with the given rows and total.
    static QVariant searchResult(const QList<ECGDBMetadata>& rows, int total)
    {
        return QVariant::fromValue(DBListResult<ECGDBMetadata>(rows, total));
    }

protected:
    void doSearchECG(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
        bool sortDescending, ECGDBStorageResponse* pResponse) override
    {
        Request request { QStringLiteral("search"), QVariant::fromValue(criteria), sortField,
            sortDescending, 0, -1, pResponse };
        record(request);
    }
    void doSearchPage(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
        bool sortDescending, int offset, int limit, ECGDBStorageResponse* pResponse) override
    {
        Request request { QStringLiteral("page"), QVariant::fromValue(criteria), sortField,
            sortDescending, offset, limit, pResponse };
        record(request);
    }
    void doGetImportedFileIndexAsync(QString checksum, ECGDBStorageResponse* pResponse) override
    {
        record(make(QStringLiteral("importedFileIndex"), checksum, pResponse));
    }
    void doLoadDocumentAsync(ECGIndex index, ECGDBStorageResponse* pResponse) override
    {
        record(make(QStringLiteral("load"), QVariant::fromValue(index), pResponse));
    }
    void doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse) override
    {
        record(make(QStringLiteral("save"), QVariant::fromValue(document), pResponse));
    }
    void doRemoveDocument(ECGIndex index, ECGDBStorageResponse* pResponse) override
    {
        record(make(QStringLiteral("remove"), QVariant::fromValue(index), pResponse));
    }
    void doGetAllUsersAsync(ECGDBStorageResponse* pResponse) override
    {
        record(make(QStringLiteral("users"), QVariant(), pResponse));
    }
    void doGetAllDevicesAsync(ECGDBStorageResponse* pResponse) override
    {
        record(make(QStringLiteral("devices"), QVariant(), pResponse));
    }
    void doGenerateRandomAsync(int numDocuments, ECGDBStorageResponse* pResponse) override
    {
        record(make(QStringLiteral("generateRandom"), numDocuments, pResponse));
    }

private:
    static Request make(const QString& operation, const QVariant& argument,
        ECGDBStorageResponse* response)
    {
        Request request;
        request.operation = operation;
        request.argument = argument;
        request.response = response;
        return request;
    }
    void record(const Request& request)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
        }
        if (answer)
            answer(request);
    }

    mutable QMutex m_mutex;
    QList<Request> m_requests;
};
