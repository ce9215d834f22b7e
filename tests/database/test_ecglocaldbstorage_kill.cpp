// A process saving, overwriting and removing recordings through the local
// storage is killed (SIGKILL) at seeded random moments; after each kill the
// database and the record tree must still agree, and an opening of the
// storage tidies every unfinished file. 20 kills by default;
// ECG_KILL_TEST_RUNS asks for more.
//
// A second test kills a process that only overwrites: after the opening that
// follows each kill, every row's file loads and carries the row's patient.
// 100 kills by default; ECG_OVERWRITE_KILL_RUNS asks for more.

#include "database/ecgdbdefaultfilestorage.h"
#include "database/qmodsqlitedriver.h"
#include "files/nelvofileformat.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "support/agedfile.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include <sys/stat.h>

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

// Checks that rows and record files agree as a reopened program finds them:
// every row finds its file (a rename cut short by the kill is finished by the
// store first) holding the bytes it was saved with, or an overwrite of them
// that reads whole; every file has its row. Counts the rows without file.
void expectAgreement(GlobalSettingsManager& settings, const QString& storagePath, int& rowsWithoutFile)
{
    ECGDBDefaultFileStorage files(&settings, NelvoFileFormat::instance());
    const DatabaseState state = readDatabase(storagePath + QStringLiteral("/ECG.sqlite"));
    EXPECT_EQ(state.integrity, QStringLiteral("ok"));
    EXPECT_EQ(state.foreignKeyProblems, 0);
    QSet<QString> rowPaths;
    for (const StoredRow& row : state.rows) {
        rowPaths.insert(row.path);
        if (!files.ecgExists(row.path)) {
            ++rowsWithoutFile;
            ADD_FAILURE() << "row without file: " << row.path.toStdString();
            continue;
        }
        if (files.ecgCheckSum(row.path) == row.checksum)
            continue;
        // An overwrite keeps the first checksum in its row.
        ECGDocument document;
        EXPECT_TRUE(files.loadECG(row.path, document)) << row.path.toStdString();
        EXPECT_EQ(document.patientRecord().medication(), QStringLiteral("overwritten"))
            << row.path.toStdString();
    }
    const QDir tree(storagePath + QStringLiteral("/ECGS"));
    QDirIterator it(tree.path(), { QStringLiteral("*.iecg") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = tree.relativeFilePath(it.next());
        // An empty file is a name claimed by a save the kill cut short,
        // which the next opening removes.
        EXPECT_TRUE(rowPaths.contains(path) || it.fileInfo().size() == 0)
            << "file without row: " << path.toStdString();
    }
}

int overwriteKillRuns()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("ECG_OVERWRITE_KILL_RUNS", &ok);
    return ok && runs > 0 ? runs : 100;
}

struct RowPatient
{
    QString path;
    QString ident;
    QString familyName;
};

// Every Ecg row with the ident and family name of its medical record's
// patient, read on a connection of the test.
QList<RowPatient> readRowPatients(const QString& file)
{
    QList<RowPatient> rows;
    const QString name = QStringLiteral("killpatients");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(new QModSQLiteDriver(), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral(
                    "SELECT e.StorageFilePath, p.Ident, p.FamilyName FROM Ecg AS e "
                    "JOIN MedicalRecord AS m ON e.MedicalRecordId = m.Id "
                    "JOIN Patient AS p ON m.PatientId = p.Id ORDER BY e.rowid"))) {
                while (query.next())
                    rows.append({ query.value(0).toString(), query.value(1).toString(),
                        query.value(2).toString() });
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Runs the child's opening alone (it tidies what a kill left) and waits;
// what it reported.
QByteArray openOnce(const QString& storagePath)
{
    QProcess opening;
    opening.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    opening.start(QStringLiteral(ECG_KILLCHILD_PATH),
        { storagePath, QStringLiteral("0"), QStringLiteral("open") });
    EXPECT_TRUE(opening.waitForFinished(60000));
    EXPECT_EQ(opening.exitCode(), 0);
    return opening.readAllStandardOutput();
}

// Every ".part" and every empty file (a claimed name) of the tree.
QStringList unfinishedFiles(const QString& storagePath)
{
    QStringList found;
    QDirIterator it(storagePath + QStringLiteral("/ECGS"), QDir::Files | QDir::System | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".part")) || it.fileInfo().size() == 0)
            found.append(path);
    }
    return found;
}

} // namespace

