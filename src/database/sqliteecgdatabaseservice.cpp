#include "database/sqliteecgdatabaseservice.h"

#include "database/datafolderaccess.h"
#include "database/datafolderlock.h"
#include "database/filetreelisting.h"
#include "database/qmodsqlitedriver.h"
#include "database/sqliteconnectionhealth.h"
#include "database/sqliteoperations.h"
#include "database/sqliterowforms.h"
#include "database/sqliteschema.h"
#include "database/sqlitestatement.h"
#include "settings/filelook.h"
#include "settings/globalsettingsmanager.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariantList>
#include <QVector>

#include <cstdio>
#include <functional>
#include <memory>

#include <sqlite3.h>

using namespace sqliteservice;

namespace {

const QString kProbeText = QStringLiteral("abCdEfGаБВгдЕЖзЁч");
// Why a database file beside a record tree that holds files is not opened;
// translated where they are shown (SQLiteECGDatabaseService::shownReason).
const char* const kEmptiedText = QT_TRANSLATE_NOOP(
    "SQLiteECGDatabaseService", "файл базы данных пуст, а в хранилище есть файлы записей");
const char* const kMissingText = QT_TRANSLATE_NOOP(
    "SQLiteECGDatabaseService", "файла базы данных нет, а в хранилище есть файлы записей");
const char* const kUnlistedText = QT_TRANSLATE_NOOP("SQLiteECGDatabaseService",
    "файла базы данных нет, а папку файлов записей не удалось просмотреть");
const char* const kUnlistedEmptyText = QT_TRANSLATE_NOOP("SQLiteECGDatabaseService",
    "файл базы данных пуст, а папку файлов записей не удалось просмотреть");
const char* const kUnseenText = QT_TRANSLATE_NOOP("SQLiteECGDatabaseService",
    "файл базы данных не удалось проверить, а хранилище записей не пусто или не просматривается");

// A tristate binds 1 only for Yes; No and any unknown value bind 0.
int tristateValue(TristateType value)
{
    return value == TristateType::Yes ? 1 : 0;
}

class ConditionBuilder
{
public:
    void add(const char* clause, const char* placeholder, const QVariant& value)
    {
        addText(QLatin1String(clause));
        addValue(placeholder, value);
    }
    void addText(const QString& clause) { m_condition += clause; }
    void addValue(const char* placeholder, const QVariant& value)
    {
        m_parameters.insert(QLatin1String(placeholder), value);
    }
    SQLBuiltConditions result() const { return SQLBuiltConditions(m_condition, m_parameters); }

private:
    QString m_condition = QStringLiteral(" (1 = 1) ");
    QMap<QString, QVariant> m_parameters;
};

} // namespace

namespace {

// ---------------------------------------------------------------------------
// The data folder: its record tree
// ---------------------------------------------------------------------------

// The test seam of the record tree's looks at an opening (see
// SQLiteECGDatabaseService::setTreeFaultHookForTesting).
QMutex treeFaultMutex;
std::function<int(const char*)> treeFaultHook;

std::function<int(const char*)> treeFault()
{
    QMutexLocker lock(&treeFaultMutex);
    return treeFaultHook;
}

enum class TreeContents : quint8 { Empty, Files, Unknown };

// Whether the folder holds a file anywhere below it. A folder that cannot be
// listed (or looked at) holds what nobody knows, and is never taken for an
// empty one: `reason` then says why.
TreeContents treeContents(const QString& folder, QString& reason)
{
    bool found = false;
    QString failedAt;
    const int error = FileTreeListing::walk(
        folder,
        [&found](const QString&) {
            found = true;
            return false;
        },
        treeFault(), &failedAt);
    if (found)
        return TreeContents::Files;
    if (error == 0 || FileLook::isNoSuchFile(error))
        return TreeContents::Empty;
    reason = failedAt + QStringLiteral(": ") + FileLook::systemReason(error);
    return TreeContents::Unknown;
}

} // namespace

SQLiteECGDatabaseService::SQLiteECGDatabaseService(GlobalSettingsManager* settings,
                                                   QObject* parent)
    : ECGDatabaseService(parent)
    , m_settings(settings)
{
}

SQLiteECGDatabaseService* SQLiteECGDatabaseService::instance()
{
    static SQLiteECGDatabaseService* const service =
        new SQLiteECGDatabaseService(GlobalSettingsManager::instance());
    return service;
}

QString SQLiteECGDatabaseService::connectionName()
{
    return kConnectionName;
}

bool SQLiteECGDatabaseService::isOpen() const
{
    return false;
}

QString SQLiteECGDatabaseService::failureReason() const
{
    return health().failureText();
}

LockState SQLiteECGDatabaseService::lockState() const
{
    return dataFolderAccess().state();
}

bool SQLiteECGDatabaseService::takeWriteLock()
{
    return dataFolderAccess().takeWriteLock();
}

void SQLiteECGDatabaseService::setLockPauseForTesting(std::function<void()> pause)
{
    dataFolderLock().setPauseForTesting(std::move(pause));
}

void SQLiteECGDatabaseService::setLockFaultHookForTesting(std::function<int(const char*)> hook)
{
    dataFolderLock().setFaultHookForTesting(std::move(hook));
}

void SQLiteECGDatabaseService::setTreeFaultHookForTesting(std::function<int(const char*)> hook)
{
    QMutexLocker lock(&treeFaultMutex);
    treeFaultHook = std::move(hook);
}

bool SQLiteECGDatabaseService::openForWriting()
{
    if (!QSqlDatabase::contains(kConnectionName))
        return false;
    return dataFolderAccess().openForWriting([this] {
        QSqlDatabase db = connection();
        return openConnection(db, false);
    });
}

QString SQLiteECGDatabaseService::shownReason(QString reason)
{
    for (const char* text :
        { kEmptiedText, kMissingText, kUnlistedText, kUnlistedEmptyText, kUnseenText }) {
        const QString source = QString::fromUtf8(text);
        if (reason.endsWith(source)) {
            reason.chop(source.size());
            reason += QCoreApplication::translate("SQLiteECGDatabaseService", text);
        }
    }
    return reason;
}

quint64 SQLiteECGDatabaseService::failureCount() const
{
    return health().failures();
}

quint64 SQLiteECGDatabaseService::unusableCount() const
{
    return health().unusable();
}

QString SQLiteECGDatabaseService::unusableReason() const
{
    return health().unusableText();
}

// ---------------------------------------------------------------------------
// Opening, schema, transactions, closing
// ---------------------------------------------------------------------------

