#pragma once

#include <QDate>
#include <QString>

// The patient part of a database search. Texts are parts of the stored value,
// compared ignoring letter case; an empty text or an invalid date means any.
class PatientDBSearchCriteria
{
public:
    PatientDBSearchCriteria() = default;
    PatientDBSearchCriteria(const QString& familyName, const QString& givenName,
                            const QString& middleName, const QDate& birthDate,
                            const QString& ident);

    QString familyName() const { return m_familyName; }
    QString givenName() const { return m_givenName; }
    QString middleName() const { return m_middleName; }
    QDate birthDate() const { return m_birthDate; }
    QString ident() const { return m_ident; }
    void setFamilyName(const QString& familyName) { m_familyName = familyName; }
    void setGivenName(const QString& givenName) { m_givenName = givenName; }
    void setMiddleName(const QString& middleName) { m_middleName = middleName; }
    void setBirthDate(const QDate& birthDate) { m_birthDate = birthDate; }
    void setIdent(const QString& ident) { m_ident = ident; }

private:
    QString m_familyName;
    QString m_givenName;
    QString m_middleName;
    QDate m_birthDate;
    QString m_ident;
};
