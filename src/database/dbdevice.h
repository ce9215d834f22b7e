#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One row of the table Device: one public field per column, in the column order
// of its insert statement. The default row has null UUIDs, null
// texts, invalid dates, numbers 0 and flags false.
// Registered with QList<DBDevice>: it travels in storage responses.
struct DBDevice
{
    QUuid Id;
    QUuid OrganizationDivisionId;
    int DeviceType = 0;
    QUuid DeviceModelId;
    QString DeviceSerial;
    QString DeviceDescription;
    int DeviceState = 0;
    QString ExternalSystemId;
};

Q_DECLARE_METATYPE(DBDevice)