void SQLiteECGDatabaseService::open()
{
    if (QSqlDatabase::contains(kConnectionName))
        return;

    const QString storagePath =
        m_settings ? m_settings->globalSettings().localDBStorageSettings().storagePath() : QString();
    if (storagePath.isEmpty()) {
        // An empty folder would put the database at the root of the file
        // system; a later call with a folder opens normally.
        qDebug() << "SQLiteECGDatabaseService::open: no storage path is set, the database is not "
                    "opened\n";
        return;
    }

    // A new connection starts with a clean state. The counts go on growing:
    // callers compare them before and after their calls, an opening among
    // them.
    health().reset();
    dataFolderAccess().reset(storagePath);
    QSqlDatabase db = QSqlDatabase::addDatabase(new QModSQLiteDriver(), kConnectionName);
    const QString path = storagePath + QStringLiteral("/ECG.sqlite");
    // Made when missing (mkpath answers true for a folder already there), so
    // that no failed look decides anything; a folder that cannot be made
    // fails the opening below with the engine's reason.
    QDir().mkpath(storagePath);
    qDebug().nospace().noquote() << "Database path is set to: [" << path << "]\n";
    db.setDatabaseName(path);
    openConnection(db, true);
}

bool SQLiteECGDatabaseService::openConnection(QSqlDatabase& db, bool first)
{
    const QString path = db.databaseName();
    const QString storagePath = QFileInfo(path).path();
    const auto refuse = [](const QString& reason) {
        qDebug().nospace().noquote() << "cannot open the database: " << reason << "\n";
        health().setOpenFailure(reason);
        noteUnusable(reason);
        return false;
    };

    // A database file that is missing, empty or cannot be looked at beside
    // a record tree that holds files, or that cannot be listed, is no new
    // database: opening it would make an empty one and leave every record
    // without its row. Nothing is made, and the refusal says why (translated
    // where it is shown).
    const FileLook file = FileLook::at(path, FileLook::Links::Follow, treeFault());
    const char* refusal = nullptr;
    QString why = file.unknown() ? file.reason() : QString();
    if (!file.present() || (file.isRegularFile() && file.size() == 0)) {
        QString unlisted;
        switch (treeContents(storagePath + QStringLiteral("/ECGS"), unlisted)) {
        case TreeContents::Empty:
            break;
        case TreeContents::Files:
            refusal = file.unknown() ? kUnseenText : file.absent() ? kMissingText : kEmptiedText;
            break;
        case TreeContents::Unknown:
            refusal = file.unknown() ? kUnseenText
                : file.absent()      ? kUnlistedText
                                     : kUnlistedEmptyText;
            why += (why.isEmpty() ? QString() : QStringLiteral("; ")) + unlisted;
            break;
        }
    }
    if (refusal) {
        dataFolderAccess().release();
        return refuse(path + QStringLiteral(": ")
            + (why.isEmpty() ? QString() : why + QStringLiteral(": "))
            + QString::fromUtf8(refusal));
    }

    // One program writes a data folder; a program that does not hold its
    // lock (another holds it, or it cannot be made) only reads, and takes it
    // before a later write when it can.
    const bool held = dataFolderAccess().take(storagePath);
    dataFolderAccess().setReadOnlyConnection(!held);
    health().setBusyTimeoutMs(m_busyTimeoutMs);
    QStringList options;
    if (!held)
        options << QStringLiteral("QSQLITE_OPEN_READONLY");
    if (m_busyTimeoutMs >= 0)
        options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs);
    if (db.isOpen())
        db.close();
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        // No lock is kept without a database to write; a program that only
        // reads tries again when it is to write.
        if (held)
            dataFolderAccess().release();
        return refuse(path + QStringLiteral(": ") + db.lastError().databaseText());
    }
    {
        // A connection that only reads cannot roll back the journal an
        // interrupted write left; it is rolled back before the schema is
        // read, or left to the program that holds the lock (see
        // rollBackForReading).
        const bool journal = !held && journalBlocksReading(db);
        health().setOpenFailure(QString());
        dataFolderAccess().setJournalPending(journal);
    }
    qDebug() << "a base has been opened successfully\n";

    if (first) {
        QSqlQuery probe(db);
        probe.prepare(QStringLiteral("SELECT lower(:val)"));
        probe.bindValue(QStringLiteral(":val"), kProbeText, QSql::In);
        if (probe.exec() && probe.next()) {
            const QString answer = probe.value(0).toString();
            qDebug().nospace().noquote() << "result is: " << answer << "\n";
            writeConsole(QStringLiteral("Ответ сервера:") + answer + QLatin1Char('\n'));
        } else {
            qDebug() << "query failed\n";
        }
    }
    {
        QSqlQuery pragma(db);
        if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON;"))) {
            qDebug().nospace().noquote()
                << "failed to enable foreign keys: " << pragma.lastError().databaseText() << "\n";
        }
    }
    {
        // A page cache of up to 64 MB instead of SQLite's 2 MB: the browser's
        // joins look up four rows per ECG, and a database of many thousand
        // ECGs no longer fits the small cache (the count over 100,000 ECGs
        // takes a quarter of the time). A refusal changes nothing else.
        QSqlQuery pragma(db);
        if (!pragma.exec(QStringLiteral("PRAGMA cache_size = -65536;"))) {
            qDebug().nospace().noquote()
                << "failed to set the page cache size: " << pragma.lastError().databaseText()
                << "\n";
        }
    }
    createTables();
    return true;
}

void SQLiteECGDatabaseService::writeConsole(const QString& text)
{
    QFile standardOutput;
    QIODevice* device = m_console.data();
    if (!device) {
        standardOutput.open(stdout, QIODevice::WriteOnly);
        device = &standardOutput;
    }
    QTextStream stream(device);
    stream.setCodec("cp1251");
    stream << text;
    stream.flush();
}

bool SQLiteECGDatabaseService::createTables()
{
    QSqlDatabase db = connection();
    if (!isUsable(db)) {
        qDebug() << "CreateTables: database is not open!\n";
        return false;
    }
    return makeSchema(db);
}

bool SQLiteECGDatabaseService::transaction()
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return false;
    // A file made before the digest column gets it at the first write that
    // can add it, ahead of the write's own transaction.
    if (!hasFileChecksumColumn())
        addFileChecksumColumn(db);
    if (db.transaction()) {
        health().setInTransaction(true);
        return true;
    }
    noteFailure(db.lastError());
    return false;
}

bool SQLiteECGDatabaseService::commit()
{
    QSqlDatabase db = connection();
    // A transaction the engine ended cannot be committed, even though its
    // COMMIT would find nothing to do.
    if (!isUsable(db))
        return false;
    if (db.commit()) {
        health().setInTransaction(false);
        return true;
    }
    noteFailure(db.lastError());
    qDebug().noquote().nospace() << "failed to commit transaction: " << db.lastError().text()
                                 << '\n';
    return false;
}

void SQLiteECGDatabaseService::rollback()
{
    health().setInTransaction(false);
    QSqlDatabase db = connection();
    if (isUsable(db))
        db.rollback();
}

void SQLiteECGDatabaseService::close()
{
    if (!QSqlDatabase::contains(kConnectionName))
        return;
    QSqlDatabase db = connection();
    if (isUsable(db))
        db.close();
    dataFolderAccess().close();
}

// ---------------------------------------------------------------------------
// Organisations
// ---------------------------------------------------------------------------

