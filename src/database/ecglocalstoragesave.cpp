// The local storage's save-completion protocol (see ecglocalstoragesave.h):
// the rows of a save, the save, its take-back, the kept file, the stamping
// of a digest and the tidying at opening.

#include "database/ecglocalstoragesave.h"

#include "database/dbauthenticatedaccountsource.h"
#include "database/ecgdatabaseservice.h"
#include "database/ecgdbfilestorage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <exception>

using namespace localstorage;

namespace {

const QString kUnknownDevicesDivision = QStringLiteral("Неизвестные устройства");
const QString kDeviceCreatedAutomatically = QStringLiteral("Создано автоматически");

// Answers of a save that failed, shown as they stand in the interface's
// language.
QString noOrganizationText()
{
    return QCoreApplication::translate("ECGLocalDBStorage",
        "Невозможно определеить текущую организацию пользователя, возможно, пользователь не "
        "залогинен");
}
QString noUserText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Пользователь не авторизован");
}
QString fileFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Невозможно сохранить файл!");
}

// How tidying the unfinished file of `path` went: "<did> <path>" or
// "cannot <could> <path>".
void logTidied(bool done, const char* did, const char* could, const QString& path)
{
    logLine(QStringLiteral("ECGLOCALSTORAGE: ")
        + (done ? QString(QLatin1String(did)) : QStringLiteral("cannot ") + QLatin1String(could))
        + QLatin1Char(' ') + path + QLatin1Char('\n'));
}

// NOT NULL text columns: a null text would bind SQL NULL.
QString nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The digest of the file at `path` into `digest`, empty when no file is
// there. False, with the system's reason, when a file is there but could not
// be read: that is no answer about the file, which must not be judged by it.
bool readDigest(ECGDBFileStorage& files, const QString& path, QString& digest, QString& reason)
{
    digest = files.ecgCheckSum(path);
    if (!digest.isEmpty())
        return true;
    reason = files.failureReason();
    return reason.isEmpty();
}

void logLeftUnread(const QString& path, const QString& reason)
{
    logLine(QStringLiteral("ECGLOCALSTORAGE: left the unfinished file of ") + path
        + QStringLiteral(" as it is: it cannot be read (") + reason + QStringLiteral(")\n"));
}

} // namespace

bool ECGLocalDBStorage::stampStoredFile(DBEcg row, QString& reason)
{
    if (row.Id.isNull() || !row.StorageFileChecksum.isEmpty() || row.StorageFilePath.isEmpty())
        return true;
    // Without a file there is nothing to overwrite; the overwrite fails on
    // its own. A file that is there but could not be read fails it here.
    QString checksum;
    if (!readDigest(*m_fileStorage, row.StorageFilePath, checksum, reason))
        return false;
    if (checksum.isEmpty())
        return true;
    const quint64 failures = m_service->failureCount();
    if (!m_service->transaction()) {
        reason = serviceReason(failures);
        return false;
    }
    row.StorageFileChecksum = checksum;
    DBEcg written;
    if (!writeEcg(row, written) || m_service->failureCount() != failures || !m_service->commit()) {
        logLine(QStringLiteral("ECGLOCALSTORAGE: cannot keep the digest of the stored file of ")
            + row.StorageFilePath + QLatin1Char('\n'));
        reason = serviceReason(failures);
        m_service->rollback();
        return false;
    }
    return true;
}

