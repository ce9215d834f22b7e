#pragma once

#include <functional>

#include <QString>

#include "model/ecgdocument.h"
#include "model/ecgindex.h"

class QObject;

// Where a record is loaded from and saved to: a file through a format, bytes
// through a format, or the database. The base answers "cannot" to everything
// and does nothing; each kind overrides what it offers.
//
// Containers raise std::ios_base::failure for their own failures and let the
// exceptions of their format pass; the caller catches them (nothing may reach
// the event loop).
class ECGDocumentContainer
{
public:
    ECGDocumentContainer() = default;
    ECGDocumentContainer(const ECGDocumentContainer&) = default;
    ECGDocumentContainer& operator=(const ECGDocumentContainer&) = default;
    virtual ~ECGDocumentContainer();

    virtual bool canLoad();
    virtual bool canSave();
    virtual ECGDocument LoadDocument();
    virtual void SaveDocument(const ECGDocument& document);
    // Saves and, for kinds that learn the record's identity only later (the
    // database), calls done with the new ECGIndex in the thread of context.
    // The base and the file kinds never call done.
    virtual void SaveDocument(
        const ECGDocument& document, QObject* context, std::function<void(ECGIndex)>&& done);
    // The same, and `failed` hears, in the thread of context, the message of a
    // save that the database refused. The base forwards to the form above (a
    // file save still throws and never calls failed); the database kind
    // overrides it.
    virtual void SaveDocument(const ECGDocument& document, QObject* context,
        std::function<void(ECGIndex)>&& done, std::function<void(QString)>&& failed);
    // The same, and `stored` hears that the record was stored: the kinds that
    // save at once call it before returning (their failures are thrown), the
    // database kind in the thread of context once the storage has stored the
    // record, whether its identity changed or not. Exactly one of `stored`
    // and `failed` is heard for a save that is answered.
    virtual void SaveDocument(const ECGDocument& document, QObject* context,
        std::function<void(ECGIndex)>&& done, std::function<void(QString)>&& failed,
        std::function<void()>&& stored);
    // Lower-case hexadecimal MD5 digest of the bytes the record comes from,
    // or an empty string where there are none.
    virtual QString importedChecksum();
};
