#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "files/ecgformatlist.h"

class ECGDocumentContainer;
class ECGFileFormatBase;

// The registry of record formats for files downloaded from devices: a
// device asks it for a container over the downloaded bytes and the file name.
//
// An ordered list of formats, first registered first asked. A format is
// identified by its filter text (supportedSchemeName()); a second format with
// a text already registered is not added. The registry does not own the
// formats, which stay registered for the program's lifetime. The list is
// filled once during start-up and only read afterwards, from any thread.
class DeviceContainerProvider : public QObject
{
    Q_OBJECT

public:
    // The process-wide registry, created on the first call and never destroyed.
    static DeviceContainerProvider* Instance();

    explicit DeviceContainerProvider(QObject* parent = nullptr);

    virtual void RegisterProvider(ECGFileFormatBase* format);
    // Filter texts of the formats that read (read) or write (write), in
    // registration order, each at most once.
    virtual QStringList GetsupportedSchemes(bool read, bool write);
    // A new InMemoryDocumentContainer over the bytes and the first format that
    // supports the file name, owned by the caller; null when no format does.
    // Whether that format can read or write is left to the container's
    // canLoad() and canSave().
    virtual ECGDocumentContainer* GetDocumentContainer(
        const QString& fileName, const QByteArray& bytes);

private:
    ECGFormatList m_formats;
};
