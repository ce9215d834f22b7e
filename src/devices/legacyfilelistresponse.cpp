/*
 * Collects a reply that arrives in pieces; each piece is appended before the signal, so listeners
 * already find it in data().
 */
#include "devices/legacyfilelistresponse.h"

LegacyFileListResponse::LegacyFileListResponse(QObject* parent)
    : DeviceFileListResponse(parent)
{ }

int LegacyFileListResponse::writtenSize() const
{
    return m_data.size();
}

QByteArray LegacyFileListResponse::data() const
{
    return m_data;
}

void LegacyFileListResponse::writeData(QByteArray data)
{
    m_data.append(data);
    emit dataWritten();
}
