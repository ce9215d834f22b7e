#pragma once

#include <QMetaType>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <QVector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;
class QSQLiteResult;

// The handles travel in QVariant under the names "sqlite3*" and "sqlite3_stmt*".
Q_DECLARE_OPAQUE_POINTER(sqlite3*)
Q_DECLARE_METATYPE(sqlite3*)
Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt*)
Q_DECLARE_METATYPE(sqlite3_stmt*)

// The program's SQLite driver for the SQL module, written over the SQLite C
// library. Every connection it opens gets the SQL function lower(text) of our
// own, customLower, which lowers every Unicode letter (SQLite's built-in one
// lowers ASCII letters only), so case-insensitive name searches work for
// Cyrillic too. When that function cannot be registered the open fails: the
// database is never used with the ASCII-only lower().
//
// Connection options, separated by ";": QSQLITE_BUSY_TIMEOUT=<ms> (default
// 5000), QSQLITE_OPEN_READONLY, QSQLITE_OPEN_URI, QSQLITE_ENABLE_SHARED_CACHE,
// QSQLITE_ENABLE_REGEXP[=<cache size>] (default 25). Without options a file is
// opened read-write, created when missing, with a private cache. Connections
// are opened in SQLite's no-mutex mode: one connection belongs to one thread.
class QModSQLiteDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit QModSQLiteDriver(QObject* parent = nullptr);
    // Over a connection opened elsewhere, open at once; no function is
    // registered on it and the driver does not close it on destruction.
    QModSQLiteDriver(sqlite3* connection, QObject* parent);
    ~QModSQLiteDriver() override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlIndex primaryIndex(const QString& tableName) const override;
    QSqlRecord record(const QString& tableName) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    // The sqlite3* handle, as a QVariant of the type named "sqlite3*".
    QVariant handle() const override;
    bool hasFeature(DriverFeature feature) const override;
    void close() override;
    QSqlResult* createResult() const override;
    bool open(const QString& db, const QString& user, const QString& password,
              const QString& host, int port, const QString& connectOptions) override;
    bool subscribeToNotification(const QString& name) override;
    bool unsubscribeFromNotification(const QString& name) override;
    QStringList subscribedToNotifications() const override;

    // The SQL function lower(x): the text form of x (numbers as decimal
    // text, NULL as the empty text) in lower case by the full Unicode
    // mapping, independent of the locale. Any argument count but one ends
    // with the error "Invalid number of arguments".
    static void customLower(sqlite3_context* context, int argumentCount,
                            sqlite3_value** arguments);

    sqlite3* connection() const { return m_connection; }

    // The field type of a column declared with SQLite type `declaration`
    // (text for anything not known).
    static QVariant::Type typeOfDeclaration(const QString& declaration);

protected:
    // Registers the connection's own SQL functions; returns an SQLite result
    // code. Tests override it to make the registration fail.
    virtual int registerFunctions(sqlite3* connection);

private slots:
    void handleNotification(const QString& tableName, qint64 rowid);

private:
    friend class QSQLiteResult;

    bool runStatement(const QString& statement, const QString& failureText);
    void attachResult(QSQLiteResult* result) const;
    void detachResult(QSQLiteResult* result) const;
    void updateHook();
    static void updateHookCallback(void* driver, int operation, const char* database,
                                   const char* table, long long rowid);

    sqlite3* m_connection = nullptr;
    bool m_ownsConnection = true;
    mutable QVector<QSQLiteResult*> m_results;
    QStringList m_notificationNames;
};
