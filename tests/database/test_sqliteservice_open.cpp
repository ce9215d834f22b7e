/*
 * Exercises the opening of the SQLite ECG service, from a first open that creates folder, file and
 * tables to opens that are refused or fail. Each test sets a storage path, runs open() through
 * call(), and then compares the log, the registered Qt connection and the files on disk with what
 * it expects. The state that matters between steps is the connection name: once it is registered,
 * open() does nothing more, whether the connection is open, closed or failed. notOpenAnswers()
 * sums up what the service answers in the last two states and before any open. The last test makes
 * system calls fail through a hook to show that existing records are never joined by a fresh,
 * empty database.
 */
#include "support/databaseservicefixture.h"

#include "database/qmodsqlitedriver.h"
#include "support/workerthread.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTranslator>

#include <cerrno>
#include <cstring>

namespace {

class ServiceOpening : public DatabaseServiceFixture
{
};

// Every operation's answer without an open connection, in one text.
QString notOpenAnswers(SQLiteECGDatabaseService* s)
{
    // A fresh random id and a one-letter text serve as keys for all the lookups, so no answer
    // depends on stored data.
    const QUuid id = QUuid::createUuid();
    const QString name = QStringLiteral("x");
    QStringList wrong;
    // Collects the name of each group that answers wrongly, so the caller's failure message reads
    // for example "devices,ecgs" instead of a bare false.
    auto check = [&wrong](bool ok, const char* what) {
        if (!ok)
            wrong.append(QLatin1String(what));
    };
    check(s->getOrganization(id).Id.isNull() && s->getOrganization(name).Id.isNull()
              && s->getAllOrganizations().isEmpty(),
          "organizations");
    check(s->getDeviceModel(id).Id.isNull() && s->getDeviceModel(name).Id.isNull()
              && s->getAllDeviceModels().isEmpty(),
          "models");
    check(s->getUserAccount(id).Id.isNull() && s->getUserAccount(name).Id.isNull()
              && s->getAllUserAccounts().isEmpty(),
          "accounts");
    check(s->getOrganizationDivision(id).Id.isNull()
              && s->getOrganizationDivision(id, name).Id.isNull()
              && s->getAllOrganizationDivisions(id).isEmpty(),
          "divisions");
    // The ECG count of a device is 0 without a connection, unlike the metadata count further down,
    // which is -1.
    check(s->getDevice(id).Id.isNull() && s->getDevice(id, name).Id.isNull()
              && s->getAllDevices(QUuid()).isEmpty() && s->getDeviceECGCount(id) == 0,
          "devices");
    check(s->getPatient(id).Id.isNull() && s->getPatient(name).Id.isNull()
              && s->getAllPatients().isEmpty(),
          "patients");
    check(s->getMedicalRecord(id).Id.isNull() && s->getAllMedicalRecords(id).isEmpty(), "records");
    check(s->getEcg(id).Id.isNull() && s->getEcg(name).Id.isNull()
              && s->getEcgByImportedChecksum(name).Id.isNull() && s->getAllEcgs(id).isEmpty(),
          "ecgs");
    check(s->getDiagnosis(id).Id.isNull() && s->getDiagnosis(id, id).Id.isNull()
              && s->getAllDiagnoses(id).isEmpty(),
          "diagnoses");
    check(s->getImapMailBox(id).Id.isNull() && s->getImapMailBox(name, name).Id.isNull()
              && s->getAllImapMailBoxes().isEmpty() && s->getImapMailMessage(id).Id.isNull()
              && s->getImapMailMessage(id, 1, 2).Id.isNull()
              && s->getAllImapMailMessages(id).isEmpty(),
          "mail");
    // Here -1 sets "could not count" apart from 0, "nothing matches". Offset 0 with limit -1 asks
    // the search for all rows, so its empty list doesn't come from a page cut too short.
    check(s->getEcgMetadata(ECGIndex(id, name)).index().isEmpty()
              && s->getECGMetadataCount(ECGFullSearchCriteria()) == -1
              && s->searchECGMetadata(ECGFullSearchCriteria(), ECGDBMetadataField::None, false, 0,
                                      -1)
                     .isEmpty(),
          "metadata");
    DBOrganization organization;
    organization.OrganizationName = name;
    DBDeviceModel model;
    model.ModelName = name;
    DBEcg ecg;
    ecg.Ident = name;
    // A refused insert shows as a null Id. insertEcg() is checked differently: the record it
    // returns still carries the ident that was passed in.
    check(s->insertOrganization(organization).Id.isNull()
              && s->insertDeviceModel(model).Id.isNull() && s->insertEcg(ecg).Ident == name
              && s->insertPatient(DBPatient()).Id.isNull()
              && s->insertImapMailMessage(DBImapMailMessage()).Id.isNull(),
          "inserts");
    check(!s->removeOrganization(id) && !s->removeEcg(id) && !s->removePatient(id)
              && !s->removeImapMailMessage(id),
          "removals");
    check(!s->transaction(), "transaction");
    // These two give no result to check. They are called with no transaction begun, to show that
    // they return normally, and callers that capture the log also see that they write nothing.
    s->commit();
    s->rollback();
    check(!s->isOpen(), "isOpen");
    // With no wrong group the join is empty, which compares equal to the QString() the tests
    // expect.
    return wrong.join(QLatin1Char(','));
}

} // namespace

