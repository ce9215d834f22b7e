/*
 * Gathers the values shown for one stored record, either as given or made up at random for tests.
 * The constructor only copies its arguments into the members, without checking them.
 */
#include "database/ecgdbmetadata.h"

#include "database/randombrowserrowvalues.h"
#include "model/randomrecordgenerators.h"

ECGDBMetadata::ECGDBMetadata(const ECGDBKeyData& keyData, const QString& uniqueId,
                             const QString& patientFullName, const QDateTime& received,
                             const QDate& patientBirthDate, const QString& authorName,
                             const QString& patientIdent, const QString& deviceSerial,
                             const ECGIndex& index)
    : m_keyData(keyData)
    , m_uniqueId(uniqueId)
    , m_patientFullName(patientFullName)
    , m_received(received)
    , m_patientBirthDate(patientBirthDate)
    , m_authorName(authorName)
    , m_patientIdent(patientIdent)
    , m_deviceSerial(deviceSerial)
    , m_index(index)
{
}

ECGDBMetadata ECGDBMetadata::generateRandom(QRandomGenerator* generator)
{
    // The draws are made in this order.
    const ECGIndex index = ECGIndex::generateRandom(generator);
    // Each draw is a statement of its own because C++ leaves the evaluation order of function
    // arguments open; drawn inside the constructor call, one seed could give different rows.
    const QString serial = generateRandomDeviceSerial(generator);
    const QString patientIdent = generatePatientRandomIdent(generator);
    const QString authorName = RandomBrowserRowValues::fullName(generator);
    const QDate birthDate = generatePatientRandomDate(generator);
    // Local midnight of a date drawn separately from the birth date; nothing here puts the two in
    // order.
    const QDateTime received(generatePatientRandomDate(generator), QTime(0, 0), Qt::LocalTime);
    const QString patientName = RandomBrowserRowValues::fullName(generator);
    // The keys do not come from `generator`, so equally seeded calls still differ in them.
    return ECGDBMetadata(ECGDBKeyData::generateRandom(), QStringLiteral("-NULL-"), patientName,
                         received, birthDate, authorName, patientIdent, serial, index);
}
