#pragma once

// The print-side view of a record that every report page reads: when it was
// acquired, the mode line of the header and the device, doctor and patient
// parts. A copyable value: a copy has no parent, an assignment keeps the
// target's.

#include "reports/devicedata.h"
#include "reports/doctordata.h"
#include "reports/patientdata.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

class ECGDocument;

class ECGMetaData : public QObject
{
    Q_OBJECT
public:
    explicit ECGMetaData(QObject* parent = nullptr);
    ECGMetaData(const ECGDocument& document, QObject* parent = nullptr);
    ECGMetaData(const ECGMetaData& other);
    ECGMetaData& operator=(const ECGMetaData& other);
    ~ECGMetaData() override;

    const DeviceData& getDeviceData() const { return m_deviceData; }
    const DoctorData& getDoctorData() const { return m_doctorData; }
    const PatientData& getPatientData() const { return m_patientData; }
    void setDeviceData(const DeviceData& data) { m_deviceData = data; }
    void setDoctorData(const DoctorData& data) { m_doctorData = data; }
    void setPatientData(const PatientData& data) { m_patientData = data; }

    // Sample device and doctor values for a layout preview.
    void fillValues();

    // The lines that describe the recording at the top of the summary page
    // and in its QR code: date and time, mode, recording settings,
    // organisation, doctor, patient, conclusion (or ruled space for one),
    // empty lines up to 27, then the device. Every character counts: a
    // reader of the printed code receives exactly these lines.
    QStringList getPrintHeadText() const;
    // The few lines that head a thermal print: date and time with the device
    // on one line, the patient's name, birth date and policy number, and the
    // recording settings, each line at most the 802 pixels of the print line
    // in the printer font wherever its words allow.
    QStringList getCompactHeadText() const;

    // The device, patient and doctor parts merged into the record file at the
    // path (acquired and modeText are not stored); false when nothing was
    // written.
    bool saveToFile(const QString& path) const;
    // Reads the parts from whatever the file's container holds (a file that
    // does not load gives a debug line and carries on), then acquired from
    // record 11, or 1 January 1980 when it is missing. The container's code.
    int loadFromFile(const QString& path);

    QDateTime acquired;
    QString modeText;

private:
    DeviceData m_deviceData;
    DoctorData m_doctorData;
    PatientData m_patientData;
};
