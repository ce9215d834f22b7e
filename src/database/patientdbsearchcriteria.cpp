/*
 * Keeps the five values just as they are given, neither trimmed nor checked, so an empty text or
 * an invalid date stays one.
 */
#include "database/patientdbsearchcriteria.h"

PatientDBSearchCriteria::PatientDBSearchCriteria(const QString& familyName,
                                                 const QString& givenName,
                                                 const QString& middleName,
                                                 const QDate& birthDate, const QString& ident)
    : m_familyName(familyName)
    , m_givenName(givenName)
    , m_middleName(middleName)
    , m_birthDate(birthDate)
    , m_ident(ident)
{
}
