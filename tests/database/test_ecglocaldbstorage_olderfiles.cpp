// A database made before the Ecg rows kept the digest of their record file:
// it opens whether or not the opening can add the column (a store that may
// only be read, another program reading or writing it past the busy time),
// its records are listed, load and count as written without a digest, and
// the column comes with the first write that can add it.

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

class OlderDatabaseTest
    : public LocalStorageFixture<ECGDBDefaultFileStorage, DBAuthenticatedAccountSource>,
      public ::testing::WithParamInterface<OlderFileCase>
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

    ECGIndex m_first;
    ECGIndex m_second;
    bool m_holding = false;
    bool m_nobody = false;
    LogCapture m_quiet;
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