DBOrganization SQLiteECGDatabaseService::getOrganization(const QUuid& id)
{
    return lookUpOne<DBOrganization>(
        {ORGANIZATION_COLUMNS " WHERE Id=:v1", "failed to get organization by id: "},
        {uuidValue(id)});
}

DBOrganization SQLiteECGDatabaseService::getOrganization(const QString& name)
{
    return lookUpOne<DBOrganization>({ORGANIZATION_COLUMNS
                                      " WHERE lower(OrganizationName)=lower(:v1)",
                                      "failed to get organization by name: "},
                                     {nameKey(name)});
}

QList<DBOrganization> SQLiteECGDatabaseService::getAllOrganizations()
{
    return lookUpAll<DBOrganization>({ORGANIZATION_COLUMNS, "failed to get organizations: "});
}

DBOrganization SQLiteECGDatabaseService::insertOrganization(const DBOrganization& row)
{
    return upsert(row, kInsertOrganization);
}

bool SQLiteECGDatabaseService::removeOrganization(const QUuid& id)
{
    return removeById(id, "DELETE FROM Organization WHERE Id=:v1",
                      "failed to remove new organization : ");
}

// ---------------------------------------------------------------------------
// Device models
// ---------------------------------------------------------------------------

DBDeviceModel SQLiteECGDatabaseService::getDeviceModel(const QUuid& id)
{
    return lookUpOne<DBDeviceModel>({MODEL_COLUMNS " WHERE Id=:v1", "failed to get model by id: "},
                                    {uuidValue(id)});
}

DBDeviceModel SQLiteECGDatabaseService::getDeviceModel(const QString& name)
{
    return lookUpOne<DBDeviceModel>(
        {MODEL_COLUMNS " WHERE lower(ModelName)=lower(:v1)", "failed to get model by name: "},
        {nameKey(name)});
}

QList<DBDeviceModel> SQLiteECGDatabaseService::getAllDeviceModels()
{
    return lookUpAll<DBDeviceModel>({MODEL_COLUMNS, "failed to get models: "});
}

DBDeviceModel SQLiteECGDatabaseService::insertDeviceModel(const DBDeviceModel& row)
{
    return upsert(row, kInsertDeviceModel);
}

bool SQLiteECGDatabaseService::removeDeviceModel(const QUuid& id)
{
    return removeById(id, "DELETE FROM DeviceModel WHERE Id=:v1", "failed to remove model : ");
}

// ---------------------------------------------------------------------------
// User accounts
// ---------------------------------------------------------------------------

DBUserAccount SQLiteECGDatabaseService::getUserAccount(const QUuid& id)
{
    return lookUpOne<DBUserAccount>({ACCOUNT_COLUMNS " WHERE Id=:v1", "failed to get user by id: "},
                                    {uuidValue(id)});
}

DBUserAccount SQLiteECGDatabaseService::getUserAccount(const QString& name)
{
    return lookUpOne<DBUserAccount>(
        {ACCOUNT_COLUMNS " WHERE lower(AccountName)=lower(:v1)", "failed to get user by name: "},
        {nameKey(name)});
}

QList<DBUserAccount> SQLiteECGDatabaseService::getAllUserAccounts()
{
    return lookUpAll<DBUserAccount>({ACCOUNT_COLUMNS, "failed to get users: "});
}

DBUserAccount SQLiteECGDatabaseService::insertUserAccount(const DBUserAccount& row)
{
    return upsert(row, kInsertUserAccount);
}

bool SQLiteECGDatabaseService::removeUserAccount(const QUuid& id)
{
    return removeById(id, "DELETE FROM UserAccount WHERE Id=:v1", "failed to remove user : ");
}

// ---------------------------------------------------------------------------
// Divisions
// ---------------------------------------------------------------------------

DBOrganizationDivision SQLiteECGDatabaseService::getOrganizationDivision(const QUuid& id)
{
    return lookUpOne<DBOrganizationDivision>(
        {DIVISION_COLUMNS " WHERE Id=:v1", "failed to get organization division by id: "},
        {uuidValue(id)});
}

DBOrganizationDivision SQLiteECGDatabaseService::getOrganizationDivision(
    const QUuid& organizationId, const QString& name)
{
    return lookUpOne<DBOrganizationDivision>(
        {DIVISION_COLUMNS " WHERE OrganizationId=:v1 AND lower(DivisionName)=lower(:v2)",
         "failed to get organization division by name: "},
        {uuidValue(organizationId), nameKey(name)});
}

QList<DBOrganizationDivision> SQLiteECGDatabaseService::getAllOrganizationDivisions(
    const QUuid& organizationId)
{
    return lookUpAll<DBOrganizationDivision>(
        {DIVISION_COLUMNS " WHERE OrganizationId = :v1", "failed to get divisions: "},
        {uuidValue(organizationId)});
}

DBOrganizationDivision SQLiteECGDatabaseService::insertOrganizationDivision(
    const DBOrganizationDivision& row)
{
    return upsert(row, kInsertOrganizationDivision);
}

bool SQLiteECGDatabaseService::removeOrganizationDivision(const QUuid& id)
{
    return removeById(id, "DELETE FROM OrganizationDivision WHERE Id=:v1",
                      "failed to remove division : ");
}

// ---------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------

DBDevice SQLiteECGDatabaseService::getDevice(const QUuid& id)
{
    return lookUpOne<DBDevice>({DEVICE_COLUMNS " WHERE Id=:v1", "failed to get device by id: "},
                               {uuidValue(id)});
}

DBDevice SQLiteECGDatabaseService::getDevice(const QUuid& divisionId, const QString& serial)
{
    return lookUpOne<DBDevice>(
        {DEVICE_COLUMNS " WHERE OrganizationDivisionId=:v1 AND lower(DeviceSerial)=lower(:v2)",
         "failed to get organization device by serial: "},
        {uuidValue(divisionId), nameKey(serial)});
}

QList<DBDevice> SQLiteECGDatabaseService::getAllDevices(const QUuid& divisionId)
{
    // Every device of every division for the null UUID.
    if (divisionId.isNull())
        return lookUpAll<DBDevice>({DEVICE_COLUMNS " ", "failed to get devices: "});
    return lookUpAll<DBDevice>(
        {DEVICE_COLUMNS "  WHERE OrganizationDivisionId = :v1", "failed to get devices: "},
        {uuidValue(divisionId)});
}

DBDevice SQLiteECGDatabaseService::insertDevice(const DBDevice& row)
{
    return upsert(row, kInsertDevice);
}

bool SQLiteECGDatabaseService::removeDevice(const QUuid& id)
{
    return removeById(id, "DELETE FROM Device WHERE Id=:v1", "failed to remove device : ");
}

int SQLiteECGDatabaseService::getDeviceECGCount(const QUuid& deviceId)
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return 0;
    QSqlQuery query(db);
    if (!runLookUp(query,
                   {"SELECT COUNT(*) FROM Ecg WHERE DeviceId = :v1",
                    "failed to get ecg count by device: "},
                   {uuidValue(deviceId)}))
        return 0;
    return query.next() ? query.value(0).toInt() : 0;
}

