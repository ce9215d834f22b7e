/*
 * Checks the service's look-ups by Id, by name and by other keys against a small graph of linked
 * rows that the fixture stores before each test. Calls to the service are passed through call,
 * while sql changes the tables directly, to create rows and values the service itself would not
 * write. A look-up that finds nothing returns a default row, so a null Id means "not found"
 * throughout. LogCapture shows which calls failed, as opposed to merely finding nothing.
 */
#include "support/databaseservicefixture.h"

#include <QBuffer>

namespace {

// Gives each test an open service and one stored graph made with the suffix "1", which is why the
// tests look for keys such as K1, P1, C021, doctor1 and md51.
class ServiceLookUps : public DatabaseServiceFixture
{
protected:
    void SetUp() override
    {
        DatabaseServiceFixture::SetUp();
        m_console.open(QIODevice::WriteOnly);
        // Set before the service is opened, so that the buffer is already in place during the
        // opening.
        m_service->setConsoleOutputForTesting(&m_console);
        openService();
        m_graph = call([this] { return storeGraph(m_service, QStringLiteral("1")); });
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on
        // the graph being stored.
        ASSERT_FALSE(m_graph.ecg.Id.isNull());
    }
    void TearDown() override
    {
        // Runs while m_console still exists. Members of this class are destroyed before those of
        // the base class, so leaving the clean-up to destructors would end the buffer first.
        DatabaseServiceFixture::TearDown();
        m_service = nullptr;
    }

    // The service holds a pointer to this buffer, so it must live as long as the service may write
    // to it.
    QBuffer m_console;
    // The rows as the inserts returned them, with their Ids filled in.
    StoredGraph m_graph;
};

} // namespace

