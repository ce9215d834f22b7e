#include "files/filedocumentcontainer.h"

#include <ios>
#include <system_error>

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

#include "files/ecgfileformatbase.h"
#include "settings/wholefilewriter.h"

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::ios_base::failure(message, std::make_error_code(std::io_errc::stream));
}

} // namespace

FileDocumentContainer::FileDocumentContainer() = default;

FileDocumentContainer::FileDocumentContainer(const QString& path, ECGFileFormatBase* format)
    : m_path(path)
    , m_format(format)
{ }

QString FileDocumentContainer::path() const
{
    return m_path;
}

ECGFileFormatBase* FileDocumentContainer::format() const
{
    return m_format;
}

bool FileDocumentContainer::canLoad()
{
    return !m_path.isEmpty() && m_format != nullptr && m_format->canDeserialize();
}

bool FileDocumentContainer::canSave()
{
    return !m_path.isEmpty() && m_format != nullptr && m_format->canSerialize();
}

ECGDocument FileDocumentContainer::LoadDocument()
{
    if (!canLoad())
        fail("Document loading is not supported");

    const QString checksum = importedChecksum();

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "FileDocumentContainer::LoadDocument cannot open" << m_path
                 << file.errorString();
        fail("Cannot open file for loading");
    }
    // A file that opens but cannot be read in full (a directory, a read
    // error, a file too large for one byte array) is not handed to the
    // format in part.
    const qint64 expected = file.size();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != expected) {
        qDebug() << "FileDocumentContainer::LoadDocument cannot read" << m_path
                 << file.errorString();
        fail("Cannot open file for loading");
    }
    file.close();

    ECGDocument document = m_format->DeserializeDocument(bytes);
    document.setImportedFileChecksum(checksum);
    return document;
}

void FileDocumentContainer::SaveDocument(const ECGDocument& document)
{
    m_saveError.clear();
    if (!canSave())
        fail("Document saving is not supported");

    const QByteArray bytes = m_format->SerializeDocument(document);
    // The format gives no bytes when it could not build the record; the
    // existing file is kept rather than truncated.
    if (bytes.isEmpty()) {
        qDebug() << "FileDocumentContainer::SaveDocument the format produced no bytes for"
                 << m_path;
        fail("Document serialization is empty");
    }

    // Written to a temporary file beside the target and renamed over it only
    // when every byte is on disk; a folder without write permission gets a
    // direct write into the existing file.
    QString error;
    const WholeFileWriter::Result written = WholeFileWriter::write(m_path, bytes, &error);
    if (written != WholeFileWriter::Result::Written)
        m_saveError = error;
    switch (written) {
    case WholeFileWriter::Result::Written:
        return;
    case WholeFileWriter::Result::CannotOpen:
        qDebug() << "FileDocumentContainer::SaveDocument cannot open" << m_path << error;
        fail("Cannot open file for saving");
    case WholeFileWriter::Result::CannotWrite:
    case WholeFileWriter::Result::CannotCommit:
        qDebug() << "FileDocumentContainer::SaveDocument cannot write" << m_path << error;
        fail("Cannot write file for saving");
    }
}

void FileDocumentContainer::SaveDocument(
    const ECGDocument& document, QObject* context, std::function<void(ECGIndex)>&& done)
{
    Q_UNUSED(context)
    Q_UNUSED(done)
    SaveDocument(document);
}

QString FileDocumentContainer::saveErrorString() const
{
    return m_saveError;
}

QString FileDocumentContainer::importedChecksum()
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}