// ---------------------------------------------------------------------------
// Patients and medical records
// ---------------------------------------------------------------------------

DBPatient SQLiteECGDatabaseService::getPatient(const QUuid& id)
{
    return lookUpOne<DBPatient>({PATIENT_COLUMNS " WHERE Id=:v1", "failed to get patient by id: "},
                                {uuidValue(id)});
}

DBPatient SQLiteECGDatabaseService::getPatient(const QString& ident)
{
    return lookUpOne<DBPatient>(
        {PATIENT_COLUMNS " WHERE lower(Ident)=lower(:v1)", "failed to get patient by serial: "},
        {nameKey(ident)});
}

QList<DBPatient> SQLiteECGDatabaseService::getAllPatients()
{
    return lookUpAll<DBPatient>({PATIENT_COLUMNS, "failed to get patients: "});
}

DBPatient SQLiteECGDatabaseService::insertPatient(const DBPatient& row)
{
    return upsert(row, kInsertPatient);
}

bool SQLiteECGDatabaseService::removePatient(const QUuid& id)
{
    return removeById(id, "DELETE FROM Patient WHERE Id=:v1", "failed to remove patient : ");
}

DBMedicalRecord SQLiteECGDatabaseService::getMedicalRecord(const QUuid& id)
{
    return lookUpOne<DBMedicalRecord>(
        {RECORD_COLUMNS " WHERE Id=:v1", "failed to get medical record by id: "}, {uuidValue(id)});
}

QList<DBMedicalRecord> SQLiteECGDatabaseService::getAllMedicalRecords(const QUuid& organizationId)
{
    return lookUpAll<DBMedicalRecord>(
        {RECORD_COLUMNS " WHERE OrganizationId=:v1", "failed to get medical records: "},
        {uuidValue(organizationId)});
}

DBMedicalRecord SQLiteECGDatabaseService::insertMedicalRecord(const DBMedicalRecord& row)
{
    return upsert(row, kInsertMedicalRecord);
}

bool SQLiteECGDatabaseService::removeMedicalRecord(const QUuid& id)
{
    return removeById(id, "DELETE FROM MedicalRecord WHERE Id=:v1",
                      "failed to remove medical record : ");
}

// ---------------------------------------------------------------------------
// ECGs
// ---------------------------------------------------------------------------

DBEcg SQLiteECGDatabaseService::getEcg(const QUuid& id)
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return DBEcg();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(ecgSelect(" WHERE Id=:v1"))) {
        logFailure("failed to prepare get ECG by id query:", query.lastError());
        return DBEcg();
    }
    query.bindValue(QStringLiteral(":v1"), uuidValue(id), QSql::In);
    DBEcg row;
    if (!query.exec())
        logFailure("failed to get ecg by id: ", query.lastError());
    else if (query.next())
        readRow(query, row);
    return row;
}

DBEcg SQLiteECGDatabaseService::getEcg(const QString& ident)
{
    return lookUpOne<DBEcg>({ecgSelect(" WHERE Ident=:v1;"), "failed to get ecg by ident: "},
                            {ident});
}

DBEcg SQLiteECGDatabaseService::getEcgByImportedChecksum(const QString& checksum)
{
    const quint64 failures = failureCount();
    const DBEcg imported = lookUpOne<DBEcg>(
        {ecgSelect(" WHERE ImportedFileChecksum=:v1;"), "failed to get ecg by checksum: "},
        {checksum});
    if (!imported.Id.isNull() || checksum.isEmpty() || !hasFileChecksumColumn()
        || failureCount() != failures)
        return imported;
    // A copy of a stored record's current file is that record too.
    return lookUpOne<DBEcg>(
        {ecgSelect(" WHERE StorageFileChecksum=:v1;"), "failed to get ecg by file checksum: "},
        {checksum});
}

int SQLiteECGDatabaseService::getEcgCountByStorageFilePath(const QString& path)
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return -1;
    QSqlQuery query(db);
    if (!runLookUp(query,
                   {"SELECT COUNT(*) FROM Ecg WHERE StorageFilePath = :v1",
                    "failed to get ecg count by file path: "},
                   {path})
        || !query.next())
        return -1;
    return query.value(0).toInt();
}

DBEcg SQLiteECGDatabaseService::getEcgByStorageFilePath(const QString& path)
{
    return lookUpOne<DBEcg>(
        {ecgSelect(" WHERE StorageFilePath=:v1;"), "failed to get ecg by file path: "}, {path});
}

QList<DBEcg> SQLiteECGDatabaseService::getAllEcgs(const QUuid& organizationId)
{
    return lookUpAll<DBEcg>({ecgSelect(" WHERE OrganizationId=:v1"), "failed to get ecgs: "},
                            {uuidValue(organizationId)});
}

DBEcg SQLiteECGDatabaseService::insertEcg(const DBEcg& row)
{
    // The digest is the last value.
    return hasFileChecksumColumn() ? upsert(row, kInsertEcg)
                                   : upsert(row, kInsertEcgWithoutFileChecksum, 20);
}

bool SQLiteECGDatabaseService::removeEcg(const QUuid& id)
{
    return removeById(id, "DELETE FROM Ecg WHERE Id=:v1", "failed to remove ecg : ");
}

// ---------------------------------------------------------------------------
// Diagnoses and mail
// ---------------------------------------------------------------------------

DBEcgDiagnosis SQLiteECGDatabaseService::getDiagnosis(const QUuid& id)
{
    return lookUpOne<DBEcgDiagnosis>(
        {DIAGNOSIS_COLUMNS " WHERE Id=:v1", "failed to get diagnosis by id: "}, {uuidValue(id)});
}

DBEcgDiagnosis SQLiteECGDatabaseService::getDiagnosis(const QUuid& ecgId, const QUuid& authorId)
{
    return lookUpOne<DBEcgDiagnosis>({DIAGNOSIS_COLUMNS " WHERE EcgId=:v1 AND AuthorId=:v2;",
                                      "failed to get diagnosis by ecg and userl: "},
                                     {uuidValue(ecgId), uuidValue(authorId)});
}

QList<DBEcgDiagnosis> SQLiteECGDatabaseService::getAllDiagnoses(const QUuid& ecgId)
{
    Q_UNUSED(ecgId)
    return lookUpAll<DBEcgDiagnosis>({DIAGNOSIS_COLUMNS, "failed to get diagnoses: "});
}

DBEcgDiagnosis SQLiteECGDatabaseService::insertDiagnosis(const DBEcgDiagnosis& row)
{
    return upsert(row, kInsertDiagnosis);
}

bool SQLiteECGDatabaseService::removeDiagnosis(const QUuid& id)
{
    return removeById(id, "DELETE FROM EcgDiagnosis WHERE Id=:v1", "failed to remove diagnosis : ");
}

