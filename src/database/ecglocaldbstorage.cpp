#include "database/ecglocaldbstorage.h"

#include "database/dbauthenticatedaccountsource.h"
#include "database/defaultdbaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "database/dblistresult.h"
#include "database/ecgdatabaseservice.h"
#include "database/ecgdbfilestorage.h"
#include "model/threadidtext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <initializer_list>

namespace {

const QString kUnknownDevicesDivision = QStringLiteral("Неизвестные устройства");
const QString kDeviceCreatedAutomatically = QStringLiteral("Создано автоматически");

// The answers' texts are shown to the user as they stand, in the interface's
// language (they are made in the database thread, where the translation in
// force is read).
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
QString saveFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Не удалось сохранить ЭКГ!");
}
QString loadFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Не удалось получить ЭКГ");
}
QString missingText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "ЭКГ %1 не существует!");
}
QString removeNullText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Попытка удалить несуществующую ЭКГ!");
}
QString removeFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Не удалось удалить ЭКГ!");
}
QString searchFailureText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Ошибка при получении данных ЭКГ");
}
QString unavailableText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "База данных недоступна: %1");
}
QString outsideTreeText()
{
    return QCoreApplication::translate("ECGLocalDBStorage", "Файл записи находится вне хранилища");
}
QString heldElsewhereText()
{
    return QCoreApplication::translate(
        "ECGLocalDBStorage", "Программа уже запущена с этой базой данных");
}
QString otherComputerText()
{
    return QCoreApplication::translate(
        "ECGLocalDBStorage", "Базу данных использует программа на другом компьютере: %1");
}
QString noLockText()
{
    return QCoreApplication::translate(
        "ECGLocalDBStorage", "База данных открыта только для чтения: %1");
}
QString rollbackPendingText()
{
    return QCoreApplication::translate("ECGLocalDBStorage",
        "База данных недоступна: прерванная запись в ней не отменена, а блокировка папки "
        "данных не взята: %1\n%2");
}

// A failure text followed, on a line of its own, by the engine's or the
// system's reason when there is one.
QString withReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

void logWithThread(const char* text)
{
    qDebug().noquote().nospace() << QLatin1String(text) + currentThreadIdText()
            + QLatin1Char('\n');
}

