// One save of a ten-second twelve-lead recording through the local storage,
// with 10,000 and 100,000 ECGs already stored (100 devices, one patient per
// four ECGs), over the SQLite service and the record file tree in a temporary
// folder: the rows in one transaction, the file written, committed and put in
// place. Once with a patient ident that the save looks up among the stored
// patients, once without one. The stored rows are made by SQL in one
// statement per table, so that setting up 100,000 takes seconds.
//
// Beside it, a ten-minute recording among 10,000 stored ECGs: saved as a new
// record each time, and saved over one stored record by its index each time.
// An overwrite writes the same file and one row, so it should cost no more
// than the new save.

#include "database/dbauthenticatedaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "model/recordedsamplearray.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "benchmain.h"
#include "syntheticrecord.h"

#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

constexpr int DeviceCount = 100;

// The storage with its save reachable without an event loop.
class BenchStorage : public ECGLocalDBStorage
{
public:
    using ECGLocalDBStorage::ECGLocalDBStorage;
    void save(const ECGDocument& document, ECGDBStorageResponse* response)
    {
        doSaveDocumentAsync(document, response);
    }
    void remove(const ECGIndex& index, ECGDBStorageResponse* response)
    {
        doRemoveDocument(index, response);
    }
};

struct Setup
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> root;
    std::unique_ptr<GlobalSettingsManager> settings;
    std::unique_ptr<SQLiteECGDatabaseService> service;
    std::unique_ptr<ECGDBDefaultFileStorage> files;
    std::unique_ptr<DBAuthenticatedAccountSource> accounts;
    std::unique_ptr<BenchStorage> storage;
};

bool exec(const QString& statement)
{
    QSqlQuery query(QSqlDatabase::database(SQLiteECGDatabaseService::connectionName(), false));
    return query.exec(statement);
}

// The storage's own organisation, user and division, 100 devices, and
// `ecgCount` ECG rows with their medical records and patients.
void fill(SQLiteECGDatabaseService& service, const DBAuthenticatedAccountSource& accounts,
    int ecgCount)
{
    service.transaction();
    const DBOrganization organization = service.insertOrganization(accounts.getCurrentOrganization());
    const DBUserAccount account = service.insertUserAccount(accounts.getCurrentUserAccount());
    DBOrganizationDivision division;
    division.OrganizationId = organization.Id;
    division.DivisionName = QStringLiteral("Неизвестные устройства");
    division = service.insertOrganizationDivision(division);
    DBDeviceModel model;
    model.DeviceType = 1;
    model.ModelName = QStringLiteral("Модель-12");
    model = service.insertDeviceModel(model);
    const QString count = QString::number(ecgCount);
    const QString org = organization.Id.toString();
    const QString user = account.Id.toString();
    const QString numbers = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) ");
    exec(numbers.arg(DeviceCount)
        + QStringLiteral("INSERT INTO Device(Id, OrganizationDivisionId, DeviceType, DeviceModelId,"
                         " DeviceSerial, DeviceState) SELECT printf('{%08x-0003-4000-8000-000000000000}', i),"
                         " '%1', 1, '%2', 'C02' || (1000000 + i), 1 FROM n")
              .arg(division.Id.toString(), model.Id.toString()));
    exec(numbers.arg(count)
        + QStringLiteral("INSERT INTO Patient(Id, Ident, FamilyName, GivenName, MiddleName, FullName,"
                         " BirthDate) SELECT printf('{%08x-0000-4000-8000-000000000000}', i), 'P' || i,"
                         " 'Фамилия' || i, 'Имя', 'Отчество', 'Фамилия' || i || ' Имя Отчество',"
                         " '1960-01-01' FROM n WHERE i % 4 = 0"));
    exec(numbers.arg(count)
        + QStringLiteral("INSERT INTO MedicalRecord(Id, OrganizationId, AuthorId, PatientId, Created,"
                         " Priority) SELECT printf('{%08x-0001-4000-8000-000000000000}', i), '%1', '%2',"
                         " printf('{%08x-0000-4000-8000-000000000000}', i - i % 4), '2020-01-01 00:00:00', 1"
                         " FROM n")
              .arg(org, user));
    exec(numbers.arg(count)
        + QStringLiteral("INSERT INTO Ecg(Id, OrganizationId, MedicalRecordId, DeviceId, AuthorId, Ident,"
                         " Acquired, Received, CableType, LeadSystem, OriginalFileName, StorageFilePath,"
                         " ImportedFileChecksum) SELECT printf('{%08x-0002-4000-8000-000000000000}', i), '%1',"
                         " printf('{%08x-0001-4000-8000-000000000000}', i),"
                         " printf('{%08x-0003-4000-8000-000000000000}', i % 100), '%2',"
                         " 'C02' || (1000000 + i % 100) || printf('%06x', i / 100),"
                         " '2020-01-01 00:00:00', '2020-01-01 00:01:00', 3, 1, 'r.iecg', 'x/' || i || '.iecg',"
                         " printf('%032x', i) FROM n")
              .arg(org, user));
    service.commit();
}

