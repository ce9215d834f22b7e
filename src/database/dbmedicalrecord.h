#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// One row of the table MedicalRecord: one public field per column, in the column order
// of its insert statement. The default row has null UUIDs, null
// texts, invalid dates, numbers 0 and flags false.
// The table declares OrganizationId before AuthorId and PatientId; the row and
// its insert statement put PatientId first.
struct DBMedicalRecord
{
    QUuid Id;
    QUuid PatientId;
    QUuid OrganizationId;
    QUuid AuthorId;
    QDateTime Created;
    int Cito = 0;
    int IsDiagnosticComplete = 0;
    int Priority = 0;
    QString Anamnesis;
    QString Comments;
    QString ExternalSystemId;
};