// Every statement runs against the rows the inserts wrote and finds them by
// each of its keys.
TEST_F(ServiceLookUps, EveryLookUpFindsTheStoredRows)
{
    const StoredGraph g = m_graph;
    // Adds a mail box, a message and a diagnosis, which the look-ups below need besides the stored
    // graph, and returns the rows with their Ids.
    const auto mail = call([this] {
        DBImapMailBox box;
        box.Domain = QStringLiteral("Почта.РФ");
        box.MailBox = QStringLiteral("ЭКГ");
        // The returned row replaces the local one because it carries the Id, which the message
        // needs for both of its mail box keys.
        box = m_service->insertImapMailBox(box);
        DBImapMailMessage message;
        message.MailBoxFromId = box.Id;
        message.MailBoxToId = box.Id;
        // The validity and the uid differ on purpose: the case that asks for 4 and 3 instead of 3
        // and 4 would find the message if the two were mixed up or equal.
        message.MessageUidValidity = 3;
        message.MessageUid = 4;
        message.Received = QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3));
        message.Subject = QStringLiteral("s");
        message.Processed = 1;
        message = m_service->insertImapMailMessage(message);
        DBEcgDiagnosis diagnosis;
        diagnosis.EcgId = m_graph.ecg.Id;
        diagnosis.AuthorId = m_graph.account.Id;
        diagnosis.Written = QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3));
        diagnosis.Diagnosis = QStringLiteral("Норма");
        diagnosis = m_service->insertDiagnosis(diagnosis);
        return std::make_tuple(box, message, diagnosis);
    });
    const DBImapMailBox box = std::get<0>(mail);
    const DBImapMailMessage message = std::get<1>(mail);
    const DBEcgDiagnosis diagnosis = std::get<2>(mail);

    // Created after the inserts, so the check for an empty log covers the look-ups alone.
    LogCapture log;
    // Each case reduces a look-up to the Id of the row found, so that hits and misses are compared
    // in the same way; the name appears in the failure message.
    struct Case {
        const char* name;
        std::function<QUuid(SQLiteECGDatabaseService*)> found;
        QUuid expected;
    };
    // For lists, value(0) returns a default row when the list is empty, so a missing row shows as
    // a null Id and not as an access out of range. A null Id means different things to the list
    // calls: getAllDevices then returns devices without regard to division, while getAllEcgs finds
    // nothing. Several names are given in another letter case than the stored ones.
    const Case cases[] = {
        {"organization by id", [&](auto* s) { return s->getOrganization(g.organization.Id).Id; }, g.organization.Id},
        {"organization by name", [&](auto* s) { return s->getOrganization(QStringLiteral("ОРГАНИЗАЦИЯ 1")).Id; }, g.organization.Id},
        {"organizations", [&](auto* s) { return s->getAllOrganizations().value(0).Id; }, g.organization.Id},
        {"model by id", [&](auto* s) { return s->getDeviceModel(g.model.Id).Id; }, g.model.Id},
        {"model by name", [&](auto* s) { return s->getDeviceModel(QStringLiteral("мОДЕЛЬ 1")).Id; }, g.model.Id},
        {"models", [&](auto* s) { return s->getAllDeviceModels().value(0).Id; }, g.model.Id},
        {"user by id", [&](auto* s) { return s->getUserAccount(g.account.Id).Id; }, g.account.Id},
        {"user by name", [&](auto* s) { return s->getUserAccount(QStringLiteral("DOCTOR1")).Id; }, g.account.Id},
        {"users", [&](auto* s) { return s->getAllUserAccounts().value(0).Id; }, g.account.Id},
        {"division by id", [&](auto* s) { return s->getOrganizationDivision(g.division.Id).Id; }, g.division.Id},
        {"division by name", [&](auto* s) { return s->getOrganizationDivision(g.organization.Id, QStringLiteral("отделение 1")).Id; }, g.division.Id},
        {"divisions", [&](auto* s) { return s->getAllOrganizationDivisions(g.organization.Id).value(0).Id; }, g.division.Id},
        {"device by id", [&](auto* s) { return s->getDevice(g.device.Id).Id; }, g.device.Id},
        {"device by serial", [&](auto* s) { return s->getDevice(g.division.Id, QStringLiteral("c021")).Id; }, g.device.Id},
        {"devices of division", [&](auto* s) { return s->getAllDevices(g.division.Id).value(0).Id; }, g.device.Id},
        {"all devices", [&](auto* s) { return s->getAllDevices(QUuid()).value(0).Id; }, g.device.Id},
        {"patient by id", [&](auto* s) { return s->getPatient(g.patient.Id).Id; }, g.patient.Id},
        {"patient by ident", [&](auto* s) { return s->getPatient(QStringLiteral("p1")).Id; }, g.patient.Id},
        {"patients", [&](auto* s) { return s->getAllPatients().value(0).Id; }, g.patient.Id},
        {"record by id", [&](auto* s) { return s->getMedicalRecord(g.record.Id).Id; }, g.record.Id},
        {"records", [&](auto* s) { return s->getAllMedicalRecords(g.organization.Id).value(0).Id; }, g.record.Id},
        {"ecg by id", [&](auto* s) { return s->getEcg(g.ecg.Id).Id; }, g.ecg.Id},
        {"ecg by ident", [&](auto* s) { return s->getEcg(QStringLiteral("K1")).Id; }, g.ecg.Id},
        {"ecg by checksum", [&](auto* s) { return s->getEcgByImportedChecksum(QStringLiteral("md51")).Id; }, g.ecg.Id},
        {"ecgs", [&](auto* s) { return s->getAllEcgs(g.organization.Id).value(0).Id; }, g.ecg.Id},
        {"diagnosis by id", [&](auto* s) { return s->getDiagnosis(diagnosis.Id).Id; }, diagnosis.Id},
        {"diagnosis by ecg and author", [&](auto* s) { return s->getDiagnosis(g.ecg.Id, g.account.Id).Id; }, diagnosis.Id},
        {"diagnoses", [&](auto* s) { return s->getAllDiagnoses(QUuid()).value(0).Id; }, diagnosis.Id},
        {"mail box by id", [&](auto* s) { return s->getImapMailBox(box.Id).Id; }, box.Id},
        {"mail box by name", [&](auto* s) { return s->getImapMailBox(QStringLiteral("почта.рф"), QStringLiteral("экг")).Id; }, box.Id},
        {"mail boxes", [&](auto* s) { return s->getAllImapMailBoxes().value(0).Id; }, box.Id},
        {"message by id", [&](auto* s) { return s->getImapMailMessage(message.Id).Id; }, message.Id},
        {"message by uid", [&](auto* s) { return s->getImapMailMessage(box.Id, 3, 4).Id; }, message.Id},
        {"messages", [&](auto* s) { return s->getAllImapMailMessages(box.Id).value(0).Id; }, message.Id},
        // Misses: other keys find nothing.
        {"other division's devices", [&](auto* s) { return s->getAllDevices(QUuid::createUuid()).value(0).Id; }, QUuid()},
        {"message by swapped uid", [&](auto* s) { return s->getImapMailMessage(box.Id, 4, 3).Id; }, QUuid()},
        {"ecgs of the null organisation", [&](auto* s) { return s->getAllEcgs(QUuid()).value(0).Id; }, QUuid()},
        {"unknown checksum", [&](auto* s) { return s->getEcgByImportedChecksum(QStringLiteral("md5")).Id; }, QUuid()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call([this, &c] { return c.found(m_service); }), c.expected) << c.name;
    // The four misses at the end of the table are included, so a look-up without a result must not
    // be logged as a failure.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('|').toStdString();

    // Whole rows come back field for field.
    const DBPatient patient = call([this, g] { return m_service->getPatient(g.patient.Id); });
    EXPECT_EQ(patient.FamilyName, g.patient.FamilyName);
    EXPECT_EQ(patient.BirthDate, QDate(1960, 5, 17));
    EXPECT_TRUE(patient.Address.isEmpty());
    const DBMedicalRecord record = call([this, g] { return m_service->getMedicalRecord(g.record.Id); });
    EXPECT_EQ(record.PatientId, g.patient.Id);
    EXPECT_EQ(record.AuthorId, g.account.Id);
    EXPECT_EQ(record.Created, g.record.Created);
    const DBEcg ecg = call([this, g] { return m_service->getEcg(g.ecg.Id); });
    // Date-times are stored to whole seconds, so these comparisons hold only as long as the
    // graph's values carry no milliseconds.
    EXPECT_EQ(ecg.Acquired, g.ecg.Acquired);
    EXPECT_EQ(ecg.Received, g.ecg.Received);
    // A date-time without a value reads as an invalid QDateTime and, below, an owner without a
    // value as a null Id.
    EXPECT_FALSE(ecg.LastAssigned.isValid());
    EXPECT_EQ(ecg.CableType, ECGCableTypes::TenWire);
    EXPECT_EQ(ecg.LeadSystem, ECGLeadSystems::Standard);
    EXPECT_EQ(ecg.StorageFilePath, g.ecg.StorageFilePath);
    EXPECT_TRUE(ecg.CurrentOwnerId.isNull());
    const DBImapMailMessage storedMessage = call([this, message] { return m_service->getImapMailMessage(message.Id); });
    EXPECT_EQ(storedMessage.MessageUid, 4);
    EXPECT_EQ(storedMessage.Processed, 1);
    EXPECT_EQ(call([this, g] { return m_service->getDeviceECGCount(g.device.Id); }), 1);
    EXPECT_EQ(call([this] { return m_service->getDeviceECGCount(QUuid::createUuid()); }), 0);
}

