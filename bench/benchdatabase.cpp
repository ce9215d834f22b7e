/*
 * Fills a database with repeatable test ECGs, working from parent rows to child rows. Each insert
 * returns the stored row, whose Id the following rows refer to. All random values come from one
 * generator in a fixed order, so adding, removing or moving a draw changes the data after it.
 */
#include "benchdatabase.h"

#include "database/randombrowserrowvalues.h"
#include "database/sqliteecgdatabaseservice.h"

#include <QRandomGenerator>

namespace bench {

QList<QUuid> fillDatabase(
    SQLiteECGDatabaseService& s, int ecgCount,
    const std::function<void(int index, const DBPatient& patient, const DBEcg& ecg)>& written)
{
    constexpr int DeviceCount = 100;
    QRandomGenerator generator(ecgCount);
    s.transaction();
    DBOrganization organization;
    organization.OrganizationName = QStringLiteral("Организация");
    // The returned row replaces the local one because its Id is needed below.
    organization = s.insertOrganization(organization);
    DBUserAccount account;
    account.OrganizationId = organization.Id;
    account.AccountName = QStringLiteral("doctor");
    account.FullName = QStringLiteral("Доктор");
    account = s.insertUserAccount(account);
    DBOrganizationDivision division;
    division.OrganizationId = organization.Id;
    division.DivisionName = QStringLiteral("Отделение");
    division = s.insertOrganizationDivision(division);
    DBDeviceModel model;
    model.ModelName = QStringLiteral("Квоникс");
    model = s.insertDeviceModel(model);
    QList<QUuid> devices;
    for (int i = 0; i < DeviceCount; ++i) {
        DBDevice device;
        device.OrganizationDivisionId = division.Id;
        device.DeviceModelId = model.Id;
        device.DeviceSerial = QStringLiteral("C02%1").arg(1000000 + i);
        devices.append(s.insertDevice(device).Id);
    }
    // Declared outside the loop so that one patient serves four ECGs in a row: ten ECGs give three
    // patients, made at 0, 4 and 8.
    DBPatient patient;
    for (int i = 0; i < ecgCount; ++i) {
        if (i % 4 == 0) {
            // The name must have at least three parts separated by spaces, as they are taken by
            // index.
            const QStringList name = RandomBrowserRowValues::fullName(&generator).split(' ');
            patient = DBPatient();
            patient.FamilyName = name.at(0);
            patient.GivenName = name.at(1);
            patient.MiddleName = name.at(2);
            patient.Ident = QString::number(generator.bounded(246800000U));
            // Days stop at 28, so the date exists in every month. For i = 40 it is 13 May.
            patient.BirthDate
                = QDate(1940 + static_cast<int>(generator.bounded(60U)), 1 + i % 12, 1 + i % 28);
            patient = s.insertPatient(patient);
        }
        DBMedicalRecord record;
        record.PatientId = patient.Id;
        record.OrganizationId = organization.Id;
        record.AuthorId = account.Id;
        record = s.insertMedicalRecord(record);
        DBEcg ecg;
        ecg.OrganizationId = organization.Id;
        ecg.MedicalRecordId = record.Id;
        ecg.DeviceId = devices.at(i % DeviceCount);
        ecg.AuthorId = account.Id;
        // Device number, then a hexadecimal count within that device. For i = 1234 these are
        // 1000034 and 00000c, so no two ECGs share an identifier.
        ecg.Ident = QStringLiteral("C02%1%2")
                        .arg(1000000 + i % DeviceCount)
                        .arg(i / DeviceCount, 6, 16, QLatin1Char('0'));
        // The long long factor keeps the product from overflowing an int at large counts.
        ecg.Acquired = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(i * 600LL);
        ecg.Received = ecg.Acquired.addSecs(60);
        ecg.CableType = ECGCableTypes::TenWire;
        ecg.LeadSystem = ECGLeadSystems::Standard;
        ecg.OriginalFileName = QStringLiteral("record.iecg");
        ecg.StorageFilePath = QStringLiteral("ECGS/%1.iecg").arg(i);
        // A 64-bit number fills at most 16 hexadecimal digits, so the left half of the 32 is
        // zeros.
        ecg.ImportedFileChecksum
            = QStringLiteral("%1").arg(generator.generate64(), 32, 16, QLatin1Char('0'));
        s.insertEcg(ecg);
        // Called while the transaction is still open, before the commit below.
        if (written)
            written(i, patient, ecg);
    }
    s.commit();
    return devices;
}

} // namespace bench
