#pragma once

#include "devices/devicefilelistresponse.h"
#include "devices/legacyserialprotocol.h"

#include <QByteArray>

// The file-list response of the older serial devices: it gathers the bytes
// of the device's file-list block; the device splits them into names
// (LegacySerialProtocol::splitFileList) once a whole block is in.
class LegacyFileListResponse : public DeviceFileListResponse
{
    Q_OBJECT
public:
    explicit LegacyFileListResponse(QObject* parent = nullptr);

    int writtenSize() const;
    QByteArray data() const;

public slots:
    // Appends the bytes and emits dataWritten().
    void writeData(QByteArray data);

signals:
    void dataWritten();

private:
    QByteArray m_data;
};

Q_DECLARE_METATYPE(LegacyFileListResponse*)
