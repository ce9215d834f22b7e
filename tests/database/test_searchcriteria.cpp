/*
 * Checks how search criteria become SQL: a condition text with named placeholders, and a map from
 * each placeholder to its bound value. The tests fill criteria objects, pass them through build to
 * the service's static builder, and compare text and map with literals, so no service object or
 * database takes part. The last test pins the column list and the joined table source. The table
 * aliases a1 to a5 tie these texts together, so an alias changed in one of them has to change in
 * the others.
 */
#include <gtest/gtest.h>

#include "database/sqliteecgdatabaseservice.h"

#include <QStringList>

namespace {

SQLBuiltConditions build(const ECGFullSearchCriteria& criteria)
{
    return SQLiteECGDatabaseService::buildSearchCriteria(criteria);
}

// Leaves the patient, user and device criteria at their defaults, so a placeholder found in the
// result can only come from the ECG part.
ECGFullSearchCriteria withEcg(const ECGDBSearchCriteria& ecg)
{
    ECGFullSearchCriteria criteria;
    criteria.setECGSearchCriteria(ecg);
    return criteria;
}

} // namespace

TEST(SearchCriteria, DefaultsMeanAny)
{
    const ECGFullSearchCriteria criteria;
    EXPECT_TRUE(criteria.patientSearchCriteria().familyName().isEmpty());
    EXPECT_FALSE(criteria.patientSearchCriteria().birthDate().isValid());
    const ECGDBSearchCriteria ecg = criteria.ecgSearchCriteria();
    EXPECT_EQ(ecg.cableType(), ECGCableTypes::NotGiven);
    EXPECT_EQ(ecg.leadSystem(), ECGLeadSystems::Unknown);
    EXPECT_EQ(ecg.hasRheo(), TristateType::Any);
    EXPECT_EQ(ecg.hasPM(), TristateType::Any);
    EXPECT_EQ(ecg.hasBreaks(), TristateType::Any);
    EXPECT_FALSE(ecg.received().from().isValid());
    EXPECT_TRUE(criteria.userSearchCriteria().id().isNull());
    EXPECT_TRUE(criteria.deviceSearchCriteria().id().isNull());

    // Criteria without any limit still give the neutral term, so that each further clause can
    // simply begin with AND. A default-constructed SQLBuiltConditions, by contrast, has an empty
    // condition.
    const SQLBuiltConditions conditions = build(criteria);
    EXPECT_EQ(conditions.condition(), QStringLiteral(" (1 = 1) "));
    EXPECT_TRUE(conditions.queryParameters().isEmpty());
    EXPECT_TRUE(SQLBuiltConditions().condition().isEmpty());
}

