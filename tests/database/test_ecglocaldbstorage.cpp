/*
 * Checks the local ECG storage from outside: a test saves, loads, removes or searches through its
 * asynchronous calls, waits for the answer, then compares SQLite rows, the in-memory files and the
 * log with what it expects. The storage, its service and the file store are reached in the
 * database thread, so direct looks at them are wrapped in call(). Failures are produced by naming
 * steps in the failing sets of the service and the file store, and a named step stays refused
 * until the set is replaced. Row and file are checked together, because a save has to keep both in
 * agreement.
 */
#include "database/dblistresult.h"
#include "database/ecglocaldbstorage.h"
#include "support/localstoragefakes.h"
#include "support/localstoragefixture.h"
#include "model/leadsystemconversion.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"
#include "support/storageoutcome.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// The storage's clock returns this value, so Received, Created and a missing acquisition time can
// be compared exactly instead of within a tolerance.
const QDateTime kNow(QDate(2025, 6, 7), QTime(8, 9, 10));
// The built-in account source answers with fixed Ids, which is why these two can be written out
// here and why repeated saves meet the same organisation and user rows.
const QUuid kOrganizationId(QStringLiteral("{dd364303-91a5-41d8-8ea4-d246584200f5}"));
const QUuid kUserId(QStringLiteral("{dc793c2e-3083-4100-9b54-c448f486d97f}"));

// A small record of a device with the given serial, without an index.
ECGDocument recording(const QString& serial, quint32 seed = 1, const QString& patientIdent = QString())
{
    // The same seed gives the same random content, so tests that need distinguishable records pass
    // different seeds.
    ECGDocument document = randomrecord::makeDocument(
        seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 16);
    // An empty index is what makes a save a new one; with an index left in, the storage would look
    // for a record to overwrite.
    document.setECGIndex(ECGIndex());
    // With no checksum of an imported file the row takes the checksum of the stored file instead,
    // which the first test relies on.
    document.setImportedFileChecksum(QString());
    document.setDeviceRecord(DeviceRecord(serial, QStringLiteral("Модель-12"),
        QStringLiteral("v1"), DeviceFilterState()));
    PatientRecord patient = document.patientRecord();
    patient.setIdent(patientIdent);
    document.setPatientRecord(patient);
    ECGStudy study = document.study();
    // A fixed time in place of the random one, different from kNow, so that a row shows which of
    // the two reached Acquired and which Received.
    study.setAcquired(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 8)));
    document.setStudy(study);
    return document;
}

// The local storage in the database thread of the service fixture, over the
// real SQLite service (with switches that make its steps fail), a record
// file store in memory and the built-in account source; "now" is fixed.
class LocalStorageTest : public LocalStorageFixture<MemoryFileStorage, AbsentAccountSource>
{
protected:
    void SetUp() override
    {
        // Calls the base of the base on purpose: the usual SetUp in between is replaced by the
        // steps below, which need a different service in place before the storage is created.
        DatabaseServiceFixture::SetUp();
        // The plain service lives in the database thread, so it is deleted there and not from the
        // test's thread.
        call([this] { delete m_service; });
        m_failingService = new FailingDatabaseService(m_settings.get());
        // A QObject can be pushed to another thread only from the one it lives in, so this comes
        // right after construction and before the service is opened over there.
        m_failingService->moveToThread(&m_thread);
        // Both pointers name one object: m_service is what the fixture works with,
        // m_failingService gives access to the failure switches. Replacing one without the other
        // would leave failService() acting on the wrong service.
        m_service = m_failingService;
        openService();
        createStorage(new MemoryFileStorage(), new AbsentAccountSource(), [] { return kNow; });
    }

