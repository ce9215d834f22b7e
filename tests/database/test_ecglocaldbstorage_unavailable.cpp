// A database that cannot be opened or read is reported: the opening says why
// (the file's path and the engine's message), every store and load answer
// carries it, and a search fails instead of answering an empty page.

#include "database/databaseschema.h"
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

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

class UnavailableDatabaseTest
    : public LocalStorageFixture<ECGDBDefaultFileStorage, DBAuthenticatedAccountSource>
{
protected:
    void SetUp() override
    {
        DatabaseServiceFixture::SetUp();
        setStoragePath(storagePath());
        ASSERT_TRUE(QDir().mkpath(storagePath()));
        createStorage(new ECGDBDefaultFileStorage(m_settings.get(), NelvoFileFormat::instance()),
            new DBAuthenticatedAccountSource());
    }

    QString databaseFile() const { return storagePath() + QStringLiteral("/ECG.sqlite"); }


    static ECGDocument recording()
    {
        ECGDocument document = randomrecord::makeDocument(
            3, LeadSystemConversion(ECGLeadSystems::Standard, false), 32);
        document.setECGIndex(ECGIndex());
        document.setImportedFileChecksum(QString());
        return document;
    }

    QString pageSearchMessage()
    {
        return outcomeOf(m_storage->searchPageAsync(
                             ECGFullSearchCriteria(), ECGDBMetadataField::Received, true, 0, 200))
            .message;
    }

    LogCapture m_quiet;
};

// What stands at the database's place.
struct UnreadableCase
{
    const char* name;
    // Makes it at the database file's path.
    void (*make)(const QString& file);
    const char* engineMessage;
};

void makeJunk(const QString& file)
{
    QFile junk(file);
    if (junk.open(QIODevice::WriteOnly))
        junk.write(QByteArray(8192, 'j'));
}

void makeFolder(const QString& file)
{
    QDir().mkpath(file);
}

void PrintTo(const UnreadableCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnreadableDatabaseTest : public UnavailableDatabaseTest,
                               public ::testing::WithParamInterface<UnreadableCase>
{
};

} // namespace

// A file that is no database, and a database path that cannot be opened at
// all (a folder stands there).
TEST_P(UnreadableDatabaseTest, IsReportedOnOpeningAndInEveryAnswer)
{
    GetParam().make(databaseFile());
    const QStringList reasons = openStorage();
    ASSERT_EQ(reasons.size(), 1);
    const QString reason = reasons.first();
    EXPECT_TRUE(reason.startsWith(databaseFile())) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QLatin1String(GetParam().engineMessage))) << reason.toStdString();

    const QString unavailable = QStringLiteral("База данных недоступна: ");
    const StorageOutcome saved = outcomeOf(m_storage->saveDocumentAsync(recording()));
    EXPECT_FALSE(saved.completed);
    EXPECT_TRUE(saved.message.startsWith(unavailable + databaseFile())) << saved.message.toStdString();
    const StorageOutcome loaded
        = outcomeOf(m_storage->loadDocumentAsync(ECGIndex(QUuid::createUuid(), QString())));
    EXPECT_TRUE(loaded.message.startsWith(unavailable + databaseFile()))
        << loaded.message.toStdString();
    const StorageOutcome imported
        = outcomeOf(m_storage->getImportedFileIndexAsync(QStringLiteral("0123")));
    EXPECT_FALSE(imported.completed);
    EXPECT_TRUE(imported.message.startsWith(unavailable)) << imported.message.toStdString();
    EXPECT_EQ(pageSearchMessage(), QStringLiteral("Ошибка при получении данных ЭКГ"));
    EXPECT_EQ(outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria())).message,
        QStringLiteral("Ошибка при получении данных ЭКГ"));
    // A later opening (the settings changed) says nothing new.
    EXPECT_TRUE(openStorage().isEmpty());
    // Nothing was written over the file.
    if (QFileInfo(databaseFile()).isFile()) {
        EXPECT_EQ(QFileInfo(databaseFile()).size(), 8192);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, UnreadableDatabaseTest,
    ::testing::Values(UnreadableCase { "junk", &makeJunk, "file is not a database" },
        UnreadableCase { "folder", &makeFolder, "unable to open database file" }),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) {
        return std::string(info.param.name);
    });

