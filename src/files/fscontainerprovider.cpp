/*
 * Finds the first registered format that supports a file name and wraps both in a new container
 * for the caller, so formats have to be registered before the first lookup.
 */
#include "files/fscontainerprovider.h"

#include "files/ecgfileformatbase.h"
#include "files/filedocumentcontainer.h"

FSContainerProvider* FSContainerProvider::Instance()
{
    // C++ initialises a function-local static once even when several threads arrive together; the
    // object is never deleted.
    static FSContainerProvider* const instance = new FSContainerProvider(nullptr);
    return instance;
}

FSContainerProvider::FSContainerProvider(QObject* parent)
    : QObject(parent)
{ }

void FSContainerProvider::RegisterProvider(ECGFileFormatBase* format)
{
    m_formats.add(format, "FSContainerProvider");
}

QStringList FSContainerProvider::GetsupportedSchemes(bool read, bool write)
{
    return m_formats.schemes(read, write);
}

ECGDocumentContainer* FSContainerProvider::GetDocumentContainer(const QString& fileName)
{
    ECGFileFormatBase* format = m_formats.formatFor(fileName);
    return format ? new FileDocumentContainer(fileName, format) : nullptr;
}
