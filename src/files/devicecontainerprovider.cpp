#include "files/devicecontainerprovider.h"

#include <QDebug>

#include "files/ecgfileformatbase.h"
#include "files/inmemorydocumentcontainer.h"

DeviceContainerProvider* DeviceContainerProvider::Instance()
{
    static DeviceContainerProvider* const instance = new DeviceContainerProvider(nullptr);
    return instance;
}

DeviceContainerProvider::DeviceContainerProvider(QObject* parent)
    : QObject(parent)
{ }

void DeviceContainerProvider::RegisterProvider(ECGFileFormatBase* format)
{
    if (format == nullptr) {
        qDebug() << "DeviceContainerProvider::RegisterProvider ignores a null format";
        return;
    }
    const QString scheme = format->supportedSchemeName();
    for (ECGFileFormatBase* registered : qAsConst(m_formats)) {
        if (registered->supportedSchemeName() == scheme)
            return;
    }
    m_formats.append(format);
}

QStringList DeviceContainerProvider::GetsupportedSchemes(bool read, bool write)
{
    QStringList schemes;
    for (ECGFileFormatBase* format : qAsConst(m_formats)) {
        if ((read && format->canDeserialize()) || (write && format->canSerialize()))
            schemes.append(format->supportedSchemeName());
    }
    return schemes;
}

ECGDocumentContainer* DeviceContainerProvider::GetDocumentContainer(
    const QString& fileName, const QByteArray& bytes)
{
    for (ECGFileFormatBase* format : qAsConst(m_formats)) {
        if (format->supports(fileName))
            return new InMemoryDocumentContainer(bytes, format);
    }
    return nullptr;
}
