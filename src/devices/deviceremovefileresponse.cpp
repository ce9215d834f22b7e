/*
 * Adds a guarded file name to a response whose outcome is handled by the base class.
 */
#include "devices/deviceremovefileresponse.h"

DeviceRemoveFileResponse::DeviceRemoveFileResponse(QObject* parent)
    : DeviceResponseBase(parent)
{ }

QString DeviceRemoveFileResponse::fileName() const
{
    return m_fileName.get();
}

void DeviceRemoveFileResponse::setFileName(QString newFileName)
{
    m_fileName.set(newFileName);
}
