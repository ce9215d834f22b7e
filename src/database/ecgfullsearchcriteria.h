/*
 * Holds the parts of a search as plain values. Getters return copies, so changing one field takes
 * three steps: read the part, alter the copy, set it back. Altering the copy alone leaves the
 * criteria as they were.
 */
#pragma once

#include "database/devicedbsearchcriteria.h"
#include "database/ecgdbsearchcriteria.h"
#include "database/patientdbsearchcriteria.h"
#include "database/userdbsearchcriteria.h"

#include <QMetaType>

// Everything a database search asks: the patient, ECG, author and device
// parts. The default value matches every stored ECG.
class ECGFullSearchCriteria
{
public:
    ECGFullSearchCriteria() = default;
    ECGFullSearchCriteria(const PatientDBSearchCriteria& patient, const ECGDBSearchCriteria& ecg,
                          const UserDBSearchCriteria& user, const DeviceDBSearchCriteria& device);

    PatientDBSearchCriteria patientSearchCriteria() const { return m_patient; }
    ECGDBSearchCriteria ecgSearchCriteria() const { return m_ecg; }
    UserDBSearchCriteria userSearchCriteria() const { return m_user; }
    DeviceDBSearchCriteria deviceSearchCriteria() const { return m_device; }
    void setPatientSearchCriteria(const PatientDBSearchCriteria& patient) { m_patient = patient; }
    void setECGSearchCriteria(const ECGDBSearchCriteria& ecg) { m_ecg = ecg; }
    void setUserSearchCriteria(const UserDBSearchCriteria& user) { m_user = user; }
    void setDeviceSearchCriteria(const DeviceDBSearchCriteria& device) { m_device = device; }

private:
    PatientDBSearchCriteria m_patient;
    ECGDBSearchCriteria m_ecg;
    UserDBSearchCriteria m_user;
    DeviceDBSearchCriteria m_device;
};

// Lets the criteria be held in a QVariant and, once the type is registered at run time, be passed
// as an argument of queued calls between threads.
Q_DECLARE_METATYPE(ECGFullSearchCriteria)