// Drops the service's one connection, whatever file another benchmark of the
// program opened it on.
void dropConnection()
{
    const QString name = SQLiteECGDatabaseService::connectionName();
    if (!QSqlDatabase::contains(name))
        return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// The service's connection on the setup's own database: the search benchmark
// of the same program opens the one connection on its files.
void useOwnDatabase(Setup& s)
{
    const QString file = s.dir->filePath(QStringLiteral("store/ECG.sqlite"));
    const QSqlDatabase db
        = QSqlDatabase::database(SQLiteECGDatabaseService::connectionName(), false);
    if (db.isOpen() && db.databaseName() == file)
        return;
    dropConnection();
    s.service->open();
}

// Closes the service and removes the setup with its folder.
void endSetup(Setup*& setup)
{
    if (!setup)
        return;
    setup->service->close();
    delete setup;
    setup = nullptr;
}

Setup& setupFor(int ecgCount)
{
    // Replaced when the size changes; the last one ends when every benchmark
    // has run, not among the static objects at exit, where the settings
    // singletons it leans on may already be gone (and its folder would stay).
    static Setup* current = nullptr;
    static int currentCount = -1;
    static const bool endRegistered = [] {
        bench::atEnd([] {
            endSetup(current);
            dropConnection();
        });
        return true;
    }();
    Q_UNUSED(endRegistered);
    if (current && currentCount == ecgCount) {
        useOwnDatabase(*current);
        return *current;
    }
    endSetup(current);
    dropConnection();
    current = new Setup();
    currentCount = ecgCount;
    Setup& s = *current;
    s.dir = std::make_unique<QTemporaryDir>();
    s.root = std::make_unique<EnvironmentSettingsSource::ScopedPathRoot>(s.dir->path());
    s.settings = std::make_unique<GlobalSettingsManager>();
    GlobalSettings global = s.settings->globalSettings();
    global.setDBStorageSettings(LocalDBStorageSettings(s.dir->filePath(QStringLiteral("store"))));
    s.settings->setGlobalSettings(global);
    s.service = std::make_unique<SQLiteECGDatabaseService>(s.settings.get());
    s.service->open();
    s.files = std::make_unique<ECGDBDefaultFileStorage>(s.settings.get(), NelvoFileFormat::instance());
    s.accounts = std::make_unique<DBAuthenticatedAccountSource>();
    s.storage = std::make_unique<BenchStorage>(s.service.get(), s.files.get(), s.accounts.get());
    fill(*s.service, *s.accounts, ecgCount);
    return s;
}

// Ten seconds of twelve leads at 500 Hz, of device 7.
ECGDocument recording(bool withPatientIdent)
{
    constexpr int frequency = 500;
    constexpr int sampleCount = 10 * frequency;
    const std::vector<RecordedSample> samples = bench::syntheticSamples(sampleCount, false);
    ECGDocument document;
    document.setSampleArray(RecordedSampleArray(
        LeadSystemConversion(ECGLeadSystems::Standard, false), samples, frequency, 8));
    document.setDeviceRecord(DeviceRecord(QStringLiteral("C021000007"), QStringLiteral("Модель-12"),
        QStringLiteral("v1"), DeviceFilterState()));
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Фамилия40"));
    patient.setGivenName(QStringLiteral("Имя"));
    if (withPatientIdent)
        patient.setIdent(QStringLiteral("P40"));
    document.setPatientRecord(patient);
    return document;
}

// `seconds` of twelve leads at 500 Hz, of device 7.
ECGDocument recordingOf(int seconds)
{
    constexpr int frequency = 500;
    const std::vector<RecordedSample> samples = bench::syntheticSamples(seconds * frequency, false);
    ECGDocument document;
    document.setSampleArray(RecordedSampleArray(
        LeadSystemConversion(ECGLeadSystems::Standard, false), samples, frequency, 8));
    document.setDeviceRecord(DeviceRecord(QStringLiteral("C021000007"), QStringLiteral("Модель-12"),
        QStringLiteral("v1"), DeviceFilterState()));
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Фамилия40"));
    patient.setGivenName(QStringLiteral("Имя"));
    patient.setIdent(QStringLiteral("P40"));
    document.setPatientRecord(patient);
    return document;
}

void BM_LocalStorageSave(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    Setup& setup = setupFor(static_cast<int>(state.range(0)));
    ECGDocument document = recording(state.range(1) != 0);
    QDateTime acquired(QDate(2025, 1, 1), QTime(0, 0));
    int failures = 0;
    for (auto _ : state) {
        // A new second each time, so the names of one second never run out.
        acquired = acquired.addSecs(1);
        ECGStudy study = document.study();
        study.setAcquired(acquired);
        document.setStudy(study);
        ECGDBStorageResponse response;
        setup.storage->save(document, &response);
        failures += response.isComplete() ? 0 : 1;
    }
    state.counters["failures"] = failures;
}
BENCHMARK(BM_LocalStorageSave)
    ->ArgNames({ "stored", "patientIdent" })
    ->Args({ 10000, 0 })
    ->Args({ 10000, 1 })
    ->Args({ 100000, 0 })
    ->Args({ 100000, 1 })
    ->Unit(benchmark::kMillisecond);

enum class TenMinuteSave { New, Overwrite };

void BM_LocalStorageTenMinutes(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    const auto mode = static_cast<TenMinuteSave>(state.range(0));
    Setup& setup = setupFor(10000);
    ECGDocument document = recordingOf(600);
    static QDateTime acquired(QDate(2025, 6, 1), QTime(0, 0));
    // Every record saved, removed after the measured rounds: ten minutes
    // take megabytes, and the setup's folder lives on for the benchmarks
    // after this one.
    QList<ECGIndex> saved;
    const auto saveOnce = [&] {
        ECGDBStorageResponse response;
        setup.storage->save(document, &response);
        if (!response.isComplete())
            return false;
        const ECGIndex index = response.responseData().value<ECGIndex>();
        if (saved.isEmpty() || saved.last() != index)
            saved.append(index);
        return true;
    };
    const auto nextSecond = [&] {
        acquired = acquired.addSecs(1);
        ECGStudy study = document.study();
        study.setAcquired(acquired);
        document.setStudy(study);
    };
    int failures = 0;
    if (mode == TenMinuteSave::Overwrite) {
        // The record overwritten is stored before the measured rounds.
        nextSecond();
        failures += saveOnce() ? 0 : 1;
        if (!saved.isEmpty())
            document.setECGIndex(saved.last());
    }
    for (auto _ : state) {
        if (mode == TenMinuteSave::New)
            nextSecond();
        failures += saveOnce() ? 0 : 1;
    }
    for (const ECGIndex& index : saved) {
        ECGDBStorageResponse response;
        setup.storage->remove(index, &response);
        failures += response.isComplete() ? 0 : 1;
    }
    state.counters["failures"] = failures;
}
BENCHMARK(BM_LocalStorageTenMinutes)
    ->ArgNames({ "overwrite" })
    ->Arg(static_cast<int>(TenMinuteSave::New))
    ->Arg(static_cast<int>(TenMinuteSave::Overwrite))
    ->Unit(benchmark::kMillisecond);

} // namespace
