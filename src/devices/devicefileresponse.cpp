/*
 * Keeps a file name and a container pointer, each behind its own guard.
 */
#include "devices/devicefileresponse.h"

#include "files/ecgdocumentcontainer.h"

DeviceFileResponse::DeviceFileResponse(QObject* parent)
    : DeviceResponseBase(parent)
    , m_fileName(QStringLiteral(""))
{ }

QString DeviceFileResponse::fileName() const
{
    return m_fileName.get();
}

ECGDocumentContainer* DeviceFileResponse::container() const
{
    return m_container.get();
}

void DeviceFileResponse::setFileName(QString newFileName)
{
    m_fileName.set(newFileName);
}

void DeviceFileResponse::setDocumentContainer(ECGDocumentContainer* pNewContainer)
{
    m_container.set(pNewContainer);
}

void DeviceFileResponse::releaseCarried()
{
    // Deleting null does nothing, so a response that failed before a container arrived may pass
    // through here too.
    delete m_container.get();
    m_container.set(nullptr);
}