    StorageOutcome save(const ECGDocument& document)
    {
        // Hands back the whole outcome, so a test can look at a refusal and its message; saved()
        // is for the saves whose index is wanted.
        return outcomeOf(m_storage->saveDocumentAsync(document));
    }
    ECGDocument withIndex(ECGDocument document, const ECGIndex& index)
    {
        // The parameter is a copy, so the caller's document keeps its own index.
        document.setECGIndex(index);
        return document;
    }
    int count(const QString& table)
    {
        // A table name cannot be bound as an SQL parameter, hence the concatenation; callers pass
        // literal names.
        return sql(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    DBEcg ecgRow(const QUuid& id)
    {
        return call([this, id] { return m_service->getEcg(id); });
    }
    // Files in their final place are counted here and those still waiting under a ".part" name
    // below. A finished save or removal normally leaves no part, so a part count above zero means
    // a rename is outstanding.
    int fileCount() { return call([this] { return m_files->files.size(); }); }
    int partCount() { return call([this] { return m_files->parts.size(); }); }
    void failService(const QStringList& steps)
    {
        // Replaces the whole set and adds nothing to it: failService({ "patient" }) followed by
        // failService({ "commit" }) leaves only the commit failing, and an empty list makes
        // everything work again. The set is written in the database thread, where the service
        // reads it.
        call([this, steps] { m_failingService->failing = QSet<QString>(steps.begin(), steps.end()); });
    }
    void failFiles(const QStringList& steps)
    {
        // The same rule as for the service, but a separate set of names: "commit" here is the file
        // being put in place, while "commit" in failService() is the COMMIT of the transaction.
        call([this, steps] { m_files->failing = QSet<QString>(steps.begin(), steps.end()); });
    }

    LogCapture m_log;
    FailingDatabaseService* m_failingService = nullptr;
};

} // namespace

TEST_F(LocalStorageTest, ANewRecordGetsItsRowsIdentAndFile)
{
    ECGDocument document = recording(QStringLiteral("S1"));
    const ECGIndex index = saved(document);
    // The ident is the device's serial followed by the number of its earlier records in six
    // hexadecimal digits: "S1" with none before gives "S1" + "000000".
    EXPECT_EQ(index.ecgIdent(), QStringLiteral("S1000000"));
    // The Id is computed from the ident and is not random, so two records with the same ident
    // would also collide in their Id.
    EXPECT_EQ(index.ecgId(), ECGIndex::uuidFromIdent(QStringLiteral("S1000000")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("setting ident: S1000000")));
    EXPECT_EQ(m_log.count(QStringLiteral("using ECG ident [S1000000]\n")), 1);

    const DBEcg row = ecgRow(index.ecgId());
    EXPECT_EQ(row.Ident, QStringLiteral("S1000000"));
    EXPECT_EQ(row.OrganizationId, kOrganizationId);
    EXPECT_EQ(row.AuthorId, kUserId);
    // A new record belongs to an author but is assigned to nobody, so the owner, the time of
    // assignment and the time of diagnosis all stay empty.
    EXPECT_TRUE(row.CurrentOwnerId.isNull());
    EXPECT_EQ(row.Acquired, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 8)));
    EXPECT_EQ(row.Received, kNow);
    EXPECT_FALSE(row.LastAssigned.isValid());
    EXPECT_FALSE(row.DiagnosisCompletion.isValid());
    EXPECT_EQ(row.CableType, ECGCableTypes::TenWire);
    EXPECT_EQ(row.LeadSystem, ECGLeadSystems::Standard);
    EXPECT_EQ(row.HasRheography, document.leadSystem().hasResp());
    EXPECT_EQ(row.HasPacemaker, document.hasHWPacemaker());
    EXPECT_EQ(row.HasBreaks, document.hasHWLeadBreaks());
    // The folders follow neither kNow nor the acquisition time of 5 March 2024, so the path has to
    // be read from the row and cannot be worked out from the record.
    EXPECT_EQ(row.StorageFilePath, QStringLiteral("2024/01/01/00/S1-0000.iecg"));
    EXPECT_EQ(row.OriginalFileName, QStringLiteral("S1-0000.iecg"));
    // A null QUuid or an invalid QDateTime in DBEcg could also come from an empty text in the
    // column; this asks SQLite whether the columns are really NULL.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Ecg WHERE LastAssigned IS NULL AND CurrentOwnerId IS NULL")
                  .toInt(),
        1);

    // The file is in place, carries the ident, and its checksum is the row's.
    const MemoryFileStorage::File file
        = call([this, row] { return m_files->files.value(row.StorageFilePath); });
    // The document was passed in without an index, so finding it in the file shows that the ident
    // is settled before the file is written.
    EXPECT_EQ(file.document.ecgIndex(), index);
    EXPECT_EQ(row.ImportedFileChecksum, file.checksum);
    EXPECT_EQ(partCount(), 0);

    // In SQLite a NULL operand makes the whole || expression NULL, so equality also proves that
    // Anamnesis, Comments and ExternalSystemId are empty texts and not NULL. They add nothing
    // between the last two bars, and the final 1 says that a patient is linked.
    EXPECT_EQ(sql("SELECT Created || '|' || Cito || '|' || IsDiagnosticComplete || '|' || Priority"
                  " || '|' || Anamnesis || Comments || ExternalSystemId || '|' || (PatientId IS "
                  "NOT NULL) FROM MedicalRecord")
                  .toString(),
        QStringLiteral("2025-06-07 08:09:10|0|0|1||1"));
    EXPECT_EQ(sql("SELECT DeviceType || '|' || ModelName FROM DeviceModel").toString(),
        QStringLiteral("1|Модель-12"));
    // The two bars after the name enclose the empty description and phone. The division is made by
    // the save itself, as a home for devices nobody has registered.
    EXPECT_EQ(sql("SELECT DivisionName || '|' || DivisionDescription || DivisionPhone || '|' || "
                  "OrganizationId FROM OrganizationDivision")
                  .toString(),
        QStringLiteral("Неизвестные устройства||") + kOrganizationId.toString());
    // The device is likewise created by the first save that names its serial; later saves with
    // that serial have to find this row.
    EXPECT_EQ(sql("SELECT DeviceType || '|' || DeviceState || '|' || DeviceSerial || '|' || "
                  "DeviceDescription FROM Device")
                  .toString(),
        QStringLiteral("1|1|S1|Создано автоматически"));
    EXPECT_EQ(count(QStringLiteral("EcgDiagnosis")), 0);
}

// Two devices are used so that the second save creates rows of its own and still has to find the
// organisation and the user of the first.
TEST_F(LocalStorageTest, OneOrganisationAndOneUserWithTheBuiltInValues)
{
    saved(recording(QStringLiteral("S1"), 1));
    saved(recording(QStringLiteral("S2"), 2));
    EXPECT_EQ(count(QStringLiteral("Organization")), 1);
    EXPECT_EQ(count(QStringLiteral("UserAccount")), 1);
    // The expected text ends with a bar because ExternalSystemId is empty; a NULL there would turn
    // the whole result into an empty string and fail the comparison.
    EXPECT_EQ(sql("SELECT Id || '|' || OrganizationName || '|' || ExternalSystemId FROM Organization")
                  .toString(),
        kOrganizationId.toString() + QStringLiteral("|Локальный ПК|"));
    EXPECT_EQ(sql("SELECT Id || '|' || OrganizationId || '|' || AccountName || '|' || AccountType || "
                  "'|' || FullName || '|' || ExternalSystemId FROM UserAccount")
                  .toString(),
        kUserId.toString() + QLatin1Char('|') + kOrganizationId.toString()
            + QStringLiteral("|local|0|Локальный пользователь|"));
}

TEST_F(LocalStorageTest, LaterRecordingsOfADeviceTakeTheNextCount)
{
    QList<ECGIndex> indexes;
    // The last of 27 saves has 26 records before it, and 26 is 1a in hexadecimal: this covers both
    // a letter digit and the carry into the second place, which a decimal count would show as
    // 000026.
    for (int i = 0; i < 27; ++i)
        indexes.append(saved(recording(QStringLiteral("S1"), 100 + i)));
    EXPECT_EQ(indexes.at(1).ecgIdent(), QStringLiteral("S1000001"));
    // With 26 earlier records.
    EXPECT_EQ(indexes.at(26).ecgIdent(), QStringLiteral("S100001a"));
    EXPECT_EQ(indexes.at(26).ecgId(), ECGIndex::uuidFromIdent(QStringLiteral("S100001a")));
    // One division, model and device; a medical record per recording.
    EXPECT_EQ(count(QStringLiteral("OrganizationDivision")), 1);
    // The device, its model and its division are looked up before they are inserted, so 27 saves
    // leave one of each.
    EXPECT_EQ(count(QStringLiteral("DeviceModel")), 1);
    EXPECT_EQ(count(QStringLiteral("Device")), 1);
    EXPECT_EQ(count(QStringLiteral("MedicalRecord")), 27);
    EXPECT_EQ(count(QStringLiteral("Ecg")), 27);
}

TEST_F(LocalStorageTest, AfterARemovalTheNextRecordingLeavesTheOthersIntact)
{
    const ECGIndex first = saved(recording(QStringLiteral("S1"), 1));
    const ECGIndex second = saved(recording(QStringLiteral("S1"), 2));
    const ECGIndex third = saved(recording(QStringLiteral("S1"), 3));
    // Taken before the removal, to be compared field by field afterwards. An ident given out twice
    // would give the same Id, and the new record would then land on this row.
    const DBEcg thirdRow = ecgRow(third.ecgId());
    ASSERT_TRUE(outcomeOf(m_storage->removeDocumentAsync(second)).completed);

    // Two records left: the count 2 is the third's ident; the next is free.
    const ECGIndex next = saved(recording(QStringLiteral("S1"), 4));
    // The idents given so far end in 0, 1 and 2. After the removal the count is 2, which is in
    // use, so the search goes on to 3; the freed 1 is not handed out again.
    EXPECT_EQ(next.ecgIdent(), QStringLiteral("S1000003"));
    const DBEcg thirdAfter = ecgRow(third.ecgId());
    // The row count alone would not notice a row that was replaced under the same Id, so the
    // ident, the path and the medical record are compared as well.
    EXPECT_EQ(thirdAfter.Ident, thirdRow.Ident);
    EXPECT_EQ(thirdAfter.StorageFilePath, thirdRow.StorageFilePath);
    EXPECT_EQ(thirdAfter.MedicalRecordId, thirdRow.MedicalRecordId);
    EXPECT_FALSE(ecgRow(first.ecgId()).Id.isNull());
    EXPECT_EQ(count(QStringLiteral("Ecg")), 3);
    EXPECT_EQ(fileCount(), 3);
}