// Damaged pages of the Ecg table: the opening may pass, but the browser's
// search fails with its message instead of answering an empty page.
TEST_F(UnavailableDatabaseTest, DamagedRowPagesFailTheSearchInsteadOfAnsweringNothing)
{
    runInWorkerThread([this] {
        {
            QSqlDatabase maker = QSqlDatabase::addDatabase(new QModSQLiteDriver(), "maker");
            maker.setDatabaseName(databaseFile());
            ASSERT_TRUE(maker.open());
            QSqlQuery query(maker);
            for (const DatabaseSchema::Table& table : DatabaseSchema::tables())
                ASSERT_TRUE(query.exec(table.createStatement));
            ASSERT_TRUE(query.exec(QStringLiteral("BEGIN")));
            ASSERT_TRUE(query.prepare(QStringLiteral(
                "INSERT INTO Ecg(Id,OrganizationId,MedicalRecordId,DeviceId,Ident,Acquired,"
                "Received,OriginalFileName,StorageFilePath,ExternalSystemId) VALUES(:id,'{o}','{m}',"
                "'{d}',:id,'2024-01-01 00:00:00','2024-01-01 00:00:00','f','p',:pad)")));
            for (int i = 0; i < 400; ++i) {
                query.bindValue(QStringLiteral(":id"), QUuid::createUuid().toString());
                query.bindValue(QStringLiteral(":pad"), QString(500, QLatin1Char('x')));
                ASSERT_TRUE(query.exec());
            }
            ASSERT_TRUE(query.exec(QStringLiteral("COMMIT")));
            maker.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    });
    QFile file(databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_GT(size, 100 * 1024);
    // The later half of the file holds Ecg rows only.
    ASSERT_TRUE(file.seek(size / 2));
    file.write(QByteArray(int(size - size / 2), char(0x5a)));
    file.close();

    const QStringList reasons = openStorage();
    EXPECT_LE(reasons.size(), 1);
    EXPECT_EQ(pageSearchMessage(), QStringLiteral("Ошибка при получении данных ЭКГ"));
    EXPECT_EQ(outcomeOf(m_storage->searchAsync(ECGFullSearchCriteria())).message,
        QStringLiteral("Ошибка при получении данных ЭКГ"));
}

// An emptied database file beside a record tree that holds files is not
// taken for a new database: the opening says so, nothing is written into the
// file, and a save is refused with the reason. Once the tree holds nothing,
// the same empty file is a new database.
TEST_F(UnavailableDatabaseTest, AnEmptiedDatabaseBesideRecordsIsReportedNotRecreated)
{
    const QString record = storagePath() + QStringLiteral("/ECGS/2024/01/02/03/S-0000-0000.iecg");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    for (const QString& file : { record, databaseFile() }) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        if (file == record)
            made.write("a stored record");
    }
    const QString reason
        = databaseFile() + QStringLiteral(": файл базы данных пуст, а в хранилище есть файлы записей");
    EXPECT_EQ(openStorage(), QStringList { reason });
    EXPECT_EQ(outcomeOf(m_storage->saveDocumentAsync(recording())).message,
        QStringLiteral("База данных недоступна: ") + reason);
    EXPECT_EQ(QFileInfo(databaseFile()).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(record));

    call([this] {
        m_service->close();
        QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
    });
    ASSERT_TRUE(QDir(storagePath() + QStringLiteral("/ECGS")).removeRecursively());
    EXPECT_EQ(openStorage(), QStringList());
    EXPECT_TRUE(outcomeOf(m_storage->saveDocumentAsync(recording())).completed);
    EXPECT_GT(QFileInfo(databaseFile()).size(), 0);
}