TEST_F(ServiceLookUps, KeysMatchOnlyInTheirStoredForm)
{
    // A row written by other software with an unbraced, upper-case key.
    const QUuid foreign = QUuid::createUuid();
    // Ids are compared as text in SQL, and the service looks for the braced, lower-case form. This
    // spelling names the same QUuid but is a different string.
    const QString unbraced = foreign.toString(QUuid::WithoutBraces).toUpper();
    sql(QStringLiteral("INSERT INTO Organization(Id,OrganizationName) VALUES('%1','Чужая')").arg(unbraced));
    // The look-up by Id misses the row, yet the list below contains it with the right Id, because
    // reading turns the text into a QUuid and accepts either spelling.
    EXPECT_TRUE(call([this, foreign] { return m_service->getOrganization(foreign).Id.isNull(); }));
    const QList<DBOrganization> all = call([this] { return m_service->getAllOrganizations(); });
    // One organization comes from the fixture and one from the insert above. The test does not
    // depend on their order.
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all.at(0).Id == foreign || all.at(1).Id == foreign);
}

TEST_F(ServiceLookUps, NamesIgnoreCaseForCyrillicButNotBlanksIdentsAreExact)
{
    const StoredGraph g = m_graph;
    // Patient idents ignore case too: "p1" finds P1. The exact match applies to the ECG ident and
    // the checksum, where "k1" and "MD51" find nothing below.
    EXPECT_EQ(call([this] { return m_service->getPatient(QStringLiteral("p1")).Id; }), g.patient.Id);
    // SQLite's own lower() and NOCASE fold only ASCII letters by default, so a match on Cyrillic
    // names needs case folding beyond those two.
    EXPECT_EQ(call([this] { return m_service->getDeviceModel(QStringLiteral("МОДЕЛЬ 1")).Id; }),
              g.model.Id);
    // The trailing blank is part of the name and is not trimmed away.
    EXPECT_TRUE(
        call([this] { return m_service->getDeviceModel(QStringLiteral("МОДЕЛЬ 1 ")).Id.isNull(); }));
    // The percent sign is an ordinary character here. Taken as a LIKE pattern, this text would
    // find the stored model.
    EXPECT_TRUE(call([this] { return m_service->getDeviceModel(QStringLiteral("МОДЕЛЬ%")).Id.isNull(); }));
    EXPECT_TRUE(call([this] { return m_service->getEcg(QStringLiteral("k1")).Id.isNull(); }));
    EXPECT_TRUE(
        call([this] { return m_service->getEcgByImportedChecksum(QStringLiteral("MD51")).Id.isNull(); }));
}

