/*
 * Exercises QModSQLiteDriver through Qt's SQL classes on real database files: text folding,
 * opening and its failures, binding, row navigation, transactions and closing. Each test hands a
 * new driver and a path in the fixture's temporary folder to withConnection, which opens the
 * connection in a worker thread and passes it to the test's lambda, where the checks run. The
 * connection name is shared, so the removal that ends one test must happen before the next one
 * adds its own. Failed opens are not stopped by the helper; the lambda receives the closed
 * connection and inspects its error.
 */
#include <gtest/gtest.h>

#include "database/qmodsqlitedriver.h"
#include "support/workerthread.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>

#include <functional>

namespace {

// withConnection both adds and removes a connection under this one name, so calls to it must not
// be nested or overlap.
const QString kConnection = QStringLiteral("drivertest");

// A driver whose function registration fails, as a full or broken SQLite
// library would make it fail.
class FailingRegistrationDriver : public QModSQLiteDriver
{
protected:
    // Leaves the handle untouched and returns a plain SQLite code; FailedRegistrationFailsTheOpen
    // expects that same code to come back as the native error of the failed open.
    int registerFunctions(sqlite3*) override { return SQLITE_ERROR; }
};

// In a worker thread: adds a connection over `driver` on `path`, opens it
// (unless the path is empty), runs `work` and removes the connection.
void withConnection(QSqlDriver* driver, const QString& path,
                    const std::function<void(QSqlDatabase&)>& work)
{
    // The lambda captures the arguments by reference, and they must stay alive until it has
    // finished. Adding, using and removing happen in one thread because a Qt connection belongs to
    // the thread that created it.
    runInWorkerThread([&] {
        {
            // Qt takes ownership of the driver here, so callers pass a fresh one and do not delete
            // it. The inner block destroys this handle before removeDatabase, which otherwise
            // warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(driver, kConnection);
            db.setDatabaseName(path);
            // The result of open() is dropped on purpose of the failure tests: they need `work` to
            // run with the connection closed and lastError() still set.
            if (!path.isEmpty())
                db.open();
            work(db);
        }
        QSqlDatabase::removeDatabase(kConnection);
    });
}

// Runs a statement that has a :val placeholder and returns the first column of its first row. A
// failure comes back as text instead, so the caller's comparison fails and prints the reason.
QVariant selectOne(QSqlDatabase& db, const QString& statement, const QVariant& value)
{
    QSqlQuery query(db);
    if (!query.prepare(statement))
        return QStringLiteral("prepare failed: ") + query.lastError().text();
    query.bindValue(QStringLiteral(":val"), value);
    // A statement that runs but gives no row also ends here, possibly with an empty error text
    // after the prefix.
    if (!query.exec() || !query.next())
        return QStringLiteral("exec failed: ") + query.lastError().text();
    return query.value(0);
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and
// file names need to be unique only within a test.
class QModSQLiteDriverTest : public ::testing::Test
{
protected:
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(QModSQLiteDriverTest, LowerFoldsEveryScriptAndTakesTheTextFormOfAnyValue)
{
    withConnection(new QModSQLiteDriver(), path("lower.sqlite"), [](QSqlDatabase& db) {
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        const QString select = QStringLiteral("SELECT lower(:val)");
        // SQLite's built-in lower() folds ASCII letters only, so the Cyrillic part shows that the
        // driver's replacement is in effect. Ё is worth including because it lies outside the
        // contiguous А to Я range.
        EXPECT_EQ(selectOne(db, select, QStringLiteral("abCdEfGаБВгдЕЖзЁч")).toString(),
                  QStringLiteral("abcdefgабвгдежзёч"));
        // Greek and Latin letters with diacritics are folded too.
        EXPECT_EQ(selectOne(db, select, QStringLiteral("ΣΟΦΊΑ ÄÖÜ")).toString(),
                  QStringLiteral("σοφία äöü"));

        // NULL gives the empty text, not NULL; numbers their decimal text.
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT lower(NULL), lower(12), lower(2.5)")));
        ASSERT_TRUE(query.next());
        // This check is what tells NULL from empty text: the comparison below would pass for both,
        // since a null QString equals an empty one.
        EXPECT_FALSE(query.isNull(0));
        EXPECT_EQ(query.value(0).toString(), QString());
        EXPECT_EQ(query.value(1).toString(), QStringLiteral("12"));
        EXPECT_EQ(query.value(2).toString(), QStringLiteral("2.5"));

        // Case-insensitive LIKE over Cyrillic works through lower() on both sides.
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t(name TEXT)")));
        ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO t VALUES(:v)")));
        for (const char* name : {"ИВАНОВ", "Петров", "сидоров"}) {
            query.bindValue(QStringLiteral(":v"), QString::fromUtf8(name));
            ASSERT_TRUE(query.exec());
        }
        ASSERT_TRUE(query.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM t WHERE lower(name) LIKE '%' || lower(:v) || '%'")));
        query.bindValue(QStringLiteral(":v"), QStringLiteral("ОВ"));
        ASSERT_TRUE(query.exec() && query.next());
        // All three names end in "ов" once folded. LIKE alone ignores case just for ASCII, so
        // without lower() the pattern "ОВ" would find ИВАНОВ and nothing else, a count of 1.
        EXPECT_EQ(query.value(0).toInt(), 3);
        // A text is lowered whole, by its length: a NUL inside it does not
        // end it, so two texts that differ after a NUL stay different.
        const QString withNul = QStringLiteral("12345") + QChar(0) + QStringLiteral("9AB");
        EXPECT_EQ(selectOne(db, select, withNul).toString(),
                  QStringLiteral("12345") + QChar(0) + QStringLiteral("9ab"));
        // The first text has 9 characters. Cut at the NUL it would become "12345", equal to the
        // second, and the query would answer 1 instead of 0.
        ASSERT_TRUE(query.prepare(QStringLiteral("SELECT lower(:a) = lower(:b)")));
        query.bindValue(QStringLiteral(":a"), withNul);
        query.bindValue(QStringLiteral(":b"), QStringLiteral("12345"));
        ASSERT_TRUE(query.exec() && query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);
    });
}

TEST_F(QModSQLiteDriverTest, UsesTheOneLinkedSQLiteLibrary)
{
    withConnection(new QModSQLiteDriver(), path("version.sqlite"), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next());
        // The left side is answered by the library behind the driver, the right side by the one
        // this test calls directly. They must agree because tests pass the driver's raw handle
        // type between the two.
        EXPECT_EQ(query.value(0).toString(), QString::fromLatin1(sqlite3_libversion()));
        // The handle is the connection's sqlite3*.
        const QVariant handle = db.driver()->handle();
        // QVariant looks values up by type, so value<sqlite3*>() yields a null pointer if the
        // handle is stored under another type.
        EXPECT_STREQ(handle.typeName(), "sqlite3*");
        EXPECT_NE(handle.value<sqlite3*>(), nullptr);
    });
}

TEST_F(QModSQLiteDriverTest, OpeningAgainClosesTheFirstConnection)
{
    const QString first = path("first.sqlite");
    const QString second = path("second.sqlite");
    withConnection(new QModSQLiteDriver(), first, [&](QSqlDatabase& db) {
        ASSERT_TRUE(db.isOpen());
        QSqlQuery lock(db);
        ASSERT_TRUE(lock.exec(QStringLiteral("CREATE TABLE t(x)")));
        // The first connection holds an exclusive lock on its file.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        auto* driver = static_cast<QModSQLiteDriver*>(db.driver());
        // Calls the driver directly, which switches files without closing the QSqlDatabase first;
        // closing the old connection is thus left to the driver. The arguments after the path are
        // user, password, host, port and options.
        ASSERT_TRUE(driver->open(second, QString(), QString(), QString(), -1, QString()));
        EXPECT_TRUE(QFile::exists(second));
        // The query belonged to the first connection, so its statement must be gone along with it.
        EXPECT_FALSE(lock.isActive());

        // The lock went with the first connection: another one can write.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(first.toUtf8().constData(), &other), SQLITE_OK);
        // Were the exclusive lock still held, the insert would give up after about 100 ms with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(other, 100);
        EXPECT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    });
}

TEST_F(QModSQLiteDriverTest, FileThatCannotBeOpenedFailsWithConnectionError)
{
    // A regular file where a folder should be: no user, root included, can
    // open a file below it.
    QFile regular(path("regular"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    withConnection(new QModSQLiteDriver(), path("regular/ECG.sqlite"), [](QSqlDatabase& db) {
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(db.isOpenError());
        EXPECT_EQ(db.lastError().type(), QSqlError::ConnectionError);
        EXPECT_EQ(db.lastError().driverText(), QStringLiteral("Error opening database"));
        // The engine's own wording is checked just for being present, while the driver's text
        // above is compared exactly.
        EXPECT_FALSE(db.lastError().databaseText().isEmpty());
        EXPECT_FALSE(db.driver()->handle().value<sqlite3*>());
    });
}

TEST_F(QModSQLiteDriverTest, FailedRegistrationFailsTheOpen)
{
    withConnection(new FailingRegistrationDriver(), path("noregister.sqlite"),
                   [](QSqlDatabase& db) {
                       EXPECT_FALSE(db.isOpen());
                       EXPECT_EQ(db.lastError().type(), QSqlError::ConnectionError);
                       EXPECT_EQ(db.lastError().driverText(),
                                 QStringLiteral("Error opening database"));
                       // SQLite can open this path, so the error can come only from the
                       // registration step. Its code must survive into lastError(), and the handle
                       // must be null afterwards rather than half set up.
                       EXPECT_EQ(db.lastError().nativeErrorCode(),
                                 QString::number(SQLITE_ERROR));
                       EXPECT_FALSE(db.driver()->handle().value<sqlite3*>());
                   });
}

TEST_F(QModSQLiteDriverTest, BindsValuesByNameAndKeepsNullApartFromEmpty)
{
    withConnection(new QModSQLiteDriver(), path("bind.sqlite"), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        // The columns have no declared type, so SQLite applies no conversion and typeof() later
        // shows what was really bound.
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t(a, b, c, d, e)")));
        // A placeholder used twice is bound once.
        ASSERT_TRUE(query.prepare(
            QStringLiteral("INSERT INTO t(a,b,c,d,e) VALUES(:v1,:v2,:v3,:v4,:v5) "
                           "ON CONFLICT DO NOTHING")));
        // A null QString must be stored as NULL, and the empty but non-null one on the next line
        // as text; typeof() tells them apart below.
        query.bindValue(QStringLiteral(":v1"), QString());
        query.bindValue(QStringLiteral(":v2"), QStringLiteral(""));
        query.bindValue(QStringLiteral(":v3"), 42);
        // The explicit length of 2 is needed: the data starts with a zero byte, and without it the
        // array would be empty.
        query.bindValue(QStringLiteral(":v4"), QByteArray("\0x", 2));
        query.bindValue(QStringLiteral(":v5"), QStringLiteral("'); DROP TABLE t; --"));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        EXPECT_EQ(query.numRowsAffected(), 1);

        // :n occurs twice but gets one bindValue, and the condition becomes c = 42 OR c = 43. The
        // single stored row matches through the first half.
        ASSERT_TRUE(query.prepare(QStringLiteral(
            "SELECT typeof(a), typeof(b), c, d, e FROM t WHERE c = :n OR c = :n + 1")));
        query.bindValue(QStringLiteral(":n"), 42);
        ASSERT_TRUE(query.exec() && query.next()) << query.lastError().text().toStdString();
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("null"));
        EXPECT_EQ(query.value(1).toString(), QStringLiteral("text"));
        EXPECT_EQ(query.value(2).toLongLong(), 42);
        EXPECT_EQ(query.value(3).toByteArray(), QByteArray("\0x", 2));
        EXPECT_EQ(query.value(4).toString(), QStringLiteral("'); DROP TABLE t; --"));
        EXPECT_EQ(query.record().fieldName(2), QStringLiteral("c"));
        EXPECT_FALSE(query.next());

        // Positional placeholders work too.
        ASSERT_TRUE(query.prepare(QStringLiteral("SELECT ? + ?")));
        query.addBindValue(2);
        query.addBindValue(3);
        ASSERT_TRUE(query.exec() && query.next());
        EXPECT_EQ(query.value(0).toInt(), 5);
    });
}

TEST_F(QModSQLiteDriverTest, RefusesWhatCannotRunAsOneStatement)
{
    withConnection(new QModSQLiteDriver(), path("errors.sqlite"), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        EXPECT_FALSE(query.exec(QStringLiteral("CREATE TABLE a(x); CREATE TABLE b(x)")));
        EXPECT_EQ(query.lastError().driverText(),
                  QStringLiteral("Unable to execute multiple statements at a time"));
        // Neither table exists, so the statement was refused as a whole rather than after running
        // its first part.
        EXPECT_EQ(db.tables().size(), 0);

        // A placeholder without any bound value.
        QSqlQuery other(db);
        ASSERT_TRUE(other.prepare(QStringLiteral("SELECT ?")));
        // Preparing succeeds because the SQL is valid; the mismatch, one placeholder against no
        // values, is found on execution.
        EXPECT_FALSE(other.exec());
        EXPECT_EQ(other.lastError().databaseText(), QStringLiteral("Parameter count mismatch"));

        EXPECT_FALSE(query.exec(QStringLiteral("SELECT * FROM missing")));
        EXPECT_TRUE(query.lastError().isValid());
        EXPECT_FALSE(query.prepare(QStringLiteral("SELEKT 1")));
    });
}

TEST_F(QModSQLiteDriverTest, RowsCanBeReadForwardAndBack)
{
    withConnection(new QModSQLiteDriver(), path("rows.sqlite"), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5) "
            "SELECT x FROM n")));
        ASSERT_TRUE(query.last());
        EXPECT_EQ(query.value(0).toInt(), 5);
        // Positions count from zero, so row 1 holds the value 2. SQLite steps forward only, so
        // going back from the last row relies on rows the result has kept.
        ASSERT_TRUE(query.seek(1));
        EXPECT_EQ(query.value(0).toInt(), 2);
        ASSERT_TRUE(query.first());
        EXPECT_EQ(query.value(0).toInt(), 1);
        // SQLite does not know the row count in advance, and -1 is Qt's answer for an unknown
        // size.
        EXPECT_EQ(query.size(), -1);

        QSqlQuery forward(db);
        // Has to be set before exec(). The rows are then read once in order, and a further next()
        // past the end must keep returning false.
        forward.setForwardOnly(true);
        ASSERT_TRUE(forward.exec(QStringLiteral("SELECT 1 UNION ALL SELECT 2")));
        int sum = 0;
        while (forward.next())
            sum += forward.value(0).toInt();
        EXPECT_EQ(sum, 3);
        EXPECT_FALSE(forward.next());
    });
}