TEST_F(LocalStorageTest, IdentsAlikeInTheirFirstSixteenBytesGetDifferentUuids)
{
    // A twelve-channel device's serial: ten characters padded with U+0000.
    const QString serial = QStringLiteral("ABCDEFGHIJ") + QString(6, QChar(0));
    // The serial alone is already sixteen characters long and a UUID holds sixteen bytes, so an Id
    // copied from the start of serial and count could miss the count entirely.
    const ECGIndex first = saved(recording(serial, 1));
    const ECGIndex second = saved(recording(serial, 2));
    EXPECT_EQ(first.ecgId(), ECGIndex::uuidFromIdent(first.ecgIdent()));
    EXPECT_NE(first.ecgId(), second.ecgId());
    EXPECT_NE(first.ecgIdent(), second.ecgIdent());
    // Each Id leads to its own row, so the second save has not written over the first.
    EXPECT_EQ(ecgRow(first.ecgId()).Ident, first.ecgIdent());
    EXPECT_EQ(ecgRow(second.ecgId()).Ident, second.ecgIdent());
    EXPECT_EQ(count(QStringLiteral("Device")), 1);
}

TEST_F(LocalStorageTest, RecordsWithoutSerialShareOneDevice)
{
    const ECGIndex first = saved(recording(QString(), 1));
    const ECGIndex second = saved(recording(QString(), 2));
    // Without a serial the ident is the count alone, and the empty serial is looked up like any
    // other: the second record finds the same device and gets 000001.
    EXPECT_EQ(first.ecgIdent(), QStringLiteral("000000"));
    EXPECT_EQ(second.ecgIdent(), QStringLiteral("000001"));
    EXPECT_EQ(count(QStringLiteral("Device")), 1);
    // An SQL NULL reads as an empty string too, so this says only that no made-up serial was
    // written.
    EXPECT_EQ(sql("SELECT DeviceSerial FROM Device").toString(), QString());
}

TEST_F(LocalStorageTest, ARecordWithoutAcquisitionTimeIsStoredAtTheTimeOfSaving)
{
    ECGDocument document = recording(QStringLiteral("S1"));
    // Replacing the whole study drops the time set by recording(); the default QDateTime is
    // invalid, and that is what sends the storage to its clock.
    document.setStudy(ECGStudy(QDateTime(), QString()));
    const ECGIndex index = saved(document);
    EXPECT_EQ(ecgRow(index.ecgId()).Acquired, kNow);
}

TEST_F(LocalStorageTest, ASecondSaveOverwritesTheFileAndKeepsTheRow)
{
    const ECGIndex index = saved(recording(QStringLiteral("S1"), 1, QStringLiteral("P-1")));
    const DBEcg before = ecgRow(index.ecgId());

    // The record comes back with another patient and another device.
    ECGDocument edited = withIndex(recording(QStringLiteral("OTHER"), 7, QStringLiteral("P-2")), index);
    // The index decides which record is meant. The other serial neither yields a new ident nor
    // moves the record to another device.
    EXPECT_EQ(saved(edited), index);

    const DBEcg after = ecgRow(index.ecgId());
    EXPECT_EQ(after.Ident, before.Ident);
    EXPECT_EQ(after.DeviceId, before.DeviceId);
    EXPECT_EQ(after.MedicalRecordId, before.MedicalRecordId);
    EXPECT_EQ(after.StorageFilePath, before.StorageFilePath);
    // This checksum belongs to the first save and stays although the file's content has changed.
    // The one that follows the file is StorageFileChecksum, so the two must not be exchanged.
    EXPECT_EQ(after.ImportedFileChecksum, before.ImportedFileChecksum);
    EXPECT_EQ(after.Received, before.Received);
    EXPECT_EQ(count(QStringLiteral("Ecg")), 1);
    EXPECT_EQ(fileCount(), 1);
    EXPECT_EQ(partCount(), 0);
    const MemoryFileStorage::File file
        = call([this, before] { return m_files->files.value(before.StorageFilePath); });
    EXPECT_EQ(file.document.patientRecord().ident(), QStringLiteral("P-2"));
    // The medical record now names the new patient.
    EXPECT_EQ(sql("SELECT p.Ident FROM MedicalRecord m JOIN Patient p ON p.Id = m.PatientId")
                  .toString(),
        QStringLiteral("P-2"));
    // The existing medical record was pointed to the new patient; no second one was made for the
    // overwrite.
    EXPECT_EQ(count(QStringLiteral("MedicalRecord")), 1);

    // Found by its ident alone, the same.
    EXPECT_EQ(saved(withIndex(edited, ECGIndex(QUuid(), index.ecgIdent()))), index);
    EXPECT_EQ(count(QStringLiteral("Ecg")), 1);
}

TEST_F(LocalStorageTest, AVanishedStoredFileFailsTheSaveAndChangesNothing)
{
    const ECGIndex index = saved(recording(QStringLiteral("S1"), 1, QStringLiteral("P-1")));
    const DBEcg row = ecgRow(index.ecgId());
    // Takes the file away behind the storage's back, leaving a row whose path leads nowhere.
    call([this, row] { m_files->files.remove(row.StorageFilePath); });

    const StorageOutcome outcome
        = save(withIndex(recording(QStringLiteral("S1"), 2, QStringLiteral("P-2")), index));
    // An overwrite needs the stored file to be there: the save does not quietly put a new one in
    // its place. The message is the one for files, not the one for rows.
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.message, QStringLiteral("Невозможно сохранить файл!"));
    // The new patient P-2 must not survive the refusal, and P-1 must not have been renamed to it.
    EXPECT_EQ(count(QStringLiteral("Patient")), 1);
    EXPECT_EQ(sql("SELECT Ident FROM Patient").toString(), QStringLiteral("P-1"));
    EXPECT_EQ(partCount(), 0);
}