DBImapMailBox SQLiteECGDatabaseService::getImapMailBox(const QUuid& id)
{
    return lookUpOne<DBImapMailBox>(
        {MAILBOX_COLUMNS " WHERE Id=:v1", "failed to get mail box by id: "}, {uuidValue(id)});
}

DBImapMailBox SQLiteECGDatabaseService::getImapMailBox(const QString& domain,
                                                       const QString& mailBox)
{
    return lookUpOne<DBImapMailBox>(
        {MAILBOX_COLUMNS " WHERE lower(Domain)=lower(:v1) AND lower(MailBox)=lower(:v2);",
         "failed to get mail box by name: "},
        {nameKey(domain), nameKey(mailBox)});
}

QList<DBImapMailBox> SQLiteECGDatabaseService::getAllImapMailBoxes()
{
    return lookUpAll<DBImapMailBox>({MAILBOX_COLUMNS, "failed to get mail boxes: "});
}

DBImapMailBox SQLiteECGDatabaseService::insertImapMailBox(const DBImapMailBox& row)
{
    return upsert(row, kInsertImapMailBox);
}

bool SQLiteECGDatabaseService::removeImapMailBox(const QUuid& id)
{
    return removeById(id, "DELETE FROM ImapMailBox WHERE Id=:v1", "failed to remove mail box : ");
}

DBImapMailMessage SQLiteECGDatabaseService::getImapMailMessage(const QUuid& id)
{
    return lookUpOne<DBImapMailMessage>(
        {MESSAGE_COLUMNS " WHERE Id=:v1", "failed to get mail message by id: "}, {uuidValue(id)});
}

DBImapMailMessage SQLiteECGDatabaseService::getImapMailMessage(const QUuid& mailBoxToId,
                                                               int uidValidity, int uid)
{
    return lookUpOne<DBImapMailMessage>(
        {MESSAGE_COLUMNS " WHERE MailBoxToId=:v1 AND MessageUidValidity=:v2 AND MessageUid=:v3;",
         "failed to get imap message by uidvalidity: "},
        {uuidValue(mailBoxToId), uidValidity, uid});
}

QList<DBImapMailMessage> SQLiteECGDatabaseService::getAllImapMailMessages(const QUuid& mailBoxToId)
{
    return lookUpAll<DBImapMailMessage>(
        {MESSAGE_COLUMNS " WHERE MailBoxToId = :v1", "failed to get imap messages in mail box: "},
        {uuidValue(mailBoxToId)});
}

DBImapMailMessage SQLiteECGDatabaseService::insertImapMailMessage(const DBImapMailMessage& row)
{
    return upsert(row, kInsertImapMailMessage);
}

bool SQLiteECGDatabaseService::removeImapMailMessage(const QUuid& id)
{
    return removeById(id, "DELETE FROM ImapMailMessage WHERE Id=:v1",
                      "failed to remove mail message : ");
}

// ---------------------------------------------------------------------------
// Browser rows
// ---------------------------------------------------------------------------

ECGDBMetadata SQLiteECGDatabaseService::metadataFromRow(const QSqlQuery& query)
{
    const QUuid ecgId = uuidAt(query, 1);
    const QString ident = textAt(query, 6);
    return ECGDBMetadata(ECGDBKeyData(uuidAt(query, 0), ecgId, uuidAt(query, 2),
                                      uuidAt(query, 3), uuidAt(query, 4), uuidAt(query, 5)),
                         ident, textAt(query, 7), dateTimeAt(query, 8), dateAt(query, 9),
                         textAt(query, 10), textAt(query, 11), textAt(query, 12),
                         ECGIndex(ecgId, ident));
}

QString SQLiteECGDatabaseService::sortColumn(ECGDBMetadataField field)
{
    switch (field) {
    case ECGDBMetadataField::Received:
        return QStringLiteral(" EcgReceived ");
    case ECGDBMetadataField::PatientName:
        return QStringLiteral(" PatientName ");
    case ECGDBMetadataField::BirthDate:
        return QStringLiteral(" BirthDate ");
    case ECGDBMetadataField::PatientIdent:
        return QStringLiteral(" PatientIdent ");
    case ECGDBMetadataField::DeviceSerial:
        return QStringLiteral(" DeviceSerial ");
    case ECGDBMetadataField::None:
        break;
    }
    return QString();
}

namespace {

void bindConditions(QSqlQuery& query, const SQLBuiltConditions& conditions)
{
    const QMap<QString, QVariant> parameters = conditions.queryParameters();
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.bindValue(it.key(), it.value(), QSql::In);
}

} // namespace

namespace {

// The joined tables of the metadata queries, with a hint of how to read Ecg
// ("" for SQLite's choice, else "NOT INDEXED " or "INDEXED BY <index> ").
QString metaDataSource(const char* ecgHint)
{
    return QStringLiteral("Ecg AS a1 ") + QLatin1String(ecgHint)
        + QStringLiteral("LEFT JOIN MedicalRecord AS a2 ON (a1.MedicalRecordId = a2.Id) LEFT JOIN "
                         "Device AS a3 ON (a1.DeviceId = a3.Id) LEFT JOIN Patient AS a4 ON "
                         "(a2.PatientId = a4.Id) LEFT JOIN UserAccount AS a5 ON (a1.AuthorId = "
                         "a5.Id) ");
}

// The tables a count needs: Ecg and those the condition names (the patient's
// through the medical record). Each join matches at most one row, by the
// joined table's key, so a join the condition does not name cannot change the
// count; leaving it out spares a look-up per ECG.
QString countSourceQuery(const QString& condition)
{
    const bool patient = condition.contains(QLatin1String("a4."));
    QString source = QStringLiteral("Ecg AS a1 ");
    if (patient || condition.contains(QLatin1String("a2.")))
        source += QStringLiteral("LEFT JOIN MedicalRecord AS a2 ON (a1.MedicalRecordId = a2.Id) ");
    if (condition.contains(QLatin1String("a3.")))
        source += QStringLiteral("LEFT JOIN Device AS a3 ON (a1.DeviceId = a3.Id) ");
    if (patient)
        source += QStringLiteral("LEFT JOIN Patient AS a4 ON (a2.PatientId = a4.Id) ");
    if (condition.contains(QLatin1String("a5.")))
        source += QStringLiteral("LEFT JOIN UserAccount AS a5 ON (a1.AuthorId = a5.Id) ");
    return source;
}

// The browser row of the statement's current row, read by column position
// (the column list of buildMetaDataFieldList()) from the texts SQLite holds.
ECGDBMetadata metadataFromStatement(const SQLiteStatement& row)
{
    const auto uuid = [&row](int column) { return QUuid::fromString(row.textView(column)); };
    const QUuid ecgId = uuid(1);
    const QString ident = row.text(6);
    return ECGDBMetadata(ECGDBKeyData(uuid(0), ecgId, uuid(2), uuid(3), uuid(4), uuid(5)), ident,
                         row.text(7), parseStoredDateTime(row.text(8)),
                         parseStoredDate(row.text(9)), row.text(10), row.text(11), row.text(12),
                         ECGIndex(ecgId, ident));
}

} // namespace

