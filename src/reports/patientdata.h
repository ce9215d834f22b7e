#pragma once

// The print-side view of the patient of a record, with the doctor's
// conclusion, and a one-line text form of it with "|" between ten fields.
// A copyable value: a copy has no parent, an assignment keeps the target's.

#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

class ECGStudy;
class PatientRecord;
class cardioFile;

class PatientData : public QObject
{
    Q_OBJECT
public:
    // The number of fields of the text form.
    static constexpr int TextFieldCount = 10;

    explicit PatientData(QObject* parent = nullptr);
    PatientData(const PatientRecord& record, const ECGStudy& study, QObject* parent = nullptr);
    PatientData(const PatientData& other);
    PatientData& operator=(const PatientData& other);
    ~PatientData() override;

    // Height and weight become 0; the doctor report keeps its value.
    void initValues(const QString& given, const QString& family, const QString& middle, int sex,
                    const QDate* birthDate, const QString& ident, const QString& medicament);

    QString getGivenName() const { return m_givenName; }
    QString getFamilyName() const { return m_familyName; }
    QString getMiddleName() const { return m_middleName; }
    QString getIdent() const { return m_ident; }
    // 0 male, any other value female (as printed).
    int getSex() const { return m_sex; }
    // Absent, or a date that may be invalid.
    std::optional<QDate> getBirthDate() const { return m_birthDate; }
    int getHeight() const { return m_height; }
    void setHeight(int height) { m_height = height; }
    int getWeight() const { return m_weight; }
    void setWeight(int weight) { m_weight = weight; }
    QString getMedicament() const { return m_medicament; }
    void setMedicament(const QString& medicament) { m_medicament = medicament; }
    QString getDoctorReport() const { return m_doctorReport; }
    void setDoctorReport(const QString& report) { m_doctorReport = report; }

    // "Family Given Middle", or "Family G. M." when a positive limit is below
    // the length of the full form; trimmed.
    QString getFullName(int maxLength) const;

    void saveToFile(cardioFile* file) const;
    void loadFromFile(cardioFile* file);
    bool saveToFile(const QString& path) const;
    // Reset, then read when the file loads; the container's code.
    int loadFromFile(const QString& path);

    QString encodePatientData() const;
    // Exactly ten fields fill the patient; any other count changes nothing.
    void decodePatientData(const QString& text);
    // "Family Given Middle" from a text form of at least nine fields; empty
    // otherwise.
    static QString decodePatientFio(const QString& text);

private:
    QString m_givenName;
    QString m_familyName;
    QString m_middleName;
    QString m_ident;
    int m_sex = 0;
    std::optional<QDate> m_birthDate;
    int m_height = 0;
    int m_weight = 0;
    QString m_medicament;
    QString m_doctorReport;
};
