/*
 * Builds the key set of a browser row, from given ids or from random ones.
 */
#include "database/ecgdbkeydata.h"

// All six parameters have the same type, so the compiler accepts swapped arguments; keep to this
// order.
ECGDBKeyData::ECGDBKeyData(const QUuid& organizationId, const QUuid& id, const QUuid& studyId,
                           const QUuid& patientId, const QUuid& authorId, const QUuid& deviceId)
    : m_organizationId(organizationId)
    , m_id(id)
    , m_studyId(studyId)
    , m_patientId(patientId)
    , m_authorId(authorId)
    , m_deviceId(deviceId)
{
}

ECGDBKeyData ECGDBKeyData::generateRandom()
{
    return ECGDBKeyData(QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(),
                        QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid());
}