int SQLiteECGDatabaseService::getECGMetadataCount(const ECGFullSearchCriteria& criteria)
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return -1;
    const SQLBuiltConditions conditions = buildSearchCriteria(criteria);
    const QString statement = QStringLiteral(" SELECT COUNT(*) AS mcount FROM ")
        + countSourceQuery(conditions.condition()) + QStringLiteral(" WHERE ")
        + conditions.condition();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        logFailure("build count query failed: ", query.lastError());
        qDebug().nospace().noquote() << statement << "\n";
        return -1;
    }
    bindConditions(query, conditions);
    if (!query.exec()) {
        logFailure("failed to query metadata count : ", query.lastError());
        return -1;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

namespace {

// Defined with the search clauses below.
SQLBuiltConditions narrowingConditions(sqlite3* connection, const ECGFullSearchCriteria& criteria);

// Binds the condition's values and the page's limit and offset, then reads
// every row; false on a failed step (no rows then). With a key column, its
// value in the last row is kept (null for NULL).
bool readPage(SQLiteStatement& query, const SQLBuiltConditions& conditions, int offset, int limit,
              QList<ECGDBMetadata>& rows, int keyColumn = -1, QVariant* lastKey = nullptr)
{
    const QMap<QString, QVariant> parameters = conditions.queryParameters();
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.bind(it.key(), it.value());
    query.bind(QStringLiteral(":rowlimit"), limit);
    query.bind(QStringLiteral(":rowoffset"), offset);
    int stepped = 0;
    while ((stepped = query.step()) > 0) {
        rows.append(metadataFromStatement(query));
        if (lastKey)
            *lastKey = query.isNull(keyColumn) ? QVariant() : QVariant(query.text(keyColumn));
    }
    if (stepped < 0) {
        rows.clear();
        return false;
    }
    return true;
}

// How much a walk in the page's order may read before it is given up:
// SQLite's virtual machine steps, counted in blocks (a block is about half a
// millisecond of the browser's joins).
constexpr int kWalkBlockSteps = 1000;
constexpr int kWalkBlocks = 150;

int countDownWalk(void* blocksLeft)
{
    return --*static_cast<int*>(blocksLeft) < 0 ? 1 : 0;
}

// Reads a page by a statement that walks the rows in the page's order and
// stops at its end, which is quick while matching rows are many. Where they
// are few, the walk reads most of the tables before the page is full, and
// it is given up. False: the page is still to be read.
bool walkPage(sqlite3* connection, const QString& statement, const SQLBuiltConditions& conditions,
              int offset, int limit, QList<ECGDBMetadata>& rows, int keyColumn = -1,
              QVariant* lastKey = nullptr)
{
    SQLiteStatement query;
    if (!connection || !query.prepare(connection, statement))
        return false;
    int blocksLeft = kWalkBlocks;
    sqlite3_progress_handler(connection, kWalkBlockSteps, countDownWalk, &blocksLeft);
    const bool read = readPage(query, conditions, offset, limit, rows, keyColumn, lastKey);
    sqlite3_progress_handler(connection, 0, nullptr, nullptr);
    return read;
}

// The joined tables read from the patient, in the order of one of its
// columns, or from the device, in serial order.
const char* const kFromPatient =
    " FROM Patient AS a4 CROSS JOIN MedicalRecord AS a2 ON (a2.PatientId = a4.Id) CROSS JOIN Ecg "
    "AS a1 INDEXED BY EcgMedicalRecordIdIndex ON (a1.MedicalRecordId = a2.Id) LEFT JOIN Device AS "
    "a3 ON (a1.DeviceId = a3.Id) LEFT JOIN UserAccount AS a5 ON (a1.AuthorId = a5.Id) ";
const char* const kFromDevice =
    " FROM Device AS a3 CROSS JOIN Ecg AS a1 INDEXED BY EcgDeviceIdIndex ON (a1.DeviceId = a3.Id) "
    "LEFT JOIN MedicalRecord AS a2 ON (a1.MedicalRecordId = a2.Id) LEFT JOIN Patient AS a4 ON "
    "(a2.PatientId = a4.Id) LEFT JOIN UserAccount AS a5 ON (a1.AuthorId = a5.Id) ";

// A descending sort on a column of the patient or the device, walked from
// that table through the index on the column (PatientNameIndex,
// PatientBirthDateIndex, PatientIdentIndex, DeviceSerialIndex).
struct DescendingWalk
{
    ECGDBMetadataField field;
    const char* source;
    // The column of the sort field in the field list.
    int keyColumn;
    // The field of an ECG without that row: NULL, or a text.
    const char* missingKey;
};

const DescendingWalk kDescendingWalks[] = {
    {ECGDBMetadataField::PatientName, kFromPatient, 7, "  "},
    {ECGDBMetadataField::BirthDate, kFromPatient, 9, nullptr},
    {ECGDBMetadataField::PatientIdent, kFromPatient, 11, nullptr},
    {ECGDBMetadataField::DeviceSerial, kFromDevice, 12, nullptr},
};

// The page of a search sorted descending by a column of the patient or the
// device, walking that table in the column's order to the ECGs and stopping
// at the end of the page instead of sorting every matching ECG. The walk
// leaves out the ECGs without that row; they sort at or below the missing
// row's field, so they belong to the page only when a row of it does not
// sort above: the page is taken only when it is full and its last row sorts
// above. A file without the indexes has nothing to walk.
bool walkDescendingPage(sqlite3* connection, const ECGFullSearchCriteria& criteria,
                        ECGDBMetadataField field, int offset, int limit,
                        QList<ECGDBMetadata>& rows)
{
    for (const DescendingWalk& walk : kDescendingWalks) {
        if (walk.field != field)
            continue;
        const SQLBuiltConditions conditions =
            SQLiteECGDatabaseService::buildSearchCriteria(criteria);
        const QString statement = QStringLiteral(" SELECT ")
            + SQLiteECGDatabaseService::buildMetaDataFieldList() + QLatin1String(walk.source)
            + QStringLiteral(" WHERE ") + conditions.condition() + QStringLiteral(" ORDER BY ")
            + SQLiteECGDatabaseService::sortColumn(field)
            + QStringLiteral(" DESC, +a1.rowid DESC LIMIT :rowlimit OFFSET :rowoffset");
        QVariant lastKey;
        if (walkPage(connection, statement, conditions, offset, limit, rows, walk.keyColumn,
                     &lastKey)
            && rows.size() == limit && !lastKey.isNull()
            && (!walk.missingKey
                || lastKey.toString().compare(QLatin1String(walk.missingKey)) > 0))
            return true;
        rows.clear();
    }
    return false;
}

} // namespace

QList<ECGDBMetadata> SQLiteECGDatabaseService::searchECGMetadata(
    const ECGFullSearchCriteria& criteria, ECGDBMetadataField sortField, bool sortDescending,
    int offset, int limit)
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return {};
    sqlite3* handle = sqliteConnection(db);
    // A negative offset is none, a negative limit no limit.
    offset = qMax(0, offset);
    QList<ECGDBMetadata> rows;
    if (sortDescending && limit > 0
        && walkDescendingPage(handle, criteria, sortField, offset, limit, rows))
        return rows;

    // The row id last, so that rows equal in the sort field keep one order
    // from page to page; it follows the direction, so that the index on the
    // received time (which ends in the row id) gives the order as it stands.
    // For the other columns it is an expression: a bare row id in the order
    // lets SQLite read the whole table through an index of Ecg (each ends in
    // the row id), twice as slow as reading the table.
    QString order;
    const QString column = sortColumn(sortField);
    if (!column.isEmpty()) {
        const QString direction = sortDescending ? QStringLiteral(" DESC ") : QString();
        const QString rowId = sortField == ECGDBMetadataField::Received
            ? QStringLiteral(", a1.rowid")
            : QStringLiteral(", +a1.rowid");
        order = QStringLiteral(" ORDER BY ") + column + direction + rowId + direction;
    } else {
        order = QStringLiteral(" ORDER BY a1.rowid ");
    }
    order += QStringLiteral(" LIMIT :rowlimit OFFSET :rowoffset");
    const auto statementOf = [&order](const SQLBuiltConditions& conditions, const char* hint) {
        return QStringLiteral(" SELECT ") + buildMetaDataFieldList() + QStringLiteral(" FROM ")
            + metaDataSource(hint) + QStringLiteral(" WHERE ") + conditions.condition() + order;
    };

    // In the order of the table or of the received time, the joined rows are
    // read in the page's order (the table itself, or the index) and the walk
    // stops at the page's end.
    const char* walk = nullptr;
    if (column.isEmpty())
        walk = "NOT INDEXED ";
    else if (sortField == ECGDBMetadataField::Received)
        walk = "INDEXED BY EcgReceivedIndex ";
    if (walk && limit > 0) {
        const SQLBuiltConditions conditions = buildSearchCriteria(criteria);
        if (walkPage(handle, statementOf(conditions, walk), conditions, offset, limit, rows))
            return rows;
    }

    const SQLBuiltConditions conditions = narrowingConditions(handle, criteria);
    const QString statement = statementOf(conditions, "");
    SQLiteStatement query;
    if (!query.prepare(handle, statement)) {
        noteFailure(handle ? sqlite3_errcode(handle) : SQLITE_CANTOPEN, query.errorText());
        qDebug().nospace().noquote() << "build metadata query failed: " << query.errorText() << "\n";
        qDebug().nospace().noquote() << statement << "\n";
        return {};
    }
    if (!readPage(query, conditions, offset, limit, rows)) {
        noteFailure(sqlite3_errcode(handle), query.errorText());
        qDebug().nospace().noquote() << "failed to query metadata : " << query.errorText() << "\n";
    }
    return rows;
}

