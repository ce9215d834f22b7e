#pragma once

#include "database/databaseenumerations.h"
#include "model/ecgenumerations.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

// One row of the table Ecg: one public field per column, in the column order
// of its insert statement. The default row has null UUIDs, null
// texts, invalid dates, numbers 0 and flags false.
// CurrentOwnerId is stored as NULL when null; LastAssigned as NULL when invalid.
// CableType and LeadSystem are stored as their 32-bit codes.
struct DBEcg
{
    QUuid Id;
    QUuid OrganizationId;
    QUuid MedicalRecordId;
    QUuid DeviceId;
    QUuid AuthorId;
    QUuid CurrentOwnerId;
    QString Ident;
    QDateTime Acquired;
    QDateTime Received;
    QDateTime LastAssigned;
    ECGCableTypes CableType = ECGCableTypes::NotGiven;
    ECGLeadSystems LeadSystem = ECGLeadSystems::Unknown;
    bool HasRheography = false;
    bool HasPacemaker = false;
    bool HasBreaks = false;
    QDateTime DiagnosisCompletion;
    QString OriginalFileName;
    QString StorageFilePath;
    QString ExternalSystemId;
    QString ImportedFileChecksum;
    // The MD5 digest of the record file as its latest committed save wrote
    // it (the save's own transaction writes it with the rows): at opening, a
    // ".part" beside the file is that save's file only when its digest
    // matches. Null in rows written before the column existed.
    QString StorageFileChecksum;
};
