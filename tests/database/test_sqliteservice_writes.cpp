/*
 * Checks what the service's insert, get, remove and transaction calls leave behind in an SQLite
 * database. Work on the service goes through call as a lambda, while raw columns are read past the
 * service with sql, so a wrong stored form cannot hide behind a matching conversion on the way
 * back. One insert method both creates and updates: a null Id in the row asks for a new one. A
 * refused insert shows as a null Id in the returned row plus a line in the captured log.
 */
#include "support/databaseservicefixture.h"

namespace {

class ServiceWrites : public DatabaseServiceFixture
{
protected:
    void SetUp() override
    {
        DatabaseServiceFixture::SetUp();
        openService();
    }
};

} // namespace

TEST_F(ServiceWrites, NullIdGetsANewIdAndASecondInsertUpdates)
{
    const DBOrganization first = call([this] {
        DBOrganization row;
        row.OrganizationName = QStringLiteral("Первая");
        return m_service->insertOrganization(row);
    });
    ASSERT_FALSE(first.Id.isNull());
    const DBOrganization second = call([this, first] {
        DBOrganization row = first;
        row.OrganizationName = QStringLiteral("Вторая");
        return m_service->insertOrganization(row);
    });
    EXPECT_EQ(second.Id, first.Id);
    // The count of 1 tells an update from a second insert: both would return an Id, but a second
    // insert would leave 2 rows.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Organization")).toInt(), 1);
    const DBOrganization stored = call([this, first] { return m_service->getOrganization(first.Id); });
    EXPECT_EQ(stored.OrganizationName, QStringLiteral("Вторая"));
    // Keys are stored in the braced lower-case text form.
    EXPECT_EQ(sql(QStringLiteral("SELECT Id FROM Organization")).toString(), first.Id.toString());
    // A null text is stored as NULL, an empty one as the empty text.
    EXPECT_EQ(sql(QStringLiteral("SELECT typeof(ExternalSystemId) FROM Organization")).toString(),
              QStringLiteral("null"));
    call([this, first] {
        DBOrganization row = first;
        row.ExternalSystemId = QStringLiteral("");
        m_service->insertOrganization(row);
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT typeof(ExternalSystemId) FROM Organization")).toString(),
              QStringLiteral("text"));
}

TEST_F(ServiceWrites, ModelUnderAStoredNameFailsAndKeepsItsNullId)
{
    LogCapture log;
    // The Id given by the first insert is dropped and row keeps its null one, so the second call
    // is another insert with the same name, not an update.
    const DBDeviceModel refused = call([this] {
        DBDeviceModel row;
        row.ModelName = QStringLiteral("Квоникс");
        m_service->insertDeviceModel(row);
        return m_service->insertDeviceModel(row);
    });
    EXPECT_TRUE(refused.Id.isNull());
    EXPECT_EQ(log.lines().filter(QStringLiteral("failed to insert new model : ")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("UNIQUE constraint failed")));
    // Names that differ in letter case only are different keys.
    const DBDeviceModel other = call([this] {
        DBDeviceModel row;
        row.ModelName = QStringLiteral("квоникс");
        return m_service->insertDeviceModel(row);
    });
    EXPECT_FALSE(other.Id.isNull());
}

TEST_F(ServiceWrites, UpdatesKeepTheColumnsTheirStatementsLeaveOut)
{
    // The second graph supplies keys that really exist. An update that tried to write them would
    // pass the foreign keys, so an unchanged column below means that the statement leaves it out.
    const StoredGraph g = call([this] { return storeGraph(m_service, QStringLiteral("1")); });
    const StoredGraph h = call([this] { return storeGraph(m_service, QStringLiteral("2")); });
    ASSERT_FALSE(g.ecg.Id.isNull());
    ASSERT_FALSE(h.ecg.Id.isNull());

    call([this, g, h] {
        DBUserAccount account = g.account;
        account.OrganizationId = h.organization.Id;
        account.FullName = QStringLiteral("Новое имя");
        // Each block changes at least one column that must stay and one that must move. The moved
        // one proves that the update ran at all; without it, an update that did nothing would
        // pass.
        EXPECT_EQ(m_service->insertUserAccount(account).Id, g.account.Id);
        const DBUserAccount storedAccount = m_service->getUserAccount(g.account.Id);
        EXPECT_EQ(storedAccount.OrganizationId, g.organization.Id);
        EXPECT_EQ(storedAccount.FullName, QStringLiteral("Новое имя"));

        DBOrganizationDivision division = g.division;
        division.OrganizationId = h.organization.Id;
        division.DivisionPhone = QStringLiteral("123");
        m_service->insertOrganizationDivision(division);
        const DBOrganizationDivision storedDivision = m_service->getOrganizationDivision(g.division.Id);
        EXPECT_EQ(storedDivision.OrganizationId, g.organization.Id);
        EXPECT_EQ(storedDivision.DivisionPhone, QStringLiteral("123"));

        DBEcg ecg = g.ecg;
        ecg.ImportedFileChecksum = QStringLiteral("changed");
        ecg.Ident = QStringLiteral("K-new");
        m_service->insertEcg(ecg);
        const DBEcg storedEcg = m_service->getEcg(g.ecg.Id);
        EXPECT_EQ(storedEcg.ImportedFileChecksum, QStringLiteral("md51"));
        EXPECT_EQ(storedEcg.Ident, QStringLiteral("K-new"));

        DBEcgDiagnosis diagnosis;
        diagnosis.EcgId = g.ecg.Id;
        diagnosis.AuthorId = g.account.Id;
        diagnosis.Written = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
        diagnosis.Diagnosis = QStringLiteral("Норма");
        // The result is assigned back to pick up the new Id. Without it, moved would carry a null
        // Id and the second call would insert instead of update.
        diagnosis = m_service->insertDiagnosis(diagnosis);
        // A failed ASSERT returns from the lambda only, which must therefore return void; the
        // message part below is then skipped.
        ASSERT_FALSE(diagnosis.Id.isNull());
        DBEcgDiagnosis moved = diagnosis;
        moved.EcgId = h.ecg.Id;
        moved.AuthorId = h.account.Id;
        moved.Diagnosis = QStringLiteral("Синусовый ритм");
        m_service->insertDiagnosis(moved);
        const DBEcgDiagnosis storedDiagnosis = m_service->getDiagnosis(diagnosis.Id);
        EXPECT_EQ(storedDiagnosis.EcgId, g.ecg.Id);
        EXPECT_EQ(storedDiagnosis.AuthorId, g.account.Id);
        EXPECT_EQ(storedDiagnosis.Diagnosis, QStringLiteral("Синусовый ритм"));
        EXPECT_EQ(m_service->getDiagnosis(g.ecg.Id, g.account.Id).Id, diagnosis.Id);

        DBImapMailMessage message;
        message.MailBoxFromId = QUuid::createUuid();
        message.MailBoxToId = QUuid::createUuid();
        message.MessageUidValidity = 7;
        message.MessageUid = 8;
        message.Received = QDateTime(QDate(2024, 1, 1), QTime(0, 0, 1));
        message.Subject = QStringLiteral("ЭКГ");
        message = m_service->insertImapMailMessage(message);
        DBImapMailMessage changed = message;
        // Of the three values changed here only Processed reaches the row: MessageUid is sent as
        // 99 and stays 8, and Subject keeps its first text.
        changed.Subject = QStringLiteral("other");
        changed.MessageUid = 99;
        changed.Processed = 1;
        m_service->insertImapMailMessage(changed);
        const DBImapMailMessage storedMessage = m_service->getImapMailMessage(message.Id);
        EXPECT_EQ(storedMessage.Subject, QStringLiteral("ЭКГ"));
        EXPECT_EQ(storedMessage.MessageUid, 8);
        EXPECT_EQ(storedMessage.Processed, 1);
    });
}

TEST_F(ServiceWrites, EcgKeysAndDatesFollowTheirStoredForms)
{
    // This test stores a single ECG, so the queries on Ecg need no WHERE; the refused inserts
    // below must add no row for that to hold.
    const StoredGraph g = call([this] { return storeGraph(m_service, QStringLiteral("1")); });
    // No owner: NULL, and the foreign key lets it pass.
    EXPECT_EQ(sql(QStringLiteral("SELECT typeof(CurrentOwnerId) || typeof(LastAssigned) FROM Ecg"))
                  .toString(),
              QStringLiteral("nullnull"));
    // Dates are kept as text, year first and with a space before the time, which makes text order
    // the same as time order.
    EXPECT_EQ(sql(QStringLiteral("SELECT Received FROM Ecg")).toString(),
              QStringLiteral("2024-02-03 10:20:30"));

    LogCapture log;
    call([this, g] {
        // The first three copies lose their Id, which makes the call an insert, and one required
        // value, so the refusal can be laid to that value.
        DBEcg noAuthor = g.ecg;
        noAuthor.Id = QUuid();
        // The author goes in as text even when null, so the foreign key is checked and finds no
        // account. The missing owner above goes in as NULL, which a foreign key does not check.
        noAuthor.AuthorId = QUuid();
        EXPECT_TRUE(m_service->insertEcg(noAuthor).Id.isNull()) << "null author is the null text";

        DBEcg noAcquired = g.ecg;
        noAcquired.Id = QUuid();
        noAcquired.Acquired = QDateTime();
        EXPECT_TRUE(m_service->insertEcg(noAcquired).Id.isNull());

        DBEcg noFile = g.ecg;
        noFile.Id = QUuid();
        noFile.StorageFilePath = QString();
        EXPECT_TRUE(m_service->insertEcg(noFile).Id.isNull());

        // This copy keeps its Id and so updates the stored row; it adds no failure to the three
        // counted below.
        DBEcg owned = g.ecg;
        owned.CurrentOwnerId = g.account.Id;
        owned.LastAssigned = QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7));
        EXPECT_EQ(m_service->insertEcg(owned).Id, g.ecg.Id);
    });
    EXPECT_EQ(log.lines().filter(QStringLiteral("failed to insert new ecg : ")).size(), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("FOREIGN KEY constraint failed")));
    EXPECT_TRUE(log.contains(QStringLiteral("NOT NULL constraint failed: Ecg.Acquired")));
    // In SQL a NULL on either side makes the whole joined text NULL, so this one comparison covers
    // both columns.
    EXPECT_EQ(sql(QStringLiteral("SELECT CurrentOwnerId || ' ' || LastAssigned FROM Ecg")).toString(),
              g.account.Id.toString() + QStringLiteral(" 2024-03-04 05:06:07"));
}

