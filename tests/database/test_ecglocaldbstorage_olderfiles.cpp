// A database made before the Ecg rows kept the digest of their record file:
// it opens whether or not the opening can add the column (a store that may
// only be read, another program reading or writing it past the busy time),
// its records are listed, load and count as written without a digest, and
// the column comes with the first write that can add it. A record that such
// a release overwrote by its Id with a record of another ident (the file
// carries that ident) is still its own: it loads, is overwritten and goes
// with its row; a row pointed at another record's file is still refused.

#include "database/dbauthenticatedaccountsource.h"
#include "database/dblistresult.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecglocaldbstorage.h"
#include "database/qmodsqlitedriver.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "support/localstoragefixture.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"
#include "support/storageoutcome.h"
#include "support/workerthread.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

enum class Place { Writable, ReadOnlyStore, ReadByAnother, WrittenByAnother };

struct OlderFileCase
{
    const char* name;
    Place place;
    // Whether the opening itself adds the column.
    bool columnAtOpening;
};

void PrintTo(const OlderFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class OlderStore
    : public LocalStorageFixture<ECGDBDefaultFileStorage, DBAuthenticatedAccountSource>
{
protected:
    void SetUp() override
    {
        DatabaseServiceFixture::SetUp();
        openService();
        createStorage(new ECGDBDefaultFileStorage(m_settings.get(), NelvoFileFormat::instance()),
            new DBAuthenticatedAccountSource());
        m_first = saved(recording(1, QStringLiteral("OLD-1")));
        m_second = saved(recording(2, QStringLiteral("OLD-2")));
        writeAsTheOlderRelease();
        // Closed, and the file taken back to the form programs before the
        // digest column made.
        call([this] {
            m_service->close();
            QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
        });
        runInWorkerThread([this] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(new QModSQLiteDriver(), "older");
                db.setDatabaseName(databaseFile());
                ASSERT_TRUE(db.open());
                QSqlQuery query(db);
                ASSERT_TRUE(
                    query.exec(QStringLiteral("DROP INDEX IF EXISTS EcgStorageFileChecksumIndex")));
                ASSERT_TRUE(
                    query.exec(QStringLiteral("ALTER TABLE Ecg DROP COLUMN StorageFileChecksum")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("older"));
        });
        ASSERT_FALSE(hasColumn());
    }
    void TearDown() override
    {
        release();
        if (m_nobody) {
            call([] {
                setfsuid(0);
                setfsgid(0);
            });
            ::chmod(QFile::encodeName(storagePath()).constData(), 0755);
        }
        LocalStorageFixture::TearDown();
    }

    QString databaseFile() const { return storagePath() + QStringLiteral("/ECG.sqlite"); }

    static ECGDocument recording(quint32 seed, const QString& patientIdent)
    {
        ECGDocument document = randomrecord::makeDocument(
            seed, LeadSystemConversion(ECGLeadSystems::Standard, false), 32);
        document.setECGIndex(ECGIndex());
        document.setImportedFileChecksum(QString());
        PatientRecord patient = document.patientRecord();
        patient.setIdent(patientIdent);
        document.setPatientRecord(patient);
        return document;
    }
    QString patientOnLoad(const ECGIndex& index)
    {
        const StorageOutcome outcome = outcomeOf(m_storage->loadDocumentAsync(index));
        EXPECT_TRUE(outcome.completed) << outcome.message.toStdString();
        return outcome.data.value<ECGDocument>().patientRecord().ident();
    }
    int listed()
    {
        const StorageOutcome outcome = outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria()));
        EXPECT_TRUE(outcome.completed) << outcome.message.toStdString();
        return outcome.data.value<DBListResult<ECGDBMetadata>>().recordCount();
    }

    // Read on a connection of its own.
    bool hasColumn() const
    {
        bool found = false;
        runInWorkerThread([this, &found] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(new QModSQLiteDriver(), "columns");
                db.setDatabaseName(databaseFile());
                db.setConnectOptions(
                    QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10"));
                if (db.open()) {
                    QSqlQuery query(db);
                    query.exec(QStringLiteral("SELECT name FROM pragma_table_info('Ecg')"));
                    while (query.next())
                        found = found
                            || query.value(0).toString() == QLatin1String("StorageFileChecksum");
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("columns"));
        });
        return found;
    }
    QStringList digests()
    {
        return call([] {
            QStringList found;
            QSqlQuery query(connection());
            query.exec(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('Ecg') WHERE name = "
                                      "'StorageFileChecksum'"));
            const bool column = query.next() && query.value(0).toInt() == 1;
            query.exec(column ? QStringLiteral(
                           "SELECT COALESCE(StorageFileChecksum, '-') FROM Ecg ORDER BY rowid")
                              : QStringLiteral("SELECT '-' FROM Ecg ORDER BY rowid"));
            while (query.next())
                found.append(query.value(0).toString());
            return found;
        });
    }


    // Another program's connection in this thread, holding the database
    // read (a shared lock) or written (an exclusive lock).
    void hold(const QString& begin)
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(new QModSQLiteDriver(), "other");
        other.setDatabaseName(databaseFile());
        ASSERT_TRUE(other.open());
        QSqlQuery query(other);
        ASSERT_TRUE(query.exec(begin));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM Ecg")) && query.next());
        m_holding = true;
    }
    void release()
    {
        if (!m_holding)
            return;
        m_holding = false;
        {
            QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other"), false);
            QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    // The database thread reads and writes as an ordinary account, and the
    // data folder and the database file may only be read. Empty when so.
    QString makeStoreReadOnly()
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        ::chmod(QFile::encodeName(databaseFile()).constData(), 0444);
        ::chmod(QFile::encodeName(storagePath()).constData(), 0555);
        if (geteuid() == 0) {
            m_nobody = true;
            call([] {
                setfsgid(kNobody);
                setfsuid(kNobody);
            });
        }
        const bool refused = call([this] {
            QFile probe(storagePath() + QStringLiteral("/probe"));
            return !probe.open(QIODevice::WriteOnly);
        });
        return refused ? QString() : QStringLiteral("the data folder stays writable");
    }

    // What the older release did to the records before the column went.
    virtual void writeAsTheOlderRelease() { }

    ECGIndex m_first;
    ECGIndex m_second;
    bool m_holding = false;
    bool m_nobody = false;
    LogCapture m_quiet;
};

