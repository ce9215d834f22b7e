/*
 * Keeps one record in memory and sends it to an asynchronous storage. The shorter SaveDocument
 * overloads that take a context forward to the longest one with empty callbacks, so the handling
 * of the storage's answer stands in one place. The record sits behind a shared pointer that the
 * answer handlers watch weakly, so the life of that pointer tells a late answer whether there is
 * still a record to update.
 */
#include "database/ecgdbdocumentcontainer.h"

#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "model/responsesettle.h"

#include <QDebug>
#include <QVariant>

#include <utility>

// Other methods dereference m_held without a check, so each constructor has to make one, here with
// a default document.
ECGDBDocumentContainer::ECGDBDocumentContainer(ECGDBStorage* storage)
    : m_held(std::make_shared<Held>())
    , m_storage(storage)
{ }

ECGDBDocumentContainer::ECGDBDocumentContainer(
    const ECGDocument& document, const ECGIndex& index, ECGDBStorage* storage)
    : m_held(std::make_shared<Held>(Held { document }))
    , m_index(index)
    , m_storage(storage)
{ }

// Copies what m_held points to, not the pointer: with a shared Held, the answer to one container's
// save would write its index into the other's record.
ECGDBDocumentContainer::ECGDBDocumentContainer(const ECGDBDocumentContainer& other)
    : ECGDocumentContainer(other)
    , m_held(std::make_shared<Held>(*other.m_held))
    , m_index(other.m_index)
    , m_storage(other.m_storage)
{ }

ECGDBDocumentContainer& ECGDBDocumentContainer::operator=(const ECGDBDocumentContainer& other)
{
    // Without this test a self-assignment would swap m_held for a fresh copy; the old one would
    // expire and the answers to pending saves would reach no callback.
    if (this != &other) {
        ECGDocumentContainer::operator=(other);
        // The handlers of this container's pending saves keep working on the
        // record they were given; the copy is a record of its own.
        m_held = std::make_shared<Held>(*other.m_held);
        m_index = other.m_index;
        m_storage = other.m_storage;
    }
    return *this;
}

ECGDBDocumentContainer::~ECGDBDocumentContainer() = default;

ECGIndex ECGDBDocumentContainer::index() const
{
    // An index returned by a save goes into the held document, not into m_index, so the two can
    // differ afterwards.
    return m_index;
}

ECGDBStorage* ECGDBDocumentContainer::storage() const
{
    return m_storage;
}

bool ECGDBDocumentContainer::canLoad()
{
    return true;
}

bool ECGDBDocumentContainer::canSave()
{
    return m_storage && !m_storage->isReadOnly();
}

ECGDocument ECGDBDocumentContainer::LoadDocument()
{
    // Gives the document of the latest SaveDocument even while its save is pending or after it was
    // refused, since the held record is replaced first.
    return m_held->document;
}

QString ECGDBDocumentContainer::importedChecksum()
{
    return m_held->document.importedFileChecksum();
}

void ECGDBDocumentContainer::SaveDocument(const ECGDocument& document)
{
    m_held->document = document;
    if (!m_storage) {
        qDebug().noquote() << "ECGDBDocumentContainer::SaveDocument without a storage\n";
        return;
    }
    m_storage->saveDocumentAsync(m_held->document)->releaseWhenSettled();
}

void ECGDBDocumentContainer::SaveDocument(
    const ECGDocument& document, QObject* context, std::function<void(ECGIndex)>&& done)
{
    // An empty `failed` is tested before it is called, so a refusal is then only logged.
    SaveDocument(document, context, std::move(done), std::function<void(QString)>());
}

void ECGDBDocumentContainer::SaveDocument(const ECGDocument& document, QObject* context,
    std::function<void(ECGIndex)>&& done, std::function<void(QString)>&& failed)
{
    SaveDocument(document, context, std::move(done), std::move(failed), std::function<void()>());
}

void ECGDBDocumentContainer::SaveDocument(const ECGDocument& document, QObject* context,
    std::function<void(ECGIndex)>&& done, std::function<void(QString)>&& failed,
    std::function<void()>&& stored)
{
    m_held->document = document;
    // Taken before the save starts, because the success handler overwrites the held document's
    // index and still needs the old one to compare with.
    const ECGIndex previous = m_held->document.ecgIndex();
    qDebug().noquote().nospace() << "saving ECG to database with " << previous.ecgId().toString()
                                 << " / " << previous.ecgIdent();
    if (!m_storage) {
        qDebug().noquote() << "ECGDBDocumentContainer::SaveDocument without a storage\n";
        return;
    }

    ECGDBStorageResponse* response = m_storage->saveDocumentAsync(m_held->document);
    // Without a context there is no object whose thread and life the handlers could follow, so the
    // callbacks are not used and the held document keeps its index.
    if (!context) {
        response->releaseWhenSettled();
        return;
    }

    // A strong pointer here would keep the record alive past its container, and the expiry tests
    // in both handlers would never stop a callback.
    const std::weak_ptr<Held> held = m_held;
    onResponseSettled(
        response, context,
        [response, held, previous, done = std::move(done), stored = std::move(stored)]() {
            const QVariant data = response->responseData();
            // Released ahead of the early return so that each way out frees the response; its data
            // has been read by then.
            response->deleteLater();
            const std::shared_ptr<Held> alive = held.lock();
            if (!alive || data.userType() != qMetaTypeId<ECGIndex>())
                return;
            const ECGIndex saved = data.value<ECGIndex>();
            alive->document.setECGIndex(saved);
            // When the storage answers with a new index, `done` runs and then `stored`; when it
            // answers with the index the record already had, only `stored` runs.
            if (saved != previous && done)
                done(saved);
            // `done` may have handed the container on; the held record is
            // not touched again.
            if (stored)
                stored();
        },
        [response, held, failed = std::move(failed)](const QString& message) {
            response->deleteLater();
            qDebug().noquote() << "saving ECG to database failed:" << message << "\n";
            // The refusal is logged even when the container is gone; only the callback depends on
            // it.
            if (held.expired())
                return;
            if (failed)
                failed(message);
        });
}