TEST_F(LocalStorageTest, PatientsAreFoundByIdentInAnyLetterCase)
{
    saved(recording(QStringLiteral("S1"), 1));
    saved(recording(QStringLiteral("S1"), 2));
    EXPECT_EQ(count(QStringLiteral("Patient")), 2) << "no ident: always a new patient";

    // The two spellings differ in a Cyrillic letter. SQLite's built-in lower() and NOCASE fold
    // ASCII only, so matching them takes more than those.
    ECGDocument first = recording(QStringLiteral("S1"), 3, QStringLiteral("Пациент-7"));
    PatientRecord patient = first.patientRecord();
    patient.setFamilyName(QStringLiteral("Петров"));
    patient.setGivenName(QStringLiteral("Иван"));
    patient.setMedication(QStringLiteral("аспирин"));
    first.setPatientRecord(patient);
    saved(first);
    // Address and Comments are filled straight in the table so that the next save has something to
    // clear: unlike the name and the medication, they do not survive an update of the patient.
    sql("UPDATE Patient SET Address = 'улица', Comments = 'заметка' WHERE Ident = 'Пациент-7'");

    ECGDocument second = recording(QStringLiteral("S1"), 4, QStringLiteral("пациент-7"));
    patient = second.patientRecord();
    // An empty field in the incoming record leaves the stored value alone. Here the family name,
    // the medication and the birth date are empty and must survive, while the given name and the
    // height are replaced.
    patient.setFamilyName(QString());
    patient.setGivenName(QStringLiteral("Пётр"));
    patient.setMedication(QString());
    patient.setBirthDate(QDate());
    patient.setHeight(181);
    second.setPatientRecord(patient);
    saved(second);

    // Two patients without an ident and one with: the second save of the ident updated that one.
    EXPECT_EQ(count(QStringLiteral("Patient")), 3);
    EXPECT_EQ(sql("SELECT Ident || '|' || FamilyName || '|' || GivenName || '|' || Medication || "
                  "'|' || Height || '|' || Address || '|' || Comments || '|' || (BirthDate IS NOT "
                  "NULL) FROM Patient WHERE lower(Ident) = 'пациент-7'")
                  .toString(),
        QStringLiteral("пациент-7|Петров|Пётр|аспирин|181|||1"));
}

// A NUL in a patient's ident or a device's serial neither ends the name
// (which would merge two patients or two devices) nor reaches a row: it is
// removed before any look-up or insert, whichever comes first.
TEST_F(LocalStorageTest, NulCharactersInIdentsAndSerialsMergeNothing)
{
    const QChar nul(0);
    // The expected lists are written in sorted order, because the queries below sort before
    // joining. For example "A" NUL "B" is stored as "AB" and comes after "A", although it was
    // saved first.
    struct Case
    {
        QString firstIdent, secondIdent, firstSerial, secondSerial;
        QStringList idents, serials;
    };
    const QList<Case> cases {
        { QStringLiteral("12345"), QStringLiteral("12345") + nul + QStringLiteral("999"),
            QStringLiteral("S1"), QStringLiteral("S1"),
            { QStringLiteral("12345"), QStringLiteral("12345999") }, { QStringLiteral("S1") } },
        { QStringLiteral("A") + nul + QStringLiteral("B"), QStringLiteral("A"),
            QStringLiteral("K") + nul + QStringLiteral("X"), QStringLiteral("K"),
            { QStringLiteral("A"), QStringLiteral("AB") },
            { QStringLiteral("K"), QStringLiteral("KX") } },
        // Idents of NULs alone are no idents: two new patients.
        { QString(nul), QString(2, nul), QStringLiteral("S1"), QStringLiteral("S1"),
            { QString(), QString() }, { QStringLiteral("S1") } },
    };
    for (const Case& c : cases) {
        // The NUL is shown as the digit 0, so the label of a failing case still tells where it
        // stood.
        SCOPED_TRACE(QString(c.firstIdent).replace(nul, QLatin1Char('0')).toStdString());
        // Each case starts without records, patients or devices. The rows are deleted from the
        // referring side to the referred one: the ECG names the medical record and the device, the
        // medical record names the patient.
        sql("DELETE FROM Ecg");
        sql("DELETE FROM MedicalRecord");
        sql("DELETE FROM Patient");
        sql("DELETE FROM Device");
        ECGDocument smith = recording(c.firstSerial, 1, c.firstIdent);
        PatientRecord patient = smith.patientRecord();
        patient.setFamilyName(QStringLiteral("Smith"));
        smith.setPatientRecord(patient);
        ECGDocument jones = recording(c.secondSerial, 2, c.secondIdent);
        patient = jones.patientRecord();
        patient.setFamilyName(QStringLiteral("Jones"));
        jones.setPatientRecord(patient);
        const ECGIndex first = saved(smith);
        const ECGIndex second = saved(jones);

        // The sorting is done in the inner query so that the joined text has a known order. Two
        // empty idents give a single comma; were they NULL, group_concat would skip them and the
        // comma would be missing.
        EXPECT_EQ(sql("SELECT group_concat(Ident, ',') FROM (SELECT Ident FROM Patient ORDER BY "
                      "Ident)")
                      .toString(),
            c.idents.join(QLatin1Char(',')));
        EXPECT_EQ(sql("SELECT group_concat(DeviceSerial, ',') FROM (SELECT DeviceSerial FROM "
                      "Device ORDER BY DeviceSerial)")
                      .toString(),
            c.serials.join(QLatin1Char(',')));
        // Follows the record to its patient. Had the second save taken the first one's patient for
        // its own, it would have renamed the row and both records would lead to Jones.
        const auto familyOf = [this](const ECGIndex& index) {
            return sql(QStringLiteral("SELECT p.FamilyName FROM Ecg AS e JOIN MedicalRecord AS m "
                                      "ON e.MedicalRecordId = m.Id JOIN Patient AS p ON "
                                      "m.PatientId = p.Id WHERE e.Id = '%1'")
                           .arg(index.ecgId().toString()))
                .toString();
        };
        EXPECT_EQ(familyOf(first), QStringLiteral("Smith"));
        EXPECT_EQ(familyOf(second), QStringLiteral("Jones"));
        // Asks the database itself, so a NUL inside a stored ident is found even if it were lost
        // on the way back to Qt.
        EXPECT_EQ(sql("SELECT COUNT(*) FROM Patient WHERE instr(Ident, char(0)) > 0").toInt(), 0);
    }
}

TEST_F(LocalStorageTest, AnAccountSourceWithoutOrganisationOrUserFailsTheSave)
{
    call([this] { m_accounts->noOrganization = true; });
    EXPECT_EQ(save(recording(QStringLiteral("S1"))).message,
        QStringLiteral("Невозможно определеить текущую организацию пользователя, возможно, "
                       "пользователь не залогинен"));
    // The organisation is given back first, so that the second refusal can only come from the
    // missing user.
    call([this] {
        m_accounts->noOrganization = false;
        m_accounts->noUser = true;
    });
    EXPECT_EQ(save(recording(QStringLiteral("S1"))).message,
        QStringLiteral("Пользователь не авторизован"));
    // Even the second attempt, which did have an organisation, leaves no organisation row behind.
    EXPECT_EQ(count(QStringLiteral("Organization")), 0);
    // Neither count can be negative, so a sum of zero means that both are.
    EXPECT_EQ(fileCount() + partCount(), 0);
}

