/*
 * Draws device serials, patient idents, birth dates and ECG indexes from seeded generators and
 * checks their form and range. The seeds are fixed, so each run sees the same draws from them. One
 * test takes thousands of draws to reach the ends of the date ranges, one compares two generators
 * with equal seeds, and one looks at the uuid and the two numbers of an index.
 */
#include <gtest/gtest.h>

#include "model/ecgindex.h"
#include "model/randomrecordgenerators.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

// Many draws from one seeded generator: every value stays in its range and the
// ranges' ends are reached.
TEST(RandomRecordGenerators, ValuesStayInTheirRanges)
{
    QRandomGenerator generator(20261217);
    // "C02", then 1 or 2, then six digits make up the ten characters checked below.
    const QRegularExpression serialForm(QStringLiteral("^C02[12]\\d{6}$"));
    int minMonth = 99, maxMonth = 0, minDay = 99, maxDay = 0, minYear = 9999, maxYear = 0;
    for (int i = 0; i < 5000; ++i) {
        const QString serial = generateRandomDeviceSerial(&generator);
        ASSERT_EQ(serial.size(), 10) << serial.toStdString();
        ASSERT_TRUE(serialForm.match(serial).hasMatch()) << serial.toStdString();

        const QString ident = generatePatientRandomIdent(&generator);
        bool ok = false;
        const qulonglong number = ident.toULongLong(&ok);
        ASSERT_TRUE(ok);
        ASSERT_LT(number, 246800000ULL);
        // Turning the number back into text must give the same string, which rules out leading
        // zeros, a plus sign and spaces.
        ASSERT_EQ(QString::number(number), ident) << "no leading zeros";

        const QDate date = generatePatientRandomDate(&generator);
        ASSERT_TRUE(date.isValid());
        minYear = std::min(minYear, date.year());
        maxYear = std::max(maxYear, date.year());
        minMonth = std::min(minMonth, date.month());
        maxMonth = std::max(maxMonth, date.month());
        minDay = std::min(minDay, date.day());
        maxDay = std::max(maxDay, date.day());
    }
    // The ends are compared exactly, so a range one too wide or too narrow fails. With 90 possible
    // years, 5000 draws give each about 55 hits. Days stop at 27, which exists in every month, so
    // no drawn date can be invalid.
    EXPECT_EQ(minYear, 1940);
    EXPECT_EQ(maxYear, 2029);
    EXPECT_EQ(minMonth, 1);
    EXPECT_EQ(maxMonth, 11);
    EXPECT_EQ(minDay, 1);
    EXPECT_EQ(maxDay, 27);
}

// Both generators must be asked in the same order, because each call moves its generator on and so
// shapes the calls after it. For the index just the ident is compared, not the uuid.
TEST(RandomRecordGenerators, SameSeedGivesSameValues)
{
    QRandomGenerator first(7);
    QRandomGenerator second(7);
    EXPECT_EQ(generateRandomDeviceSerial(&first), generateRandomDeviceSerial(&second));
    EXPECT_EQ(generatePatientRandomIdent(&first), generatePatientRandomIdent(&second));
    EXPECT_EQ(generatePatientRandomDate(&first), generatePatientRandomDate(&second));
    EXPECT_EQ(ECGIndex::generateRandom(&first).ecgIdent(),
              ECGIndex::generateRandom(&second).ecgIdent());
}

TEST(RandomRecordGenerators, RandomIndexHasFreshUuidAndTwoFourDigitNumbers)
{
    const QRegularExpression identForm(QStringLiteral("^(\\d{4})-(\\d{4})$"));
    QRandomGenerator generator(3);
    QSet<QUuid> seen;
    for (int i = 0; i < 200; ++i) {
        const ECGIndex index = ECGIndex::generateRandom(&generator);
        EXPECT_FALSE(index.ecgId().isNull());
        EXPECT_EQ(index.ecgId().version(), QUuid::Random);
        // The set keeps the ids of the earlier rounds, so a repeat within the 200 indexes fails
        // here.
        EXPECT_FALSE(seen.contains(index.ecgId()));
        seen.insert(index.ecgId());
        const QRegularExpressionMatch match = identForm.match(index.ecgIdent());
        ASSERT_TRUE(match.hasMatch()) << index.ecgIdent().toStdString();
        for (int part = 1; part <= 2; ++part) {
            const int number = match.captured(part).toInt();
            // Each half of the ident is checked by itself, and both ends belong to the range: 1000
            // and 9998 are allowed, 9999 is not.
            EXPECT_GE(number, 1000);
            EXPECT_LE(number, 9998);
        }
    }
}
