#pragma once

#include "devices/deviceresponsebase.h"
#include "model/guardedvalue.h"

#include <QString>

// The removal of one record file from a device's memory.
class DeviceRemoveFileResponse : public DeviceResponseBase
{
    Q_OBJECT
public:
    explicit DeviceRemoveFileResponse(QObject* parent = nullptr);

    QString fileName() const;

public slots:
    void setFileName(QString newFileName);

private:
    GuardedValue<QString> m_fileName;
};

Q_DECLARE_METATYPE(DeviceRemoveFileResponse*)