void logLine(const QString& text)
{
    qDebug().noquote().nospace() << text;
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

// The file name written beside a record file until its rows are committed.
QString partPath(const QString& path)
{
    return path + QStringLiteral(".part");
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

struct ECGLocalDBStorage::SavePlan
{
    DBOrganization organization;
    DBUserAccount account;
    DBEcg existing;
    DBPatient patient;
    bool patientCreated = false;
    DBMedicalRecord medicalRecord;
    DBDeviceModel model;
    DBOrganizationDivision division;
    DBDevice device;
    QString ident;
};

ECGLocalDBStorage::ECGLocalDBStorage(ECGDatabaseService* service, ECGDBFileStorage* fileStorage,
    DBAuthenticatedAccountSource* accountSource, QObject* parent)
    : ECGDBStorage(parent)
    , m_service(service)
    , m_fileStorage(fileStorage)
    , m_accountSource(accountSource)
{ }

ECGLocalDBStorage::~ECGLocalDBStorage()
{
    qDebug().noquote() << "ECGLOCALSTORAGE::dtor\n";
}

ECGLocalDBStorage* ECGLocalDBStorage::instance()
{
    static ECGLocalDBStorage* const storage = new ECGLocalDBStorage(SQLiteECGDatabaseService::instance(),
        ECGDBDefaultFileStorage::instance(), DefaultDBAccountSource::Instance(), nullptr);
    return storage;
}

void ECGLocalDBStorage::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime ECGLocalDBStorage::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool ECGLocalDBStorage::isReadOnly() const
{
    if (!m_readOnly)
        return false;
    // A lock that has become free is taken at once, without waiting: this
    // may be the interface thread. The database thread opens the database
    // for writing and tidies next, taking the lock itself when it could not
    // be taken here without a wait.
    ECGDatabaseService* service = m_service.data();
    const bool taken = service && service->takeWriteLock();
    if (service && !m_catchUpQueued.exchange(true)) {
        auto* storage = const_cast<ECGLocalDBStorage*>(this);
        QMetaObject::invokeMethod(
            storage,
            [storage] {
                storage->m_catchUpQueued = false;
                storage->becomeWritable();
            },
            Qt::QueuedConnection);
    }
    return !taken;
}

QString ECGLocalDBStorage::readOnlyReason() const
{
    ECGDatabaseService* service = m_service.data();
    if (!m_readOnly || (service && service->holdsWriteLock()))
        return QString();
    if (service) {
        const QString failure = service->lockFailureReason();
        if (!failure.isEmpty())
            return noLockText().arg(failure);
        const QString computer = service->lockHolderComputer();
        if (!computer.isEmpty())
            return otherComputerText().arg(computer);
    }
    return heldElsewhereText();
}

bool ECGLocalDBStorage::becomeWritable()
{
    if (!m_readOnly)
        return true;
    if (!m_service || !m_service->openForWriting()) {
        // A database that could not be opened again answers as unavailable.
        m_readOnly = m_service && m_service->isOpenForReadingOnly();
        return false;
    }
    if (m_fileStorage)
        m_fileStorage->setReadOnly(false);
    m_readOnly = false;
    logLine(QStringLiteral("ECGLOCALSTORAGE: the data folder's lock is held now; records are "
                           "written\n"));
    tidyLeftovers();
    return true;
}

void ECGLocalDBStorage::catchUpBeforeRead()
{
    if (!m_readOnly || !m_service)
        return;
    // Taken by isReadOnly() meanwhile, or a journal that only a holder of
    // the lock may roll back keeps the reads failing: the lock is taken
    // when it is free, and the database opened for writing rolls the
    // journal back.
    if (m_service->holdsWriteLock() || m_service->awaitsRollback())
        becomeWritable();
}

QString ECGLocalDBStorage::readFailure(quint64 unusableBefore, const QString& failure) const
{
    if (!m_service || !m_readOnly || m_service->unusableCount() == unusableBefore
        || !m_service->awaitsRollback())
        return failure;
    const QString lock = m_service->lockFailureReason();
    return rollbackPendingText().arg(lock.isEmpty() ? readOnlyReason() : lock,
        SQLiteECGDatabaseService::shownReason(m_service->unusableReason()));
}

bool ECGLocalDBStorage::collaboratorsPresent() const
{
    return m_service && m_fileStorage && m_accountSource;
}

QString ECGLocalDBStorage::unavailableOr(quint64 unusableBefore, const QString& failure) const
{
    if (m_service && m_service->unusableCount() != unusableBefore)
        return unavailableText().arg(
            SQLiteECGDatabaseService::shownReason(m_service->unusableReason()));
    return failure;
}

DBEcg ECGLocalDBStorage::storedRow(const ECGIndex& index)
{
    if (!index.ecgId().isNull())
        return m_service->getEcg(index.ecgId());
    if (!index.ecgIdent().isEmpty())
        return m_service->getEcg(index.ecgIdent());
    return DBEcg();
}

QString ECGLocalDBStorage::serviceReason(quint64 failuresBefore) const
{
    return m_service->failureCount() != failuresBefore ? m_service->failureReason() : QString();
}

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

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void ECGLocalDBStorage::doOpen()
{
    logWithThread("ECGLOCALSTORAGE::doOpen ");
    const quint64 unusable = m_service ? m_service->unusableCount() : 0;
    if (m_service)
        m_service->open();
    // A program that does not hold the data folder's lock (another program
    // holds it, or it cannot be made) reads records and changes nothing of
    // the folder, its unfinished writes least of all, until it takes the
    // lock before a write. The holder finishes what an interrupted write
    // left, a crashed program's included.
    const bool readOnly = m_service && m_service->isOpenForReadingOnly();
    m_readOnly = readOnly;
    if (m_fileStorage)
        m_fileStorage->setReadOnly(readOnly);
    if (!readOnly && m_service && m_service->holdsWriteLock())
        tidyLeftovers();
    // The program goes on without records; it is told why once.
    if (m_service && m_service->unusableCount() != unusable) {
        const QString reason = m_service->unusableReason();
        logLine(QStringLiteral("ECGLOCALSTORAGE: the database is unavailable: ") + reason
            + QLatin1Char('\n'));
        emit unavailable(reason);
    }
    if (readOnly && !m_readOnlyAnnounced) {
        m_readOnlyAnnounced = true;
        logLine(QStringLiteral("ECGLOCALSTORAGE: the data folder's lock is not held; records "
                               "are only read\n"));
        emit openedReadOnly(readOnlyReason());
    }
    emit opened();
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
            logTidied(m_fileStorage->commitECG(path), "finished the file of", "finish the file of", path);
        } else {
            // A save whose rows never came, or a removal whose rows went.
            logTidied(m_fileStorage->discardECG(path), "removed the unfinished file of",
                "remove the unfinished file of", path);
        }
    }
}

