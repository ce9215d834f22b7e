/*
 * Builds the criteria from four ready parts, copying them as given; no part is checked, or matched
 * against another one here.
 */
#include "database/ecgfullsearchcriteria.h"

ECGFullSearchCriteria::ECGFullSearchCriteria(const PatientDBSearchCriteria& patient,
                                             const ECGDBSearchCriteria& ecg,
                                             const UserDBSearchCriteria& user,
                                             const DeviceDBSearchCriteria& device)
    : m_patient(patient)
    , m_ecg(ecg)
    , m_user(user)
    , m_device(device)
{
}
