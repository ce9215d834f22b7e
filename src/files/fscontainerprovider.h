#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "files/ecgformatlist.h"

class ECGDocumentContainer;
class ECGFileFormatBase;

// The registry of record formats for files on disk: the open, save-as and
// drop handlers and the demo device ask it for a container for a path.
//
// An ordered list of formats, first registered first asked. A format is
// identified by its filter text (supportedSchemeName()); a second format with
// a text already registered is not added. The registry does not own the
// formats, which stay registered for the program's lifetime. The list is
// filled once during start-up and only read afterwards, from any thread.
class FSContainerProvider : public QObject
{
    Q_OBJECT

public:
    // The process-wide registry, created on the first call and never destroyed.
    static FSContainerProvider* Instance();

    explicit FSContainerProvider(QObject* parent = nullptr);

    virtual void RegisterProvider(ECGFileFormatBase* format);
    // Filter texts of the formats that read (read) or write (write), in
    // registration order, each at most once.
    virtual QStringList GetsupportedSchemes(bool read, bool write);
    // A new FileDocumentContainer over the path and the first format that
    // supports the file name, owned by the caller; null when no format does.
    // Whether that format can read or write is left to the container's
    // canLoad() and canSave().
    virtual ECGDocumentContainer* GetDocumentContainer(const QString& fileName);

private:
    ECGFormatList m_formats;
};
