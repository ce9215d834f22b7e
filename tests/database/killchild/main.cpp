// A process that works on the local storage, one request after another,
// until it is killed: it saves new recordings, overwrites stored ones (the
// patient's medication then reads "overwritten") and removes stored ones. The
// kill test of the local storage starts it with a storage folder and a seed,
// kills it at a random moment and checks that the database and the record
// files still agree.
//
//     ecg_killchild <storage folder> <seed> [open | overwrite | second | diecommitting]
//     ecg_killchild <storage folder> <seed> killsave <call> <before | over>
//     ecg_killchild <storage folder> <seed> loadall
//
// Writes "opened\n" once the storage is open (after "read-only <message>\n"
// when another program holds the data folder), then after every request
// that completed "saved <ident>\n", "overwrote <ident>\n" or "removed
// <ident>\n", and "failed <message>\n" after one that failed; every line is
// flushed at once. With "open" it only opens the storage (which tidies what
// an earlier kill left) and exits. With "overwrite" it waits after "opened"
// for a line on its standard input (the test reads the tidied storage
// meanwhile), then saves records until four are stored and only overwrites
// them, each time with another patient (ident "P<n>", family name
// "Family<n>"). With "second" it loads the first stored record ("loaded
// <ident>\n"), saves a new one once and exits. With "diecommitting" it saves
// four records as "overwrite" does, without waiting, then overwrites the
// first one and kills itself (SIGKILL) in the middle of that COMMIT, right
// after the first page reached the database file: the journal that undoes
// it stays behind, hot, for the next program to roll back.
//
// With "killsave" it saves one new record (made from the seed) on a file
// system without the no-replace flag of renameat2 (hard links work) and
// kills itself at its <call>-th call from the first one of the record file
// store (the look for its name) on: a call of the record file store, a
// write or flush of the database engine, a rename or link the system made.
// Another record's file appears at the new record's name before its name is
// claimed ("before") or replaces the claim right after it ("over"); it
// writes "foreign <path> <MD5 of its bytes>\n" then. A save that makes fewer calls writes
// "saved <ident>\n" or "failed <message>\n" and "calls <count>\n". With
// "loadall" it loads every stored record and writes "loaded own\n" for one
// that holds the samples of the record "killsave" saves with this seed,
// "loaded foreign\n" for the other record's, "loaded other\n" otherwise,
// and "failed <message>\n" for a load that failed; it then removes each
// loaded record ("removed\n", or "unremoved <message>\n").

#include "database/databasemetatypes.h"
#include "database/dbauthenticatedaccountsource.h"
#include "database/dblistresult.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "model/responsesettle.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "support/randomecgdocument.h"
#include "support/recordcomparison.h"
#include "database/linkrefusal.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include <QCryptographicHash>
#include <QFile>

namespace {

// The default file system of SQLite with one change: once armed, the first
// write to a main database file goes through and the process is killed.
namespace dying {

sqlite3_vfs* s_real = nullptr;
sqlite3_vfs s_vfs {};
sqlite3_io_methods s_databaseMethods {};
int (*s_realWrite)(sqlite3_file*, const void*, int, sqlite3_int64) = nullptr;
std::atomic_bool s_armed { false };

int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    const int result = s_realWrite(file, data, amount, offset);
    if (s_armed)
        std::raise(SIGKILL);
    return result;
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    const int result = s_real->xOpen(s_real, name, file, flags, outFlags);
    if (result == SQLITE_OK && file->pMethods && (flags & SQLITE_OPEN_MAIN_DB)) {
        s_databaseMethods = *file->pMethods;
        s_realWrite = file->pMethods->xWrite;
        s_databaseMethods.xWrite = &write;
        file->pMethods = &s_databaseMethods;
    }
    return result;
}

void install()
{
    s_real = sqlite3_vfs_find(nullptr);
    s_vfs = *s_real;
    s_vfs.zName = "ecgdying";
    s_vfs.pNext = nullptr;
    s_vfs.xOpen = &open;
    sqlite3_vfs_register(&s_vfs, 1);
}

} // namespace dying

