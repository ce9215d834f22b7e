/*
 * Checks the rows a browser list is made of and the registration of the types that carry them.
 * Random rows are drawn from a seeded generator and held against the ranges and name pools they
 * must come from. The registration is tested by looking types up by name and by sending a criteria
 * value through a QVariant.
 */
#include <gtest/gtest.h>

#include "database/databasemetatypes.h"
#include "database/dblistresult.h"
#include "database/dbdevice.h"
#include "database/dbuseraccount.h"
#include "database/ecgdbmetadata.h"
#include "database/ecgfullsearchcriteria.h"
#include "database/randombrowserrowvalues.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QSet>

TEST(ECGDBMetadata, DefaultIsEmpty)
{
    const ECGDBMetadata row;
    EXPECT_TRUE(row.keyData().id().isNull());
    EXPECT_TRUE(row.keyData().deviceId().isNull());
    EXPECT_TRUE(row.uniqueId().isEmpty());
    EXPECT_FALSE(row.received().isValid());
    EXPECT_FALSE(row.patientBirthDate().isValid());
    EXPECT_TRUE(row.index().isEmpty());
    const DBListResult<ECGDBMetadata> result;
    EXPECT_TRUE(result.list().isEmpty());
    EXPECT_EQ(result.recordCount(), 0);
}

TEST(ECGDBMetadata, RandomRowsHaveTheirShape)
{
    const QRegularExpression serialForm(QStringLiteral("^C02\\d{7}$"));
    // The fixed seed gives the same rows on every run, so a failure can be repeated.
    QRandomGenerator generator(42);
    QSet<QString> names;
    for (int i = 0; i < 2000; ++i) {
        const ECGDBMetadata row = ECGDBMetadata::generateRandom(&generator);
        ASSERT_EQ(row.uniqueId(), QStringLiteral("-NULL-"));
        ASSERT_TRUE(serialForm.match(row.deviceSerial()).hasMatch()) << row.deviceSerial().toStdString();
        ASSERT_EQ(row.received().time(), QTime(0, 0));
        for (const QDate& date : {row.received().date(), row.patientBirthDate()}) {
            ASSERT_TRUE(date.isValid());
            // Months run from 1 to 11 and days from 1 to 27, so each day exists in each month,
            // February included, and no drawn date has to be corrected.
            ASSERT_LT(date.month(), 12);
            ASSERT_LE(date.day(), 27);
        }
        ASSERT_FALSE(row.index().ecgId().isNull());
        ASSERT_FALSE(row.keyData().organizationId().isNull());
        ASSERT_NE(row.keyData().id(), row.keyData().deviceId());

        // Family, given and patronymic from the browser's own pools.
        const QStringList parts = row.patientFullName().split(QLatin1Char(' '));
        // Three parts also means that no name in the pools may contain a space: a double family
        // name written with one would give four.
        ASSERT_EQ(parts.size(), 3);
        EXPECT_TRUE(RandomBrowserRowValues::familyNames().contains(parts.at(0)));
        EXPECT_TRUE(RandomBrowserRowValues::givenNames().contains(parts.at(1)));
        EXPECT_TRUE(RandomBrowserRowValues::middleNames().contains(parts.at(2)));
        names.insert(parts.at(0));
    }
    EXPECT_EQ(RandomBrowserRowValues::familyNames().size(), 8);
    EXPECT_EQ(RandomBrowserRowValues::givenNames().size(), 12);
    EXPECT_EQ(RandomBrowserRowValues::middleNames().size(), 12);
    // With 2000 rows for 8 names, a name that never turns up points to a wrong range in the draw
    // rather than to chance.
    EXPECT_EQ(names.size(), 8) << "every family name is drawn";
}

TEST(DatabaseMetaTypes, RegisteredUnderTheirNames)
{
    registerDatabaseMetaTypes();
    // The second call is deliberate: the fixtures register before each of their tests, so
    // repeating it must be harmless.
    registerDatabaseMetaTypes();
    for (const char* name :
         {"TristateType", "ECGCableTypes", "ECGDBMetadataField", "DateTimeRange",
          "ECGFullSearchCriteria", "ECGDBMetadata", "DBListResult<ECGDBMetadata>", "DBUserAccount",
          "QList<DBUserAccount>", "DBDevice", "QList<DBDevice>"}) {
        // The lookup goes by the exact text, so a type registered under another spelling counts as
        // unknown here.
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
    }
    // A criteria value survives a trip through a QVariant.
    ECGFullSearchCriteria criteria;
    criteria.setDeviceSearchCriteria(DeviceDBSearchCriteria(QStringLiteral("C021"), QUuid()));
    const QVariant variant = QVariant::fromValue(criteria);
    EXPECT_EQ(variant.value<ECGFullSearchCriteria>().deviceSearchCriteria().serial(),
              QStringLiteral("C021"));
}
