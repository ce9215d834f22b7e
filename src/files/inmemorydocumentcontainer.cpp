/*
 * Decodes a record from bytes kept in memory through a format and stamps it with the MD5 of those
 * same bytes, while both ways of saving do nothing.
 */
#include "files/inmemorydocumentcontainer.h"

#include <QCryptographicHash>

#include "files/ecgfileformatbase.h"

InMemoryDocumentContainer::InMemoryDocumentContainer() = default;

InMemoryDocumentContainer::InMemoryDocumentContainer(
    const QByteArray& bytes, ECGFileFormatBase* format)
    : m_bytes(bytes)
    , m_format(format)
{ }

QByteArray InMemoryDocumentContainer::bytes() const
{
    return m_bytes;
}

ECGFileFormatBase* InMemoryDocumentContainer::format() const
{
    return m_format;
}

bool InMemoryDocumentContainer::canLoad()
{
    return true;
}

bool InMemoryDocumentContainer::canSave()
{
    return false;
}

ECGDocument InMemoryDocumentContainer::LoadDocument()
{
    // Without a format there is nothing to decode with, so the default record carries no checksum
    // either.
    if (m_format == nullptr)
        return ECGDocument();
    const QString checksum = importedChecksum();
    ECGDocument document = m_format->DeserializeDocument(m_bytes);
    document.setImportedFileChecksum(checksum);
    return document;
}

void InMemoryDocumentContainer::SaveDocument(const ECGDocument& document)
{
    Q_UNUSED(document)
}

void InMemoryDocumentContainer::SaveDocument(
    const ECGDocument& document, QObject* context, std::function<void(ECGIndex)>&& done)
{
    // done is dropped uncalled, so a caller must not wait for it.
    Q_UNUSED(context)
    Q_UNUSED(done)
    SaveDocument(document);
}

QString InMemoryDocumentContainer::importedChecksum()
{
    // The hex text is 32 ASCII characters, also for empty bytes, so the Latin-1 conversion loses
    // nothing.
    return QString::fromLatin1(QCryptographicHash::hash(m_bytes, QCryptographicHash::Md5).toHex());
}