TEST_F(ServiceWrites, SchemaKeysAreEnforcedThroughTheService)
{
    const StoredGraph g = call([this] { return storeGraph(m_service, QStringLiteral("1")); });
    LogCapture log;
    call([this, g] {
        DBDevice orphan;
        orphan.OrganizationDivisionId = QUuid::createUuid();
        orphan.DeviceSerial = QStringLiteral("X");
        EXPECT_TRUE(m_service->insertDevice(orphan).Id.isNull());

        DBDevice sameSerial = g.device;
        // With the old Id the call would update the same row and break no key; the null Id makes
        // it a rival row with the same serial.
        sameSerial.Id = QUuid();
        EXPECT_TRUE(m_service->insertDevice(sameSerial).Id.isNull());
        // Serials that differ in case count as different. This needs an upper-case letter in the
        // serial that storeGraph gives: for digits alone toLower changes nothing and the insert
        // would be refused again.
        sameSerial.DeviceSerial = g.device.DeviceSerial.toLower();
        EXPECT_FALSE(m_service->insertDevice(sameSerial).Id.isNull());

        DBUserAccount sameAccount = g.account;
        sameAccount.Id = QUuid();
        EXPECT_TRUE(m_service->insertUserAccount(sameAccount).Id.isNull());

        DBOrganizationDivision sameDivision = g.division;
        sameDivision.Id = QUuid();
        EXPECT_TRUE(m_service->insertOrganizationDivision(sameDivision).Id.isNull());

        DBEcgDiagnosis diagnosis;
        diagnosis.EcgId = g.ecg.Id;
        diagnosis.AuthorId = g.account.Id;
        diagnosis.Written = QDateTime::currentDateTime();
        diagnosis.Diagnosis = QStringLiteral("a");
        EXPECT_FALSE(m_service->insertDiagnosis(diagnosis).Id.isNull());
        EXPECT_TRUE(m_service->insertDiagnosis(diagnosis).Id.isNull()) << "one per ECG and author";

        DBOrganization unnamed;
        EXPECT_TRUE(m_service->insertOrganization(unnamed).Id.isNull());
    });
    // Two of the three device inserts fail, the orphan and the repeated serial; the lower-case
    // serial is accepted and logs nothing.
    EXPECT_EQ(log.lines().filter(QStringLiteral("failed to insert new device : ")).size(), 2);
    EXPECT_EQ(log.lines().filter(QStringLiteral("failed to insert new user : ")).size(), 1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("failed to insert new division : ")).size(), 1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("failed to insert new organization : ")).size(), 1);
    // The diagnosis line is the error alone.
    EXPECT_EQ(log.lines().filter(QStringLiteral("UNIQUE constraint failed: EcgDiagnosis")).size(), 1);
}