// Whatever step of a new save fails, nothing of it stays: no rows, no file.
TEST_F(LocalStorageTest, AFailingStepLeavesNoRowAndNoFile)
{
    struct Case
    {
        QStringList serviceSteps;
        QStringList fileSteps;
        QString message;
    };
    // The message tells which side refused: a failing database step gives the first text, a
    // failing file step the second.
    const QString saveFailure = QStringLiteral("Не удалось сохранить ЭКГ!");
    const QString fileFailure = QStringLiteral("Невозможно сохранить файл!");
    const QList<Case> cases {
        { { QStringLiteral("ecg") }, {}, saveFailure },
        { { QStringLiteral("patient") }, {}, saveFailure },
        { { QStringLiteral("medicalRecord") }, {}, saveFailure },
        { { QStringLiteral("model") }, {}, saveFailure },
        { { QStringLiteral("division") }, {}, saveFailure },
        { { QStringLiteral("device") }, {}, saveFailure },
        { { QStringLiteral("organization") }, {}, saveFailure },
        { { QStringLiteral("user") }, {}, saveFailure },
        { { QStringLiteral("transaction") }, {}, saveFailure },
        { { QStringLiteral("commit") }, {}, saveFailure },
        { {}, { QStringLiteral("save") }, fileFailure },
        { {}, { QStringLiteral("checksum") }, fileFailure },
    };
    // No clean-up is needed between the cases, since each failed save must leave the tables and
    // the store as empty as it found them. A leftover would also show up in the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.serviceSteps + c.fileSteps).join(QLatin1Char(',')).toStdString());
        failService(c.serviceSteps);
        failFiles(c.fileSteps);
        const StorageOutcome outcome = save(recording(QStringLiteral("S1"), 5, QStringLiteral("P")));
        EXPECT_FALSE(outcome.completed);
        EXPECT_EQ(outcome.message, c.message);
        // Organization and UserAccount are not in this list, so nothing is claimed about them
        // here.
        for (const char* table : { "Ecg", "Patient", "MedicalRecord", "Device", "DeviceModel",
                 "OrganizationDivision" })
            EXPECT_EQ(count(QLatin1String(table)), 0) << table;
        EXPECT_EQ(fileCount(), 0);
        EXPECT_EQ(partCount(), 0);
    }
    // A file that cannot be put in place after the commit takes its rows
    // back out, and only then goes.
    failFiles({ QStringLiteral("commit") });
    EXPECT_EQ(save(recording(QStringLiteral("S1"))).message, fileFailure);
    EXPECT_EQ(count(QStringLiteral("Ecg")), 0);
    EXPECT_EQ(count(QStringLiteral("Patient")), 0);
    EXPECT_EQ(fileCount() + partCount(), 0);
    // When the rows cannot be taken back either, they are the record: the
    // save is answered as stored and its file waits to be put in place.
    failService({ QStringLiteral("removeEcg") });
    // The file's commit is still refused from above, so now both the rename and the step that
    // would take the rows back fail.
    const StorageOutcome kept = save(recording(QStringLiteral("S1"), 6, QStringLiteral("P-kept")));
    EXPECT_TRUE(kept.completed) << kept.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("Ecg")), 1);
    EXPECT_EQ(partCount(), 1);
    // Only the service recovers here. The rename is still refused, so the load below has to find
    // the record in its waiting file.
    failService({});
    const StorageOutcome keptLoad = outcomeOf(m_storage->loadDocumentAsync(kept.data.value<ECGIndex>()));
    ASSERT_TRUE(keptLoad.completed) << keptLoad.message.toStdString();
    EXPECT_EQ(keptLoad.data.value<ECGDocument>().patientRecord().ident(), QStringLiteral("P-kept"));
    failFiles({});
    // With the rename working again, the removal has to clear the record together with the file
    // that was still waiting.
    ASSERT_TRUE(outcomeOf(m_storage->removeDocumentAsync(kept.data.value<ECGIndex>())).completed);
    EXPECT_EQ(fileCount() + partCount(), 0);
    // And the same storage saves again once nothing fails.
    failService({});
    failFiles({});
    // No records of the device are left, so the count starts at 0 again and the ident is the very
    // first one.
    EXPECT_EQ(saved(recording(QStringLiteral("S1"))).ecgIdent(), QStringLiteral("S1000000"));
}

TEST_F(LocalStorageTest, AFailedOverwriteKeepsTheStoredFile)
{
    const ECGIndex index = saved(recording(QStringLiteral("S1"), 1, QStringLiteral("P-1")));
    // An overwrite keeps the path, so one reading serves for the whole test.
    const QString path = ecgRow(index.ecgId()).StorageFilePath;
    // The first step fails in the middle of the transaction, the second at its very end. For the
    // stored file to survive the second, the new version must stay beside it until the COMMIT has
    // succeeded.
    for (const QString& step : { QStringLiteral("patient"), QStringLiteral("commit") }) {
        SCOPED_TRACE(step.toStdString());
        failService({ step });
        EXPECT_EQ(save(withIndex(recording(QStringLiteral("S1"), 2, QStringLiteral("P-2")), index))
                      .message,
            QStringLiteral("Не удалось сохранить ЭКГ!"));
        EXPECT_EQ(call([this, path] { return m_files->files.value(path).document; })
                      .patientRecord()
                      .ident(),
            QStringLiteral("P-1"));
        EXPECT_EQ(partCount(), 0);
        EXPECT_EQ(count(QStringLiteral("Patient")), 1);
    }
    // A rename refused after the COMMIT: the overwrite is stored. Its new
    // file, which the committed row names by its digest, waits beside the
    // stored one; a load reads it there while it cannot be put in place, and
    // puts it in place once it can.
    failService({});
    failFiles({ QStringLiteral("commit") });
    const StorageOutcome overwrite
        = save(withIndex(recording(QStringLiteral("S1"), 3, QStringLiteral("P-3")), index));
    EXPECT_TRUE(overwrite.completed) << overwrite.message.toStdString();
    EXPECT_EQ(partCount(), 1);
    EXPECT_EQ(ecgRow(index.ecgId()).StorageFileChecksum,
        call([this, path] { return m_files->ecgCheckSum(path + QStringLiteral(".part")); }));
    // ASSERT macros return without a value and cannot be used in a lambda that returns one; after
    // a failed load this yields an empty ident, which the comparisons then report.
    const auto loadedPatient = [&] {
        const StorageOutcome loaded = outcomeOf(m_storage->loadDocumentAsync(index));
        EXPECT_TRUE(loaded.completed) << loaded.message.toStdString();
        return loaded.data.value<ECGDocument>().patientRecord().ident();
    };
    EXPECT_EQ(loadedPatient(), QStringLiteral("P-3"));
    // Reading the waiting file does not use it up: while the rename is refused it has to remain,
    // as it is the only copy of the new version.
    EXPECT_EQ(partCount(), 1);
    failFiles({});
    // This load changes the store: it finishes the rename left over from the save, so the same
    // answer now comes from the file in its final place.
    EXPECT_EQ(loadedPatient(), QStringLiteral("P-3"));
    EXPECT_EQ(partCount(), 0);
    EXPECT_EQ(call([this, path] { return m_files->files.value(path).document; })
                  .patientRecord()
                  .ident(),
        QStringLiteral("P-3"));
}

