/*
 * Checks what a patient record derives from its fields: the full and shortened names, the info
 * line with the sex, and the age in whole years on a given day. A helper fills the name parts and
 * sex through the setters, and each test runs a table of inputs against exact texts or numbers.
 * The last test fixes the order of the constructor's arguments and shows that equality looks at
 * the fields.
 */
#include "model/patientrecord.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Takes the family name first, unlike the record's constructor, which starts with the given name.
PatientRecord named(const QString& family, const QString& given, const QString& middle, int sex)
{
    PatientRecord patient;
    patient.setFamilyName(family);
    patient.setGivenName(given);
    patient.setMiddleName(middle);
    patient.setSex(sex);
    return patient;
}

TEST(PatientRecord, NameFormats)
{
    struct Case
    {
        const char* name;
        PatientRecord patient;
        QString fullName;
        QString shortFullName;
        QString shortInfo;
    };
    // The separating spaces stay even when a part is empty, so the default patient's full name is
    // two spaces. Sex 0 gives М and other codes give Ж. Names must not be treated as format
    // patterns: "%3x" shortens to "%". An initial is a whole character, so one that takes two
    // UTF-16 units must not be cut in half.
    const Case cases[] = {
        { "default", PatientRecord(), "  ", "  ", "   (М)" },
        { "all parts", named("Ab", "Cd", "Ef", 0), "Ab Cd Ef", "Ab C E", "Ab C E (М)" },
        { "no given name", named("Ab", "", "Ef", 1), "Ab  Ef", "Ab  E", "Ab  E (Ж)" },
        { "any non-zero code is female", named("Ab", "Cd", "", -3), "Ab Cd ", "Ab C ",
            "Ab C  (Ж)" },
        { "Cyrillic", named("Иванов", "Пётр", "Сергеевич", 0), "Иванов Пётр Сергеевич",
            "Иванов П С", "Иванов П С (М)" },
        { "placeholders in names are plain text", named("%2", "%3x", "%1", 2), "%2 %3x %1",
            "%2 % %", "%2 % % (Ж)" },
        { "character outside the basic plane",
            named("Ab", QString::fromUtf8("\xF0\x9D\x90\x80x"), "E", 0),
            QString::fromUtf8("Ab \xF0\x9D\x90\x80x E"), QString::fromUtf8("Ab \xF0\x9D\x90\x80 E"),
            QString::fromUtf8("Ab \xF0\x9D\x90\x80 E (М)") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.patient.fullName(), c.fullName);
        EXPECT_EQ(c.patient.shortFullName(), c.shortFullName);
        EXPECT_EQ(c.patient.shortInfo(), c.shortInfo);
    }
}

TEST(PatientRecord, AgeCountsWholeYearsFromTheFullBirthDate)
{
    const QDate born(2000, 3, 15);
    struct Case
    {
        QDate birth;
        QDate today;
        int age;
    };
    // The age is the difference in years, less one while the birthday is still to come: on 14
    // March 2026 it is 26 - 1 = 25, and on the 15th it is 26. Someone born on 29 February turns a
    // year older on 1 March in a common year. From the year -2147483000 to 2026 the difference
    // exceeds the largest int, so the result stops at that limit.
    const Case cases[] = {
        { born, QDate(2026, 3, 14), 25 },
        { born, QDate(2026, 3, 15), 26 },
        { born, QDate(2026, 3, 20), 26 },
        { born, QDate(2026, 4, 1), 26 },
        { born, QDate(2026, 2, 28), 25 },
        { born, QDate(2026, 12, 31), 26 },
        { born, born, 0 },
        { born, QDate(2001, 3, 14), 0 },
        { born, QDate(2001, 3, 15), 1 },
        { QDate(2000, 2, 29), QDate(2001, 2, 28), 0 },
        { QDate(2000, 2, 29), QDate(2001, 3, 1), 1 },
        { QDate(2000, 2, 29), QDate(2004, 2, 29), 4 },
        // A birth date after today, or an invalid one, gives 0.
        { QDate(2026, 3, 21), QDate(2026, 3, 20), 0 },
        { QDate(2030, 1, 1), QDate(2026, 3, 20), 0 },
        { QDate(), QDate(2026, 3, 20), 0 },
        { born, QDate(), 0 },
        // Dates two billion years back are valid dates: the years must not overflow.
        { QDate(-2147483000, 6, 1), QDate(2026, 3, 20), std::numeric_limits<int>::max() },
        { QDate(-2147483000, 6, 1), QDate(-2147482990, 6, 1), 10 },
    };
    for (const Case& c : cases) {
        PatientRecord patient;
        patient.setBirthDate(c.birth);
        EXPECT_EQ(patient.age(c.today), c.age)
            << c.birth.toString(Qt::ISODate).toStdString() << " on "
            << c.today.toString(Qt::ISODate).toStdString();
    }

    // The default patient is born today; the production age() uses today.
    const PatientRecord newborn;
    EXPECT_EQ(newborn.birthDate(), QDate::currentDate());
    EXPECT_EQ(newborn.age(), 0);
    PatientRecord adult;
    // Thirty years before a leap year is a common year, so on 29 February this gives 28 February
    // and the age is still 30.
    adult.setBirthDate(QDate::currentDate().addYears(-30));
    EXPECT_EQ(adult.age(), 30);
}

TEST(PatientRecord, FieldsKeepTheirOrder)
{
    // Given name comes before family name here. Each field has a value of its own, so two swapped
    // arguments would show.
    const PatientRecord patient(
        "Given", "Family", "Middle", "ID-7", 1, QDate(1990, 7, 1), 180, 75, "aspirin");
    EXPECT_EQ(patient.givenName(), "Given");
    EXPECT_EQ(patient.familyName(), "Family");
    EXPECT_EQ(patient.middleName(), "Middle");
    EXPECT_EQ(patient.ident(), "ID-7");
    EXPECT_EQ(patient.sex(), 1);
    EXPECT_EQ(patient.birthDate(), QDate(1990, 7, 1));
    EXPECT_EQ(patient.height(), 180);
    EXPECT_EQ(patient.weight(), 75);
    EXPECT_EQ(patient.medication(), "aspirin");

    PatientRecord copy = patient;
    EXPECT_EQ(copy, patient);
    copy.setWeight(-1); // setters do not validate
    EXPECT_EQ(copy.weight(), -1);
    EXPECT_NE(copy, patient);
}

} // namespace