// Counts the calls of a save and kills the process at a chosen one: every
// file of the engine has its writes and flushes counted.
namespace counting {

sqlite3_vfs* s_real = nullptr;
sqlite3_vfs s_vfs {};
sqlite3_io_methods s_methods {};
int (*s_realWrite)(sqlite3_file*, const void*, int, sqlite3_int64) = nullptr;
int (*s_realSync)(sqlite3_file*, int) = nullptr;
std::atomic_bool s_armed { false };
std::atomic_int s_calls { 0 };
int s_killAt = 0;

void count()
{
    if (s_armed && ++s_calls == s_killAt)
        std::raise(SIGKILL);
}

int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    count();
    return s_realWrite(file, data, amount, offset);
}

int sync(sqlite3_file* file, int flags)
{
    count();
    return s_realSync(file, flags);
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    const int result = s_real->xOpen(s_real, name, file, flags, outFlags);
    if (result == SQLITE_OK && file->pMethods) {
        s_methods = *file->pMethods;
        s_realWrite = file->pMethods->xWrite;
        s_realSync = file->pMethods->xSync;
        s_methods.xWrite = &write;
        s_methods.xSync = &sync;
        file->pMethods = &s_methods;
    }
    return result;
}

void install(int killAt)
{
    s_killAt = killAt;
    s_real = sqlite3_vfs_find(nullptr);
    s_vfs = *s_real;
    s_vfs.zName = "ecgcounting";
    s_vfs.pNext = nullptr;
    s_vfs.xOpen = &open;
    sqlite3_vfs_register(&s_vfs, 1);
    linkrefusal::setAfterCall(&count);
}

} // namespace counting

// The record "killsave" stores for a seed, and the other record whose file
// appears at its name.
ECGDocument killSaveRecord(quint32 seed, bool foreign)
{
    ECGDocument document = randomrecord::makeDocument(
        foreign ? 7777u : seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 60);
    document.setImportedFileChecksum(QString());
    document.setDeviceRecord(DeviceRecord(QStringLiteral("KS"), QStringLiteral("Модель-12"),
        QStringLiteral("v1"), DeviceFilterState()));
    document.setStudy(ECGStudy(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)), QString()));
    document.setECGIndex(foreign ? ECGIndex(QUuid::createUuid(), QStringLiteral("FOREIGN-1"))
                                 : ECGIndex());
    return document;
}

