// The database browser over the local storage and 100,000 stored ECGs, written
// as the service benchmark writes them: from a filter change and the model's
// tick to the first page in the table, for no criteria, a Cyrillic family, a
// policy and a serial substring, a one-month received range, a birth date and
// an extended criteria set, each unsorted and by name descending. The
// counter gui_share is the GUI thread's CPU time over the wall time.
//
// The database runs on a connection of its own thread, opened for each run
// and removed at its end, so the service benchmark's connection in the main
// thread may come before or after it. A run whose first page is empty ends
// in an error.

#include "benchdatabase.h"
#include "benchmain.h"
#include "database/databasemetatypes.h"
#include "database/ecgdbtablemodel.h"
#include "database/ecglocaldbstorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "dialogs/databrowserdialog.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "syntheticrecord.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int EcgCount = 100000;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The service's connection has one name in the whole process, and a
// connection belongs to the thread that made it: one left by an earlier
// benchmark (the service benchmark's, in the main thread) would keep this
// benchmark's service from its database. It is closed and removed before a
// service of this benchmark opens.
void dropConnection()
{
    const QString name = SQLiteECGDatabaseService::connectionName();
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The settings that point the service at the database folder, and the
// database written once.
struct Database
{
    QTemporaryDir dir;
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> root;
    std::unique_ptr<GlobalSettingsManager> settings;
    QDate birthDate;
    QString family;

    Database();
};

// A service and storage of their own on the written database, in a thread of
// their own, for one run of a benchmark: opened at its start, closed and
// their connection removed at its end, whatever ran before or runs after.
struct Session
{
    QThread thread;
    SQLiteECGDatabaseService* service = nullptr;
    ECGLocalDBStorage* storage = nullptr;

    explicit Session(Database& db)
    {
        dropConnection();
        thread.start();
        service = new SQLiteECGDatabaseService(db.settings.get());
        service->moveToThread(&thread);
        QMetaObject::invokeMethod(service, [this] { service->open(); }, Qt::BlockingQueuedConnection);
        storage = new ECGLocalDBStorage(service, nullptr, nullptr);
        storage->moveToThread(&thread);
    }

    // The storage and the service end in their thread, which then stops: a
    // thread still running when it is destroyed aborts the process.
    ~Session()
    {
        QMetaObject::invokeMethod(
            service,
            [this] {
                delete storage;
                service->close();
                delete service;
                QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

Database::Database()
{
    registerDatabaseMetaTypes();
    // ECG_BENCH_KEEP_DATABASE keeps the file for a look at query plans.
    if (qEnvironmentVariableIsSet("ECG_BENCH_KEEP_DATABASE")) {
        dir.setAutoRemove(false);
        fprintf(stderr, "database folder: %s\n", qPrintable(dir.path()));
    }
    root = std::make_unique<EnvironmentSettingsSource::ScopedPathRoot>(dir.path());
    settings = std::make_unique<GlobalSettingsManager>();
    GlobalSettings global = settings->globalSettings();
    global.setDBStorageSettings(LocalDBStorageSettings(dir.filePath(QStringLiteral("db"))));
    settings->setGlobalSettings(global);
    // As the service benchmark writes them; the family and birth date of the
    // patient of ECG 40,000 are the filters' values.
    Session writer(*this);
    QMetaObject::invokeMethod(
        writer.service,
        [this, &writer] {
            bench::fillDatabase(*writer.service, EcgCount, [this](int i, const DBPatient& patient, const DBEcg&) {
                if (i == 40000) {
                    birthDate = patient.BirthDate;
                    family = patient.FamilyName.left(4).toLower();
                }
            });
        },
        Qt::BlockingQueuedConnection);
}

// Written by the first run and kept for the others (repetitions included),
// it ends with the benchmark program.
Database& database()
{
    return bench::untilEnd<Database>();
}

enum Case { Unfiltered, Family, Policy, Serial, Month, BirthDate, Extended };

// The header's filter values (column, value), or whole criteria for the
// extended search.
void apply(ECGDBTableModel& model, int kind)
{
    const Database& db = database();
    model.setSearchCriteria(ECGFullSearchCriteria());
    switch (kind) {
    case Family:
        model.onFilterValueChanged(1, db.family);
        break;
    case Policy:
        model.onFilterValueChanged(3, QStringLiteral("1234"));
        break;
    case Serial:
        model.onFilterValueChanged(4, QStringLiteral("0042"));
        break;
    case Month:
        model.onFilterValueChanged(0,
            QVariant::fromValue(DateTimeRange(QDateTime(QDate(2021, 3, 1), QTime(0, 0)),
                QDateTime(QDate(2021, 3, 31), QTime(23, 59, 59)))));
        break;
    case BirthDate:
        model.onFilterValueChanged(2, db.birthDate);
        break;
    case Extended: {
        PatientDBSearchCriteria patient;
        patient.setFamilyName(db.family);
        ECGDBSearchCriteria ecg;
        ecg.setReceived(DateTimeRange(QDateTime(QDate(2020, 6, 1), QTime(0, 0)),
            QDateTime(QDate(2021, 5, 31), QTime(23, 59, 59))));
        ecg.setCableType(ECGCableTypes::TenWire);
        ecg.setLeadSystem(ECGLeadSystems::Standard);
        ecg.setHasPM(TristateType::No);
        model.setSearchCriteria(
            ECGFullSearchCriteria(patient, ecg, UserDBSearchCriteria(), DeviceDBSearchCriteria()));
        break;
    }
    default:
        break;
    }
}

void BM_BrowserFirstPage(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    Session session(database());
    const int kind = static_cast<int>(state.range(0));
    const bool byName = state.range(1) != 0;

    ECGDBTableModel model(session.storage);
    DataBrowserDialog dialog;
    dialog.setDataModel(&model, session.storage);
    dialog.show();
    auto* table = dialog.findChild<QTableView*>(QStringLiteral("tblMain"));
    if (byName)
        table->sortByColumn(1, Qt::DescendingOrder);
    QCoreApplication::processEvents();

    double gui = 0;
    double wall = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuSeconds();
        apply(model, kind);
        model.onTimer();
        while (model.isSearching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        table->viewport()->repaint();
        gui += threadCpuSeconds() - cpu;
        wall += static_cast<double>(timer.nsecsElapsed()) * 1e-9;
        rows = model.rowCount();
    }
    state.counters["rows"] = rows;
    state.counters["gui_share"] = wall > 0 ? gui / wall : 0;
    // Every case finds rows in the written database: an empty page is a
    // search that failed, not a figure.
    if (rows == 0)
        state.SkipWithError("the first page holds no rows");
}

} // namespace

BENCHMARK(BM_BrowserFirstPage)
    ->ArgsProduct({ { Unfiltered, Family, Policy, Serial, Month, BirthDate, Extended }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