ECGDBMetadata SQLiteECGDatabaseService::getEcgMetadata(const ECGIndex& index)
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return ECGDBMetadata();
    QString condition;
    QVariant value;
    if (!index.ecgId().isNull()) {
        condition = QStringLiteral("(a1.Id=:idx)");
        value = uuidValue(index.ecgId());
    } else if (!index.ecgIdent().isEmpty()) {
        condition = QStringLiteral("(a1.Ident=:idx)");
        value = index.ecgIdent();
    } else {
        return ECGDBMetadata();
    }
    const QString statement = QStringLiteral(" SELECT ") + buildMetaDataFieldList()
        + QStringLiteral(" FROM ") + buildMetaDataSourceQuery() + QStringLiteral(" WHERE ")
        + condition;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        logFailure("cannot build metadata by index query: ", query.lastError());
        return ECGDBMetadata();
    }
    query.bindValue(QStringLiteral(":idx"), value, QSql::In);
    if (!query.exec()) {
        logFailure("failedto execute metadata by idx query: ", query.lastError());
        return ECGDBMetadata();
    }
    return query.next() ? metadataFromRow(query) : ECGDBMetadata();
}

namespace {

// The tables a search clause reads: the ECG's own row, or the row of its
// patient (through the medical record), device or author.
enum class SearchTable { Ecg, Patient, Device, Account };

struct SearchClause
{
    SearchTable table;
    const char* text;
    const char* placeholder;
    QVariant value;
};

// One clause per criterion that is set, in a fixed order.
QVector<SearchClause> searchClauses(const ECGFullSearchCriteria& criteria)
{
    QVector<SearchClause> clauses;
    // Substring matches lower both sides with the connection's Unicode lower()
    // and put the percent signs around the bound text inside SQL; a percent
    // sign or underscore typed by the user keeps its LIKE meaning. Texts are
    // not trimmed: a blank is a criterion too.
    const PatientDBSearchCriteria patient = criteria.patientSearchCriteria();
    if (!patient.familyName().isEmpty())
        clauses.append({SearchTable::Patient, " AND (lower(a4.FamilyName) LIKE '%' || lower(:pfname) || '%' ) ", ":pfname",
                    nameKey(patient.familyName())});
    if (!patient.givenName().isEmpty())
        clauses.append({SearchTable::Patient, " AND (lower(a4.GivenName) LIKE '%' || lower(:pgname) || '%' ) ", ":pgname",
                    nameKey(patient.givenName())});
    if (!patient.middleName().isEmpty())
        clauses.append({SearchTable::Patient, " AND (lower(a4.MiddleName) LIKE '%' || lower(:pmname) || '%' ) ", ":pmname",
                    nameKey(patient.middleName())});
    if (patient.birthDate().isValid())
        clauses.append({SearchTable::Patient, " AND (a4.BirthDate = :pbdate) ", ":pbdate",
                    patient.birthDate().toString(kDateFormat)});
    if (!patient.ident().isEmpty())
        clauses.append({SearchTable::Patient, " AND (lower(a4.Ident) LIKE '%' || lower(:pident) || '%' ) ", ":pident",
                    nameKey(patient.ident())});

    const ECGDBSearchCriteria ecg = criteria.ecgSearchCriteria();
    if (!ecg.ident().isEmpty())
        clauses.append({SearchTable::Ecg, " AND (a1.Ident = :eident) ", ":eident", ecg.ident()});
    // Each end of the range by itself; the stored text has the same fixed
    // width, so text order is time order, whole seconds, both ends inclusive.
    const DateTimeRange received = ecg.received();
    if (received.from().isValid())
        clauses.append({SearchTable::Ecg, " AND (a1.Received >= :ecgrecvmin) ", ":ecgrecvmin",
                    received.from().toString(kDateTimeFormat)});
    if (received.to().isValid())
        clauses.append({SearchTable::Ecg, " AND (a1.Received <= :ecgrecvmax) ", ":ecgrecvmax",
                    received.to().toString(kDateTimeFormat)});
    if (ecg.cableType() != ECGCableTypes::NotGiven)
        clauses.append({SearchTable::Ecg, " AND (a1.CableType = :cbltp) ", ":cbltp", static_cast<int>(ecg.cableType())});
    if (ecg.leadSystem() != ECGLeadSystems::Unknown)
        clauses.append({SearchTable::Ecg, " AND (a1.LeadSystem = :lstp) ", ":lstp", static_cast<int>(ecg.leadSystem())});
    if (ecg.hasRheo() != TristateType::Any)
        clauses.append({SearchTable::Ecg, " AND (a1.HasRheography = :hasrheo) ", ":hasrheo", tristateValue(ecg.hasRheo())});
    if (ecg.hasPM() != TristateType::Any)
        clauses.append({SearchTable::Ecg, " AND (a1.HasPacemaker = :haspm) ", ":haspm", tristateValue(ecg.hasPM())});
    if (ecg.hasBreaks() != TristateType::Any)
        clauses.append({SearchTable::Ecg, " AND (a1.HasBreaks = :hasbrk) ", ":hasbrk", tristateValue(ecg.hasBreaks())});

    UserDBSearchCriteria user = criteria.userSearchCriteria();
    if (!user.login().isEmpty())
        clauses.append({SearchTable::Account, " AND (lower(a5.AccountName) LIKE '%' || lower(:alogin) || '%' ) ", ":alogin",
                    nameKey(user.login())});
    if (!user.id().isNull())
        clauses.append({SearchTable::Ecg, " AND ( a1.AuthorId = :aid ) ", ":aid", user.id().toString()});

    const DeviceDBSearchCriteria device = criteria.deviceSearchCriteria();
    if (!device.serial().isEmpty())
        clauses.append({SearchTable::Device, " AND (lower(a3.DeviceSerial) LIKE '%' || lower(:serial) || '%' ) ", ":serial",
                    nameKey(device.serial())});
    if (!device.id().isNull())
        clauses.append({SearchTable::Ecg, " AND ( a1.DeviceId = :devid ) ", ":devid", device.id().toString()});

    return clauses;
}

// The clauses of one table, as a condition of that table's rows alone.
QString tableCondition(const QVector<SearchClause>& clauses, SearchTable table)
{
    QString condition;
    for (const SearchClause& clause : clauses) {
        if (clause.table == table)
            condition += QLatin1String(clause.text);
    }
    return condition;
}

// Whether the clauses hold for an ECG whose joined row is missing, its
// columns NULL: lower() of NULL is the empty text, which a pattern of
// percent signs matches. A failed check counts as holding.
bool holdsForMissingRow(sqlite3* connection, const QVector<SearchClause>& clauses,
                        SearchTable table, const char* nullRow)
{
    SQLiteStatement query;
    if (!connection
        || !query.prepare(connection, QStringLiteral("SELECT 1 FROM ") + QLatin1String(nullRow)
                              + QStringLiteral(" WHERE (1 = 1) ") + tableCondition(clauses, table)))
        return true;
    for (const SearchClause& clause : clauses) {
        if (clause.table == table)
            query.bind(QLatin1String(clause.placeholder), clause.value);
    }
    return query.step() != 0;
}

// The search condition on the ECG's own columns where that matches the same
// ECGs. Each joined row is found by its table's key, so "the joined row
// exists and matches" is "the ECG's key is among the keys of matching rows";
// no key column holds NULL. Where the clauses of a table also hold for a
// missing row, they stay on the joined row. The small tables are searched
// once instead of once per ECG, and the ECGs are found by the index on
// their key column.
SQLBuiltConditions narrowingConditions(sqlite3* connection, const ECGFullSearchCriteria& criteria)
{
    const QVector<SearchClause> clauses = searchClauses(criteria);
    struct Narrowing {
        SearchTable table;
        const char* nullRow;
        const char* head;
        const char* tail;
    };
    static const Narrowing narrowings[] = {
        {SearchTable::Patient,
         "(SELECT NULL AS FamilyName, NULL AS GivenName, NULL AS MiddleName, NULL AS BirthDate, "
         "NULL AS Ident) AS a4",
         " AND (a1.MedicalRecordId IN (SELECT a2.Id FROM MedicalRecord AS a2 WHERE a2.PatientId "
         "IN (SELECT a4.Id FROM Patient AS a4 WHERE (1 = 1) ",
         "))) "},
        {SearchTable::Account, "(SELECT NULL AS AccountName) AS a5",
         " AND (a1.AuthorId IN (SELECT a5.Id FROM UserAccount AS a5 WHERE (1 = 1) ", ")) "},
        {SearchTable::Device, "(SELECT NULL AS DeviceSerial) AS a3",
         " AND (a1.DeviceId IN (SELECT a3.Id FROM Device AS a3 WHERE (1 = 1) ", ")) "},
    };
    QVector<SearchTable> joined {SearchTable::Ecg};
    QString narrowed;
    for (const Narrowing& narrowing : narrowings) {
        const QString condition = tableCondition(clauses, narrowing.table);
        if (condition.isEmpty())
            continue;
        if (holdsForMissingRow(connection, clauses, narrowing.table, narrowing.nullRow))
            joined.append(narrowing.table);
        else
            narrowed += QLatin1String(narrowing.head) + condition + QLatin1String(narrowing.tail);
    }
    ConditionBuilder builder;
    for (const SearchClause& clause : clauses) {
        if (joined.contains(clause.table))
            builder.addText(QLatin1String(clause.text));
        builder.addValue(clause.placeholder, clause.value);
    }
    builder.addText(narrowed);
    return builder.result();
}

} // namespace

