#pragma once

#include "database/ecgdbkeydata.h"
#include "model/ecgindex.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QRandomGenerator>
#include <QString>

// One row of the database browser: a summary of one stored ECG.
class ECGDBMetadata
{
public:
    ECGDBMetadata() = default;
    ECGDBMetadata(const ECGDBKeyData& keyData, const QString& uniqueId,
                  const QString& patientFullName, const QDateTime& received,
                  const QDate& patientBirthDate, const QString& authorName,
                  const QString& patientIdent, const QString& deviceSerial, const ECGIndex& index);

    ECGDBKeyData keyData() const { return m_keyData; }
    // The ECG's ident.
    QString uniqueId() const { return m_uniqueId; }
    // Family, given and middle name joined by blanks.
    QString patientFullName() const { return m_patientFullName; }
    QDateTime received() const { return m_received; }
    QDate patientBirthDate() const { return m_patientBirthDate; }
    QString authorName() const { return m_authorName; }
    QString patientIdent() const { return m_patientIdent; }
    QString deviceSerial() const { return m_deviceSerial; }
    ECGIndex index() const { return m_index; }

    // Test data for the in-memory storage: random keys, names, dates, ident
    // and serial, the ident text "-NULL-" and a received time at midnight.
    static ECGDBMetadata generateRandom(QRandomGenerator* generator = QRandomGenerator::global());

private:
    ECGDBKeyData m_keyData;
    QString m_uniqueId;
    QString m_patientFullName;
    QDateTime m_received;
    QDate m_patientBirthDate;
    QString m_authorName;
    QString m_patientIdent;
    QString m_deviceSerial;
    ECGIndex m_index;
};

Q_DECLARE_METATYPE(ECGDBMetadata)
