#include "files/fscontainerprovider.h"

#include <QDebug>

#include "files/ecgfileformatbase.h"
#include "files/filedocumentcontainer.h"

FSContainerProvider* FSContainerProvider::Instance()
{
    static FSContainerProvider* const instance = new FSContainerProvider(nullptr);
    return instance;
}

FSContainerProvider::FSContainerProvider(QObject* parent)
    : QObject(parent)
{ }

void FSContainerProvider::RegisterProvider(ECGFileFormatBase* format)
{
    if (format == nullptr) {
        qDebug() << "FSContainerProvider::RegisterProvider ignores a null format";
        return;
    }
    const QString scheme = format->supportedSchemeName();
    for (ECGFileFormatBase* registered : qAsConst(m_formats)) {
        if (registered->supportedSchemeName() == scheme)
            return;
    }
    m_formats.append(format);
}

QStringList FSContainerProvider::GetsupportedSchemes(bool read, bool write)
{
    QStringList schemes;
    for (ECGFileFormatBase* format : qAsConst(m_formats)) {
        if ((read && format->canDeserialize()) || (write && format->canSerialize()))
            schemes.append(format->supportedSchemeName());
    }
    return schemes;
}

ECGDocumentContainer* FSContainerProvider::GetDocumentContainer(const QString& fileName)
{
    for (ECGFileFormatBase* format : qAsConst(m_formats)) {
        if (format->supports(fileName))
            return new FileDocumentContainer(fileName, format);
    }
    return nullptr;
}
