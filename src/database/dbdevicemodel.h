#pragma once

#include <QString>
#include <QUuid>

// One row of the table DeviceModel: one public field per column, in the column order
// of its insert statement. The default row has null UUIDs, null
// texts, invalid dates, numbers 0 and flags false.
struct DBDeviceModel
{
    QUuid Id;
    int DeviceType = 0;
    QString ModelName;
};