ECGLocalDBStorage::KeptFile ECGLocalDBStorage::settleKeptFile(const DBEcg& row, QString& reason)
{
    if (row.StorageFilePath.isEmpty() || row.StorageFileChecksum.isEmpty()
        || m_fileStorage->isOutsideTree(row.StorageFilePath))
        return KeptFile::InPlace;
    // A ".part" that could not be read may be the committed file: it is
    // neither taken for absent nor replaced, and the record waits for a read
    // that can tell.
    QString waiting;
    if (!readDigest(*m_fileStorage, partPath(row.StorageFilePath), waiting, reason)) {
        logLine(QStringLiteral("ECGLOCALSTORAGE: cannot read the file waiting beside ")
            + row.StorageFilePath + QStringLiteral(" (") + reason + QStringLiteral(")\n"));
        return KeptFile::Unread;
    }
    if (waiting != row.StorageFileChecksum)
        return KeptFile::InPlace;
    if (!m_fileStorage->commitECG(row.StorageFilePath)) {
        reason = m_fileStorage->failureReason();
        logLine(QStringLiteral("ECGLOCALSTORAGE: cannot put the committed file of ")
            + row.StorageFilePath + QStringLiteral(" in place\n"));
        return KeptFile::Waiting;
    }
    logLine(QStringLiteral("ECGLOCALSTORAGE: put the committed file of ") + row.StorageFilePath
        + QStringLiteral(" in place\n"));
    return KeptFile::InPlace;
}

void ECGLocalDBStorage::tidyLeftovers()
{
    if (!collaboratorsPresent())
        return;
    for (const QString& path : m_fileStorage->leftoverECGs()) {
        const int rows = m_service->getEcgCountByStorageFilePath(path);
        if (rows < 0) {
            // Without an answer of the database nothing is decided.
            logLine(QStringLiteral("ECGLOCALSTORAGE: left the unfinished file of ") + path
                + QStringLiteral(" as it is\n"));
        } else if (rows > 0) {
            const DBEcg row = m_service->getEcgByStorageFilePath(path);
            if (row.Id.isNull()) {
                logLine(QStringLiteral("ECGLOCALSTORAGE: left the unfinished file of ") + path
                    + QStringLiteral(" as it is\n"));
                continue;
            }
            if (!row.StorageFileChecksum.isEmpty()) {
                // The row carries the digest of the file its latest committed
                // save wrote, in the save's own transaction: a new record
                // whose rename was cut short, an overwrite committed before
                // its rename, or a stored file moved aside by a removal that
                // never committed all match it and go in place. Anything
                // else is the file of a save that never committed, and the
                // stored file stays as it was confirmed. A ".part" that could
                // not be read is neither: it stays for a later opening.
                QString waiting;
                QString reason;
                if (!readDigest(*m_fileStorage, partPath(path), waiting, reason)) {
                    logLeftUnread(path, reason);
                    continue;
                }
                // No ".part": the stored file itself was listed, being empty.
                // It is the record's damaged file, and stays for its row.
                if (waiting.isEmpty())
                    continue;
                if (waiting == row.StorageFileChecksum) {
                    logTidied(m_fileStorage->commitECG(path), "finished the file of",
                        "finish the file of", path);
                } else {
                    logTidied(m_fileStorage->discardECG(path),
                        "removed the uncommitted file of", "remove the uncommitted file of", path);
                }
                continue;
            }
            // A row written before the digest was kept: committed rows whose
            // file did not reach its name, or an overwrite beside its stored
            // file, committed or not: a whole record goes in place; one cut
            // short in its writing (never committed, since a write is
            // finished before its COMMIT) goes.
            if (!m_fileStorage->ecgExists(partPath(path))) {
                // No ".part" (the stored file was listed, being empty), or
                // one that cannot be looked at.
                if (!m_fileStorage->failureReason().isEmpty())
                    logLeftUnread(path, m_fileStorage->failureReason());
                continue;
            }
            ECGDocument written;
            if (!m_fileStorage->loadECG(partPath(path), written)) {
                if (!m_fileStorage->failureReason().isEmpty()) {
                    logLeftUnread(path, m_fileStorage->failureReason());
                    continue;
                }
                logTidied(m_fileStorage->discardECG(path), "removed the damaged unfinished file of",
                    "remove the damaged unfinished file of", path);
                continue;
            }
            if (m_fileStorage->commitECG(path)) {
                logTidied(true, "finished the file of", "finish the file of", path);
            } else if (m_fileStorage->nameTaken() && written.identCode() != row.Ident) {
                // Another record's file beside this row's: no save of this
                // row wrote it.
                logTidied(m_fileStorage->discardECG(path),
                    "removed the file of another record beside", "remove the file of another "
                    "record beside", path);
            } else {
                logTidied(false, "finished the file of", "finish the file of", path);
            }
        } else {
            // A save whose rows never came (its claim of the name goes
            // too), or a removal whose rows went.
            logTidied(m_fileStorage->discardNewECG(path), "removed the unfinished file of",
                "remove the unfinished file of", path);
        }
    }
}

