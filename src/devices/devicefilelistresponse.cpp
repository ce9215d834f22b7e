/*
 * Collects file names in a guarded list and announces additions with fileAdded, emitted after the
 * list has changed, so that a slot reading fileNames() finds the new names there.
 */
#include "devices/devicefilelistresponse.h"

DeviceFileListResponse::DeviceFileListResponse(QObject* parent)
    : DeviceResponseBase(parent)
{ }

QStringList DeviceFileListResponse::fileNames() const
{
    return m_fileNames.get();
}

void DeviceFileListResponse::addFile(QString fileName)
{
    if (isSettled())
        return;
    m_fileNames.modify([&](QStringList& names) { names.append(fileName); });
    emit fileAdded(fileName);
}

void DeviceFileListResponse::addFiles(QList<QString> fileNames)
{
    if (isSettled())
        return;
    m_fileNames.modify([&](QStringList& names) { names.append(fileNames); });
    emit fileAdded(QString());
}
