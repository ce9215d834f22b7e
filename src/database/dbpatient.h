#pragma once

#include <QDate>
#include <QString>
#include <QUuid>

// One row of the table Patient: one public field per column, in the column order
// of its insert statement. The default row has null UUIDs, null
// texts, invalid dates, numbers 0 and flags false.
struct DBPatient
{
    QUuid Id;
    QString Ident;
    QString GivenName;
    QString FamilyName;
    QString MiddleName;
    QString FullName;
    QDate BirthDate;
    int Sex = 0;
    int Height = 0;
    int Weight = 0;
    QString Address;
    QString Comments;
    QString Medication;
    QString ExternalSystemId;
};
