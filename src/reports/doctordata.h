#pragma once

// The print-side view of the doctor and the organisation of a record. A
// copyable value: a copy has no parent, an assignment keeps the target's.

#include <QObject>
#include <QString>

class DoctorRecord;
class cardioFile;

class DoctorData : public QObject
{
    Q_OBJECT
public:
    explicit DoctorData(QObject* parent = nullptr);
    DoctorData(const DoctorRecord& record, QObject* parent = nullptr);
    DoctorData(const DoctorData& other);
    DoctorData& operator=(const DoctorData& other);
    ~DoctorData() override;

    QString getFullName() const { return m_doctorName; }
    void setDoctorName(const QString& name) { m_doctorName = name; }
    QString getClinic() const { return m_clinic; }
    void setClinic(const QString& clinic) { m_clinic = clinic; }

    void fillValues();

    void saveToFile(cardioFile* file) const;
    void loadFromFile(cardioFile* file);
    bool saveToFile(const QString& path) const;
    // The doctor name is emptied first; the organisation keeps its value
    // unless the file loads. The container's code.
    int loadFromFile(const QString& path);

private:
    QString m_doctorName;
    QString m_clinic;
};
