#pragma once

#include <QByteArray>

#include "files/ecgdocumentcontainer.h"

class ECGFileFormatBase;

// The bytes of a record file held in memory (a file downloaded from a
// device), read through a format (not owned). It can always load (a default
// record without a format) and never saves.
class InMemoryDocumentContainer : public ECGDocumentContainer
{
public:
    InMemoryDocumentContainer();
    InMemoryDocumentContainer(const QByteArray& bytes, ECGFileFormatBase* format);

    QByteArray bytes() const;
    ECGFileFormatBase* format() const;

    // The form with a failure callback forwards to the one without.
    using ECGDocumentContainer::SaveDocument;

    bool canLoad() override;
    bool canSave() override;
    ECGDocument LoadDocument() override;
    void SaveDocument(const ECGDocument& document) override;
    void SaveDocument(const ECGDocument& document, QObject* context,
        std::function<void(ECGIndex)>&& done) override;
    QString importedChecksum() override;

private:
    QByteArray m_bytes;
    ECGFileFormatBase* m_format = nullptr;
};