// Rows written under an Id they already have report no failure by
// themselves: a refused update of a found patient or of an overwritten
// record's medical record still fails the save.
TEST_F(LocalStorageTest, RefusedUpdatesOfFoundRowsFailTheSave)
{
    const ECGIndex index = saved(recording(QStringLiteral("S1"), 1, QStringLiteral("P-1")));
    failService({ QStringLiteral("patient") });
    // The ident "p-1" finds the patient P-1 whatever its letter case, so the save goes through an
    // update of that row and not an insert.
    EXPECT_EQ(save(recording(QStringLiteral("S1"), 2, QStringLiteral("p-1"))).message,
        QStringLiteral("Не удалось сохранить ЭКГ!"));
    EXPECT_EQ(count(QStringLiteral("Ecg")), 1);

    failService({ QStringLiteral("medicalRecord") });
    // The patient step works again here: a record without an ident brings a new patient, and only
    // the medical record's change to that patient is refused. The patient must then be rolled back
    // with it.
    EXPECT_EQ(save(withIndex(recording(QStringLiteral("S1"), 3, QString()), index)).message,
        QStringLiteral("Не удалось сохранить ЭКГ!"));
    EXPECT_EQ(sql("SELECT p.Ident FROM MedicalRecord m JOIN Patient p ON p.Id = m.PatientId")
                  .toString(),
        QStringLiteral("P-1"));
    EXPECT_EQ(count(QStringLiteral("Patient")), 1);
    EXPECT_EQ(partCount(), 0);
}

TEST_F(LocalStorageTest, LoadingByIdOrIdentGivesTheRowsIndexAndChecksum)
{
    const ECGIndex index = saved(recording(QStringLiteral("S1"), 1, QStringLiteral("P-1")));
    const DBEcg row = ecgRow(index.ecgId());
    // The second form has no Id, as when only the ident is known; both must lead to the same row
    // and return the complete index.
    for (const ECGIndex& asked : { index, ECGIndex(QUuid(), index.ecgIdent()) }) {
        const StorageOutcome outcome = outcomeOf(m_storage->loadDocumentAsync(asked));
        ASSERT_TRUE(outcome.completed) << outcome.message.toStdString();
        const ECGDocument document = outcome.data.value<ECGDocument>();
        EXPECT_EQ(document.ecgIndex(), index);
        // The document was saved with this field empty, so the value comes from the row.
        EXPECT_EQ(document.importedFileChecksum(), row.ImportedFileChecksum);
        EXPECT_EQ(document.patientRecord().ident(), QStringLiteral("P-1"));
    }
}

TEST_F(LocalStorageTest, LoadFailures)
{
    const ECGIndex index = saved(recording(QStringLiteral("S1")));
    const QString path = ecgRow(index.ecgId()).StorageFilePath;
    const auto loadMessage = [this](const ECGIndex& asked) {
        return outcomeOf(m_storage->loadDocumentAsync(asked)).message;
    };
    // An empty index and an unknown Id get the same general answer, without a hint at which of the
    // two it was.
    EXPECT_EQ(loadMessage(ECGIndex()), QStringLiteral("Не удалось получить ЭКГ"));
    EXPECT_EQ(loadMessage(ECGIndex(QUuid::createUuid(), QString())),
        QStringLiteral("Не удалось получить ЭКГ"));
    // The file exists here but cannot be read, which gives the general message; a file that is
    // missing, as below, is named by its path.
    failFiles({ QStringLiteral("load") });
    EXPECT_EQ(loadMessage(index), QStringLiteral("Не удалось получить ЭКГ"));
    failFiles({});
    call([this, path] { m_files->files.remove(path); });
    EXPECT_EQ(loadMessage(index), QStringLiteral("ЭКГ %1 не существует!").arg(path));
}

TEST_F(LocalStorageTest, ImportedFileLookUp)
{
    ECGDocument imported = recording(QStringLiteral("S1"));
    // A checksum brought along by the record is kept in the row in place of the stored file's own,
    // and that makes the later look-up possible.
    imported.setImportedFileChecksum(QStringLiteral("0123456789abcdef0123456789abcdef"));
    const ECGIndex index = saved(imported);
    const auto lookUp = [this](const QString& checksum) {
        // An unknown checksum is an ordinary answer: the request completes and carries an empty
        // index, so callers test isEmpty() and not completed.
        const StorageOutcome outcome = outcomeOf(m_storage->getImportedFileIndexAsync(checksum));
        EXPECT_TRUE(outcome.completed);
        return outcome.data.value<ECGIndex>();
    };
    EXPECT_EQ(lookUp(QStringLiteral("0123456789abcdef0123456789abcdef")), index);
    EXPECT_TRUE(lookUp(QStringLiteral("ffffffffffffffffffffffffffffffff")).isEmpty());
    EXPECT_TRUE(m_log.contains(QStringLiteral(
        "ECGLOCALSTORAGE::doGetImportedFileIndexAsync: ffffffffffffffffffffffffffffffff")));
}