TEST(SearchCriteria, EveryFieldSetGivesSeventeenClausesInOrder)
{
    const QUuid author = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    const QUuid device = QUuid::fromString(QStringLiteral("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"));
    // The 999 milliseconds are there to be lost: the lower bound is expected as "2024-03-01
    // 08:30:15", cut to whole seconds and not rounded up to 16.
    const QDateTime from(QDate(2024, 3, 1), QTime(8, 30, 15, 999));
    const QDateTime to(QDate(2024, 3, 31), QTime(23, 59, 59));
    // The texts hold Cyrillic letters, a quote with SQL after it, a percent sign and an
    // underscore. The table below expects each of them as a bound value with no character changed
    // or escaped.
    const ECGFullSearchCriteria criteria(
        PatientDBSearchCriteria(QStringLiteral("Ив"), QStringLiteral("Пётр"),
                                QStringLiteral("'; DROP TABLE Ecg; --"), QDate(1950, 7, 4),
                                QStringLiteral("12%")),
        ECGDBSearchCriteria(QStringLiteral("K17-0001"), DateTimeRange(from, to),
                            ECGCableTypes::TenWire, ECGLeadSystems::Cabrera, TristateType::Yes,
                            TristateType::No, TristateType::Yes),
        UserDBSearchCriteria(QStringLiteral("doc_"), author),
        DeviceDBSearchCriteria(QStringLiteral("C02"), device));

    // One expected clause: its exact text with blanks, the placeholder it names, and the value
    // with the type it must be bound as.
    struct Clause {
        const char* text;
        const char* placeholder;
        QVariant value;
    };
    // The order of the entries matters, as their texts are joined in this order to form the
    // expected condition. Enumerations are bound as plain integers: TenWire as 3, Cabrera as 2,
    // Yes as 1 and No as 0. Dates and Ids are bound as strings, the Ids in braces and lower case.
    const Clause expected[] = {
        {" AND (lower(a4.FamilyName) LIKE '%' || lower(:pfname) || '%' ) ", ":pfname",
         QStringLiteral("Ив")},
        {" AND (lower(a4.GivenName) LIKE '%' || lower(:pgname) || '%' ) ", ":pgname",
         QStringLiteral("Пётр")},
        {" AND (lower(a4.MiddleName) LIKE '%' || lower(:pmname) || '%' ) ", ":pmname",
         QStringLiteral("'; DROP TABLE Ecg; --")},
        {" AND (a4.BirthDate = :pbdate) ", ":pbdate", QStringLiteral("1950-07-04")},
        {" AND (lower(a4.Ident) LIKE '%' || lower(:pident) || '%' ) ", ":pident",
         QStringLiteral("12%")},
        {" AND (a1.Ident = :eident) ", ":eident", QStringLiteral("K17-0001")},
        {" AND (a1.Received >= :ecgrecvmin) ", ":ecgrecvmin", QStringLiteral("2024-03-01 08:30:15")},
        {" AND (a1.Received <= :ecgrecvmax) ", ":ecgrecvmax", QStringLiteral("2024-03-31 23:59:59")},
        {" AND (a1.CableType = :cbltp) ", ":cbltp", 3},
        {" AND (a1.LeadSystem = :lstp) ", ":lstp", 2},
        {" AND (a1.HasRheography = :hasrheo) ", ":hasrheo", 1},
        {" AND (a1.HasPacemaker = :haspm) ", ":haspm", 0},
        {" AND (a1.HasBreaks = :hasbrk) ", ":hasbrk", 1},
        {" AND (lower(a5.AccountName) LIKE '%' || lower(:alogin) || '%' ) ", ":alogin",
         QStringLiteral("doc_")},
        {" AND ( a1.AuthorId = :aid ) ", ":aid",
         QStringLiteral("{11111111-2222-3333-4444-555555555555}")},
        {" AND (lower(a3.DeviceSerial) LIKE '%' || lower(:serial) || '%' ) ", ":serial",
         QStringLiteral("C02")},
        {" AND ( a1.DeviceId = :devid ) ", ":devid",
         QStringLiteral("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}")},
    };

    QString text = QStringLiteral(" (1 = 1) ");
    for (const Clause& clause : expected)
        text += QLatin1String(clause.text);
    const SQLBuiltConditions conditions = build(criteria);
    EXPECT_EQ(conditions.condition(), text);

    const QMap<QString, QVariant> parameters = conditions.queryParameters();
    // The count, together with the look-up of each placeholder below, shows that no parameter
    // exists beyond the expected ones.
    EXPECT_EQ(parameters.size(), 17);
    for (const Clause& clause : expected) {
        const QString name = QLatin1String(clause.placeholder);
        // Stops the test here, because value() on a missing key would return an invalid QVariant
        // and only blur the message.
        ASSERT_TRUE(parameters.contains(name)) << clause.placeholder;
        EXPECT_EQ(parameters.value(name), clause.value) << clause.placeholder;
        // QVariant can call values of different types equal, such as an int 1 and a 64-bit 1, so
        // the type is compared separately.
        EXPECT_EQ(parameters.value(name).userType(), clause.value.userType()) << clause.placeholder;
    }
    // No text of the criteria reaches the condition.
    for (const QVariant& value : parameters) {
        // Integers are left out because their digits occur in the condition anyway: the bound 1 is
        // found in "(1 = 1)" and in the alias a1.
        if (value.userType() == QMetaType::QString) {
            EXPECT_FALSE(conditions.condition().contains(value.toString()))
                << value.toString().toStdString();
        }
    }
}

TEST(SearchCriteria, TristatesBindOneOnlyForYes)
{
    struct Case {
        int tristate;
        bool hasClause;
        // Read only when hasClause is true; the 0 in the case for 2 has no effect.
        int bound;
    };
    // The value 2 leaves the clause out, as Any does. Only 1 binds 1; the values 5 and -1, which
    // match no named state, still give a clause and bind 0, the same as No.
    const Case cases[] = {{0, true, 0}, {1, true, 1}, {2, false, 0}, {5, true, 0}, {-1, true, 0}};
    for (const Case& c : cases) {
        ECGDBSearchCriteria ecg;
        ecg.setHasPM(static_cast<TristateType>(c.tristate));
        const SQLBuiltConditions conditions = build(withEcg(ecg));
        EXPECT_EQ(conditions.queryParameters().contains(QStringLiteral(":haspm")), c.hasClause)
            << c.tristate;
        if (c.hasClause) {
            EXPECT_EQ(conditions.queryParameters().value(QStringLiteral(":haspm")), QVariant(c.bound))
                << c.tristate;
        }
    }
}