TEST_F(ServiceOpening, OpensCreatesTheFolderProbesAndTurnsForeignKeysOn)
{
    // Three nested folders, so that open() has to create a whole path and not just its last part.
    const QString folder = m_dir.filePath(QStringLiteral("a/b/c"));
    setStoragePath(folder);
    // The service keeps a pointer to this local buffer, so the pointer is set back to null before
    // the test ends and the buffer is destroyed.
    QBuffer console;
    console.open(QIODevice::WriteOnly);
    m_service->setConsoleOutputForTesting(&console);

    LogCapture log;
    call([this] { m_service->open(); });
    const QString file = folder + QStringLiteral("/ECG.sqlite");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(log.count(QStringLiteral("Database path is set to: [") + file + QStringLiteral("]\n")), 1)
        << log.lines().join('|').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("a base has been opened successfully\n")), 1);
    // The probe text mixes Latin and Cyrillic letters, so a wrong encoding on its way through the
    // database would show here.
    EXPECT_EQ(log.count(QStringLiteral("result is: abcdefgабвгдежзёч\n")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("failed")));

    // The console line is Windows-1251.
    QTextCodec* cp1251 = QTextCodec::codecForName("cp1251");
    // codecForName() returns null when Qt has no such codec, and the next line dereferences it.
    ASSERT_NE(cp1251, nullptr);
    EXPECT_EQ(console.data(), cp1251->fromUnicode(QStringLiteral("Ответ сервера:abcdefgабвгдежзёч\n")));
    // One byte for each character: 14 for the words with their blank and colon, 7 Latin letters,
    // 10 Cyrillic letters and the line end make 32. In UTF-8 the 22 Cyrillic letters would take
    // two bytes each, 54 in all.
    EXPECT_EQ(console.data().size(), 32);

    // SQLite keeps this switch for each connection and not in the file, so every open has to turn
    // it on again.
    EXPECT_EQ(sql(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // Indexes have another type and are not counted. A table added to the schema changes this
    // number.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table'")).toInt(), 11);

    // A second open, also after the path changed, does nothing at all.
    log.clear();
    setStoragePath(m_dir.filePath(QStringLiteral("elsewhere")));
    // Cleared once more, so that lines written by the change of settings are not taken for lines
    // of open().
    log.clear();
    call([this] { m_service->open(); });
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('|').toStdString();
    // The connection is read through call() like the open itself, since Qt allows a connection to
    // be used only in the thread that created it.
    EXPECT_EQ(call([] { return connection().databaseName(); }), file);
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("elsewhere"))).exists());
    m_service->setConsoleOutputForTesting(nullptr);
}

