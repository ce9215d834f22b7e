#pragma once

// The save-completion protocol of the local storage, which
// ecglocalstoragesave.cpp implements as private members of
// ECGLocalDBStorage: the save plan and the writing of its rows, the save
// itself (rows in one transaction, the record file beside its name until
// the COMMIT, then renamed into place), the take-back of a new record's
// rows whose file could not be put in place, the committed file kept
// beside its name ("<path>.part") and settled before the next load or
// write, the stamping of a stored file's digest into a row written without
// one, and the tidying of unfinished files at opening. The request
// handlers, the read-only state, loading, removal, search and test data
// stay in ecglocaldbstorage.cpp. An internal header of the database library.

#include "database/dbdevice.h"
#include "database/dbdevicemodel.h"
#include "database/dbecg.h"
#include "database/dbmedicalrecord.h"
#include "database/dborganization.h"
#include "database/dborganizationdivision.h"
#include "database/dbpatient.h"
#include "database/dbuseraccount.h"
#include "database/ecglocaldbstorage.h"
#include "model/reasontext.h" // withReason(), for both halves

#include <QString>

// What a save writes, step by step; the rows and ident that the Ecg row
// is built from.
struct ECGLocalDBStorage::SavePlan
{
    DBOrganization organization;
    DBUserAccount account;
    DBEcg existing;
    DBPatient patient;
    bool patientCreated = false;
    DBMedicalRecord medicalRecord;
    DBDeviceModel model;
    DBOrganizationDivision division;
    DBDevice device;
    QString ident;
};

// What both halves of the storage use.
namespace localstorage {

// The answer of a save that failed, in the interface's language.
QString saveFailureText();
// One debug line, as it stands.
void logLine(const QString& text);
// The file name written beside a record file until its rows are committed.
QString partPath(const QString& path);

} // namespace localstorage