// A temporary tree whose settings name the storage folder the children use.
class LocalStorageKill : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral(ECG_KILLCHILD_PATH)));
        ASSERT_TRUE(dir.isValid());
        GlobalSettings global = settings.globalSettings();
        global.setDBStorageSettings(LocalDBStorageSettings(storagePath));
        settings.setGlobalSettings(global);
    }

    LogCapture quiet;
    QTemporaryDir dir;
    const QString storagePath = dir.filePath(QStringLiteral("store"));
    EnvironmentSettingsSource::ScopedPathRoot root { dir.filePath(QStringLiteral("settings")) };
    GlobalSettingsManager settings;
};

TEST_F(LocalStorageKill, AKilledChildLeavesRowsAndFilesInAgreement)
{
    QRandomGenerator random(20240305u);
    const int runs = killRuns();
    int saved = 0;
    int overwritten = 0;
    int removed = 0;
    int rowsWithoutFile = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ECG_KILLCHILD_PATH),
            { storagePath, QString::number(random.bounded(1000000u)) });
        ASSERT_TRUE(child.waitForStarted(10000));
        // Killed while it works: the child reports every request that
        // completed, and the kill moment is drawn after its first report,
        // within a few times what the way there took. A slow machine (or a
        // sanitizer build) stretches the window with the work, so every run
        // kills a child in the middle of its work on any machine.
        QByteArray output;
        QElapsedTimer sinceOpened;
        while (!output.contains("opened\n") && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("opened\n")) << output.toStdString();
        sinceOpened.start();
        while (!output.contains("saved ") && !output.contains("overwrote ")
            && !output.contains("removed ") && !output.contains("failed ")
            && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_FALSE(output.contains("failed ")) << output.toStdString();
        const qint64 firstUs = qBound<qint64>(1000, sinceOpened.nsecsElapsed() / 1000, 300000);
        QThread::usleep(random.bounded(quint32(3 * firstUs)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        output += child.readAllStandardOutput();
        saved += output.count("saved ");
        overwritten += output.count("overwrote ");
        removed += output.count("removed ");
        EXPECT_FALSE(output.contains("failed ")) << output.toStdString();

        expectAgreement(settings, storagePath, rowsWithoutFile);
        if (HasFailure())
            break;
    }
    // An opening tidies what the kills left: no unfinished file stays, and
    // rows and files still agree.
    EXPECT_FALSE(openOnce(storagePath).contains("read-only"));
    EXPECT_EQ(unfinishedFiles(storagePath), QStringList());
    expectAgreement(settings, storagePath, rowsWithoutFile);

    std::printf("kills %d: saves %d, overwrites %d, removals %d, rows without file %d\n", runs,
        saved, overwritten, removed, rowsWithoutFile);
    EXPECT_EQ(rowsWithoutFile, 0);
    // Saves, overwrites and removals were all cut into.
    EXPECT_GE(saved + overwritten + removed, runs);
    if (runs >= 10) {
        EXPECT_GT(overwritten, 0);
        EXPECT_GT(removed, 0);
    }
}

TEST_F(LocalStorageKill, AKilledOverwriteLeavesEveryRowWithTheFileOfItsPatient)
{
    // Every row's file loads and carries the row's patient, no unfinished
    // file stays: checked while the storage rests after an opening.
    int rowsChecked = 0;
    int disagreements = 0;
    const auto checkRows = [&]() {
        ECGDBDefaultFileStorage files(&settings, NelvoFileFormat::instance());
        const QList<RowPatient> rows = readRowPatients(storagePath + QStringLiteral("/ECG.sqlite"));
        EXPECT_GE(rows.size(), 4);
        for (const RowPatient& row : rows) {
            ++rowsChecked;
            ECGDocument document;
            if (!files.loadECG(row.path, document)) {
                ++disagreements;
                ADD_FAILURE() << "the file of a row does not load: " << row.path.toStdString();
                continue;
            }
            if (document.patientRecord().ident() != row.ident
                || document.patientRecord().familyName() != row.familyName) {
                ++disagreements;
                ADD_FAILURE() << row.path.toStdString() << ": the row names "
                              << row.ident.toStdString() << ", the file "
                              << document.patientRecord().ident().toStdString();
            }
        }
        EXPECT_EQ(unfinishedFiles(storagePath), QStringList());
    };

    QRandomGenerator random(20261217u);
    const int runs = overwriteKillRuns();
    int kills = 0;
    int overwritten = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ECG_KILLCHILD_PATH),
            { storagePath, QString::number(random.bounded(1000000u)), QStringLiteral("overwrite") });
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (!output.contains("opened\n") && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("opened\n")) << output.toStdString();
        // The opening tidied what the last kill left; the child waits.
        if (run > 0)
            checkRows();
        if (HasFailure()) {
            child.kill();
            child.waitForFinished(10000);
            break;
        }
        child.write("go\n");
        // The kill falls within a few overwrites after one took its whole
        // time, so it lands in every step of one on any machine.
        QElapsedTimer sinceFirst;
        while (!output.contains("overwrote ") && !output.contains("failed ")
            && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_FALSE(output.contains("failed ")) << output.toStdString();
        sinceFirst.start();
        const int before = output.count("overwrote ");
        while (output.count("overwrote ") == before && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        const qint64 oneUs = qBound<qint64>(1000, sinceFirst.nsecsElapsed() / 1000, 300000);
        QThread::usleep(random.bounded(quint32(3 * oneUs)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        ++kills;
        output += child.readAllStandardOutput();
        overwritten += output.count("overwrote ");
        EXPECT_FALSE(output.contains("failed ")) << output.toStdString();
    }
    // The opening after the last kill.
    EXPECT_FALSE(openOnce(storagePath).contains("read-only"));
    checkRows();
    std::printf("overwrite kills %d: overwrites completed %d, rows checked %d, disagreements %d\n",
        kills, overwritten, rowsChecked, disagreements);
    EXPECT_EQ(disagreements, 0);
    EXPECT_EQ(kills, runs);
    EXPECT_GT(overwritten, 0);
}

// What a kill leaves of the lock file or of an older build's guard never
// keeps the next start reading only: an empty lock file, an empty guard, old
// or fresh, with nothing running, and a program killed at any moment of its
// opening. The start after it finishes what the killed program left. A
// program that runs keeps the next one reading until it is killed.
TEST_F(LocalStorageKill, WhatAKillLeavesOfTheLockNeverKeepsTheNextStartReading)
{
    const QString lock = storagePath + QStringLiteral("/ECG.sqlite.lock");
    const QString guard = lock + QStringLiteral(".rmlock");
    // A child killed while it works, so that there is work to finish.
    const auto killAtWork = [this](quint32 seed) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ECG_KILLCHILD_PATH), { storagePath, QString::number(seed) });
        QByteArray output;
        while (!output.contains("saved ") && !output.contains("failed ")
            && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        EXPECT_TRUE(output.contains("saved ")) << output.toStdString();
        child.kill();
        child.waitForFinished(10000);
    };
    const auto expectWritable = [this](const QByteArray& output) {
        EXPECT_TRUE(output.contains("opened\n")) << output.toStdString();
        EXPECT_FALSE(output.contains("read-only")) << output.toStdString();
        EXPECT_EQ(unfinishedFiles(storagePath), QStringList());
        int rowsWithoutFile = 0;
        expectAgreement(settings, storagePath, rowsWithoutFile);
    };

    struct Case
    {
        const char* name;
        bool emptyLock;
        bool emptyGuard;
        qint64 age;
    };
    const QList<Case> cases {
        { "empty lock, an hour old", true, false, 3600 },
        { "empty lock, fresh", true, false, 0 },
        { "empty guard, an hour old", false, true, 3600 },
        { "empty guard, fresh", false, true, 0 },
        { "empty lock and guard, fresh", true, true, 0 },
    };
    quint32 seed = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        killAtWork(seed++);
        if (c.emptyLock) {
            ASSERT_TRUE(writeAgedFile(lock, QByteArray(), c.age));
        }
        if (c.emptyGuard) {
            ASSERT_TRUE(writeAgedFile(guard, QByteArray(), c.age));
        }
        expectWritable(openOnce(storagePath));
        EXPECT_FALSE(QFileInfo::exists(guard));
    }

    // Killed at seeded moments of its opening, the lock file among them.
    QRandomGenerator random(20261218u);
    QElapsedTimer opening;
    opening.start();
    expectWritable(openOnce(storagePath));
    const quint32 openingUs = quint32(qBound<qint64>(2000, opening.nsecsElapsed() / 1000, 2000000));
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("opening run " + std::to_string(run));
        killAtWork(seed++);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ECG_KILLCHILD_PATH),
            { storagePath, QStringLiteral("0"), QStringLiteral("open") });
        ASSERT_TRUE(child.waitForStarted(10000));
        QThread::usleep(random.bounded(openingUs));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        expectWritable(openOnce(storagePath));
        if (HasFailure())
            break;
    }

    // A running program holds the lock: the next start reads only, until
    // the holder is killed.
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral(ECG_KILLCHILD_PATH),
        { storagePath, QStringLiteral("5"), QStringLiteral("overwrite") });
    QByteArray output;
    while (!output.contains("opened\n") && holder.waitForReadyRead(60000))
        output += holder.readAllStandardOutput();
    ASSERT_TRUE(output.contains("opened\n")) << output.toStdString();
    EXPECT_TRUE(openOnce(storagePath).contains(
        QStringLiteral("read-only Программа уже запущена с этой базой данных\n").toUtf8()));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    expectWritable(openOnce(storagePath));
}

