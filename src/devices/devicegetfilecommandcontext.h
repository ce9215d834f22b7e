#pragma once

#include "devices/devicefileresponse.h"
#include "model/guardedvalue.h"

#include <QByteArray>

// A file download in progress: the bytes received so far and the size the
// device announced. The serial devices write what arrives and take complete
// blocks off the front.
class DeviceGetFileCommandContext : public DeviceFileResponse
{
    Q_OBJECT
public:
    explicit DeviceGetFileCommandContext(QObject* parent = nullptr);

    int writtenSize() const;
    QByteArray data() const;
    qlonglong fileSize() const;

public slots:
    void writeData(QByteArray data);
    // Removes the first nBytes bytes (all of them when fewer are held, none
    // for a negative count).
    void eraseFromStart(int nBytes);
    void setFileSize(qlonglong newSize);

signals:
    void dataWritten();

private:
    GuardedValue<QByteArray> m_data;
    GuardedValue<qlonglong> m_fileSize { 0 };
};

Q_DECLARE_METATYPE(DeviceGetFileCommandContext*)