void ECGLocalDBStorage::doClose()
{
    logWithThread("ECGLOCALSTORAGE::doClose ");
    if (m_service)
        m_service->close();
    emit closed();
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
        if (!m_fileStorage->commitECG(writtenPath)) {
            const QString why = m_fileStorage->failureReason();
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

void ECGLocalDBStorage::doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    if (!collaboratorsPresent()) {
        pResponse->setError(saveFailureText());
        return;
    }
    ECGIndex stored;
    QString failure;
    const quint64 unusable = m_service->unusableCount();
    if (saveDocument(document, stored, failure))
        pResponse->setResponseData(QVariant::fromValue(stored));
    else
        pResponse->setError(unavailableOr(unusable, failure));
}

// ---------------------------------------------------------------------------
// Loading, look-up, removal
// ---------------------------------------------------------------------------

void ECGLocalDBStorage::doLoadDocumentAsync(ECGIndex index, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    if (!collaboratorsPresent()) {
        pResponse->setError(loadFailureText());
        return;
    }
    catchUpBeforeRead();
    const quint64 unusable = m_service->unusableCount();
    try {
        DBEcg row;
        if (!index.ecgId().isNull())
            row = m_service->getEcg(index.ecgId());
        else if (!index.ecgIdent().isEmpty())
            row = m_service->getEcg(index.ecgIdent());
        if (row.Id.isNull()) {
            pResponse->setError(readFailure(unusable, unavailableOr(unusable, loadFailureText())));
            return;
        }
        // A path that leads out of the tree is a damaged row, not a missing
        // file: the user is told so, and may remove the row.
        if (m_fileStorage->isOutsideTree(row.StorageFilePath)) {
            pResponse->setError(outsideTreeText());
            return;
        }
        // The committed file of a save whose rename failed is the record: it
        // goes in place now, or is read where it waits when it still cannot.
        // A file beside it that could not be read may be that file: the load
        // fails rather than show what it may have replaced.
        QString reason;
        const KeptFile kept = settleKeptFile(row, reason);
        if (kept == KeptFile::Unread) {
            pResponse->setError(withReason(loadFailureText(), reason));
            return;
        }
        const QString readFrom
            = kept == KeptFile::Waiting ? partPath(row.StorageFilePath) : row.StorageFilePath;
        if (!m_fileStorage->ecgExists(readFrom)) {
            const QString why = m_fileStorage->failureReason();
            pResponse->setError(why.isEmpty() ? missingText().arg(row.StorageFilePath)
                                              : withReason(loadFailureText(), why));
            return;
        }
        ECGDocument document;
        if (!m_fileStorage->loadECG(readFrom, document)) {
            pResponse->setError(withReason(loadFailureText(), m_fileStorage->failureReason()));
            return;
        }
        document.setECGIndex(ECGIndex(row.Id, row.Ident));
        document.setImportedFileChecksum(row.ImportedFileChecksum);
        pResponse->setResponseData(QVariant::fromValue(document));
    } catch (const std::exception& e) {
        logLine(QStringLiteral("ECGLOCALSTORAGE: load failed: ") + QString::fromLocal8Bit(e.what())
            + QLatin1Char('\n'));
        pResponse->setError(loadFailureText());
    } catch (...) {
        pResponse->setError(loadFailureText());
    }
}

void ECGLocalDBStorage::doGetImportedFileIndexAsync(QString checksum, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    logLine(QStringLiteral("ECGLOCALSTORAGE::doGetImportedFileIndexAsync: ") + checksum);
    if (!m_service) {
        pResponse->setError(loadFailureText());
        return;
    }
    // A look-up that failed is no answer: the record may well be stored.
    catchUpBeforeRead();
    const quint64 failures = m_service->failureCount();
    const quint64 unusable = m_service->unusableCount();
    const DBEcg row = m_service->getEcgByImportedChecksum(checksum);
    if (m_service->failureCount() != failures) {
        pResponse->setError(readFailure(unusable, unavailableOr(unusable, loadFailureText())));
        return;
    }
    pResponse->setResponseData(QVariant::fromValue(
        row.Id.isNull() ? ECGIndex() : ECGIndex(row.Id, row.Ident)));
}

bool ECGLocalDBStorage::removeDocument(const ECGIndex& index, QString& failure)
{
    if (!becomeWritable()) {
        failure = readOnlyReason();
        return false;
    }
    if (index.ecgId().isNull()) {
        failure = removeNullText();
        return false;
    }
    const quint64 lookedUp = m_service->failureCount();
    const DBEcg row = m_service->getEcg(index.ecgId());
    if (row.Id.isNull()) {
        failure = m_service->failureCount() != lookedUp
            ? withReason(removeFailureText(), m_service->failureReason())
            : missingText().arg(index.ecgId().toString());
        return false;
    }
    failure = removeFailureText();
    // A row whose path leads out of the tree goes alone: no file outside the
    // tree is ever touched.
    const bool outside = m_fileStorage->isOutsideTree(row.StorageFilePath);
    // A committed overwrite's file waiting beside the stored one goes in
    // place first: moving the stored file aside would replace it, and a
    // refused COMMIT would then bring back a file the row does not name.
    QString reason;
    if (!outside && settleKeptFile(row, reason) != KeptFile::InPlace) {
        failure = withReason(removeFailureText(), reason);
        return false;
    }
    const quint64 beforeTransaction = m_service->failureCount();
    if (!m_service->transaction()) {
        failure = withReason(removeFailureText(), serviceReason(beforeTransaction));
        return false;
    }
    const quint64 failures = m_service->failureCount();
    const auto abandon = [&](const QString& why) {
        m_service->rollback();
        failure = withReason(removeFailureText(), why);
        return false;
    };
    if (!m_service->removeEcg(row.Id) || m_service->failureCount() != failures)
        return abandon(serviceReason(failures));
    if (outside) {
        if (!m_service->commit()) {
            logLine(QStringLiteral("failed to commit transaction\n"));
            return abandon(serviceReason(failures));
        }
        logLine(QStringLiteral("ECGLOCALSTORAGE: removed a row whose file lies outside the tree: ")
            + row.StorageFilePath + QLatin1Char('\n'));
        failure.clear();
        return true;
    }
    // The file goes aside ("<path>.part") before the COMMIT and is removed
    // only after it: a failed COMMIT puts it back, and after a crash the next
    // opening puts it back when the row is still there or removes it when the
    // row is gone. A file already gone counts as removed.
    if (!m_fileStorage->withdrawECG(row.StorageFilePath))
        return abandon(m_fileStorage->failureReason());
    if (!m_service->commit()) {
        logLine(QStringLiteral("failed to commit transaction\n"));
        const QString why = serviceReason(failures);
        m_service->rollback();
        m_fileStorage->commitECG(row.StorageFilePath);
        failure = withReason(removeFailureText(), why);
        return false;
    }
    if (!m_fileStorage->discardECG(row.StorageFilePath))
        logLine(QStringLiteral("ECGLOCALSTORAGE: the file of a removed ECG stays until the next "
                               "opening: ")
            + row.StorageFilePath + QLatin1Char('\n'));
    failure.clear();
    return true;
}

void ECGLocalDBStorage::doRemoveDocument(ECGIndex index, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    if (!collaboratorsPresent()) {
        pResponse->setError(removeFailureText());
        return;
    }
    QString failure;
    const quint64 unusable = m_service->unusableCount();
    if (removeDocument(index, failure))
        pResponse->setResponseData(QVariant::fromValue(index));
    else
        pResponse->setError(unavailableOr(unusable, failure));
}

// ---------------------------------------------------------------------------
// Search and lists
// ---------------------------------------------------------------------------

void ECGLocalDBStorage::doSearchECG(ECGFullSearchCriteria criteria, ECGDBMetadataField sortField,
    bool sortDescending, ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    logWithThread("ECGLOCALSTORAGE::doSearchECG ");
    if (!m_service) {
        pResponse->setError(searchFailureText());
        return;
    }
    catchUpBeforeRead();
    const quint64 failures = m_service->failureCount();
    const quint64 unusable = m_service->unusableCount();
    const int count = m_service->getECGMetadataCount(criteria);
    QList<ECGDBMetadata> rows;
    if (count > 0)
        rows = m_service->searchECGMetadata(criteria, sortField, sortDescending, 0, -1);
    if (count < 0 || m_service->failureCount() != failures) {
        pResponse->setError(readFailure(unusable, searchFailureText()));
        return;
    }
    pResponse->setResponseData(QVariant::fromValue(DBListResult<ECGDBMetadata>(rows, count)));
}

void ECGLocalDBStorage::doSearchPage(ECGFullSearchCriteria criteria,
    ECGDBMetadataField sortField, bool sortDescending, int offset, int limit,
    ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    logWithThread("ECGLOCALSTORAGE::doSearchPage ");
    if (!m_service) {
        pResponse->setError(searchFailureText());
        return;
    }
    // A page that could not be read is a failure, not an empty page.
    catchUpBeforeRead();
    const quint64 failures = m_service->failureCount();
    const quint64 unusable = m_service->unusableCount();
    const QList<ECGDBMetadata> rows = m_service->searchECGMetadata(
        criteria, sortField, sortDescending, qMax(0, offset), limit);
    if (m_service->failureCount() != failures) {
        pResponse->setError(readFailure(unusable, searchFailureText()));
        return;
    }
    pResponse->setResponseData(QVariant::fromValue(DBListResult<ECGDBMetadata>(rows, rows.size())));
}

void ECGLocalDBStorage::doGetAllUsersAsync(ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    const QList<DBUserAccount> users = m_service ? m_service->getAllUserAccounts()
                                                 : QList<DBUserAccount>();
    pResponse->setResponseData(QVariant::fromValue(users));
}

void ECGLocalDBStorage::doGetAllDevicesAsync(ECGDBStorageResponse* pResponse)
{
    if (!pResponse)
        return;
    const QList<DBDevice> devices = m_service ? m_service->getAllDevices(QUuid())
                                              : QList<DBDevice>();
    pResponse->setResponseData(QVariant::fromValue(devices));
}

// ---------------------------------------------------------------------------
// Test data
// ---------------------------------------------------------------------------

void ECGLocalDBStorage::doGenerateRandomAsync(int numDocuments, ECGDBStorageResponse* pResponse)
{
    constexpr int BatchSize = 1000;
    int generated = 0;
    if (collaboratorsPresent()) {
        while (generated < numDocuments) {
            logLine(QString::number(generated) + QStringLiteral(" records inserted\n"));
            if (!m_service->transaction()) {
                logLine(QStringLiteral("failed to start transaction\n"));
                break;
            }
            const int batchEnd = qMin(numDocuments, generated + BatchSize);
            try {
                for (; generated < batchEnd; ++generated)
                    generateRandomDocument();
            } catch (const std::exception& e) {
                logLine(QStringLiteral("ECGLOCALSTORAGE: test data failed: ")
                    + QString::fromLocal8Bit(e.what()) + QLatin1Char('\n'));
                m_service->rollback();
                break;
            }
            if (!m_service->commit()) {
                logLine(QStringLiteral("failed to commit transaction\n"));
                m_service->rollback();
                break;
            }
        }
    }
    if (pResponse)
        pResponse->setResponseData(QVariant::fromValue(numDocuments));
}

void ECGLocalDBStorage::generateRandomDocument()
{
    ECGDocument document;
    document.setECGIndex(ECGIndex::generateRandom());
    document.setPatientRecord(PatientRecord::generateRandom());
    document.setDeviceRecord(DeviceRecord::generateRandom());

    SavePlan plan;
    plan.organization = m_accountSource->getCurrentOrganization();
    plan.account = m_accountSource->getCurrentUserAccount();
    if (plan.organization.Id.isNull() || plan.account.Id.isNull())
        return;
    QString failure;
    if (!writeRows(document, plan, failure))
        return;

    DBEcg row = plan.existing;
    if (row.Id.isNull()) {
        const QDateTime time = now();
        row.Id = newEcgId(document.ecgIndex().ecgId(), plan.ident);
        row.OrganizationId = plan.organization.Id;
        row.MedicalRecordId = plan.medicalRecord.Id;
        row.DeviceId = plan.device.Id;
        row.AuthorId = plan.account.Id;
        row.Ident = plan.ident;
        row.Acquired = time;
        row.Received = time;
        row.LastAssigned = QDateTime();
        row.CableType = ECGCableTypes::TenWire;
        row.LeadSystem = ECGLeadSystems::Standard;
        row.HasRheography = false;
        row.HasPacemaker = false;
        row.HasBreaks = false;
        row.DiagnosisCompletion = time;
        row.ExternalSystemId = QStringLiteral("");
        // A file that is never made: the rows exercise the browser only.
        row.ImportedFileChecksum = QStringLiteral("ffffffff");
        row.OriginalFileName = QStringLiteral("etalon.ecg");
        row.StorageFilePath = QStringLiteral("tmp/etalon.iecg");
    }
    m_service->insertEcg(row);
}

// ---------------------------------------------------------------------------
// Self-test
// ---------------------------------------------------------------------------

namespace {

QString fields(std::initializer_list<QString> values)
{
    return QStringList(values).join(QStringLiteral(", "));
}
QString text(const QUuid& id) { return id.toString(); }
QString text(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString text(int number) { return QString::number(number); }

QString rowText(const DBOrganization& r) { return fields({text(r.Id), r.OrganizationName}); }
QString rowText(const DBDeviceModel& r)
{
    return fields({text(r.Id), text(r.DeviceType), r.ModelName});
}
QString rowText(const DBUserAccount& r)
{
    return fields({text(r.Id), text(r.OrganizationId), r.AccountName, text(r.AccountType),
        r.FullName});
}
QString rowText(const DBOrganizationDivision& r)
{
    return fields({text(r.Id), text(r.OrganizationId), r.DivisionName});
}
QString rowText(const DBDevice& r)
{
    return fields({text(r.Id), text(r.OrganizationDivisionId), text(r.DeviceModelId),
        r.DeviceSerial, r.DeviceDescription});
}
QString rowText(const DBPatient& r)
{
    return fields({text(r.Id), r.Ident, r.FullName, r.BirthDate.toString(QStringLiteral("yyyy-MM-dd"))});
}
QString rowText(const DBImapMailBox& r) { return fields({text(r.Id), r.Domain, r.MailBox}); }
QString rowText(const DBImapMailMessage& r)
{
    return fields({text(r.Id), text(r.MailBoxFromId), text(r.MailBoxToId),
        text(r.MessageUidValidity), text(r.MessageUid), r.Subject, text(r.Processed)});
}
QString rowText(const DBMedicalRecord& r)
{
    return fields({text(r.Id), text(r.PatientId), text(r.OrganizationId), text(r.AuthorId),
        text(r.Created)});
}
QString rowText(const DBEcg& r)
{
    return fields({text(r.Id), r.Ident, text(r.MedicalRecordId), text(r.DeviceId),
        text(r.Acquired), r.StorageFilePath});
}
QString rowText(const DBEcgDiagnosis& r)
{
    return fields({text(r.Id), text(r.EcgId), text(r.AuthorId), r.Diagnosis});
}

template <typename Row>
void listRows(const char* caption, const QList<Row>& rows)
{
    for (const Row& row : rows)
        logLine(QLatin1String(caption) + rowText(row) + QLatin1Char('\n'));
}

} // namespace

void ECGLocalDBStorage::testDatabase()
{
    if (!m_service)
        return;
    ECGDatabaseService* service = m_service;
    const QDateTime time = now();

    DBOrganization organization = service->getOrganization(QStringLiteral("Тестовая организация"));
    if (organization.Id.isNull()) {
        organization.OrganizationName = QStringLiteral("Тестовая организация");
        organization = service->insertOrganization(organization);
    }
    logLine(QStringLiteral("test organization key: ") + organization.Id.toString()
        + QLatin1Char('\n'));

    DBDeviceModel model = service->getDeviceModel(QStringLiteral("Тестовая модель"));
    if (model.Id.isNull()) {
        model.DeviceType = 1;
        model.ModelName = QStringLiteral("Тестовая модель");
        model = service->insertDeviceModel(model);
    }
    DBUserAccount account = service->getUserAccount(QStringLiteral("tester"));
    if (account.Id.isNull()) {
        account.OrganizationId = organization.Id;
        account.AccountName = QStringLiteral("tester");
        account.FullName = QStringLiteral("Тестовый пользователь");
        account = service->insertUserAccount(account);
    }
    DBOrganizationDivision division
        = service->getOrganizationDivision(organization.Id, QStringLiteral("Тестовое отделение"));
    if (division.Id.isNull()) {
        division.OrganizationId = organization.Id;
        division.DivisionName = QStringLiteral("Тестовое отделение");
        division = service->insertOrganizationDivision(division);
    }
    DBDevice device = service->getDevice(division.Id, QStringLiteral("TEST-0001"));
    if (device.Id.isNull()) {
        device.OrganizationDivisionId = division.Id;
        device.DeviceType = 1;
        device.DeviceModelId = model.Id;
        device.DeviceSerial = QStringLiteral("TEST-0001");
        device.DeviceDescription = QStringLiteral("Тестовое устройство");
        device.DeviceState = 1;
        device = service->insertDevice(device);
    }
    DBPatient patient = service->getPatient(QStringLiteral("TEST-PATIENT"));
    if (patient.Id.isNull()) {
        patient.Ident = QStringLiteral("TEST-PATIENT");
        patient.FamilyName = QStringLiteral("Тестов");
        patient.GivenName = QStringLiteral("Тест");
        patient.MiddleName = QStringLiteral("Тестович");
        patient.FullName = QStringLiteral("Тестов Тест Тестович");
        patient.BirthDate = QDate(1970, 1, 1);
        patient = service->insertPatient(patient);
    }
    DBImapMailBox mailBox
        = service->getImapMailBox(QStringLiteral("example.org"), QStringLiteral("ecg"));
    if (mailBox.Id.isNull()) {
        mailBox.Domain = QStringLiteral("example.org");
        mailBox.MailBox = QStringLiteral("ecg");
        mailBox = service->insertImapMailBox(mailBox);
    }
    DBImapMailMessage message = service->getImapMailMessage(mailBox.Id, 1, 1);
    if (message.Id.isNull()) {
        message.MailBoxFromId = mailBox.Id;
        message.MailBoxToId = mailBox.Id;
        message.MessageUidValidity = 1;
        message.MessageUid = 1;
        message.Received = time;
        message.Subject = QStringLiteral("test message");
        message = service->insertImapMailMessage(message);
    }

    listRows("found organization: ", service->getAllOrganizations());
    listRows("found model: ", service->getAllDeviceModels());
    listRows("found user: ", service->getAllUserAccounts());
    listRows("found division: ", service->getAllOrganizationDivisions(organization.Id));
    listRows("found device: ", service->getAllDevices(QUuid()));
    listRows("found patient: ", service->getAllPatients());
    listRows("found mail box: ", service->getAllImapMailBoxes());
    listRows("found mail message: ", service->getAllImapMailMessages(mailBox.Id));

    QList<DBMedicalRecord> records = service->getAllMedicalRecords(organization.Id);
    if (records.isEmpty()) {
        DBMedicalRecord record;
        record.PatientId = patient.Id;
        record.OrganizationId = organization.Id;
        record.AuthorId = account.Id;
        record.Created = time;
        record.Priority = 1;
        service->insertMedicalRecord(record);
        records = service->getAllMedicalRecords(organization.Id);
    }
    DBEcg ecg = service->getEcg(QStringLiteral("TEST-ECG-0001"));
    if (ecg.Id.isNull() && !records.isEmpty()) {
        ecg.OrganizationId = organization.Id;
        ecg.MedicalRecordId = records.first().Id;
        ecg.DeviceId = device.Id;
        ecg.AuthorId = account.Id;
        ecg.Ident = QStringLiteral("TEST-ECG-0001");
        ecg.Acquired = time;
        ecg.Received = time;
        ecg.CableType = ECGCableTypes::TenWire;
        ecg.LeadSystem = ECGLeadSystems::Standard;
        ecg.OriginalFileName = QStringLiteral("test.iecg");
        ecg.StorageFilePath = QStringLiteral("tmp/test.iecg");
        ecg.ImportedFileChecksum = QStringLiteral("00000000000000000000000000000000");
        ecg = service->insertEcg(ecg);
    }
    DBEcgDiagnosis diagnosis = service->getDiagnosis(ecg.Id, account.Id);
    if (diagnosis.Id.isNull() && !ecg.Id.isNull()) {
        diagnosis.EcgId = ecg.Id;
        diagnosis.AuthorId = account.Id;
        diagnosis.Written = time;
        diagnosis.Diagnosis = QStringLiteral("Тестовое заключение");
        service->insertDiagnosis(diagnosis);
    }

    listRows("found medical record: ", service->getAllMedicalRecords(organization.Id));
    listRows("found ecg: ", service->getAllEcgs(organization.Id));
    listRows("found diagnosis: ", service->getAllDiagnoses(ecg.Id));
}
