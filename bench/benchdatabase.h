#pragma once

#include "database/dbecg.h"
#include "database/dbpatient.h"

#include <QList>
#include <QUuid>

#include <functional>

class SQLiteECGDatabaseService;

namespace bench {

// Writes `ecgCount` ECGs in one transaction on the service's open connection:
// one organization, author and division, 100 devices of one model, a patient
// for every four ECGs, one ECG every ten minutes from 2020-01-01, from a
// generator seeded with `ecgCount`. `written` (when given) sees every ECG
// with its index and patient once stored. Returns the devices' ids.
QList<QUuid> fillDatabase(
    SQLiteECGDatabaseService& service, int ecgCount,
    const std::function<void(int index, const DBPatient& patient, const DBEcg& ecg)>& written = {});

} // namespace bench