// The samples a record file gives back of `document`.
std::vector<RecordedSample> storedSamples(const ECGDocument& document)
{
    return withoutMark4(document.sampleArray().rawSamples());
}

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool openOnly = arguments.size() == 4 && arguments.at(3) == QLatin1String("open");
    const bool overwriteOnly
        = arguments.size() == 4 && arguments.at(3) == QLatin1String("overwrite");
    const bool second = arguments.size() == 4 && arguments.at(3) == QLatin1String("second");
    const bool dieCommitting
        = arguments.size() == 4 && arguments.at(3) == QLatin1String("diecommitting");
    const bool killSave = arguments.size() == 6 && arguments.at(3) == QLatin1String("killsave");
    const bool loadAll = arguments.size() == 4 && arguments.at(3) == QLatin1String("loadall");
    if (arguments.size() != 3 && !openOnly && !overwriteOnly && !second && !dieCommitting
        && !killSave && !loadAll) {
        std::fputs("usage: ecg_killchild <storage folder> <seed> [open | overwrite | second | "
                   "diecommitting | killsave <call> <before | over> | loadall]\n",
            stderr);
        return 2;
    }
    if (dieCommitting)
        dying::install();
    if (killSave) {
        counting::install(arguments.at(4).toInt());
        linkrefusal::refuse(linkrefusal::Refused::NoReplaceFlag);
    }
    qInstallMessageHandler(&quiet);
    const QString storagePath = arguments.at(1);
    quint32 seed = arguments.at(2).toUInt();
    registerDatabaseMetaTypes();

    // Settings and accounts of the child stay below the storage folder.
    EnvironmentSettingsSource::ScopedPathRoot root(storagePath + QStringLiteral("/settings"));
    GlobalSettingsManager settings;
    GlobalSettings global = settings.globalSettings();
    global.setDBStorageSettings(LocalDBStorageSettings(storagePath));
    settings.setGlobalSettings(global);

    SQLiteECGDatabaseService service(&settings);
    ECGDBDefaultFileStorage files(&settings, NelvoFileFormat::instance());
    DBAuthenticatedAccountSource accounts;
    ECGLocalDBStorage storage(&service, &files, &accounts);

    const QStringList serials { QStringLiteral("K1"), QStringLiteral("K2"),
        QStringLiteral("ABCDEFGHIJ") + QString(6, QChar(0)) };
    QList<ECGIndex> stored;
    std::function<void()> next;
    // Reports the outcome of one request and goes on with the next one.
    const auto whenSettled = [&](ECGDBStorageResponse* response, const QString& done,
                                 std::function<void()> onDone) {
        onResponseSettled(
            response, &storage,
            [&, response, done, onDone]() {
                onDone();
                say(done + QLatin1Char(' ') + response->responseData().value<ECGIndex>().ecgIdent()
                    + QLatin1Char('\n'));
                response->deleteLater();
                next();
            },
            [&, response](const QString& message) {
                say(QStringLiteral("failed ") + message + QLatin1Char('\n'));
                response->deleteLater();
                next();
            });
    };
    const bool foreignOver = killSave && arguments.at(5) == QLatin1String("over");
    next = [&]() {
        if (loadAll) {
            if (stored.isEmpty()) {
                QCoreApplication::quit();
                return;
            }
            ECGDBStorageResponse* load = storage.loadDocumentAsync(stored.takeFirst());
            onResponseSettled(
                load, &storage,
                [&, load]() {
                    const ECGDocument loaded = load->responseData().value<ECGDocument>();
                    const auto samples = loaded.sampleArray().rawSamples();
                    say(samples == storedSamples(killSaveRecord(seed, false))
                            ? QStringLiteral("loaded own\n")
                            : samples == storedSamples(killSaveRecord(seed, true))
                            ? QStringLiteral("loaded foreign\n")
                            : QStringLiteral("loaded other\n"));
                    load->deleteLater();
                    // Then removed.
                    ECGDBStorageResponse* removal = storage.removeDocumentAsync(loaded.ecgIndex());
                    onResponseSettled(
                        removal, &storage,
                        [&, removal]() {
                            say(QStringLiteral("removed\n"));
                            removal->deleteLater();
                            next();
                        },
                        [&, removal](const QString& message) {
                            say(QStringLiteral("unremoved ") + message + QLatin1Char('\n'));
                            removal->deleteLater();
                            next();
                        });
                },
                [&, load](const QString& message) {
                    say(QStringLiteral("failed ") + message + QLatin1Char('\n'));
                    load->deleteLater();
                    next();
                });
            return;
        }
        if (killSave) {
            if (seed == 0) {
                say(QStringLiteral("calls %1\n").arg(int(counting::s_calls)));
                QCoreApplication::quit();
                return;
            }
            const ECGDocument document = killSaveRecord(seed, false);
            seed = 0;
            // The name the save will choose in the empty tree.
            const QString name = files.getPath(files.getPath(document));
            const QByteArray foreign
                = NelvoFileFormat::instance()->SerializeDocument(killSaveRecord(1, true));
            static bool claimed = false;
            static bool planted = false;
            files.setFaultHookForTesting([foreignOver, name, foreign](const char* call) {
                if (!planted && (foreignOver ? claimed : std::strcmp(call, "claim") == 0
                                         || std::strcmp(call, "rename") == 0)) {
                    planted = true;
                    const QString beside = name + QStringLiteral(".foreign");
                    QFile file(beside);
                    if (file.open(QIODevice::WriteOnly) && file.write(foreign) == foreign.size()) {
                        file.close();
                        std::rename(QFile::encodeName(beside).constData(),
                            QFile::encodeName(name).constData());
                        say(QStringLiteral("foreign ") + name + QLatin1Char(' ')
                            + QString::fromLatin1(
                                QCryptographicHash::hash(foreign, QCryptographicHash::Md5).toHex())
                            + QLatin1Char('\n'));
                    }
                }
                claimed = claimed || std::strcmp(call, "claim") == 0;
                // Counted from the store's first call, which looks for the name.
                counting::s_armed = true;
                counting::count();
                return 0;
            });
            whenSettled(storage.saveDocumentAsync(document), QStringLiteral("saved"), [] {
                counting::s_armed = false;
            });
            return;
        }
        if (second) {
            // One load of a stored record, then one save.
            if (!stored.isEmpty()) {
                const ECGIndex first = stored.takeFirst();
                stored.clear();
                ECGDBStorageResponse* load = storage.loadDocumentAsync(first);
                onResponseSettled(
                    load, &storage,
                    [&, load]() {
                        say(QStringLiteral("loaded ")
                            + load->responseData().value<ECGDocument>().ecgIndex().ecgIdent()
                            + QLatin1Char('\n'));
                        load->deleteLater();
                        next();
                    },
                    [&, load](const QString& message) {
                        say(QStringLiteral("failed ") + message + QLatin1Char('\n'));
                        load->deleteLater();
                        next();
                    });
                return;
            }
            if (seed == 0) {
                QCoreApplication::quit();
                return;
            }
            ECGDocument document = randomrecord::makeDocument(
                seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 40);
            seed = 0;
            document.setECGIndex(ECGIndex());
            whenSettled(storage.saveDocumentAsync(document), QStringLiteral("saved"), [] { });
            return;
        }
        if (overwriteOnly || dieCommitting) {
            ++seed;
            ECGDocument document = randomrecord::makeDocument(
                seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 400);
            document.setImportedFileChecksum(QString());
            PatientRecord patient = document.patientRecord();
            patient.setIdent(QStringLiteral("P%1").arg(seed));
            patient.setFamilyName(QStringLiteral("Family%1").arg(seed));
            document.setPatientRecord(patient);
            if (stored.size() < 4) {
                document.setECGIndex(ECGIndex());
                ECGDBStorageResponse* response = storage.saveDocumentAsync(document);
                whenSettled(response, QStringLiteral("saved"), [&stored, response]() {
                    stored.append(response->responseData().value<ECGIndex>());
                });
                return;
            }
            document.setECGIndex(stored.at(dieCommitting ? 0 : int(seed % quint32(stored.size()))));
            // The first write to the database file from here on is this
            // overwrite's COMMIT.
            dying::s_armed = dieCommitting;
            whenSettled(storage.saveDocumentAsync(document), QStringLiteral("overwrote"), [] { });
            return;
        }
        const quint32 choice = seed % 8;
        ++seed;
        if (stored.size() >= 4 && choice < 2) {
            // Removal of a stored record.
            const ECGIndex index = stored.takeAt(int(seed % quint32(stored.size())));
            whenSettled(storage.removeDocumentAsync(index), QStringLiteral("removed"), [] { });
            return;
        }
        ECGDocument document = randomrecord::makeDocument(
            seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 400);
        document.setImportedFileChecksum(QString());
        document.setDeviceRecord(DeviceRecord(serials.at(int(seed % 3)),
            QStringLiteral("Модель-12"), QStringLiteral("v1"), DeviceFilterState()));
        if (stored.size() >= 4 && choice < 4) {
            // Overwrite of a stored record.
            document.setECGIndex(stored.at(int(seed % quint32(stored.size()))));
            PatientRecord patient = document.patientRecord();
            patient.setMedication(QStringLiteral("overwritten"));
            document.setPatientRecord(patient);
            whenSettled(storage.saveDocumentAsync(document), QStringLiteral("overwrote"), [] { });
            return;
        }
        document.setECGIndex(ECGIndex());
        ECGDBStorageResponse* response = storage.saveDocumentAsync(document);
        whenSettled(response, QStringLiteral("saved"), [&stored, response]() {
            stored.append(response->responseData().value<ECGIndex>());
        });
    };
    QObject::connect(&storage, &ECGDBStorage::openedReadOnly, &storage,
        [](const QString& message) { say(QStringLiteral("read-only ") + message + QLatin1Char('\n')); });
    QObject::connect(&storage, &ECGDBStorage::opened, &storage, [&]() {
        say(QStringLiteral("opened\n"));
        if (openOnly) {
            QCoreApplication::quit();
            return;
        }
        if (overwriteOnly) {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin)) {
                QCoreApplication::quit();
                return;
            }
        }
        // The records of earlier runs can be overwritten and removed too.
        ECGDBStorageResponse* search = storage.searchAsync(ECGFullSearchCriteria());
        onResponseSettled(
            search, &storage,
            [&, search]() {
                for (const ECGDBMetadata& row :
                    search->responseData().value<DBListResult<ECGDBMetadata>>().list())
                    stored.append(row.index());
                search->deleteLater();
                next();
            },
            [&, search](const QString& message) {
                say(QStringLiteral("failed ") + message + QLatin1Char('\n'));
                search->deleteLater();
                next();
            });
    });
    storage.openAsync();
    return app.exec();
}