TEST(SearchCriteria, TextsAreNotTrimmedAndRangeEndsStandAlone)
{
    PatientDBSearchCriteria patient;
    // A single blank is not an empty text, so it produces a clause and is bound as it stands.
    patient.setFamilyName(QStringLiteral(" "));
    ECGFullSearchCriteria criteria;
    criteria.setPatientSearchCriteria(patient);
    SQLBuiltConditions conditions = build(criteria);
    EXPECT_EQ(conditions.queryParameters().value(QStringLiteral(":pfname")).toString(),
              QStringLiteral(" "));

    const QDateTime early(QDate(2020, 1, 1), QTime(0, 0));
    const QDateTime late(QDate(2021, 1, 1), QTime(0, 0));
    struct Case {
        DateTimeRange range;
        QStringList placeholders;
    };
    // Each end of the range is judged by its own validity, so one valid end gives one clause.
    // Reversed ends are neither swapped nor dropped: both are bound, which asks for a time after
    // 2021 and before 2020 and so matches no row.
    const Case cases[] = {
        {DateTimeRange(early, QDateTime()), {QStringLiteral(":ecgrecvmin")}},
        {DateTimeRange(QDateTime(), late), {QStringLiteral(":ecgrecvmax")}},
        {DateTimeRange(late, early), {QStringLiteral(":ecgrecvmax"), QStringLiteral(":ecgrecvmin")}},
        {DateTimeRange(), {}},
    };
    for (const Case& c : cases) {
        ECGDBSearchCriteria ecg;
        ecg.setReceived(c.range);
        conditions = build(withEcg(ecg));
        // QMap returns its keys sorted, so ":ecgrecvmax" comes before ":ecgrecvmin" although the
        // condition names the minimum first. Comparing the whole list also shows that the default
        // fields add no parameter.
        EXPECT_EQ(conditions.queryParameters().keys(), c.placeholders);
    }
    // isValid() needs both ends but does not look at their order. The half-open range is invalid
    // and yet gives a clause above, so the builder cannot use isValid() to decide whether to
    // filter.
    EXPECT_FALSE(DateTimeRange(early, QDateTime()).isValid());
    EXPECT_TRUE(DateTimeRange(late, early).isValid());
}

TEST(SearchCriteria, ColumnListAndTableSourceAreFixedTexts)
{
    // The comparison is exact down to the double blanks between columns. COALESCE is needed
    // because in SQL a NULL name part would make the whole joined PatientName NULL; with only a
    // family name X the result is X followed by two blanks.
    EXPECT_EQ(SQLiteECGDatabaseService::buildMetaDataFieldList(),
              QStringLiteral(
                  " a1.OrganizationId AS OrganizationId,  a1.Id AS EcgId,  a1.MedicalRecordId AS "
                  "MedicalRecordId,  a2.PatientId AS PatientId,  a1.AuthorId AS AuthorId,  "
                  "a1.DeviceId AS DeviceId,  a1.Ident AS EcgIdent,  COALESCE(a4.FamilyName,'') || "
                  "' ' || COALESCE(a4.GivenName,'') || ' ' || COALESCE(a4.MiddleName,'') AS "
                  "PatientName,  a1.Received AS EcgReceived,  a4.BirthDate AS BirthDate,  "
                  "a5.FullName AS AuthorName,  a4.Ident AS PatientIdent,  a3.DeviceSerial AS "
                  "DeviceSerial "));
    // LEFT JOIN keeps an ECG in the result when its record, device, patient or author is missing.
    // The patient is reached through the medical record, so a2 has to be joined before a4.
    EXPECT_EQ(SQLiteECGDatabaseService::buildMetaDataSourceQuery(),
              QStringLiteral("Ecg AS a1 LEFT JOIN MedicalRecord AS a2 ON (a1.MedicalRecordId = "
                             "a2.Id) LEFT JOIN Device AS a3 ON (a1.DeviceId = a3.Id) LEFT JOIN "
                             "Patient AS a4 ON (a2.PatientId = a4.Id) LEFT JOIN UserAccount AS a5 "
                             "ON (a1.AuthorId = a5.Id) "));
}