class OlderDatabaseTest : public OlderStore, public ::testing::WithParamInterface<OlderFileCase>
{ };

// The older release saved a record under an ident of its own ("imported
// keeping its ident") and overwrote it by its Id with a record of another
// ident, which its file then carried: that release's overwrite wrote the
// record as it was given and left the row as it was.
class OverwrittenByIdTest : public OlderStore
{
protected:
    static constexpr const char* kRowIdent = "K3000000";
    static constexpr const char* kFileIdent = "K9999999";

    void writeAsTheOlderRelease() override
    {
        ECGDocument kept = recording(5, QStringLiteral("KEPT-BEFORE"));
        kept.setECGIndex(ECGIndex(QUuid(), QLatin1String(kRowIdent)));
        m_kept = saved(kept);
        ASSERT_EQ(m_kept.ecgIdent(), QLatin1String(kRowIdent));
        ECGDocument overwrite = recording(6, QStringLiteral("KEPT"));
        overwrite.setECGIndex(ECGIndex(m_kept.ecgId(), QLatin1String(kFileIdent)));
        const QByteArray bytes = NelvoFileFormat::instance()->SerializeDocument(overwrite);
        QFile file(fileOf(m_kept));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QString fileOf(const ECGIndex& index)
    {
        const QString relative
            = call([this, index] { return m_service->getEcg(index.ecgId()).StorageFilePath; });
        return storagePath() + QStringLiteral("/ECGS/") + relative;
    }
    StorageOutcome load(const ECGIndex& index)
    {
        return outcomeOf(m_storage->loadDocumentAsync(index));
    }
    int ecgCount() { return sql(QStringLiteral("SELECT COUNT(*) FROM Ecg")).toInt(); }

    ECGIndex m_kept;
};

} // namespace

TEST_P(OlderDatabaseTest, OpensListsAndLoadsAndGetsTheColumnAtTheFirstWriteThatCan)
{
    const OlderFileCase& c = GetParam();
    switch (c.place) {
    case Place::Writable:
        break;
    case Place::ReadOnlyStore: {
        const QString why = makeStoreReadOnly();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        break;
    }
    case Place::ReadByAnother:
        m_service->setBusyTimeoutForTesting(100);
        hold(QStringLiteral("BEGIN"));
        break;
    case Place::WrittenByAnother:
        m_service->setBusyTimeoutForTesting(100);
        hold(QStringLiteral("BEGIN EXCLUSIVE"));
        break;
    }
    if (HasFatalFailure())
        return;

    EXPECT_EQ(openStorage(20000), QStringList());
    EXPECT_EQ(hasColumn(), c.columnAtOpening);
    if (c.place == Place::WrittenByAnother)
        release();
    // Listed and loaded, the rows without a digest.
    EXPECT_EQ(listed(), 2);
    EXPECT_EQ(patientOnLoad(m_first), QStringLiteral("OLD-1"));
    EXPECT_EQ(patientOnLoad(m_second), QStringLiteral("OLD-2"));
    EXPECT_EQ(digests(), (QStringList { QStringLiteral("-"), QStringLiteral("-") }));

    if (c.place == Place::ReadOnlyStore) {
        EXPECT_FALSE(
            outcomeOf(m_storage->saveDocumentAsync(recording(3, QStringLiteral("NEW")))).completed);
        EXPECT_FALSE(hasColumn());
        return;
    }
    release();
    // The first write that can adds the column; a new record keeps its
    // digest, the older rows stay unmarked until they are written.
    const ECGIndex third = saved(recording(3, QStringLiteral("NEW")));
    EXPECT_TRUE(hasColumn());
    const QStringList marks = digests();
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks.at(0), QStringLiteral("-"));
    EXPECT_EQ(marks.at(2).size(), 32);
    EXPECT_EQ(patientOnLoad(third), QStringLiteral("NEW"));
    ECGDocument again = recording(4, QStringLiteral("OLD-1"));
    again.setECGIndex(m_first);
    EXPECT_EQ(saved(again), m_first);
    EXPECT_EQ(digests().at(0).size(), 32);
}

