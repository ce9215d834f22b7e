#pragma once

#include <QRandomGenerator>
#include <QUuid>

// The six keys of a browser row: the ECG's organisation, the ECG itself, its
// medical record (study), patient, author and device.
class ECGDBKeyData
{
public:
    ECGDBKeyData() = default;
    ECGDBKeyData(const QUuid& organizationId, const QUuid& id, const QUuid& studyId,
                 const QUuid& patientId, const QUuid& authorId, const QUuid& deviceId);

    QUuid organizationId() const { return m_organizationId; }
    QUuid id() const { return m_id; }
    QUuid studyId() const { return m_studyId; }
    QUuid patientId() const { return m_patientId; }
    QUuid authorId() const { return m_authorId; }
    QUuid deviceId() const { return m_deviceId; }

    // Test data: six new random UUIDs.
    static ECGDBKeyData generateRandom();

private:
    QUuid m_organizationId;
    QUuid m_id;
    QUuid m_studyId;
    QUuid m_patientId;
    QUuid m_authorId;
    QUuid m_deviceId;
};