TEST_F(LocalStorageTest, Removal)
{
    const ECGIndex index = saved(recording(QStringLiteral("S1")));
    const QString path = ecgRow(index.ecgId()).StorageFilePath;
    const auto removal = [this](const ECGIndex& asked) {
        return outcomeOf(m_storage->removeDocumentAsync(asked));
    };

    // Unlike a load or an overwrite, a removal does not accept the ident alone: without an Id it
    // is refused although the record exists.
    EXPECT_EQ(removal(ECGIndex(QUuid(), index.ecgIdent())).message,
        QStringLiteral("Попытка удалить несуществующую ЭКГ!"));
    const QUuid unknown = QUuid::createUuid();
    EXPECT_EQ(removal(ECGIndex(unknown, QString())).message,
        QStringLiteral("ЭКГ %1 не существует!").arg(unknown.toString()));

    // A file that cannot be moved aside keeps its row; a refused row and a
    // failed COMMIT keep both. The failed COMMIT is rolled back, so the
    // storage goes on working.
    const QList<QPair<QString, QString>> failures {
        { QString(), QStringLiteral("withdraw") },
        { QStringLiteral("removeEcg"), QString() },
        { QStringLiteral("commit"), QString() },
    };
    for (const auto& [serviceStep, fileStep] : failures) {
        SCOPED_TRACE((serviceStep + fileStep).toStdString());
        // An empty name means that this side works; it has to become an empty list, as a list
        // holding an empty string would put a nameless step into the set.
        failService(serviceStep.isEmpty() ? QStringList() : QStringList { serviceStep });
        failFiles(fileStep.isEmpty() ? QStringList() : QStringList { fileStep });
        EXPECT_EQ(removal(index).message, QStringLiteral("Не удалось удалить ЭКГ!"));
        failService({});
        failFiles({});
        EXPECT_EQ(count(QStringLiteral("Ecg")), 1);
        // In the last two cases the file had already been moved aside when the row step failed, so
        // finding it here means that it was put back.
        EXPECT_EQ(call([this, path] { return m_files->files.contains(path); }), true);
        EXPECT_EQ(partCount(), 0);
        // A transaction left open by the failed removal would spoil this save. Its record is
        // removed again so that the next round counts one ECG as before.
        const StorageOutcome later = save(recording(QStringLiteral("S9"), 9));
        EXPECT_TRUE(later.completed) << later.message.toStdString();
        EXPECT_TRUE(removal(later.data.value<ECGIndex>()).completed);
    }

    // Removals leave patients behind, so by now the table also holds those of the removed S9
    // records; the number is compared before and after instead of being written out.
    const int patients = count(QStringLiteral("Patient"));
    const StorageOutcome removed = removal(index);
    EXPECT_TRUE(removed.completed);
    EXPECT_EQ(removed.data.value<ECGIndex>(), index);
    EXPECT_EQ(count(QStringLiteral("Ecg")), 0);
    EXPECT_EQ(fileCount() + partCount(), 0);
    EXPECT_EQ(count(QStringLiteral("Patient")), patients) << "the other rows stay";

    // A record whose file is already gone is removed all the same.
    const ECGIndex second = saved(recording(QStringLiteral("S1"), 2));
    // The lambda already runs in the database thread, so it asks the service directly and does not
    // go through ecgRow(), which would make a second call() from inside this one.
    call([this, second] { m_files->files.remove(m_service->getEcg(second.ecgId()).StorageFilePath); });
    EXPECT_TRUE(removal(second).completed);
    EXPECT_EQ(count(QStringLiteral("Ecg")), 0);
}

TEST_F(LocalStorageTest, SearchAndLists)
{
    const auto search = [this] {
        // Default criteria set no filter, so the search covers all records.
        const StorageOutcome outcome = outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria()));
        EXPECT_TRUE(outcome.completed);
        return outcome.data.value<DBListResult<ECGDBMetadata>>();
    };
    DBListResult<ECGDBMetadata> result = search();
    EXPECT_TRUE(result.list().isEmpty());
    EXPECT_EQ(result.recordCount(), 0);

    const ECGIndex first = saved(recording(QStringLiteral("S1"), 1));
    saved(recording(QStringLiteral("S2"), 2));
    result = search();
    EXPECT_EQ(result.recordCount(), 2);
    ASSERT_EQ(result.list().size(), 2);
    // The order of the results is not part of the test, so the first record may be in either
    // place.
    EXPECT_TRUE(result.list().at(0).index() == first || result.list().at(1).index() == first);

    StorageOutcome outcome = outcomeOf(m_storage->getAllDevicesAsync());
    EXPECT_EQ(outcome.data.value<QList<DBDevice>>().size(), 2);
    outcome = outcomeOf(m_storage->getAllUsersAsync());
    // Stops the test on a wrong size, because first() below must not be called on an empty list.
    ASSERT_EQ(outcome.data.value<QList<DBUserAccount>>().size(), 1);
    EXPECT_EQ(outcome.data.value<QList<DBUserAccount>>().first().AccountName, QStringLiteral("local"));

    // A failing count query fails the search.
    sql("DROP TABLE EcgDiagnosis");
    // With the table under another name the search's queries fail. The storage is unusable from
    // here on, so this has to remain the last check.
    sql("ALTER TABLE Ecg RENAME TO EcgGone");
    EXPECT_EQ(outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria())).message,
        QStringLiteral("Ошибка при получении данных ЭКГ"));
}

TEST_F(LocalStorageTest, OpenAndCloseAnnounceThemselves)
{
    EXPECT_FALSE(m_storage->isReadOnly());
    // Counted in the database thread, where the signals are emitted.
    std::atomic_int opened { 0 };
    std::atomic_int closed { 0 };
    // The storage is also the context object, so the lambda runs in its thread; the test's thread
    // only reads the counter, which is therefore atomic.
    QObject::connect(m_storage, &ECGDBStorage::opened, m_storage, [&] { ++opened; });
    QObject::connect(m_storage, &ECGDBStorage::closed, m_storage, [&] { ++closed; });
    m_storage->openAsync();
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 5000));
    m_storage->closeAsync();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 5000));
    // A Qt SQL connection may be used only from the thread that created it, so even this question
    // is asked over there.
    EXPECT_FALSE(call([] { return connection().isOpen(); }));
    // The address differs from run to run, so only its form is checked; the anchors make the
    // pattern cover the entire log line.
    const QRegularExpression line(
        QStringLiteral("^ECGLOCALSTORAGE::(doOpen|doClose) 0x[0-9a-f]+\\n$"));
    int matching = 0;
    for (const QString& text : m_log.lines())
        matching += line.match(text).hasMatch() ? 1 : 0;
    EXPECT_EQ(matching, 2);
}

TEST_F(LocalStorageTest, TestDataComesInBatchesOfAThousand)
{
    // A number just above a thousand forces a second batch: 1000 records in the first and 100 in
    // the second.
    const StorageOutcome outcome = outcomeOf(m_storage->generateRandomAsync(1100), 60000);
    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.data.toInt(), 1100);
    EXPECT_EQ(count(QStringLiteral("Ecg")), 1100);
    // One query counts the rows that have all the expected values, so a single deviating row
    // lowers the result below 1100. The generated rows share one path.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Ecg WHERE StorageFilePath = 'tmp/etalon.iecg' AND "
                  "OriginalFileName = 'etalon.ecg' AND ImportedFileChecksum = 'ffffffff' AND "
                  "LeadSystem = 1 AND CableType = 3 AND Received = '2025-06-07 08:09:10' AND "
                  "DiagnosisCompletion = Received")
                  .toInt(),
        1100);
    // The progress line is written as a batch begins, with the number done so far: 0 and 1000 for
    // 1100 records, and none for the final total.
    for (const char* line : { "0 records inserted\n", "1000 records inserted\n" })
        EXPECT_EQ(m_log.count(QLatin1String(line)), 1) << line;
    EXPECT_FALSE(m_log.contains(QStringLiteral("using ECG ident")));
    // The shared path is only a name in the rows; generating them writes no file.
    EXPECT_EQ(fileCount() + partCount(), 0);

    // Without a transaction nothing is generated, and the request completes.
    failService({ QStringLiteral("transaction") });
    // The answer is the number asked for, not the number of rows made, so the row count below is
    // what shows that nothing was added.
    EXPECT_EQ(outcomeOf(m_storage->generateRandomAsync(10)).data.toInt(), 10);
    EXPECT_EQ(m_log.count(QStringLiteral("failed to start transaction\n")), 1);
    EXPECT_EQ(count(QStringLiteral("Ecg")), 1100);
}

