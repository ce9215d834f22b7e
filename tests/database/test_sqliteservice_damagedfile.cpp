/*
 * Stores thirty graphs of rows in a database file, keeps its bytes, and then runs forty rounds in
 * which a randomly altered copy of those bytes takes the file's place. Sessions share only the
 * file on disk: useDatabase gives each one its own service and connection, and both are gone
 * before the next bytes are written. Most answers are ignored, as the calls only have to return;
 * the metadata count tells whether a round was answered.
 */
#include "support/databaseservicefixture.h"

#include "support/workerthread.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

// One session of the service on the file: open, every kind of read, a write
// and a removal, close; the connection is removed in the same thread.
void useDatabase(GlobalSettingsManager* settings, const std::function<void(SQLiteECGDatabaseService&)>& work)
{
    // Callers rely on the work being finished on return: they read the captured variables and
    // overwrite the file right afterwards.
    runInWorkerThread([&] {
        {
            // Declared before the service so that it is destroyed after it, since the service is
            // given a pointer to it.
            QBuffer console;
            console.open(QIODevice::WriteOnly);
            SQLiteECGDatabaseService service(settings);
            service.setConsoleOutputForTesting(&console);
            service.open();
            work(service);
            service.close();
        }
        // Stands outside the inner block because Qt wants every user of a connection gone before
        // the connection is removed; the service has been destroyed by then.
        QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
    });
}

} // namespace

// A database file damaged on disk (bytes overwritten, the file cut short)
// gives failed statements and empty answers, never a crash or a hang.
TEST(ServiceDamagedFile, DamagedBytesGiveEmptyAnswersOnly)
{
    registerDatabaseMetaTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
    GlobalSettingsManager settings;
    GlobalSettings global;
    global.setDBStorageSettings(LocalDBStorageSettings(dir.filePath(QStringLiteral("db"))));
    settings.setGlobalSettings(global);
    // Has to name the file the service creates in the storage directory set above, or the open for
    // reading below fails.
    const QString file = dir.filePath(QStringLiteral("db/ECG.sqlite"));

    LogCapture log;
    QList<StoredGraph> graphs;
    useDatabase(&settings, [&graphs](SQLiteECGDatabaseService& service) {
        for (int i = 0; i < 30; ++i)
            graphs.append(storeGraph(&service, QString::number(i)));
    });
    ASSERT_EQ(graphs.size(), 30);
    ASSERT_FALSE(graphs.last().ecg.Id.isNull());
    QFile pristineFile(file);
    ASSERT_TRUE(pristineFile.open(QIODevice::ReadOnly));
    const QByteArray pristine = pristineFile.readAll();
    pristineFile.close();
    ASSERT_GT(pristine.size(), 4096);

    // A fixed seed makes every run damage the same sequence of positions, so a failing round can
    // be repeated.
    QRandomGenerator generator(20261217);
    int answered = 0;
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes = pristine;
        // Gives 1 to 8 changes, as bounded(8U) yields 0 to 7. Fewer bytes may really differ, since
        // a position can be drawn twice or receive the value it already had.
        const int changes = 1 + static_cast<int>(generator.bounded(8U));
        for (int i = 0; i < changes; ++i) {
            const int at = static_cast<int>(generator.bounded(static_cast<quint32>(bytes.size())));
            bytes[at] = static_cast<char>(generator.generate());
        }
        // Cuts the file in rounds 3, 7 and so on up to 39, ten of the forty. The new length runs
        // from 0 to one byte less than the full size, so an empty file is possible.
        if (round % 4 == 3)
            bytes.truncate(static_cast<int>(generator.bounded(static_cast<quint32>(bytes.size()))));
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(damaged.write(bytes), bytes.size());
        damaged.close();
        // SQLite would take a leftover journal for an interrupted transaction and play old pages
        // back into the new bytes.
        QFile::remove(file + QStringLiteral("-journal"));

        useDatabase(&settings, [&](SQLiteECGDatabaseService& service) {
            // Rounds 30 to 39 use graphs 0 to 9 again.
            const StoredGraph& g = graphs.at(round % graphs.size());
            service.getAllPatients();
            service.getAllDevices(QUuid());
            service.getPatient(g.patient.Ident);
            service.getEcg(g.ecg.Id);
            service.getEcgByImportedChecksum(g.ecg.ImportedFileChecksum);
            service.getDeviceECGCount(g.device.Id);
            ECGFullSearchCriteria criteria;
            PatientDBSearchCriteria patient;
            patient.setFamilyName(QStringLiteral("иван"));
            criteria.setPatientSearchCriteria(patient);
            const int count = service.getECGMetadataCount(criteria);
            const QList<ECGDBMetadata> rows =
                service.searchECGMetadata(ECGFullSearchCriteria(), ECGDBMetadataField::Received, true, 0, -1);
            // Thirty is the limit in every round, because each starts from the pristine bytes and
            // earlier inserts and removals are lost.
            EXPECT_LE(rows.size(), 30);
            EXPECT_LE(count, 30);
            // A failed count is negative; 0 counts as an answer.
            if (count >= 0)
                ++answered;
            service.getEcgMetadata(g.ecg.Id.isNull() ? ECGIndex() : ECGIndex(g.ecg.Id, QString()));
            DBOrganization organization;
            organization.OrganizationName = QStringLiteral("после повреждения");
            service.insertOrganization(organization);
            service.removeEcg(g.ecg.Id);
        });
    }
    // Some damage falls where nothing is read; most of it does not.
    EXPECT_GT(answered, 0) << log.lines().mid(0, 40).join(QLatin1Char('|')).toStdString();
    // Together with the check above, this demands that the forty rounds contain both answered and
    // failed counts, which depends on the seed and on the layout of the file.
    EXPECT_LT(answered, 40);
}