// The imported-file look-up finds a row by the checksum of the file it came
// from, else by the digest of its current record file (a copy of a stored
// file); a row imported from the file comes before one whose file it copies.
TEST_F(ServiceLookUps, ImportedFileLookUpAlsoKnowsTheStoredFilesDigest)
{
    const StoredGraph second = call([this] { return storeGraph(m_service, QStringLiteral("2")); });
    // The first row can now be found by two keys: md51, the checksum of its imported file, and
    // digest1, the digest of its stored file.
    sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = 'digest1' WHERE Ident = 'K1'"));
    // Makes md51 ambiguous on purpose: it is the import checksum of K1 and also the stored file's
    // digest of K2.
    sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = 'md51' WHERE Ident = 'K2'"));
    const auto found = [this](const QString& checksum) {
        return call([this, checksum] { return m_service->getEcgByImportedChecksum(checksum).Id; });
    };
    EXPECT_EQ(found(QStringLiteral("digest1")), m_graph.ecg.Id);
    // Both rows match, and the import checksum takes precedence, so K1 is returned and not K2.
    EXPECT_EQ(found(QStringLiteral("md51")), m_graph.ecg.Id);
    EXPECT_EQ(found(QStringLiteral("md52")), second.ecg.Id);
    // The stored digest is compared exactly, like the import checksum, and a null text finds no
    // row at all.
    EXPECT_TRUE(found(QStringLiteral("DIGEST1")).isNull());
    EXPECT_TRUE(found(QString()).isNull());
}