INSTANTIATE_TEST_SUITE_P(Places, OlderDatabaseTest,
    ::testing::Values(OlderFileCase { "writable", Place::Writable, true },
        OlderFileCase { "readOnlyStore", Place::ReadOnlyStore, false },
        OlderFileCase { "readByAnother", Place::ReadByAnother, false },
        OlderFileCase { "writtenByAnother", Place::WrittenByAnother, false }),
    [](const ::testing::TestParamInfo<OlderFileCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(OverwrittenByIdTest, LoadsIsOverwrittenAndGoesWithItsRowAsTheOlderReleaseDid)
{
    ASSERT_EQ(openStorage(20000), QStringList());
    const QString file = fileOf(m_kept);

    const StorageOutcome loaded = load(m_kept);
    ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
    EXPECT_EQ(loaded.data.value<ECGDocument>().patientRecord().ident(), QStringLiteral("KEPT"));
    EXPECT_EQ(loaded.data.value<ECGDocument>().ecgIndex(), m_kept);

    // Overwritten under its row, the file now of its own ident and digest.
    ECGDocument edited = loaded.data.value<ECGDocument>();
    PatientRecord patient = edited.patientRecord();
    patient.setIdent(QStringLiteral("KEPT-EDITED"));
    edited.setPatientRecord(patient);
    const StorageOutcome overwritten = outcomeOf(m_storage->saveDocumentAsync(edited));
    ASSERT_TRUE(overwritten.completed) << overwritten.message.toStdString();
    EXPECT_EQ(overwritten.data.value<ECGIndex>(), m_kept);
    EXPECT_EQ(patientOnLoad(m_kept), QStringLiteral("KEPT-EDITED"));
    EXPECT_EQ(digests().at(2).size(), 32);

    // The removal takes the file with the row (here one still of the other
    // ident, as the older release left it).
    ECGDocument again = recording(7, QStringLiteral("KEPT-AGAIN"));
    again.setECGIndex(ECGIndex(m_kept.ecgId(), QLatin1String(kFileIdent)));
    QFile rewritten(file);
    ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray bytes = NelvoFileFormat::instance()->SerializeDocument(again);
    ASSERT_EQ(rewritten.write(bytes), bytes.size());
    rewritten.close();
    sql(QStringLiteral("UPDATE Ecg SET StorageFileChecksum = NULL WHERE Id = '%1'")
            .arg(m_kept.ecgId().toString()));
    const StorageOutcome removed = outcomeOf(m_storage->removeDocumentAsync(m_kept));
    EXPECT_TRUE(removed.completed) << removed.message.toStdString();
    EXPECT_EQ(ecgCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(m_quiet.contains(QStringLiteral("refused to")));
    EXPECT_FALSE(m_quiet.contains(QStringLiteral("kept its file")));
    EXPECT_EQ(patientOnLoad(m_first), QStringLiteral("OLD-1"));
}

// Without a digest, a file whose record carries another row's ident is
// still that row's record: it is not shown, written over or removed for
// the row that names it.
TEST_F(OverwrittenByIdTest, ARowNamingAnotherRowsFileIsStillRefused)
{
    ASSERT_EQ(openStorage(20000), QStringList());
    const QString secondFile = fileOf(m_second);
    QFile second(secondFile);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QByteArray secondBytes = second.readAll();
    second.close();
    const QString relative = secondFile.mid(storagePath().size() + 6);
    sql(QStringLiteral("UPDATE Ecg SET StorageFilePath = '%1' WHERE Id = '%2'")
            .arg(relative, m_first.ecgId().toString()));
    const QString refusal = QStringLiteral("Файл %1 содержит ЭКГ %2, а не %3")
                                .arg(relative, m_second.ecgIdent(), m_first.ecgIdent());

    EXPECT_EQ(load(m_first).message, QStringLiteral("Не удалось получить ЭКГ\n") + refusal);
    ECGDocument overwrite = recording(8, QStringLiteral("OLD-1"));
    overwrite.setECGIndex(m_first);
    EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(overwrite)).message,
        QStringLiteral("Не удалось сохранить ЭКГ!\n") + refusal);
    EXPECT_TRUE(outcomeOf(m_storage->removeDocumentAsync(m_first)).completed);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), secondBytes);
    EXPECT_EQ(patientOnLoad(m_second), QStringLiteral("OLD-2"));
}