// A new record's save killed at each of its calls, from the first look for
// its name on, on a file system without the no-replace flag of renameat2
// (hard links work), while another record's file appears at its name: before
// the name is claimed, or in place of the claim right after it. After the
// next opening the other file is kept byte for byte, the new record is
// absent or opens its own samples, and once it is removed every file (but
// the other one) has its row, and no file ever has two names.
TEST_F(LocalStorageKill, ANewRecordKilledAtEachCallNeverTakesAnotherFilesName)
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    QTemporaryDir runs((shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath())
        + QStringLiteral("/ecgkillsave-XXXXXX"));
    ASSERT_TRUE(runs.isValid());
    const auto child = [](const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(ECG_KILLCHILD_PATH), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::make_pair(process.exitStatus() == QProcess::NormalExit,
            QString::fromUtf8(process.readAllStandardOutput()));
    };
    int kills = 0;
    int stored = 0;
    int foreignKept = 0;
    int removed = 0;
    for (const QString& foreign : { QStringLiteral("before"), QStringLiteral("over") }) {
        for (int call = 1;; ++call) {
            SCOPED_TRACE(foreign.toStdString() + ", call " + std::to_string(call));
            const QString store = runs.filePath(foreign + QString::number(call));
            const auto [finished, output]
                = child({ store, QStringLiteral("5"), QStringLiteral("killsave"),
                    QString::number(call), foreign });
            ASSERT_TRUE(output.contains(QStringLiteral("opened\n"))) << output.toStdString();
            if (!finished)
                ++kills;
            QString foreignPath;
            QString foreignDigest;
            const int at = output.indexOf(QStringLiteral("foreign "));
            if (at >= 0) {
                const QString line = output.mid(at + 8).section(QLatin1Char('\n'), 0, 0);
                foreignPath = line.section(QLatin1Char(' '), 0, -2);
                foreignDigest = line.section(QLatin1Char(' '), -1);
            }
            const auto [loadedAll, loads] = child({ store, QStringLiteral("5"), QStringLiteral("loadall") });
            EXPECT_TRUE(loadedAll);
            EXPECT_FALSE(loads.contains(QStringLiteral("failed "))) << loads.toStdString();
            EXPECT_FALSE(loads.contains(QStringLiteral("loaded foreign"))) << loads.toStdString();
            EXPECT_FALSE(loads.contains(QStringLiteral("loaded other"))) << loads.toStdString();
            stored += loads.count(QStringLiteral("loaded own"));
            removed += loads.count(QStringLiteral("removed\n"));

            const DatabaseState state = readDatabase(store + QStringLiteral("/ECG.sqlite"));
            EXPECT_LE(state.rows.size(), 1);
            QSet<QString> named;
            for (const StoredRow& row : state.rows)
                named << row.path << row.path + QStringLiteral(".part");
            const QDir tree(store + QStringLiteral("/ECGS"));
            QDirIterator it(tree.path(), QDir::Files | QDir::Hidden | QDir::System,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                struct stat info {};
                EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
                EXPECT_EQ(info.st_nlink, nlink_t(1)) << "a file under two names: " << path.toStdString();
                if (path == foreignPath)
                    continue;
                EXPECT_TRUE(named.contains(tree.relativeFilePath(path)))
                    << "a file without its row: " << path.toStdString();
            }
            if (!foreignPath.isEmpty()) {
                QFile file(foreignPath);
                const QString kept = file.open(QIODevice::ReadOnly)
                    ? QString::fromLatin1(
                        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex())
                    : QString();
                EXPECT_EQ(kept, foreignDigest) << "the other file was replaced: "
                                               << foreignPath.toStdString();
                foreignKept += kept == foreignDigest ? 1 : 0;
            }
            QDir(store).removeRecursively();
            if (HasFailure() || finished)
                break;
        }
    }
    std::printf("killed saves %d: stored afterwards %d (removed %d), other files kept %d\n",
        kills, stored, removed, foreignKept);
    EXPECT_GT(kills, 20);
    EXPECT_GT(stored, 0);
    EXPECT_GT(removed, 0);
}
