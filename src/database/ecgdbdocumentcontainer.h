#pragma once

#include "files/ecgdocumentcontainer.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"


#include <functional>
#include <memory>

class ECGDBStorage;

// A record held for the database: loading gives the held record, saving
// hands a copy to the storage (saveDocumentAsync) and returns at once. When
// the storage answers, in the thread of the context object given to the save:
// the held record takes the returned ECGIndex and `done` hears it when it
// differs from the index the record had before the save, then `stored` hears
// that the record is stored; a refused save is logged and `failed` hears the
// message. Either way the response is released.
//
// A save may still be pending when the container is deleted: the pending
// handler then only releases the response (done and failed are not called).
// Copies hold their own record; the storage is shared, not owned.
class ECGDBDocumentContainer : public ECGDocumentContainer
{
public:
    explicit ECGDBDocumentContainer(ECGDBStorage* storage);
    ECGDBDocumentContainer(const ECGDocument& document, const ECGIndex& index, ECGDBStorage* storage);
    ECGDBDocumentContainer(const ECGDBDocumentContainer& other);
    ECGDBDocumentContainer& operator=(const ECGDBDocumentContainer& other);
    ~ECGDBDocumentContainer() override;

    // The index given at construction.
    ECGIndex index() const;
    ECGDBStorage* storage() const;

    bool canLoad() override;
    // True when the storage is not read-only.
    bool canSave() override;
    ECGDocument LoadDocument() override;
    // Saves and releases the response however the save ends.
    void SaveDocument(const ECGDocument& document) override;
    void SaveDocument(const ECGDocument& document, QObject* context,
        std::function<void(ECGIndex)>&& done) override;
    void SaveDocument(const ECGDocument& document, QObject* context,
        std::function<void(ECGIndex)>&& done, std::function<void(QString)>&& failed) override;
    // `stored` follows `done` (when that is called) once the storage has
    // stored the record.
    void SaveDocument(const ECGDocument& document, QObject* context,
        std::function<void(ECGIndex)>&& done, std::function<void(QString)>&& failed,
        std::function<void()>&& stored) override;
    // The held record's imported-file checksum.
    QString importedChecksum() override;

private:
    // The held record, shared with the handlers of pending saves, which hold
    // it weakly: once the container is gone they find nothing.
    struct Held
    {
        ECGDocument document;
    };

    std::shared_ptr<Held> m_held;
    ECGIndex m_index;
    ECGDBStorage* m_storage = nullptr;
};