TEST_F(ServiceOpening, EmptyStoragePathIsRefusedUntilAPathIsSet)
{
    // A settings manager that has neither loaded nor stored has no storage
    // path (a store makes an empty path the default one).
    ASSERT_TRUE(m_settings->globalSettings().localDBStorageSettings().storagePath().isEmpty());
    LogCapture log;
    call([this] { m_service->open(); });
    // The refusal comes before a connection is registered. The failed open in the next test leaves
    // one behind, and that blocks later opens.
    EXPECT_FALSE(QSqlDatabase::contains(SQLiteECGDatabaseService::connectionName()));
    EXPECT_TRUE(log.contains(QStringLiteral("no storage path is set")));

    QBuffer console;
    console.open(QIODevice::WriteOnly);
    m_service->setConsoleOutputForTesting(&console);
    openService();
    m_service->setConsoleOutputForTesting(nullptr);
}

TEST_F(ServiceOpening, UnopenablePathStaysRegisteredAndClosed)
{
    // A regular file stands where the folder should be, so neither a folder nor a database can be
    // made below it. This fails for every user, while missing permissions would not stop root.
    QFile regular(m_dir.filePath(QStringLiteral("regular")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    setStoragePath(regular.fileName());

    LogCapture log;
    call([this] { m_service->open(); });
    EXPECT_TRUE(QSqlDatabase::contains(SQLiteECGDatabaseService::connectionName()));
    EXPECT_FALSE(call([] { return connection().isOpen(); }));
    EXPECT_FALSE(log.contains(QStringLiteral("a base has been opened")));

    // Later opens do nothing, also with a good path; everything answers
    // its not-open result.
    setStoragePath(storagePath());
    call([this] { m_service->open(); });
    EXPECT_FALSE(call([] { return connection().isOpen(); }));
    log.clear();
    EXPECT_EQ(call([this] { return notOpenAnswers(m_service); }), QString());
    // Without a connection these operations are silent; only their results tell.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('|').toStdString();
}

TEST_F(ServiceOpening, BeforeOpenAndAfterCloseEverythingAnswersNotOpen)
{
    LogCapture log;
    EXPECT_EQ(call([this] { return notOpenAnswers(m_service); }), QString());
    // createTables() is kept out of notOpenAnswers() because it does write a line, and the exact
    // comparison below proves that it is the only one.
    EXPECT_FALSE(call([this] { return m_service->createTables(); }));
    EXPECT_EQ(log.lines(), QStringList {QStringLiteral("CreateTables: database is not open!\n")});

    QBuffer console;
    console.open(QIODevice::WriteOnly);
    m_service->setConsoleOutputForTesting(&console);
    openService();
    // Rows are stored first, so the empty lists after close() come from the closed connection and
    // not from an empty database.
    call([this] { storeGraph(m_service, QStringLiteral("1")); });
    call([this] { m_service->close(); });
    // close() leaves the name registered, which is why the open() at the end of this test has no
    // effect.
    EXPECT_TRUE(QSqlDatabase::contains(SQLiteECGDatabaseService::connectionName()));
    log.clear();
    EXPECT_EQ(call([this] { return notOpenAnswers(m_service); }), QString());
    EXPECT_FALSE(call([this] { return m_service->createTables(); }));
    EXPECT_EQ(log.lines(), QStringList {QStringLiteral("CreateTables: database is not open!\n")});
    // A closed service stays closed.
    call([this] { m_service->open(); });
    EXPECT_FALSE(call([] { return connection().isOpen(); }));
    m_service->setConsoleOutputForTesting(nullptr);
}

TEST_F(ServiceOpening, TableThatCannotBeCreatedStopsTheSchemaWithOneLine)
{
    // A file made by other software: an index already named Patient.
    QDir().mkpath(storagePath());
    const QString file = storagePath() + QStringLiteral("/ECG.sqlite");
    runInWorkerThread([&] {
        {
            // The inner block destroys the query and the database handle before removeDatabase(),
            // which Qt requires: a connection still in use cannot be removed properly.
            // addDatabase() takes ownership of the driver.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(new QModSQLiteDriver(), QStringLiteral("prep"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE Other(x)")));
            // Tables and indexes share one set of names in SQLite, so a table Patient cannot be
            // created while this index exists.
            ASSERT_TRUE(query.exec(QStringLiteral("CREATE INDEX Patient ON Other(x)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("prep"));
    });

    QBuffer console;
    console.open(QIODevice::WriteOnly);
    m_service->setConsoleOutputForTesting(&console);
    LogCapture log;
    openService();
    EXPECT_EQ(log.lines().filter(QStringLiteral("failed to create table")),
              QStringList {QStringLiteral(
                  "failed to create table Patient: there is already an index named Patient\n")});
    // The rowid order is the order of creation: the foreign table first, then the five tables that
    // come before Patient. Of the usual 11, Patient and the five after it are missing.
    EXPECT_EQ(sql(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                 "WHERE type='table' ORDER BY rowid)"))
                  .toString(),
              QStringLiteral("Other,Organization,DeviceModel,UserAccount,OrganizationDivision,Device"));
    // Operations on the missing tables fail one by one with their lines.
    log.clear();
    // The connection is open here, so the lookup reaches SQLite and its failure is logged, unlike
    // the silent answers of a service that is not open.
    EXPECT_TRUE(call([this] { return m_service->getPatient(QStringLiteral("x")).Id.isNull(); }));
    EXPECT_EQ(log.lines().filter(QStringLiteral("failed to get patient by serial: ")).size(), 1);
    m_service->setConsoleOutputForTesting(nullptr);
}

// A database file that is missing or empty is made anew only beside a
// record tree known to hold no file. A tree whose listing fails (its folder
// or a folder below it cannot be opened or read), or a database file that
// cannot be looked at beside record files, is no empty tree: the opening
// makes no database and says why, with the system's reason, in the log and
// in the reason shown to the user.
TEST_F(ServiceOpening, ATreeThatCannotBeListedIsNeverTakenForAnEmptyOne)
{
    // Registers the compiled-in resources by hand, as is needed when they are linked from a static
    // library, so that the translation can be loaded below.
    Q_INIT_RESOURCE(viewer);
    // The expected text is asked from the system at run time, because its wording depends on
    // platform and locale.
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    struct Case
    {
        const char* name;
        const char* failing; // the call that fails with EIO, every time
        bool emptyFile;      // an empty database file instead of none
        QString folder;      // where the failure is said to be
        // The ending of the reason in the program's own language; the next field is the same
        // ending after translation.
        QString text;
        QString english;
    };
    const QString folder = m_dir.filePath(QStringLiteral("store"));
    const QString tree = folder + QStringLiteral("/ECGS");
    const QString below = tree + QStringLiteral("/2024");
    const QString missing = QStringLiteral(
        "файла базы данных нет, а папку файлов записей не удалось просмотреть");
    const QString missingEnglish = QStringLiteral(
        "the database file is missing, and the folder of record files could not be listed");
    const Case cases[] = {
        { "the tree's folder cannot be opened", "opendir", false, tree, missing, missingEnglish },
        { "the tree's folder cannot be read", "readdir", false, tree, missing, missingEnglish },
        { "an empty database file", "opendir", true, tree,
            QStringLiteral("файл базы данных пуст, а папку файлов записей не удалось просмотреть"),
            QStringLiteral(
                "the database file is empty, and the folder of record files could not be listed") },
        { "the database file cannot be looked at", "stat", false, QString(),
            QStringLiteral("файл базы данных не удалось проверить, а хранилище записей не пусто "
                           "или не просматривается"),
            QStringLiteral("the database file could not be looked at, and the record storage is "
                           "not empty or cannot be listed") },
    };
    const QString database = folder + QStringLiteral("/ECG.sqlite");
    // The only record lies two levels below the tree's folder, so taking the failed listing for an
    // empty one would overlook a real file.
    ASSERT_TRUE(QDir().mkpath(below + QStringLiteral("/01")));
    QFile record(below + QStringLiteral("/01/S-0000-0000.iecg"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.close();
    setStoragePath(folder);
    // The program started again: a new service opens the data folder.
    const auto openAnew = [this] {
        call([this] {
            m_service->close();
            delete m_service;
            // With the old name still registered, open() of the new service would do nothing and
            // each case would see the result of the one before.
            QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
            m_service = new SQLiteECGDatabaseService(m_settings.get());
            m_service->open();
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case left, such as the empty file of the third. The result is
        // ignored, since mostly there is nothing to remove.
        QFile::remove(database);
        if (c.emptyFile) {
            QFile empty(database);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        // Held as a QByteArray so that the comparison in the hook is by text; two char pointers
        // would be compared by address. The hook returns an errno value, and 0 for calls that are
        // not to fail.
        const QByteArray failing(c.failing);
        SQLiteECGDatabaseService::setTreeFaultHookForTesting(
            [failing](const char* call) { return failing == call ? EIO : 0; });
        LogCapture log;
        openAnew();
        // The hook belongs to the class and not to one service, so it would outlive this case if
        // it were not cleared.
        SQLiteECGDatabaseService::setTreeFaultHookForTesting({});
        EXPECT_FALSE(call([] { return connection().isOpen(); }));
        EXPECT_EQ(QFileInfo(database).exists(), c.emptyFile);
        // QFileInfo gives size 0 for a missing file too, so this holds in all cases and shows that
        // an empty file was not filled.
        EXPECT_EQ(QFileInfo(database).size(), 0);
        // The parts are database file, folder, system text and ending. When the database file
        // itself cannot be looked at, the folder part is left out.
        const QString reason = database + QStringLiteral(": ")
            + (c.folder.isEmpty() ? QString() : c.folder + QStringLiteral(": ")) + ioError
            + QStringLiteral(": ");
        EXPECT_EQ(call([this] { return m_service->unusableReason(); }), reason + c.text);
        EXPECT_TRUE(log.contains(QStringLiteral("cannot open the database: ") + reason + c.text))
            << log.lines().join('|').toStdString();

        QTranslator english;
        ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
        // Installed only around shownReason(), so that the next case again compares untranslated
        // reasons. Just the ending is translated; paths and system text stay as they are.
        QCoreApplication::installTranslator(&english);
        EXPECT_EQ(SQLiteECGDatabaseService::shownReason(reason + c.text), reason + c.english);
        QCoreApplication::removeTranslator(&english);
    }

    // A tree's folder that the system cannot open (a link that loops) is no
    // empty tree either, without any fault made up by the test.
    const QString aside = folder + QStringLiteral("/ECGS.aside");
    ASSERT_TRUE(QFile::rename(tree, aside));
    // The link points to itself, so following it never arrives anywhere and the system reports
    // ELOOP.
    ASSERT_TRUE(QFile::link(tree, tree));
    QFile::remove(database);
    openAnew();
    EXPECT_FALSE(QFileInfo::exists(database));
    EXPECT_EQ(call([this] { return m_service->unusableReason(); }),
        database + QStringLiteral(": ") + tree + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(ELOOP)) + QStringLiteral(": ") + missing);
    // Removes the link itself, which frees the name for the real tree; QFile::rename() does not
    // overwrite an existing file.
    ASSERT_TRUE(QFile::remove(tree));
    ASSERT_TRUE(QFile::rename(aside, tree));

    // Listed, the tree holds a file: still no new database.
    QFile::remove(database);
    openAnew();
    EXPECT_FALSE(QFileInfo::exists(database));
    EXPECT_TRUE(call([this] { return m_service->unusableReason(); })
                    .endsWith(QStringLiteral("файла базы данных нет, а в хранилище есть файлы записей")));
}
