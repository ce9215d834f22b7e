#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// One row of the table EcgDiagnosis: one public field per column, in the column order
// of its insert statement. The default row has null UUIDs, null
// texts, invalid dates, numbers 0 and flags false.
struct DBEcgDiagnosis
{
    QUuid Id;
    QUuid EcgId;
    QUuid AuthorId;
    QDateTime Written;
    QString Diagnosis;
};