SQLBuiltConditions SQLiteECGDatabaseService::buildSearchCriteria(
    const ECGFullSearchCriteria& criteria)
{
    ConditionBuilder builder;
    for (const SearchClause& clause : searchClauses(criteria))
        builder.add(clause.text, clause.placeholder, clause.value);
    return builder.result();
}

QString SQLiteECGDatabaseService::buildMetaDataFieldList()
{
    return QStringLiteral(
        " a1.OrganizationId AS OrganizationId,  a1.Id AS EcgId,  a1.MedicalRecordId AS "
        "MedicalRecordId,  a2.PatientId AS PatientId,  a1.AuthorId AS AuthorId,  a1.DeviceId AS "
        "DeviceId,  a1.Ident AS EcgIdent,  COALESCE(a4.FamilyName,'') || ' ' || "
        "COALESCE(a4.GivenName,'') || ' ' || COALESCE(a4.MiddleName,'') AS PatientName,  "
        "a1.Received AS EcgReceived,  a4.BirthDate AS BirthDate,  a5.FullName AS AuthorName,  "
        "a4.Ident AS PatientIdent,  a3.DeviceSerial AS DeviceSerial ");
}

QString SQLiteECGDatabaseService::buildMetaDataSourceQuery()
{
    return metaDataSource("");
}
