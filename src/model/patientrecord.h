#pragma once

#include <QDate>
#include <QMetaType>
#include <QRandomGenerator>
#include <QString>

// The patient of a record, with the name formats used by the window title,
// the record information panel, the database and the record files.
class PatientRecord
{
public:
    // Empty texts, sex 0, height and weight 0, born today.
    PatientRecord();
    PatientRecord(const QString& givenName, const QString& familyName, const QString& middleName,
        const QString& ident, int sex, const QDate& birthDate, int height, int weight,
        const QString& medication);

    QString givenName() const { return m_givenName; }
    void setGivenName(const QString& value) { m_givenName = value; }
    QString familyName() const { return m_familyName; }
    void setFamilyName(const QString& value) { m_familyName = value; }
    QString middleName() const { return m_middleName; }
    void setMiddleName(const QString& value) { m_middleName = value; }
    QString ident() const { return m_ident; }
    void setIdent(const QString& value) { m_ident = value; }
    // 0 male, any other code female.
    int sex() const { return m_sex; }
    void setSex(int value) { m_sex = value; }
    // May be invalid (a record file without a readable date).
    QDate birthDate() const { return m_birthDate; }
    void setBirthDate(const QDate& value) { m_birthDate = value; }
    // Centimetres.
    int height() const { return m_height; }
    void setHeight(int value) { m_height = value; }
    // Kilograms.
    int weight() const { return m_weight; }
    void setWeight(int value) { m_weight = value; }
    QString medication() const { return m_medication; }
    void setMedication(const QString& value) { m_medication = value; }

    // "Family Given Middle"; empty parts keep their spaces.
    QString fullName() const;
    // The family name with the initials of the given and middle names, no
    // full stops: "Family G M".
    QString shortFullName() const;
    // The short name with the sex letter: "Family G M (М)".
    QString shortInfo() const;

    // Whole years of age today; 0 for an invalid or future birth date.
    int age() const;
    // Whole years of age on the given day.
    int age(const QDate& today) const;

    // A random test patient, drawn in this order: family, given and middle
    // name from the pools, ident, birth date, height 150-189, weight 65-119,
    // three medications joined by ","; sex 0.
    static PatientRecord generateRandom(QRandomGenerator* generator = QRandomGenerator::global());

    bool operator==(const PatientRecord& other) const;
    bool operator!=(const PatientRecord& other) const { return !(*this == other); }

private:
    QString m_givenName;
    QString m_familyName;
    QString m_middleName;
    QString m_ident;
    int m_sex = 0;
    QDate m_birthDate;
    int m_height = 0;
    int m_weight = 0;
    QString m_medication;
};

Q_DECLARE_METATYPE(PatientRecord)
