/*
 * Takes the base service through open, transaction calls, look-ups, inserts, removals and close,
 * and pins what comes back from each kind of call. isOpen() stays false even after open(), so the
 * later answers are those of a service that is not open. One non-null id and one short text serve
 * as arguments nearly throughout, which lets a returned row be told apart as a default one or as
 * the one passed in. The SQL connection names taken before the service is built are compared again
 * after close().
 */
#include <gtest/gtest.h>

#include "database/ecgdatabaseservice.h"

#include <QSqlDatabase>

// The base answers every operation without any database work: nothing is
// registered with the SQL module, and rows come back as the table of answers
// says (default rows, the row as given, empty lists, false, 0).
TEST(ECGDatabaseService, BaseAnswersHarmlessly)
{
    // A snapshot rather than an empty list is the yardstick, since other code in the same process
    // may already have registered connections.
    const QStringList connectionsBefore = QSqlDatabase::connectionNames();
    ECGDatabaseService service;
    const QUuid id = QUuid::createUuid();
    const QString text = QStringLiteral("x");

    service.open();
    EXPECT_FALSE(service.isOpen());
    EXPECT_FALSE(service.transaction());
    EXPECT_FALSE(service.commit());
    // There is no result to check here; the call only has to return, with no transaction begun.
    service.rollback();

    // A default-constructed QUuid is null, so a null Id marks a default row; the id asked for is
    // not null and would show if it were copied into the answer.
    EXPECT_TRUE(service.getOrganization(id).Id.isNull());
    EXPECT_TRUE(service.getOrganization(text).Id.isNull());
    EXPECT_TRUE(service.getAllOrganizations().isEmpty());
    EXPECT_TRUE(service.getDeviceModel(id).Id.isNull());
    EXPECT_TRUE(service.getDeviceModel(text).Id.isNull());
    EXPECT_TRUE(service.getAllDeviceModels().isEmpty());
    EXPECT_TRUE(service.getUserAccount(id).Id.isNull());
    EXPECT_TRUE(service.getUserAccount(text).Id.isNull());
    EXPECT_TRUE(service.getAllUserAccounts().isEmpty());
    EXPECT_TRUE(service.getOrganizationDivision(id).Id.isNull());
    EXPECT_TRUE(service.getOrganizationDivision(id, text).Id.isNull());
    EXPECT_TRUE(service.getAllOrganizationDivisions(id).isEmpty());
    EXPECT_TRUE(service.getDevice(id).Id.isNull());
    EXPECT_TRUE(service.getDevice(id, text).Id.isNull());
    // A null id must give an empty list too.
    EXPECT_TRUE(service.getAllDevices(QUuid()).isEmpty());
    EXPECT_EQ(service.getDeviceECGCount(id), 0);
    EXPECT_TRUE(service.getPatient(id).Id.isNull());
    EXPECT_TRUE(service.getPatient(text).Id.isNull());
    EXPECT_TRUE(service.getAllPatients().isEmpty());
    EXPECT_TRUE(service.getMedicalRecord(id).Id.isNull());
    EXPECT_TRUE(service.getAllMedicalRecords(id).isEmpty());
    EXPECT_TRUE(service.getEcg(id).Id.isNull());
    EXPECT_TRUE(service.getEcg(text).Id.isNull());
    EXPECT_TRUE(service.getEcgByImportedChecksum(text).Id.isNull());
    EXPECT_TRUE(service.getAllEcgs(id).isEmpty());
    EXPECT_TRUE(service.getDiagnosis(id).Id.isNull());
    EXPECT_TRUE(service.getDiagnosis(id, id).Id.isNull());
    EXPECT_TRUE(service.getAllDiagnoses(id).isEmpty());
    EXPECT_TRUE(service.getImapMailBox(id).Id.isNull());
    EXPECT_TRUE(service.getImapMailBox(text, text).Id.isNull());
    EXPECT_TRUE(service.getAllImapMailBoxes().isEmpty());
    EXPECT_TRUE(service.getImapMailMessage(id).Id.isNull());
    EXPECT_TRUE(service.getImapMailMessage(id, 1, 2).Id.isNull());
    EXPECT_TRUE(service.getAllImapMailMessages(id).isEmpty());
    EXPECT_TRUE(service.getEcgMetadata(ECGIndex(id, text)).index().isEmpty());
    EXPECT_EQ(service.getECGMetadataCount(ECGFullSearchCriteria()), 0);
    EXPECT_TRUE(service.searchECGMetadata(ECGFullSearchCriteria(), ECGDBMetadataField::Received,
                                          true, 0, -1)
                    .isEmpty());

    // Inserts: the row as given, except models and accounts (a default row).
    DBOrganization organization;
    organization.Id = id;
    EXPECT_EQ(service.insertOrganization(organization).Id, id);
    DBDeviceModel model;
    model.Id = id;
    // The model went in with a non-null id, so a null one here shows that the argument was not
    // handed back, unlike the organisation above.
    EXPECT_TRUE(service.insertDeviceModel(model).Id.isNull());
    DBUserAccount account;
    account.Id = id;
    EXPECT_TRUE(service.insertUserAccount(account).Id.isNull());
    DBOrganizationDivision division;
    division.Id = id;
    EXPECT_EQ(service.insertOrganizationDivision(division).Id, id);
    DBDevice device;
    device.Id = id;
    EXPECT_EQ(service.insertDevice(device).Id, id);
    DBPatient patient;
    patient.Id = id;
    EXPECT_EQ(service.insertPatient(patient).Id, id);
    DBMedicalRecord record;
    record.Id = id;
    EXPECT_EQ(service.insertMedicalRecord(record).Id, id);
    DBEcg ecg;
    ecg.Id = id;
    ecg.Ident = text;
    // Ident is compared instead of Id, which shows that a field besides the id survives the call.
    EXPECT_EQ(service.insertEcg(ecg).Ident, text);
    DBEcgDiagnosis diagnosis;
    diagnosis.Id = id;
    EXPECT_EQ(service.insertDiagnosis(diagnosis).Id, id);
    DBImapMailBox mailBox;
    mailBox.Id = id;
    EXPECT_EQ(service.insertImapMailBox(mailBox).Id, id);
    DBImapMailMessage message;
    message.Id = id;
    EXPECT_EQ(service.insertImapMailMessage(message).Id, id);

    // This id is the one just given to the inserts, yet removal still answers false: a row handed
    // back by an insert does not become one that can be removed.
    EXPECT_FALSE(service.removeOrganization(id));
    EXPECT_FALSE(service.removeDeviceModel(id));
    EXPECT_FALSE(service.removeUserAccount(id));
    EXPECT_FALSE(service.removeOrganizationDivision(id));
    EXPECT_FALSE(service.removeDevice(id));
    EXPECT_FALSE(service.removePatient(id));
    EXPECT_FALSE(service.removeMedicalRecord(id));
    EXPECT_FALSE(service.removeEcg(id));
    EXPECT_FALSE(service.removeDiagnosis(id));
    EXPECT_FALSE(service.removeImapMailBox(id));
    EXPECT_FALSE(service.removeImapMailMessage(id));

    service.close();
    EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
}