// ---------------------------------------------------------------------------
// Row helpers
// ---------------------------------------------------------------------------

DBPatient ECGLocalDBStorage::getOrAddPatient(const PatientRecord& record, bool* created)
{
    DBPatient row;
    // The service finds patients by the ident without its NUL characters:
    // one made of NULs alone is no ident, and finds nobody.
    if (!QString(record.ident()).remove(QChar(0)).isEmpty())
        row = m_service->getPatient(record.ident());
    const auto take = [](QString& field, const QString& value) {
        if (!value.isEmpty())
            field = value;
    };
    take(row.FamilyName, record.familyName());
    take(row.GivenName, record.givenName());
    take(row.MiddleName, record.middleName());
    take(row.FullName, record.fullName());
    take(row.Ident, record.ident());
    if (record.birthDate().isValid())
        row.BirthDate = record.birthDate();
    row.Sex = record.sex();
    row.Height = record.height();
    row.Weight = record.weight();
    row.Address = QStringLiteral("");
    row.Comments = QStringLiteral("");
    take(row.Medication, record.medication());
    row.ExternalSystemId = QStringLiteral("");
    if (created)
        *created = row.Id.isNull();
    return m_service->insertPatient(row);
}

DBMedicalRecord ECGLocalDBStorage::getOrAddMedicalRecord(const QUuid& medicalRecordId,
    const QUuid& organizationId, const QUuid& authorId, const QUuid& patientId,
    bool diagnosticComplete)
{
    DBMedicalRecord row;
    if (!medicalRecordId.isNull())
        row = m_service->getMedicalRecord(medicalRecordId);
    row.PatientId = patientId;
    row.IsDiagnosticComplete = diagnosticComplete ? 1 : 0;
    if (row.Id.isNull()) {
        row.OrganizationId = organizationId;
        row.AuthorId = authorId;
        row.Created = now();
        row.Cito = 0;
        row.Priority = 1;
        row.Anamnesis = QStringLiteral("");
        row.Comments = QStringLiteral("");
        row.ExternalSystemId = QStringLiteral("");
    }
    return m_service->insertMedicalRecord(row);
}

DBOrganizationDivision ECGLocalDBStorage::getOrAddOrganizationDivision(
    const QUuid& organizationId, const QUuid& divisionId, const QString& divisionName)
{
    DBOrganizationDivision row = divisionId.isNull()
        ? m_service->getOrganizationDivision(organizationId, divisionName)
        : m_service->getOrganizationDivision(divisionId);
    if (row.Id.isNull()) {
        row.OrganizationId = organizationId;
        row.DivisionName = divisionName;
        row.DivisionDescription = QStringLiteral("");
        row.DivisionPhone = QStringLiteral("");
    }
    return m_service->insertOrganizationDivision(row);
}

DBDeviceModel ECGLocalDBStorage::getOrAddDeviceModel(const QString& modelName)
{
    const QString name = nonNull(modelName);
    DBDeviceModel row = m_service->getDeviceModel(name);
    if (!row.Id.isNull())
        return row;
    row.ModelName = name;
    row.DeviceType = 1;
    return m_service->insertDeviceModel(row);
}