TEST_F(ServiceWrites, DeletingAPatientTakesItsRecordsEcgsAndDiagnosesOnly)
{
    // The second graph is the control. Removing the first patient must take MedicalRecord and Ecg
    // from 2 rows to 1 and EcgDiagnosis from 1 to 0, and leave 2 in the five tables of the second
    // loop.
    const StoredGraph g = call([this] { return storeGraph(m_service, QStringLiteral("1")); });
    const StoredGraph other = call([this] { return storeGraph(m_service, QStringLiteral("2")); });
    call([this, g] {
        DBEcgDiagnosis diagnosis;
        diagnosis.EcgId = g.ecg.Id;
        diagnosis.AuthorId = g.account.Id;
        diagnosis.Written = QDateTime::currentDateTime();
        diagnosis.Diagnosis = QStringLiteral("Норма");
        m_service->insertDiagnosis(diagnosis);
    });
    LogCapture log;
    EXPECT_TRUE(call([this, g] { return m_service->removePatient(g.patient.Id); }));
    EXPECT_TRUE(log.lines().isEmpty());

    for (const char* table : {"MedicalRecord", "Ecg"})
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 1)
            << table;
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM EcgDiagnosis")).toInt(), 0);
    for (const char* table : {"Organization", "UserAccount", "OrganizationDivision", "Device",
                              "DeviceModel"})
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 2)
            << table;
    EXPECT_EQ(sql(QStringLiteral("SELECT Id FROM Ecg")).toString(), other.ecg.Id.toString());

    // Deleting the device takes the other ECG; removing an unknown Id is no
    // failure and logs nothing.
    EXPECT_TRUE(call([this, other] { return m_service->removeDevice(other.device.Id); }));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(), 0);
    const QUuid unknown = QUuid::createUuid();
    const bool removedAll = call([this, unknown] {
        return m_service->removeOrganization(unknown) && m_service->removeDeviceModel(unknown)
            && m_service->removeUserAccount(unknown) && m_service->removeOrganizationDivision(unknown)
            && m_service->removeDevice(unknown) && m_service->removePatient(unknown)
            && m_service->removeMedicalRecord(unknown) && m_service->removeEcg(unknown)
            && m_service->removeDiagnosis(unknown) && m_service->removeImapMailBox(unknown)
            && m_service->removeImapMailMessage(unknown);
    });
    EXPECT_TRUE(removedAll);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('|').toStdString();
}

TEST_F(ServiceWrites, TransactionsCommitAndRollBack)
{
    EXPECT_TRUE(call([this] {
        // Without an open transaction the insert would take effect at once and the rollback would
        // undo nothing, so the test gives up here.
        if (!m_service->transaction())
            return false;
        DBOrganization row;
        row.OrganizationName = QStringLiteral("rolled back");
        m_service->insertOrganization(row);
        m_service->rollback();
        return true;
    }));
    // Zero rows also means that insertOrganization does not commit by itself inside an open
    // transaction.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Organization")).toInt(), 0);
    EXPECT_TRUE(call([this] {
        m_service->transaction();
        DBOrganization row;
        row.OrganizationName = QStringLiteral("kept");
        m_service->insertOrganization(row);
        return m_service->commit();
    }));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Organization")).toInt(), 1);
    // A commit that does not happen says so: here no transaction is open.
    EXPECT_FALSE(call([this] { return m_service->commit(); }));
}