// A name with a NUL in it is looked up and stored without the NUL: it never
// meets the name it begins with, and no stored name holds one.
TEST_F(ServiceLookUps, NamesLoseTheirNulCharactersBeforeLookUpAndInsert)
{
    const StoredGraph g = m_graph;
    const QChar nul(0);
    const auto patientId = [this](const QString& ident) {
        return call([this, ident] { return m_service->getPatient(ident).Id; });
    };
    const auto deviceId = [this, g](const QString& serial) {
        return call([this, g, serial] { return m_service->getDevice(g.division.Id, serial).Id; });
    };
    const auto accountId = [this](const QString& login) {
        return call([this, login] { return m_service->getUserAccount(login).Id; });
    };
    // Without its NUL the text becomes P1 and finds the stored patient.
    EXPECT_EQ(patientId(QStringLiteral("P") + nul + QStringLiteral("1")), g.patient.Id);
    // Becomes P19, which does not exist yet. If the text were cut at the NUL instead, it would be
    // P1 and wrongly find the first patient. The check has to come before the insert below, which
    // creates P19.
    EXPECT_TRUE(patientId(QStringLiteral("P1") + nul + QStringLiteral("9")).isNull());
    EXPECT_EQ(deviceId(QStringLiteral("C02") + nul + QStringLiteral("1")), g.device.Id);
    EXPECT_TRUE(deviceId(QStringLiteral("C021") + nul + QStringLiteral("X")).isNull());
    EXPECT_TRUE(accountId(QStringLiteral("doctor1") + nul + QStringLiteral("x")).isNull());

    const DBPatient patient = call([this, nul] {
        DBPatient row;
        row.Ident = QStringLiteral("P1") + nul + QStringLiteral("9");
        return m_service->insertPatient(row);
    });
    // The returned row already shows the cleaned ident, so the caller sees what was stored and not
    // what was passed in.
    EXPECT_EQ(patient.Ident, QStringLiteral("P19"));
    const DBDevice device = call([this, g, nul] {
        // Copies the stored device to keep its links to other rows valid; only the Id and the
        // serial are replaced.
        DBDevice row = g.device;
        row.Id = QUuid();
        row.DeviceSerial = QStringLiteral("C021") + nul + QStringLiteral("X");
        return m_service->insertDevice(row);
    });
    EXPECT_FALSE(device.Id.isNull());
    // Reads the column by plain SQL, because a look-up through the service removes the NUL from
    // its key and could not show what the table really holds.
    EXPECT_EQ(sql(QStringLiteral("SELECT Ident FROM Patient WHERE Id = '%1'").arg(patient.Id.toString()))
                  .toString(),
              QStringLiteral("P19"));
    EXPECT_EQ(sql(QStringLiteral("SELECT DeviceSerial FROM Device WHERE Id = '%1'").arg(device.Id.toString()))
                  .toString(),
              QStringLiteral("C021X"));
    EXPECT_NE(patientId(QStringLiteral("P19")), g.patient.Id);
}

TEST_F(ServiceLookUps, StoredValuesOfOtherFormsReadAsTheirDefaults)
{
    const StoredGraph g = m_graph;
    // SQLite does not refuse text in a numeric column of an ordinary table, so such values can be
    // stored. No WHERE is needed, as the fixture wrote a single ECG.
    sql(QStringLiteral("UPDATE Ecg SET HasPacemaker = 2, HasBreaks = 'x', DiagnosisCompletion = "
                       "'soon', CableType = 'ten'"));
    sql(QStringLiteral("UPDATE Patient SET BirthDate = '17.05.1960', Height = 'tall'"));
    const DBEcg ecg = call([this, g] { return m_service->getEcg(g.ecg.Id); });
    // Any number other than 0 counts as true, so 2 does; the text 'x' is no number and reads as
    // false.
    EXPECT_TRUE(ecg.HasPacemaker);
    EXPECT_FALSE(ecg.HasBreaks);
    EXPECT_FALSE(ecg.DiagnosisCompletion.isValid());
    // A text that is no number falls back to NotGiven and is not matched against the names of
    // cable types.
    EXPECT_EQ(ecg.CableType, ECGCableTypes::NotGiven);
    const DBPatient patient = call([this, g] { return m_service->getPatient(g.patient.Id); });
    // Only the stored order of year, month and day is accepted. "17.05.1960" gives an invalid
    // date, and the height 'tall' gives 0.
    EXPECT_FALSE(patient.BirthDate.isValid());
    EXPECT_EQ(patient.Height, 0);
    // An unreadable column affects only its own field; the rest of the row is still returned.
    EXPECT_EQ(patient.FamilyName, QStringLiteral("Иванов"));
}