DBDevice ECGLocalDBStorage::getOrAddDevice(
    const QUuid& deviceId, const QUuid& divisionId, const QUuid& modelId, const DeviceRecord& record)
{
    // A device without a serial is looked up by the empty serial too: the
    // division holds one such device, and a second row of it would break the
    // unique serial of the division.
    const QString serial = nonNull(record.serial());
    DBDevice row = deviceId.isNull() ? m_service->getDevice(divisionId, serial)
                                     : m_service->getDevice(deviceId);
    if (row.Id.isNull()) {
        row.OrganizationDivisionId = divisionId;
        row.DeviceType = 1;
        row.DeviceModelId = modelId;
        row.DeviceDescription = kDeviceCreatedAutomatically;
        row.DeviceSerial = serial;
        row.DeviceState = 1;
        row.ExternalSystemId = QStringLiteral("");
    }
    return m_service->insertDevice(row);
}

QString ECGLocalDBStorage::newIdent(const DBDevice& device)
{
    // The count alone repeats an ident after a removal; the first unused count
    // from it on is taken.
    int count = m_service->getDeviceECGCount(device.Id);
    QString ident = ECGIndex::createFromStandard(device.DeviceSerial, count).ecgIdent();
    while (!m_service->getEcg(ident).Id.isNull())
        ident = ECGIndex::createFromStandard(device.DeviceSerial, ++count).ecgIdent();
    return ident;
}

QUuid ECGLocalDBStorage::newEcgId(const QUuid& preferred, const QString& ident)
{
    if (!preferred.isNull() && m_service->getEcg(preferred).Id.isNull())
        return preferred;
    // Idents that agree in their first 16 bytes give one UUID.
    const QUuid fromIdent = ECGIndex::uuidFromIdent(ident);
    if (!fromIdent.isNull() && m_service->getEcg(fromIdent).Id.isNull())
        return fromIdent;
    QUuid id;
    do {
        id = QUuid::createUuid();
    } while (!m_service->getEcg(id).Id.isNull());
    return id;
}

bool ECGLocalDBStorage::writeEcg(const DBEcg& row, DBEcg& stored)
{
    stored = m_service->insertEcg(row);
    if (stored.Id.isNull())
        return false;
    // An insert that fails returns the row as given, Id included: read back.
    const DBEcg check = m_service->getEcg(stored.Id);
    return !check.Id.isNull() && check.Ident == row.Ident
        && check.StorageFilePath == row.StorageFilePath
        && check.MedicalRecordId == row.MedicalRecordId && check.DeviceId == row.DeviceId
        && check.StorageFileChecksum == row.StorageFileChecksum;
}