TEST_F(QModSQLiteDriverTest, TransactionsTablesAndClosing)
{
    withConnection(new QModSQLiteDriver(), path("tx.sqlite"), [](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "CREATE TABLE t(id INTEGER PRIMARY KEY, name VARCHAR(10) NOT NULL, r REAL)")));
        ASSERT_TRUE(db.transaction());
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO t(name) VALUES('a')")));
        EXPECT_EQ(query.lastInsertId().toLongLong(), 1);
        ASSERT_TRUE(db.rollback());
        // The rollback has already ended the transaction, so this commit has nothing to act on and
        // must report failure.
        EXPECT_FALSE(db.commit()) << "nothing to commit";
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM t")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);

        EXPECT_EQ(db.tables(), QStringList {QStringLiteral("t")});
        const QSqlRecord record = db.record(QStringLiteral("t"));
        ASSERT_EQ(record.count(), 3);
        // Field types come from the declared column types: INTEGER gives Int, VARCHAR(10) gives
        // String despite its length, and REAL gives Double.
        EXPECT_EQ(record.field(0).type(), QVariant::Int);
        EXPECT_EQ(record.field(1).type(), QVariant::String);
        EXPECT_EQ(record.field(1).requiredStatus(), QSqlField::Required);
        EXPECT_EQ(record.field(2).type(), QVariant::Double);
        EXPECT_EQ(db.primaryIndex(QStringLiteral("t")).fieldName(0), QStringLiteral("id"));
        // The dot separates schema from table, so each part is quoted on its own, and the quote
        // inside a"b is doubled.
        EXPECT_EQ(db.driver()->escapeIdentifier(QStringLiteral("a\"b.c"), QSqlDriver::TableName),
                  QStringLiteral("\"a\"\"b\".\"c\""));

        // A query kept across the close fails cleanly afterwards.
        ASSERT_TRUE(query.prepare(QStringLiteral("SELECT name FROM t")));
        // Closes while `query` still holds a prepared statement; the later exec() must return
        // false instead of using the closed handle.
        db.close();
        EXPECT_FALSE(db.isOpen());
        EXPECT_FALSE(query.exec());
    });
}
