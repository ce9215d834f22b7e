/*
 * Runs the schema's create statements on a new SQLite file and checks the table names, their order
 * and that a second run leaves structure and data alone. The names are compared first without a
 * database; the rest needs an open connection. Opening, queries and removal share one lambda
 * because a Qt SQL connection may be used only from the thread that created it.
 */
#include <gtest/gtest.h>

#include "database/databaseschema.h"
#include "database/qmodsqlitedriver.h"
#include "support/workerthread.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace {

const QString kConnection = QStringLiteral("schematest");

// Name and text of every object of the file, in creation order.
QStringList schemaObjects(QSqlDatabase& db)
{
    QStringList objects;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid"));
    while (query.next()) {
        // An automatic index has a NULL sql column, which toString() turns into an empty text, so
        // its entry ends after the name and a space.
        objects.append(query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString()
                       + QLatin1Char(' ') + query.value(2).toString());
    }
    return objects;
}

bool runSchema(QSqlDatabase& db)
{
    QSqlQuery query(db);
    for (const DatabaseSchema::Table& table : DatabaseSchema::tables()) {
        // Stops at the first failing statement; tables made before it stay, as no transaction is
        // opened here.
        if (!query.exec(table.createStatement))
            return false;
    }
    return true;
}

} // namespace

TEST(DatabaseSchema, CreatesTheElevenTablesOnceInOrder)
{
    const QStringList expectedTables {
        QStringLiteral("Organization"), QStringLiteral("DeviceModel"),
        QStringLiteral("UserAccount"), QStringLiteral("OrganizationDivision"),
        QStringLiteral("Device"), QStringLiteral("Patient"), QStringLiteral("MedicalRecord"),
        QStringLiteral("Ecg"), QStringLiteral("EcgDiagnosis"), QStringLiteral("ImapMailBox"),
        QStringLiteral("ImapMailMessage"),
    };
    QStringList names;
    for (const DatabaseSchema::Table& table : DatabaseSchema::tables())
        names.append(table.name);
    ASSERT_EQ(names, expectedTables);

    QTemporaryDir dir;
    runInWorkerThread([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(new QModSQLiteDriver(), kConnection);
            db.setDatabaseName(dir.filePath(QStringLiteral("schema.sqlite")));
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(runSchema(db));
            EXPECT_EQ(db.tables(), expectedTables);

            QSqlQuery query(db);
            // This row shows a table that was dropped and made again, which an equal schema text
            // alone could miss.
            ASSERT_TRUE(query.exec(QStringLiteral(
                "INSERT INTO Organization(Id,OrganizationName) VALUES('{x}','kept')")));
            const QStringList before = schemaObjects(db);
            // Every table: the create statement as written, plus its
            // automatic indexes for the primary and unique keys.
            EXPECT_EQ(before.filter(QStringLiteral("table ")).size(), 11);

            // Running the statements again changes nothing, rows included.
            ASSERT_TRUE(runSchema(db));
            EXPECT_EQ(schemaObjects(db), before);
            ASSERT_TRUE(query.exec(QStringLiteral("SELECT OrganizationName FROM Organization")));
            ASSERT_TRUE(query.next());
            EXPECT_EQ(query.value(0).toString(), QStringLiteral("kept"));
        }
        // The inner block has ended, so db and query are gone; Qt warns that a connection is still
        // in use if it is removed while they exist.
        QSqlDatabase::removeDatabase(kConnection);
    });
}
