// A process that saves new recordings through the local storage, one after
// another, until it is killed. The kill test of the local storage starts it
// with a storage folder and a seed, waits for "opened", kills it at a random
// moment and checks that the database and the record files still agree.
//
//     ecg_killchild <storage folder> <seed>
//
// Writes "opened\n" once the database is open and "saved <ident>\n" after
// every save, both flushed at once.

#include "database/databasemetatypes.h"
#include "database/dbauthenticatedaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "model/responsesettle.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "support/randomecgdocument.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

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
    if (arguments.size() != 3) {
        std::fputs("usage: ecg_killchild <storage folder> <seed>\n", stderr);
        return 2;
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
    std::function<void()> saveNext = [&]() {
        ECGDocument document = randomrecord::makeDocument(
            seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 400);
        document.setECGIndex(ECGIndex());
        document.setImportedFileChecksum(QString());
        document.setDeviceRecord(DeviceRecord(serials.at(int(seed % 3)),
            QStringLiteral("Модель-12"), QStringLiteral("v1"), DeviceFilterState()));
        ++seed;
        ECGDBStorageResponse* response = storage.saveDocumentAsync(document);
        onResponseSettled(
            response, &storage,
            [&, response]() {
                say(QStringLiteral("saved ") + response->responseData().value<ECGIndex>().ecgIdent()
                    + QLatin1Char('\n'));
                response->deleteLater();
                saveNext();
            },
            [&, response](const QString& message) {
                say(QStringLiteral("failed ") + message + QLatin1Char('\n'));
                response->deleteLater();
                saveNext();
            });
    };
    QObject::connect(&storage, &ECGDBStorage::opened, &storage, [&]() {
        say(QStringLiteral("opened\n"));
        saveNext();
    });
    storage.openAsync();
    return app.exec();
}
