/*
 * Supplies the do-nothing defaults of a container. The longer SaveDocument forms drop one callback
 * each and call the next shorter one, down to the form with only `done`, which does nothing.
 */
#include "files/ecgdocumentcontainer.h"

#include <utility>

ECGDocumentContainer::~ECGDocumentContainer() = default;

bool ECGDocumentContainer::canLoad()
{
    return false;
}

bool ECGDocumentContainer::canSave()
{
    return false;
}

ECGDocument ECGDocumentContainer::LoadDocument()
{
    return ECGDocument();
}

void ECGDocumentContainer::SaveDocument(const ECGDocument& document)
{
    Q_UNUSED(document)
}

void ECGDocumentContainer::SaveDocument(
    const ECGDocument& document, QObject* context, std::function<void(ECGIndex)>&& done)
{
    Q_UNUSED(document)
    Q_UNUSED(context)
    Q_UNUSED(done)
}

void ECGDocumentContainer::SaveDocument(const ECGDocument& document, QObject* context,
    std::function<void(ECGIndex)>&& done, std::function<void(QString)>&& failed)
{
    Q_UNUSED(failed)
    SaveDocument(document, context, std::move(done));
}

void ECGDocumentContainer::SaveDocument(const ECGDocument& document, QObject* context,
    std::function<void(ECGIndex)>&& done, std::function<void(QString)>&& failed,
    std::function<void()>&& stored)
{
    // A virtual call, so a kind that overrides a shorter form is reached from here. If it throws,
    // `stored` is not called.
    SaveDocument(document, context, std::move(done), std::move(failed));
    // Calling an empty std::function would throw.
    if (stored)
        stored();
}

QString ECGDocumentContainer::importedChecksum()
{
    return QString();
}