TEST_F(ServiceLookUps, MissingTablesAreLoggedAndAnswerEmpty)
{
    const StoredGraph g = m_graph;
    // Diagnoses refer to an ECG by EcgId, so their table is dropped before the one they point to.
    sql(QStringLiteral("DROP TABLE EcgDiagnosis"));
    sql(QStringLiteral("DROP TABLE Ecg"));
    // Starts after the tables are dropped, so that it holds only lines from the calls below. Their
    // order decides the indexes checked further down.
    LogCapture log;
    EXPECT_TRUE(call([this, g] { return m_service->getEcg(g.ecg.Id).Id.isNull(); }));
    EXPECT_TRUE(call([this] { return m_service->getEcg(QStringLiteral("K1")).Id.isNull(); }));
    EXPECT_TRUE(call([this] { return m_service->getEcgByImportedChecksum(QStringLiteral("md51")).Id.isNull(); }));
    EXPECT_TRUE(call([this, g] { return m_service->getAllEcgs(g.organization.Id).isEmpty(); }));
    // A failed count by device gives 0, the same as for a device without ECGs, while the metadata
    // count below gives -1. Only the latter lets a caller tell failure from an empty result.
    EXPECT_EQ(call([this, g] { return m_service->getDeviceECGCount(g.device.Id); }), 0);
    EXPECT_EQ(call([this] { return m_service->getECGMetadataCount(ECGFullSearchCriteria()); }), -1);
    // The empty index runs no query; an index with an Id does.
    EXPECT_TRUE(call([this] { return m_service->getEcgMetadata(ECGIndex()).index().isEmpty(); }));
    const QStringList lines = log.lines();
    // Six failed calls give seven lines: the metadata count logs its error and then the SQL text,
    // at indexes 5 and 6. The empty index adds none.
    ASSERT_EQ(lines.size(), 7) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("failed to prepare get ECG by id query:")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("failed to get ecg by ident: ")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("failed to get ecg by checksum: ")));
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("failed to get ecgs: ")));
    EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral("failed to get ecg count by device: ")));
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("build count query failed: ")));
    EXPECT_TRUE(lines.at(6).startsWith(QStringLiteral(" SELECT COUNT(*) AS mcount FROM Ecg AS a1")));
    // The line carries the database's own error text after the fixed prefix.
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("no such table: Ecg")));
    // Without this the filter below would search the earlier lines as well.
    log.clear();
    // The result is as empty as that of the empty index above. The single log line is what shows
    // that a query was run this time.
    EXPECT_TRUE(call([this, g] { return m_service->getEcgMetadata(ECGIndex(g.ecg.Id, QString())).index().isEmpty(); }));
    EXPECT_EQ(log.lines().filter(QStringLiteral("cannot build metadata by index query: ")).size(), 1);
}

// Stored date-times and dates read exactly as the general parser with the
// stored formats reads them, well-formed or not.
TEST_F(ServiceLookUps, DatesReadAsTheStoredFormatsDefineThem)
{
    // The texts mix valid values with near misses: 29 February exists in 2024 but not in 2023,
    // hour 24 and minute 60 are out of range, and others differ in separator, digit count, kind of
    // digit or a leading blank.
    const QString texts[] = {
        QStringLiteral("2024-02-29 23:59:59"), QStringLiteral("2023-02-29 10:00:00"),
        QStringLiteral("2024-13-01 00:00:00"), QStringLiteral("2024-03-01 24:00:00"),
        QStringLiteral("2024-03-01 12:60:00"), QStringLiteral("0000-01-01 00:00:00"),
        QStringLiteral("2024-03-01T12:00:00"), QStringLiteral("2024-3-01 12:00:00"),
        QStringLiteral("２０２４-03-01 12:00:00"), QStringLiteral("2024-03-01 12:00:00.5"),
        QStringLiteral(" 2024-03-01 12:00:0"), QString(), QStringLiteral("9999-12-31 23:59:59"),
    };
    for (const QString& text : texts) {
        // The null QString is written as '' and not as NULL, so that case tests an empty text in
        // the column.
        sql(QStringLiteral("UPDATE Ecg SET DiagnosisCompletion = '%1'").arg(text));
        // Cutting at ten characters leaves the date in a well-formed text but makes new malformed
        // ones from others: "2024-3-01 12:00:00" becomes "2024-3-01" with a trailing blank.
        sql(QStringLiteral("UPDATE Patient SET BirthDate = '%1'").arg(text.left(10)));
        const DBEcg ecg = call([this] { return m_service->getEcg(m_graph.ecg.Id); });
        // The expected value is computed by Qt from the same text, so no case states by hand
        // whether it is valid. Where fromString gives an invalid value, the service has to give
        // one as well.
        EXPECT_EQ(ecg.DiagnosisCompletion,
                  QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            << text.toStdString();
        const DBPatient patient = call([this] { return m_service->getPatient(m_graph.patient.Id); });
        EXPECT_EQ(patient.BirthDate, QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")))
            << text.toStdString();
    }
}
