// The database service over 10,000 and 100,000 stored ECGs: the metadata
// count and search the browser runs (no criteria, a Cyrillic family name, a
// received-time range, each sort field), the first page of 50 rows by
// received time, and the look-ups every saved record and every opened file
// make (by imported-file checksum, the ECG count of a device, by ident), each
// with and without the look-up indexes. Every store is a database file of its
// own, opened on the service's one connection when a benchmark starts.

#include "database/qmodsqlitedriver.h"
#include "database/sqliteecgdatabaseservice.h"
#include "benchdatabase.h"
#include "syntheticrecord.h"

#include <benchmark/benchmark.h>

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace {

struct Store {
    QString file;
    QList<QUuid> devices;
    QStringList checksums;
    QStringList idents;
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

SQLiteECGDatabaseService& service()
{
    static SQLiteECGDatabaseService instance(nullptr);
    return instance;
}

// Opens the service's connection on `file` (closing the one open before).
void openFile(const QString& file)
{
    const QString name = SQLiteECGDatabaseService::connectionName();
    if (!QSqlDatabase::contains(name))
        QSqlDatabase::addDatabase(new QModSQLiteDriver(), name);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.databaseName() == file && db.isOpen())
        return;
    db.close();
    db.setDatabaseName(file);
    db.open();
    // As the service's open() sets them.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -65536;"));
    service().createTables();
}

void setIndexes(bool on)
{
    if (on) {
        service().createTables();
        return;
    }
    QSqlQuery query(QSqlDatabase::database(SQLiteECGDatabaseService::connectionName(), false));
    for (const char* index : {"EcgImportedFileChecksumIndex", "EcgDeviceIdIndex", "EcgIdentIndex",
                              "EcgReceivedIndex"})
        query.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
}

// A database of `ecgCount` ECGs on 100 devices, one patient per four ECGs,
// built once per size and kept for the run.
const Store& store(int ecgCount)
{
    static QMap<int, std::shared_ptr<Store>> stores;
    if (!stores.contains(ecgCount)) {
        auto built = std::make_shared<Store>();
        built->file = folder().filePath(QStringLiteral("ecg%1.sqlite").arg(ecgCount));
        openFile(built->file);
        built->devices = bench::fillDatabase(service(), ecgCount,
                                             [&](int i, const DBPatient&, const DBEcg& ecg) {
                                                 if (i % (ecgCount / 100) == 0) {
                                                     built->checksums.append(ecg.ImportedFileChecksum);
                                                     built->idents.append(ecg.Ident);
                                                 }
                                             });
        stores.insert(ecgCount, built);
    }
    const Store& result = *stores.value(ecgCount);
    openFile(result.file);
    return result;
}

ECGFullSearchCriteria familyName()
{
    ECGFullSearchCriteria criteria;
    PatientDBSearchCriteria patient;
    patient.setFamilyName(QStringLiteral("соколов"));
    criteria.setPatientSearchCriteria(patient);
    return criteria;
}

// One day in ten: 144 ECGs a day at one every ten minutes.
ECGFullSearchCriteria receivedRange()
{
    ECGFullSearchCriteria criteria;
    ECGDBSearchCriteria ecg;
    ecg.setReceived(DateTimeRange(QDateTime(QDate(2020, 1, 10), QTime(0, 0)),
                                  QDateTime(QDate(2020, 1, 19), QTime(23, 59, 59))));
    criteria.setECGSearchCriteria(ecg);
    return criteria;
}

enum Criteria { NoCriteria, FamilyName, ReceivedRange };

ECGFullSearchCriteria criteriaOf(int kind)
{
    switch (kind) {
    case FamilyName:
        return familyName();
    case ReceivedRange:
        return receivedRange();
    default:
        return ECGFullSearchCriteria();
    }
}

void BM_MetadataCount(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    store(static_cast<int>(state.range(0)));
    const ECGFullSearchCriteria criteria = criteriaOf(static_cast<int>(state.range(1)));
    int count = 0;
    for (auto _ : state) {
        count = service().getECGMetadataCount(criteria);
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = count;
}
BENCHMARK(BM_MetadataCount)
    ->ArgsProduct({{10000, 100000}, {NoCriteria, FamilyName, ReceivedRange}})
    ->Unit(benchmark::kMillisecond);

// The browser's search: the count, then the rows, as the storage runs them.
void BM_MetadataSearch(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    store(static_cast<int>(state.range(0)));
    const ECGFullSearchCriteria criteria = criteriaOf(static_cast<int>(state.range(1)));
    const auto field = static_cast<ECGDBMetadataField>(state.range(2));
    int rows = 0;
    for (auto _ : state) {
        const int count = service().getECGMetadataCount(criteria);
        const QList<ECGDBMetadata> list = service().searchECGMetadata(criteria, field, true, 0, -1);
        rows = list.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MetadataSearch)
    ->ArgsProduct({{10000, 100000}, {NoCriteria, FamilyName, ReceivedRange}, {0}})
    ->ArgsProduct({{10000, 100000}, {NoCriteria}, {1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

// The browser's first page: 50 rows, newest first.
void BM_MetadataFirstPage(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    store(static_cast<int>(state.range(0)));
    const ECGFullSearchCriteria criteria = criteriaOf(static_cast<int>(state.range(1)));
    int rows = 0;
    for (auto _ : state) {
        const QList<ECGDBMetadata> list
            = service().searchECGMetadata(criteria, ECGDBMetadataField::Received, true, 0, 50);
        rows = list.size();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MetadataFirstPage)
    ->ArgsProduct({{10000, 100000}, {NoCriteria, FamilyName, ReceivedRange}})
    ->Unit(benchmark::kMillisecond);

// Look-ups by checksum (0), device count (1) and ident (2), with the
// indexes (1) or without (0).
void BM_LookUp(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    const Store& s = store(static_cast<int>(state.range(0)));
    const int kind = static_cast<int>(state.range(1));
    setIndexes(state.range(2) != 0);
    int i = 0;
    for (auto _ : state) {
        switch (kind) {
        case 0:
            benchmark::DoNotOptimize(service().getEcgByImportedChecksum(s.checksums.at(i % s.checksums.size())));
            break;
        case 1:
            benchmark::DoNotOptimize(service().getDeviceECGCount(s.devices.at(i % s.devices.size())));
            break;
        default:
            benchmark::DoNotOptimize(service().getEcg(s.idents.at(i % s.idents.size())));
            break;
        }
        ++i;
    }
    setIndexes(true);
}
BENCHMARK(BM_LookUp)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