bool ECGLocalDBStorage::writeRows(const ECGDocument& document, SavePlan& plan, QString& failure)
{
    failure = saveFailureText();
    // Any statement that fails abandons the rows: the engine may have rolled
    // back that statement alone, or the whole transaction.
    const quint64 failures = m_service->failureCount();
    const auto failed = [this, failures] { return m_service->failureCount() != failures; };

    // Organisation and user: added on the first save, found afterwards. An
    // insert under a given Id reports no failure by itself, so the row is
    // read back.
    const DBOrganization givenOrganization = plan.organization;
    plan.organization = m_service->getOrganization(givenOrganization.Id);
    if (plan.organization.Id.isNull()) {
        m_service->insertOrganization(givenOrganization);
        plan.organization = m_service->getOrganization(givenOrganization.Id);
        if (plan.organization.Id.isNull())
            return false;
    }
    if (failed())
        return false;
    const DBUserAccount givenAccount = plan.account;
    plan.account = m_service->getUserAccount(givenAccount.Id);
    if (plan.account.Id.isNull()) {
        m_service->insertUserAccount(givenAccount);
        plan.account = m_service->getUserAccount(givenAccount.Id);
        if (plan.account.Id.isNull())
            return false;
    }
    if (failed())
        return false;

    const ECGIndex index = document.ecgIndex();
    if (!index.ecgId().isNull())
        plan.existing = m_service->getEcg(index.ecgId());
    else if (!index.ecgIdent().isEmpty())
        plan.existing = m_service->getEcg(index.ecgIdent());

    // A found patient and an overwritten record's medical record are
    // updated under their Id: read back like the organisation.
    plan.patient = getOrAddPatient(document.patientRecord(), &plan.patientCreated);
    if (plan.patient.Id.isNull())
        return false;
    const DBPatient storedPatient = m_service->getPatient(plan.patient.Id);
    if (storedPatient.Id.isNull() || storedPatient.Ident != plan.patient.Ident
        || storedPatient.FamilyName != plan.patient.FamilyName
        || storedPatient.GivenName != plan.patient.GivenName
        || storedPatient.MiddleName != plan.patient.MiddleName
        || storedPatient.BirthDate != plan.patient.BirthDate || storedPatient.Sex != plan.patient.Sex
        || storedPatient.Height != plan.patient.Height || storedPatient.Weight != plan.patient.Weight
        || failed())
        return false;
    plan.medicalRecord = getOrAddMedicalRecord(plan.existing.MedicalRecordId, plan.organization.Id,
        plan.account.Id, plan.patient.Id, false);
    if (plan.medicalRecord.Id.isNull()
        || m_service->getMedicalRecord(plan.medicalRecord.Id).PatientId != plan.patient.Id
        || failed())
        return false;
    plan.model = getOrAddDeviceModel(document.deviceRecord().name());
    if (plan.model.Id.isNull() || failed())
        return false;
    const DBDevice recordDevice = plan.existing.DeviceId.isNull()
        ? DBDevice()
        : m_service->getDevice(plan.existing.DeviceId);
    plan.division = getOrAddOrganizationDivision(
        plan.organization.Id, recordDevice.OrganizationDivisionId, kUnknownDevicesDivision);
    if (plan.division.Id.isNull() || failed())
        return false;
    plan.device = getOrAddDevice(
        plan.existing.DeviceId, plan.division.Id, plan.model.Id, document.deviceRecord());
    if (plan.device.Id.isNull() || failed())
        return false;

    if (!plan.existing.Ident.isEmpty()) {
        plan.ident = plan.existing.Ident;
    } else if (!index.ecgIdent().isEmpty()) {
        plan.ident = index.ecgIdent();
    } else {
        plan.ident = newIdent(plan.device);
        logLine(QStringLiteral("setting ident: ") + plan.ident);
    }
    if (failed())
        return false;
    failure.clear();
    return true;
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

bool ECGLocalDBStorage::takeBackNewRows(const QUuid& ecgId, const SavePlan& plan)
{
    const quint64 failures = m_service->failureCount();
    if (!m_service->transaction())
        return false;
    const bool removed = m_service->removeEcg(ecgId)
        && m_service->removeMedicalRecord(plan.medicalRecord.Id)
        && (!plan.patientCreated || m_service->removePatient(plan.patient.Id))
        && m_service->failureCount() == failures;
    if (removed && m_service->commit())
        return true;
    m_service->rollback();
    logLine(QStringLiteral("ECGLOCALSTORAGE: cannot take back the rows of a new record whose file "
                           "did not reach its name: ")
        + serviceReason(failures) + QLatin1Char('\n'));
    return false;
}

bool ECGLocalDBStorage::saveDocument(ECGDocument document, ECGIndex& stored, QString& failure)
{
    if (!becomeWritable()) {
        failure = readOnlyReason();
        return false;
    }
    SavePlan plan;
    plan.organization = m_accountSource->getCurrentOrganization();
    if (plan.organization.Id.isNull()) {
        failure = noOrganizationText();
        return false;
    }
    plan.account = m_accountSource->getCurrentUserAccount();
    if (plan.account.Id.isNull()) {
        failure = noUserText();
        return false;
    }

    // The stored file of an overwritten record is the one its row confirms
    // before anything new is written beside it.
    const quint64 lookedUp = m_service->failureCount();
    const DBEcg existing = storedRow(document.ecgIndex());
    if (m_service->failureCount() != lookedUp) {
        failure = withReason(saveFailureText(), m_service->failureReason());
        return false;
    }
    QString reason;
    if (settleKeptFile(existing, reason) != KeptFile::InPlace) {
        failure = withReason(fileFailureText(), reason);
        return false;
    }
    // A row that names another record's file (pointed there by another
    // program, or by hand) never has that file written over: the other
    // record would be lost. The digest of the file that this store committed
    // there itself is not read again while that very file is there.
    if (!existing.StorageFilePath.isEmpty() && !m_fileStorage->isOutsideTree(existing.StorageFilePath)
        && m_fileStorage->ecgExists(existing.StorageFilePath)
        && !holdsOwnRecord(existing, existing.StorageFilePath, nullptr, "overwrite",
            saveFailureText(), failure, Digest::Remembered))
        return false;
    if (!stampStoredFile(existing, reason)) {
        failure = withReason(saveFailureText(), reason);
        return false;
    }
    const quint64 beforeTransaction = m_service->failureCount();
    if (!m_service->transaction()) {
        logLine(QStringLiteral("failed to start transaction\n"));
        failure = withReason(saveFailureText(), serviceReason(beforeTransaction));
        return false;
    }
    // From here on every way out before the commit rolls back, and discards
    // the file once one is written. A statement that failed, whether the
    // engine rolled back that statement alone or the whole transaction,
    // abandons the save: nothing of it is committed.
    const quint64 failures = m_service->failureCount();
    QString writtenPath;
    const auto abandon = [&](const QString& text, const QString& why) {
        m_service->rollback();
        if (!writtenPath.isEmpty())
            m_fileStorage->discardECG(writtenPath);
        failure = withReason(text, why);
        return false;
    };
    const auto statementFailed = [&] { return m_service->failureCount() != failures; };
    const auto abandonForStatement
        = [&](const QString& text) { return abandon(text, serviceReason(failures)); };
    const auto abandonForFile
        = [&] { return abandon(fileFailureText(), m_fileStorage->failureReason()); };

    try {
        if (!writeRows(document, plan, failure))
            return abandonForStatement(failure);
        logLine(QStringLiteral("using ECG ident [") + plan.ident + QStringLiteral("]\n"));

        const bool isNew = plan.existing.Id.isNull();
        DBEcg row = plan.existing;
        if (isNew)
            row.Id = newEcgId(document.ecgIndex().ecgId(), plan.ident);
        if (statementFailed())
            return abandonForStatement(saveFailureText());

        QString newFileChecksum;
        if (!plan.existing.StorageFilePath.isEmpty()) {
            // Prepared beside the stored file, which stays whole until the
            // rename after the commit.
            if (!m_fileStorage->saveECG(document, plan.existing.StorageFilePath))
                return abandonForFile();
            writtenPath = plan.existing.StorageFilePath;
            // The row takes the new file's digest in this transaction: the
            // new file replaces the stored one only once it is committed.
            row.StorageFileChecksum = m_fileStorage->ecgCheckSum(partPath(writtenPath));
            if (row.StorageFileChecksum.isEmpty())
                return abandonForFile();
        } else {
            if (document.ecgIndex().ecgIdent().isEmpty())
                document.setECGIndex(ECGIndex(row.Id, plan.ident));
            const QString path = m_fileStorage->saveECG(document);
            if (path.isEmpty())
                return abandonForFile();
            writtenPath = path;
            // The new file is still "<path>.part": asking for "<path>" would
            // put it in place before the rows are committed.
            newFileChecksum = m_fileStorage->ecgCheckSum(partPath(path));
            if (newFileChecksum.isEmpty() && document.importedFileChecksum().isEmpty())
                return abandonForFile();
            row.StorageFilePath = path;
            row.OriginalFileName = QFileInfo(path).fileName();
            row.StorageFileChecksum = newFileChecksum;
        }

        if (isNew) {
            const QDateTime received = now();
            row.OrganizationId = plan.organization.Id;
            row.MedicalRecordId = plan.medicalRecord.Id;
            row.DeviceId = plan.device.Id;
            row.AuthorId = plan.account.Id;
            row.CurrentOwnerId = QUuid();
            row.Ident = plan.ident;
            // The file tree files a record without an acquisition time under
            // the time of saving; so does its row (the column is NOT NULL).
            row.Acquired = document.study().acquired().isValid() ? document.study().acquired()
                                                                 : received;
            row.Received = received;
            row.LastAssigned = QDateTime();
            row.CableType = ECGCableTypes::TenWire;
            const LeadSystemConversion leads = document.leadSystem();
            row.LeadSystem = leads.leadSystemType();
            row.HasRheography = leads.hasResp();
            row.HasPacemaker = document.hasHWPacemaker();
            row.HasBreaks = document.hasHWLeadBreaks();
            row.DiagnosisCompletion = QDateTime();
            row.ExternalSystemId = QStringLiteral("");
            row.ImportedFileChecksum = document.importedFileChecksum().isEmpty()
                ? newFileChecksum
                : document.importedFileChecksum();
        }

        DBEcg written;
        if (!writeEcg(row, written) || statementFailed())
            return abandonForStatement(saveFailureText());
        if (!m_service->commit()) {
            logLine(QStringLiteral("failed to commit transaction\n"));
            return abandonForStatement(saveFailureText());
        }
        // A new record's file goes over the empty file that claimed its name
        // before the rows named it; a name that another file has taken by
        // then is never replaced.
        const bool placed = m_fileStorage->commitECG(writtenPath);
        const QString why = placed ? QString() : m_fileStorage->failureReason();
        if (!placed) {
            // The rows are committed but the file is not in place. A new
            // record's rows go again (its Ecg row, its medical record and a
            // patient it added) and only then its file: a listed row never
            // lacks its file. Rows that stay (an overwrite's, or a new
            // record's that could not be taken back) are the record: its
            // file waits beside its name with the digest the row names, a
            // load reads it there, and the next load, write or opening puts
            // it in place. The answer is then "stored".
            if (isNew && takeBackNewRows(written.Id, plan)) {
                if (!m_fileStorage->discardECG(writtenPath))
                    logLine(QStringLiteral("ECGLOCALSTORAGE: the file of a save taken back stays "
                                           "until the next opening: ")
                        + writtenPath + QLatin1Char('\n'));
                failure = withReason(fileFailureText(), why);
                return false;
            }
            if (isNew && m_fileStorage->nameTaken()) {
                // The rows stay and name a file that is another's: the record
                // is read where its file waits, but it is not stored as asked.
                logLine(QStringLiteral("ECGLOCALSTORAGE: another file has the name of the new "
                                       "file ")
                    + writtenPath + QStringLiteral(" and its rows stay; the file waits beside it\n"));
                failure = withReason(fileFailureText(), why);
                return false;
            }
            logLine(QStringLiteral("ECGLOCALSTORAGE: the committed file of ") + writtenPath
                + QStringLiteral(" waits beside its name (") + why
                + QStringLiteral("); it goes in place at the next load, write or opening\n"));
        }
        stored = ECGIndex(written.Id, written.Ident);
        return true;
    } catch (const std::exception& e) {
        logLine(QStringLiteral("ECGLOCALSTORAGE: save failed: ") + QString::fromLocal8Bit(e.what())
            + QLatin1Char('\n'));
        return abandon(saveFailureText(), QString());
    } catch (...) {
        return abandon(saveFailureText(), QString());
    }
}
