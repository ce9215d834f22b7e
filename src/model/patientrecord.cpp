/*
 * Keeps a patient's data and derives display texts and the age from it. The short texts build on
 * each other: shortInfo wraps shortFullName, which shortens two of the names with initialOf. The
 * age is worked out against a given date, and the form without arguments passes today's. Random
 * test patients are put together from name and substance pools and bounded numbers, all drawn from
 * one generator.
 */
#include "model/patientrecord.h"

#include "model/randomrecordgenerators.h"

#include <QCoreApplication>

#include <limits>

namespace {

// The first character of a name; a character outside the basic plane is kept
// whole (both halves of its surrogate pair).
QString initialOf(const QString& name)
{
    if (name.size() >= 2 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate())
        return name.left(2);
    // An empty name gives an empty initial, but shortFullName keeps the space in front of it.
    return name.left(1);
}

} // namespace

PatientRecord::PatientRecord()
    : m_birthDate(QDate::currentDate())
{ }

// The given name comes before the family name here, although the display texts start with the
// family name.
PatientRecord::PatientRecord(const QString& givenName, const QString& familyName,
    const QString& middleName, const QString& ident, int sex, const QDate& birthDate, int height,
    int weight, const QString& medication)
    : m_givenName(givenName)
    , m_familyName(familyName)
    , m_middleName(middleName)
    , m_ident(ident)
    , m_sex(sex)
    , m_birthDate(birthDate)
    , m_height(height)
    , m_weight(weight)
    , m_medication(medication)
{ }

// The names are put in with one multi-argument arg() call, so a name that
// itself holds "%1" or "%2" is copied as it is.
QString PatientRecord::fullName() const
{
    return QStringLiteral("%1 %2 %3").arg(m_familyName, m_givenName, m_middleName);
}

QString PatientRecord::shortFullName() const
{
    return QStringLiteral("%1 %2 %3")
        .arg(m_familyName, initialOf(m_givenName), initialOf(m_middleName));
}

QString PatientRecord::shortInfo() const
{
    // Only 0 selects the first letter; any other value gives the second.
    const QString sexLetter = m_sex == 0 ? QCoreApplication::translate("PatientRecord", "М")
                                         : QCoreApplication::translate("PatientRecord", "Ж");
    return QStringLiteral("%1 (%2)").arg(shortFullName(), sexLetter);
}

int PatientRecord::age() const
{
    return age(QDate::currentDate());
}

int PatientRecord::age(const QDate& today) const
{
    // An unusable or future birth date gives 0, the same answer as for a child under one year.
    if (!m_birthDate.isValid() || !today.isValid() || m_birthDate > today)
        return 0;
    // In 64 bits: a valid date may lie some two billion years back.
    qint64 years = qint64(today.year()) - m_birthDate.year();
    // Not yet had this year's birthday.
    if (today.month() < m_birthDate.month()
        || (today.month() == m_birthDate.month() && today.day() < m_birthDate.day()))
        --years;
    // The difference may exceed an int for a far-off year, so it is capped before the cast. Born
    // on 20 May 1980 and asked on 19 May 2020, the count drops from 40 to 39.
    return static_cast<int>(qBound<qint64>(0, years, std::numeric_limits<int>::max()));
}

bool PatientRecord::operator==(const PatientRecord& other) const
{
    return m_givenName == other.m_givenName && m_familyName == other.m_familyName
        && m_middleName == other.m_middleName && m_ident == other.m_ident && m_sex == other.m_sex
        && m_birthDate == other.m_birthDate && m_height == other.m_height
        && m_weight == other.m_weight && m_medication == other.m_medication;
}

PatientRecord PatientRecord::generateRandom(QRandomGenerator* generator)
{
    // Each draw has its own statement because C++ does not fix the order in which function
    // arguments are evaluated. Drawn inside the constructor call, the same generator state could
    // give different patients.
    const QString family = randompools::pick(randompools::familyNames(), generator);
    const QString given = randompools::pick(randompools::givenNames(), generator);
    const QString middle = randompools::pick(randompools::middleNames(), generator);
    const QString ident = generatePatientRandomIdent(generator);
    const QDate birthDate = generatePatientRandomDate(generator);
    // The upper bound is exclusive: heights run from 150 to 189 and weights from 65 to 119.
    const int height = 150 + static_cast<int>(generator->bounded(40U));
    const int weight = 65 + static_cast<int>(generator->bounded(55U));
    QStringList medication;
    for (int i = 0; i < 3; ++i)
        medication.append(randompools::pick(randompools::substances(), generator));
    // Sex is a constant 0 and not drawn, so adding a draw for it above would change the values
    // that follow.
    return PatientRecord(given, family, middle, ident, 0, birthDate, height, weight,
        medication.join(QLatin1Char(',')));
}
