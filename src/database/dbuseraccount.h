#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One row of the table UserAccount: one public field per column, in the column order
// of its insert statement. The default row has null UUIDs, null
// texts, invalid dates, numbers 0 and flags false.
// Registered with QList<DBUserAccount>: it travels in storage responses.
struct DBUserAccount
{
    QUuid Id;
    QUuid OrganizationId;
    QString AccountName;
    int AccountType = 0;
    QString FullName;
    QString ExternalSystemId;
};

Q_DECLARE_METATYPE(DBUserAccount)
