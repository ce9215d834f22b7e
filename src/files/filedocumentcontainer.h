#pragma once

#include <QString>

#include "files/ecgdocumentcontainer.h"

class ECGFileFormatBase;

// A record file on disk, read and written through a format (not owned; the
// format outlives the container).
//
// Failures are thrown as std::ios_base::failure with the error code
// std::io_errc::stream and one of these messages:
//   "Document loading is not supported"   no path, no format or no reader
//   "Cannot open file for loading"        the file cannot be opened or read
//   "Document saving is not supported"    no path, no format or no writer
//   "Document serialization is empty"     the format produced no bytes
//   "Cannot open file for saving"         the file cannot be created
//   "Cannot write file for saving"        a short write or a failed commit
// The exceptions of the format pass unchanged (the main format refuses a
// record too long to load whole with std::ios_base::failure).
// A failed save leaves the previous file as it was.
class FileDocumentContainer : public ECGDocumentContainer
{
public:
    FileDocumentContainer();
    FileDocumentContainer(const QString& path, ECGFileFormatBase* format);

    QString path() const;
    ECGFileFormatBase* format() const;

    // The form with a failure callback forwards to the one without.
    using ECGDocumentContainer::SaveDocument;

    bool canLoad() override;
    bool canSave() override;
    ECGDocument LoadDocument() override;
    void SaveDocument(const ECGDocument& document) override;
    // Saves synchronously; done is never called.
    void SaveDocument(const ECGDocument& document, QObject* context,
        std::function<void(ECGIndex)>&& done) override;
    QString importedChecksum() override;
    // The system's reason for the last failed save (the file's error text,
    // such as "No space left on device"); empty after a save that succeeded
    // or failed for another reason.
    QString saveErrorString() const;

private:
    QString m_path;
    ECGFileFormatBase* m_format = nullptr;
    QString m_saveError;
};
