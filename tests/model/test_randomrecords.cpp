/*
 * Checks the word pools behind random devices and patients, and the records drawn from them. Many
 * draws from one seeded generator show that the values come from the pools and fill their ranges.
 * Other tests fix the order of the draws: two generators start from one seed, one makes a whole
 * record, the other repeats the single draws, and the results must agree. Changing that order
 * changes the records a given seed produces.
 */
#include "model/devicerecord.h"
#include "model/patientrecord.h"
#include "model/randomrecordgenerators.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(RandomRecords, PoolsHaveTheirSizesAndTheModelNamesInOrder)
{
    EXPECT_EQ(randompools::randomNames(),
        (QStringList { QStringLiteral("Зелк"), QStringLiteral("Паскер"), QStringLiteral("Квоникс"),
            QStringLiteral("Дравел") }));
    EXPECT_EQ(randompools::familyNames().size(), 14);
    EXPECT_EQ(randompools::givenNames().size(), 16);
    EXPECT_EQ(randompools::middleNames().size(), 17);
    EXPECT_EQ(randompools::substances().size(), 13);
    // An entry listed twice would shrink the set below the pool's size. Commas are barred because
    // a patient's medication is a comma-joined list, and a comma inside a substance would split it
    // wrongly. The pointers let the loop visit the lists themselves and not copies.
    for (const QStringList* pool : { &randompools::familyNames(), &randompools::givenNames(),
             &randompools::middleNames(), &randompools::substances() }) {
        EXPECT_EQ(QSet<QString>(pool->begin(), pool->end()).size(), pool->size());
        for (const QString& entry : *pool)
            EXPECT_FALSE(entry.contains(QLatin1Char(','))) << entry.toStdString();
    }
}

TEST(RandomRecords, DevicesHaveAPoolNameAndATenCharacterSerial)
{
    QRandomGenerator generator(11);
    QSet<QString> names;
    for (int i = 0; i < 400; ++i) {
        const DeviceRecord device = DeviceRecord::generateRandom(&generator);
        ASSERT_EQ(device.serial().size(), 10);
        ASSERT_TRUE(device.serial().startsWith(QStringLiteral("C02")));
        ASSERT_TRUE(randompools::randomNames().contains(device.name()));
        ASSERT_EQ(device.version(), QStringLiteral("v0.01"));
        ASSERT_TRUE(device.filterState() == DeviceFilterState());
        names.insert(device.name());
    }
    // With four names to choose from, 400 draws are plenty for each to turn up.
    EXPECT_EQ(names.size(), 4);

    // The name is drawn first, then the serial.
    QRandomGenerator first(5);
    QRandomGenerator second(5);
    const DeviceRecord device = DeviceRecord::generateRandom(&first);
    // The second generator has to repeat the draws in the same sequence. Asking it for the serial
    // first would use up the number meant for the name.
    EXPECT_EQ(device.name(), randompools::pick(randompools::randomNames(), &second));
    EXPECT_EQ(device.serial(), generateRandomDeviceSerial(&second));
}

TEST(RandomRecords, PatientsStayInTheirRanges)
{
    QRandomGenerator generator(20240115);
    // Exactly three non-empty parts separated by two commas. The parts may repeat, since nothing
    // here asks for them to differ.
    const QRegularExpression threeMedicines(QStringLiteral("^[^,]+,[^,]+,[^,]+$"));
    int minHeight = 999, maxHeight = 0, minWeight = 999, maxWeight = 0;
    for (int i = 0; i < 3000; ++i) {
        const PatientRecord patient = PatientRecord::generateRandom(&generator);
        ASSERT_TRUE(randompools::familyNames().contains(patient.familyName()));
        ASSERT_TRUE(randompools::givenNames().contains(patient.givenName()));
        ASSERT_TRUE(randompools::middleNames().contains(patient.middleName()));
        ASSERT_TRUE(patient.birthDate().isValid());
        ASSERT_LE(patient.birthDate().month(), 11);
        ASSERT_LE(patient.birthDate().day(), 27);
        // Generated patients all have sex code 0.
        ASSERT_EQ(patient.sex(), 0);
        ASSERT_TRUE(threeMedicines.match(patient.medication()).hasMatch())
            << patient.medication().toStdString();
        for (const QString& medicine : patient.medication().split(QLatin1Char(',')))
            ASSERT_TRUE(randompools::substances().contains(medicine));
        bool number = false;
        patient.ident().toULongLong(&number);
        ASSERT_TRUE(number);
        minHeight = std::min(minHeight, patient.height());
        maxHeight = std::max(maxHeight, patient.height());
        minWeight = std::min(minWeight, patient.weight());
        maxWeight = std::max(maxWeight, patient.weight());
    }
    // The exact ends show that the whole range is used: 150 plus 0 to 39 for the height, and 65
    // plus 0 to 54 for the weight.
    EXPECT_EQ(minHeight, 150);
    EXPECT_EQ(maxHeight, 189);
    EXPECT_EQ(minWeight, 65);
    EXPECT_EQ(maxWeight, 119);
}

// The draws come in a fixed order, so a seeded generator gives the patient
// that the same draws made one by one give.
TEST(RandomRecords, PatientDrawsComeInTheirOrder)
{
    QRandomGenerator first(99);
    QRandomGenerator second(99);
    const PatientRecord patient = PatientRecord::generateRandom(&first);
    EXPECT_EQ(patient.familyName(), randompools::pick(randompools::familyNames(), &second));
    EXPECT_EQ(patient.givenName(), randompools::pick(randompools::givenNames(), &second));
    EXPECT_EQ(patient.middleName(), randompools::pick(randompools::middleNames(), &second));
    EXPECT_EQ(patient.ident(), generatePatientRandomIdent(&second));
    EXPECT_EQ(patient.birthDate(), generatePatientRandomDate(&second));
    // bounded leaves its upper limit out, so 40U gives 0 to 39 and the greatest height is 189.
    EXPECT_EQ(patient.height(), 150 + static_cast<int>(second.bounded(40U)));
    EXPECT_EQ(patient.weight(), 65 + static_cast<int>(second.bounded(55U)));
    QStringList medicines;
    // Each medicine is a separate draw from the full pool, so one substance can appear twice. The
    // three draws come last, after height and weight.
    for (int i = 0; i < 3; ++i)
        medicines.append(randompools::pick(randompools::substances(), &second));
    EXPECT_EQ(patient.medication(), medicines.join(QLatin1Char(',')));
}
