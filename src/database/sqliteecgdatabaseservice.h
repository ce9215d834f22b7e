#pragma once

#include "database/ecgdatabaseservice.h"
#include "database/sqlbuiltconditions.h"

class GlobalSettingsManager;

// The database service over the SQLite file of the local storage.
class SQLiteECGDatabaseService : public ECGDatabaseService
{
    Q_OBJECT
public:
    explicit SQLiteECGDatabaseService(GlobalSettingsManager* settings, QObject* parent = nullptr);

    // The WHERE condition of a metadata search: " (1 = 1) " followed by one
    // clause per criterion that is set, each value in the parameter map
    // (never in the text). Reads nothing but its argument.
    static SQLBuiltConditions buildSearchCriteria(const ECGFullSearchCriteria& criteria);
    // The column list of the metadata queries (columns read by position).
    static QString buildMetaDataFieldList();
    // The joined tables of the metadata queries: a1 Ecg, a2 MedicalRecord,
    // a3 Device, a4 Patient, a5 UserAccount, all left joins.
    static QString buildMetaDataSourceQuery();

private:
    GlobalSettingsManager* m_settings = nullptr;
};
