/*
 * Passes registration and scheme queries on to the format list, and pairs downloaded bytes with
 * the format found for their file name in a new container.
 */
#include "files/devicecontainerprovider.h"

#include "files/ecgfileformatbase.h"
#include "files/inmemorydocumentcontainer.h"

DeviceContainerProvider* DeviceContainerProvider::Instance()
{
    // C++ initialises a local static once, even when several threads make the first call together.
    static DeviceContainerProvider* const instance = new DeviceContainerProvider(nullptr);
    return instance;
}

DeviceContainerProvider::DeviceContainerProvider(QObject* parent)
    : QObject(parent)
{ }

void DeviceContainerProvider::RegisterProvider(ECGFileFormatBase* format)
{
    m_formats.add(format, "DeviceContainerProvider");
}

QStringList DeviceContainerProvider::GetsupportedSchemes(bool read, bool write)
{
    return m_formats.schemes(read, write);
}

ECGDocumentContainer* DeviceContainerProvider::GetDocumentContainer(
    const QString& fileName, const QByteArray& bytes)
{
    ECGFileFormatBase* format = m_formats.formatFor(fileName);
    // The file name alone selects the format.
    return format ? new InMemoryDocumentContainer(bytes, format) : nullptr;
}