TEST_F(LocalStorageTest, SelfTestFillsEveryTableOnce)
{
    // The second run must find the rows of the first by their keys: an insert without a look-up
    // would show as 2.
    for (int run = 0; run < 2; ++run) {
        call([this] { m_storage->testDatabase(); });
        for (const char* table : { "Organization", "DeviceModel", "UserAccount",
                 "OrganizationDivision", "Device", "Patient", "MedicalRecord", "Ecg",
                 "EcgDiagnosis", "ImapMailBox", "ImapMailMessage" })
            EXPECT_EQ(count(QLatin1String(table)), 1) << table << " run " << run;
    }
    for (const char* caption : { "found organization: ", "found model: ", "found user: ",
             "found division: ", "found device: ", "found patient: ", "found mail box: ",
             "found mail message: ", "found medical record: ", "found ecg: ",
             "found diagnosis: " })
        EXPECT_TRUE(m_log.contains(QLatin1String(caption))) << caption;
}

static void initViewerTranslations()
{
    // Q_INIT_RESOURCE declares an external function and so may not stand inside a namespace; this
    // small function at global scope gives it a place outside the unnamed one above.
    Q_INIT_RESOURCE(viewer);
}

// The storage's failure texts follow the interface language: with the
// English catalogue installed, the answers carry the English texts.
TEST_F(LocalStorageTest, FailureTextsFollowTheInterfaceLanguage)
{
    // The resource has to be registered before the catalogue can be loaded from its ":/" path.
    initViewerTranslations();
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    const ECGIndex index = saved(recording(QStringLiteral("S1")));
    const QString path = ecgRow(index.ecgId()).StorageFilePath;
    const QUuid unknown = QUuid::createUuid();

    // The answer is a function and not a finished outcome, so each case switches its failure on,
    // asks, and switches it off again only when the loop reaches it.
    struct Case
    {
        const char* what;
        std::function<StorageOutcome()> answer;
        QString english;
    };
    const QList<Case> cases {
        { "removal without an Id",
            [&] { return outcomeOf(m_storage->removeDocumentAsync(ECGIndex(QUuid(), QStringLiteral("x")))); },
            QStringLiteral("Attempt to remove an ECG that does not exist!") },
        { "removal of an unknown record",
            [&] { return outcomeOf(m_storage->removeDocumentAsync(ECGIndex(unknown, QString()))); },
            QStringLiteral("ECG %1 does not exist!").arg(unknown.toString()) },
        { "load of an unknown record",
            [&] { return outcomeOf(m_storage->loadDocumentAsync(ECGIndex(unknown, QString()))); },
            QStringLiteral("Could not get the ECG") },
        { "a file that cannot be written",
            [&] {
                failFiles({ QStringLiteral("save") });
                const StorageOutcome outcome = save(recording(QStringLiteral("S2"), 2));
                // Cleared before returning, since the following cases share the same storage and
                // would otherwise fail for this reason instead of their own.
                failFiles({});
                return outcome;
            },
            QStringLiteral("Cannot save the file!") },
        { "a refused row",
            [&] {
                failService({ QStringLiteral("patient") });
                const StorageOutcome outcome = save(recording(QStringLiteral("S2"), 3));
                failService({});
                return outcome;
            },
            QStringLiteral("Could not save the ECG!") },
        { "a refused removal",
            [&] {
                failService({ QStringLiteral("removeEcg") });
                // The refusal leaves the record in place, and it is needed once more after the
                // loop.
                const StorageOutcome outcome = outcomeOf(m_storage->removeDocumentAsync(index));
                failService({});
                return outcome;
            },
            QStringLiteral("Could not remove the ECG!") },
        { "a row naming another record's file",
            [&] {
                const ECGIndex mine = saved(recording(QStringLiteral("S3"), 5));
                const ECGIndex other = saved(recording(QStringLiteral("S3"), 6));
                const QString otherPath = ecgRow(other.ecgId()).StorageFilePath;
                // Points the row of one record to the file of the other. The values are bound, and
                // the query is made in the database thread because the connection belongs to it.
                call([this, mine, otherPath] {
                    QSqlQuery query(connection());
                    query.prepare(
                        QStringLiteral("UPDATE Ecg SET StorageFilePath = :p WHERE Id = :id"));
                    query.bindValue(QStringLiteral(":p"), otherPath);
                    query.bindValue(QStringLiteral(":id"), mine.ecgId().toString());
                    EXPECT_TRUE(query.exec());
                });
                // The load compares the ident inside the file with the row's and refuses a
                // mismatch; the second line of the message names the file, the ident found and the
                // ident expected.
                StorageOutcome outcome = outcomeOf(m_storage->loadDocumentAsync(mine));
                EXPECT_EQ(outcome.message,
                    QStringLiteral("Could not get the ECG\nThe file %1 holds ECG %2, not %3")
                        .arg(otherPath, other.ecgIdent(), mine.ecgIdent()));
                // Both records go before the next case. The second removal completes even if the
                // shared file is gone by then, as a record without a file can still be removed.
                EXPECT_TRUE(outcomeOf(m_storage->removeDocumentAsync(mine)).completed);
                EXPECT_TRUE(outcomeOf(m_storage->removeDocumentAsync(other)).completed);
                // Keeps only the first line, because the loop compares each answer with a single
                // fixed text.
                outcome.message = outcome.message.section(QLatin1Char('\n'), 0, 0);
                return outcome;
            },
            QStringLiteral("Could not get the ECG") },
        { "no user",
            [&] {
                call([this] { m_accounts->noUser = true; });
                const StorageOutcome outcome = save(recording(QStringLiteral("S2"), 4));
                call([this] { m_accounts->noUser = false; });
                return outcome;
            },
            QStringLiteral("The user is not logged in") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StorageOutcome outcome = c.answer();
        EXPECT_FALSE(outcome.completed);
        EXPECT_EQ(outcome.message, c.english);
    }
    // The path fills the placeholder here, while the removal of an unknown record puts the Id into
    // the same text; one translation serves both.
    call([this, path] { m_files->files.remove(path); });
    EXPECT_EQ(outcomeOf(m_storage->loadDocumentAsync(index)).message,
        QStringLiteral("ECG %1 does not exist!").arg(path));
    // The other tests expect the Russian texts, so the catalogue must not stay installed in the
    // shared application.
    QCoreApplication::removeTranslator(&english);
}
