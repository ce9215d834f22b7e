/*
 * Buffers a download: writeData() appends at the end and then signals, while eraseFromStart()
 * takes bytes off the front.
 */
#include "devices/devicegetfilecommandcontext.h"

DeviceGetFileCommandContext::DeviceGetFileCommandContext(QObject* parent)
    : DeviceFileResponse(parent)
{ }

int DeviceGetFileCommandContext::writtenSize() const
{
    // Counts the bytes held now, not all that ever arrived: after writing 100 bytes and erasing 60
    // it gives 40.
    return m_data.read([](const QByteArray& bytes) { return bytes.size(); });
}

QByteArray DeviceGetFileCommandContext::data() const
{
    return m_data.get();
}

qlonglong DeviceGetFileCommandContext::fileSize() const
{
    return m_fileSize.get();
}

void DeviceGetFileCommandContext::writeData(QByteArray data)
{
    m_data.modify([&](QByteArray& bytes) { bytes.append(data); });
    emit dataWritten();
}

void DeviceGetFileCommandContext::eraseFromStart(int nBytes)
{
    if (nBytes <= 0)
        return;
    m_data.modify([&](QByteArray& bytes) { bytes.remove(0, nBytes); });
}

void DeviceGetFileCommandContext::setFileSize(qlonglong newSize)
{
    m_fileSize.set(newSize);
}
