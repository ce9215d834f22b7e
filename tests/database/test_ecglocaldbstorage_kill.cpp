// A process saving recordings through the local storage is killed (SIGKILL)
// at seeded random moments; after each kill the database and the record tree
// must still agree. 20 kills by default; ECG_KILL_TEST_RUNS asks for more.

#include "database/ecgdbdefaultfilestorage.h"
#include "database/qmodsqlitedriver.h"
#include "files/nelvofileformat.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

int killRuns()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("ECG_KILL_TEST_RUNS", &ok);
    return ok && runs > 0 ? runs : 20;
}

struct StoredRow
{
    QString path;
    QString checksum;
};

// Opens the child's database on a connection of the test and reads what the
// kill test checks. Empty texts where a check cannot run.
struct DatabaseState
{
    QString integrity;
    int foreignKeyProblems = -1;
    QList<StoredRow> rows;
};

DatabaseState readDatabase(const QString& file)
{
    DatabaseState state;
    const QString name = QStringLiteral("killcheck");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(new QModSQLiteDriver(), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
                state.integrity = query.value(0).toString();
            if (query.exec(QStringLiteral("PRAGMA foreign_key_check"))) {
                state.foreignKeyProblems = 0;
                while (query.next())
                    ++state.foreignKeyProblems;
            }
            if (query.exec(QStringLiteral("SELECT StorageFilePath, ImportedFileChecksum FROM Ecg"))) {
                while (query.next())
                    state.rows.append({ query.value(0).toString(), query.value(1).toString() });
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return state;
}

} // namespace

TEST(LocalStorageKill, AKilledSaveLeavesRowsAndFilesInAgreement)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(ECG_KILLCHILD_PATH)));
    LogCapture quiet;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storagePath = dir.filePath(QStringLiteral("store"));
    EnvironmentSettingsSource::ScopedPathRoot root(dir.filePath(QStringLiteral("settings")));
    GlobalSettingsManager settings;
    GlobalSettings global = settings.globalSettings();
    global.setDBStorageSettings(LocalDBStorageSettings(storagePath));
    settings.setGlobalSettings(global);

    QRandomGenerator random(20240305u);
    const int runs = killRuns();
    int saved = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ECG_KILLCHILD_PATH),
            { storagePath, QString::number(random.bounded(1000000u)) });
        ASSERT_TRUE(child.waitForStarted(10000));
        // Killed while it saves: the child reports every committed save, and
        // the kill moment is drawn after its first report, within a few times
        // what that first save took. A slow machine (or a sanitizer build)
        // stretches the window with the saves, so every run kills a child in
        // the middle of its saving on any machine.
        QByteArray output;
        QElapsedTimer sinceOpened;
        while (!output.contains("opened\n") && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("opened\n")) << output.toStdString();
        sinceOpened.start();
        while (!output.contains("saved ") && !output.contains("failed ")
            && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("saved ")) << output.toStdString();
        const qint64 firstSaveUs = qBound<qint64>(1000, sinceOpened.nsecsElapsed() / 1000, 300000);
        QThread::usleep(random.bounded(quint32(3 * firstSaveUs)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        output += child.readAllStandardOutput();
        saved += output.count("saved ");
        EXPECT_FALSE(output.contains("failed ")) << output.toStdString();

        // The store answers for every row's file as a reopened program would:
        // a rename cut short by the kill is finished first.
        ECGDBDefaultFileStorage files(&settings, NelvoFileFormat::instance());
        const DatabaseState state = readDatabase(storagePath + QStringLiteral("/ECG.sqlite"));
        EXPECT_EQ(state.integrity, QStringLiteral("ok"));
        EXPECT_EQ(state.foreignKeyProblems, 0);
        QSet<QString> rowPaths;
        for (const StoredRow& row : state.rows) {
            rowPaths.insert(row.path);
            EXPECT_TRUE(files.ecgExists(row.path)) << row.path.toStdString();
            ECGDocument document;
            EXPECT_TRUE(files.loadECG(row.path, document)) << row.path.toStdString();
            EXPECT_EQ(files.ecgCheckSum(row.path), row.checksum) << row.path.toStdString();
        }
        const QDir tree(storagePath + QStringLiteral("/ECGS"));
        QDirIterator it(tree.path(), { QStringLiteral("*.iecg") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = tree.relativeFilePath(it.next());
            EXPECT_TRUE(rowPaths.contains(path)) << "file without row: " << path.toStdString();
        }
        if (HasFailure())
            break;
    }
    // Every run saw at least its first save committed before the kill.
    EXPECT_GE(saved, runs);
}
