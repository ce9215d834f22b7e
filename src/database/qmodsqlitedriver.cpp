/*
 * Joins Qt's SQL classes to one sqlite3 connection. open() turns the option text into open flags,
 * registers the SQL functions and takes the handle over only once all of that succeeded.
 * Statements run in the QSQLiteResult objects that createResult() makes; the driver lists the
 * attached ones, because close() has to finalize them before the connection can go. Changes to
 * subscribed tables arrive in SQLite's update hook and are posted through Qt's event queue, so
 * notification() is emitted later, from the event loop of the driver's thread.
 */
#include "database/qmodsqlitedriver.h"

#include "database/qsqliteresult.h"

#include <QCache>
#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace {

constexpr int DefaultBusyTimeoutMs = 5000;
constexpr int DefaultRegexpCacheSize = 25;

struct ConnectionOptions {
    int busyTimeoutMs = DefaultBusyTimeoutMs;
    bool readOnly = false;
    bool uri = false;
    bool sharedCache = false;
    bool regexp = false;
    int regexpCacheSize = DefaultRegexpCacheSize;
};

// Splits "name=value" parts at the semicolons: "QSQLITE_BUSY_TIMEOUT=1000; QSQLITE_OPEN_READONLY"
// gives a timeout of 1000 and readOnly. The open flags and the shared cache are set by the name
// alone, whatever value follows. Unknown names are passed over, a number that does not parse
// leaves the earlier value, and a repeated option overrides the one before.
ConnectionOptions parseOptions(const QString& text)
{
    ConnectionOptions options;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& rawPart : parts) {
        const QString part = rawPart.trimmed();
        const int equals = part.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? part : part.left(equals)).trimmed();
        const QString value = equals < 0 ? QString() : part.mid(equals + 1).trimmed();
        if (name == QLatin1String("QSQLITE_BUSY_TIMEOUT")) {
            bool ok = false;
            const int timeout = value.toInt(&ok);
            if (ok)
                options.busyTimeoutMs = timeout;
        } else if (name == QLatin1String("QSQLITE_OPEN_READONLY")) {
            options.readOnly = true;
        } else if (name == QLatin1String("QSQLITE_OPEN_URI")) {
            options.uri = true;
        } else if (name == QLatin1String("QSQLITE_ENABLE_SHARED_CACHE")) {
            options.sharedCache = true;
        } else if (name == QLatin1String("QSQLITE_ENABLE_REGEXP")) {
            options.regexp = true;
            bool ok = false;
            const int size = value.toInt(&ok);
            if (ok && size >= 0)
                options.regexpCacheSize = size;
        }
    }
    return options;
}

// Compiled patterns of regexp(), per connection, dropped with the connection.
struct RegexpCache {
    // Each pattern is inserted at QCache's default cost of 1, so the size is a number of patterns;
    // beyond it the least recently used ones are dropped.
    explicit RegexpCache(int size)
        : patterns(size)
    { }
    QCache<QString, QRegularExpression> patterns;
};

// The whole text of a value, by its length: a NUL inside it is a character
// like any other, not its end.
QString valueText(sqlite3_value* value)
{
    // The text is asked for before the length: this call may convert the value to UTF-8, and
    // sqlite3_value_bytes() then counts the bytes of that form. An SQL NULL has no text and gives
    // a null QString.
    const unsigned char* text = sqlite3_value_text(value);
    if (!text)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(text), sqlite3_value_bytes(value));
}

// regexp(pattern, subject): 1 when the subject matches the pattern anywhere.
void regexpFunction(sqlite3_context* context, int argumentCount, sqlite3_value** arguments)
{
    if (argumentCount != 2) {
        sqlite3_result_error(context, "Invalid number of arguments", -1);
        return;
    }
    // NULL on either side counts as no match and gives 0 rather than NULL, so NOT (x REGEXP y)
    // holds for a row whose x is NULL.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL
        || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // SQLite turns "x REGEXP y" into regexp(y, x), so the pattern comes first: 'abc' REGEXP 'b'
    // arrives as ('b', 'abc') and gives 1.
    const QString pattern = valueText(arguments[0]);
    const QString subject = valueText(arguments[1]);
    auto* cache = static_cast<RegexpCache*>(sqlite3_user_data(context));
    bool matched = false;
    if (QRegularExpression* cached = cache->patterns.object(pattern)) {
        matched = cached->match(subject).hasMatch();
    } else {
        // Only whether there is a match is asked, so capture groups are not recorded. An invalid
        // pattern fails the statement with the expression's own message and is not cached.
        QRegularExpression expression(pattern, QRegularExpression::DontCaptureOption);
        if (!expression.isValid()) {
            const QByteArray message = expression.errorString().toUtf8();
            sqlite3_result_error(context, message.constData(), message.size());
            return;
        }
        // The match is made on the local expression, because the cache owns the copy it is given
        // and may delete it at once: with a size of 0 nothing is kept and each call compiles its
        // pattern anew.
        matched = expression.match(subject).hasMatch();
        cache->patterns.insert(pattern, new QRegularExpression(expression));
    }
    sqlite3_result_int(context, matched ? 1 : 0);
}

void deleteRegexpCache(void* cache)
{
    delete static_cast<RegexpCache*>(cache);
}

QString translate(const char* text)
{
    return QCoreApplication::translate("QModSQLiteDriver", text);
}

} // namespace

QModSQLiteDriver::QModSQLiteDriver(QObject* parent)
    : QSqlDriver(parent)
{
    setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
}

// Works on a connection opened elsewhere: close() lets go of the pointer without closing it, so it
// has to outlive its use here and be closed by its owner. A null pointer leaves the driver closed.
QModSQLiteDriver::QModSQLiteDriver(sqlite3* connection, QObject* parent)
    : QSqlDriver(parent)
    , m_connection(connection)
    , m_ownsConnection(false)
{
    setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (m_connection) {
        setOpen(true);
        setOpenError(false);
    }
}

QModSQLiteDriver::~QModSQLiteDriver()
{
    close();
}

// Lowers by Unicode rules through QString, where SQLite's built-in lower() by default changes
// ASCII letters only.
void QModSQLiteDriver::customLower(sqlite3_context* context, int argumentCount,
                                   sqlite3_value** arguments)
{
    if (argumentCount != 1) {
        sqlite3_result_error(context, "Invalid number of arguments", -1);
        return;
    }
    // NULL has no text and gives the empty text; a text is lowered whole, NUL
    // characters included.
    const QByteArray lowered = valueText(arguments[0]).toLower().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; `lowered` is gone
    // right after.
    sqlite3_result_text(context, lowered.constData(), lowered.size(), SQLITE_TRANSIENT);
}

// Replaces the built-in lower() for this connection alone and answers SQLite's result code. The
// deterministic flag promises the same output for the same input, which SQLite requires of a
// function used in an index.
int QModSQLiteDriver::registerFunctions(sqlite3* connection)
{
    return sqlite3_create_function_v2(connection, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr, &QModSQLiteDriver::customLower, nullptr, nullptr,
                                      nullptr);
}

bool QModSQLiteDriver::open(const QString& db, const QString& user, const QString& password,
                            const QString& host, int port, const QString& connectOptions)
{
    Q_UNUSED(user)
    Q_UNUSED(password)
    Q_UNUSED(host)
    Q_UNUSED(port)

    if (isOpen())
        close();

    const ConnectionOptions options = parseOptions(connectOptions);
    // Without the read-only option a missing database file is created; with it, opening a missing
    // file fails.
    int flags = options.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    flags |= options.sharedCache ? SQLITE_OPEN_SHAREDCACHE : SQLITE_OPEN_PRIVATECACHE;
    if (options.uri)
        flags |= SQLITE_OPEN_URI;
    // SQLite then takes no mutex of its own for the connection, so two threads must not use it at
    // the same time.
    flags |= SQLITE_OPEN_NOMUTEX;

    sqlite3* connection = nullptr;
    const QByteArray fileName = db.toUtf8();
    int result = sqlite3_open_v2(fileName.constData(), &connection, flags, nullptr);
    if (result == SQLITE_OK)
        result = registerFunctions(connection);
    if (result == SQLITE_OK && options.regexp) {
        // SQLite owns the cache from here on: it calls deleteRegexpCache() when the connection
        // closes and also when this registration fails, so deleting it here as well would free it
        // twice.
        result = sqlite3_create_function_v2(connection, "regexp", 2, SQLITE_UTF8, 
                                            new RegexpCache(options.regexpCacheSize),
                                            &regexpFunction, nullptr, nullptr, &deleteRegexpCache);
    }
    // sqlite3_open_v2() usually hands out a handle even when it fails, and that handle still has
    // to be closed. Its message is copied first, since it belongs to the connection; with no
    // handle, or none of its own errors, the text of the result code stands in.
    if (result != SQLITE_OK) {
        QString message;
        if (connection && sqlite3_errcode(connection) != SQLITE_OK)
            message = QString::fromUtf8(sqlite3_errmsg(connection));
        else
            message = QString::fromUtf8(sqlite3_errstr(result));
        setLastError(QSqlError(translate("Error opening database"), message,
                               QSqlError::ConnectionError, QString::number(result)));
        setOpenError(true);
        if (connection)
            sqlite3_close(connection);
        return false;
    }

    // The time is in milliseconds; at zero or below SQLite does not wait, and a locked database
    // answers SQLITE_BUSY at once.
    sqlite3_busy_timeout(connection, options.busyTimeoutMs);
    m_connection = connection;
    m_ownsConnection = true;
    setOpen(true);
    setOpenError(false);
    setLastError(QSqlError());
    return true;
}

void QModSQLiteDriver::close()
{
    if (!isOpen())
        return;
    // sqlite3_close() refuses a connection with unfinalized statements, so these go first. The
    // loop runs over a copy, which stays as it is even if a result detaches itself meanwhile.
    const QVector<QSQLiteResult*> results = m_results;
    for (QSQLiteResult* result : results)
        result->finalize();
    // The hook carries a pointer to this driver, and a connection that is not owned lives on after
    // this, so the hook must not stay behind.
    if (m_connection && !m_notificationNames.isEmpty())
        sqlite3_update_hook(m_connection, nullptr, nullptr);
    m_notificationNames.clear();
    if (m_connection && m_ownsConnection) {
        const int result = sqlite3_close(m_connection);
        if (result != SQLITE_OK) {
            setLastError(QSqlError(translate("Error closing database"),
                                   QString::fromUtf8(sqlite3_errmsg(m_connection)),
                                   QSqlError::ConnectionError, QString::number(result)));
            // Statements made outside the driver keep the connection; it is
            // released once they are finalized.
            sqlite3_close_v2(m_connection);
        }
    }
    m_connection = nullptr;
    setOpen(false);
    setOpenError(false);
}

QVariant QModSQLiteDriver::handle() const
{
    // The variant holds the bare sqlite3 pointer without passing on ownership. It is null while
    // the driver is closed, and a copy kept past close() must not be used.
    return QVariant::fromValue(m_connection);
}

bool QModSQLiteDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case LastInsertId:
    case PreparedQueries:
    case NamedPlaceholders:
    case PositionalPlaceholders:
    case SimpleLocking:
    case FinishQuery:
    case LowPrecisionNumbers:
    case EventNotifications:
        return true;
    case QuerySize:
    case BatchOperations:
    case MultipleResultSets:
    case CancelQuery:
        return false;
    }
    return false;
}

// The caller owns the result; a QSqlQuery built from it, as in tables(), takes it over.
QSqlResult* QModSQLiteDriver::createResult() const
{
    return new QSQLiteResult(this);
}

// Runs a statement that returns no rows, past the QSqlResult classes. On a driver that is not open
// it answers false and leaves the last error as it was; a failure in SQLite sets it, with
// `failureText` as the driver's text.
bool QModSQLiteDriver::runStatement(const QString& statement, const QString& failureText)
{
    if (!isOpen() || isOpenError() || !m_connection)
        return false;
    const QByteArray text = statement.toUtf8();
    const int result = sqlite3_exec(m_connection, text.constData(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        setLastError(QSqlError(failureText, QString::fromUtf8(sqlite3_errmsg(m_connection)),
                               QSqlError::TransactionError, QString::number(result)));
        return false;
    }
    return true;
}

bool QModSQLiteDriver::beginTransaction()
{
    // A plain BEGIN takes no lock yet: the first read or write does, so a busy database can show
    // up there rather than here.
    return runStatement(QStringLiteral("BEGIN"), translate("Unable to begin transaction"));
}

bool QModSQLiteDriver::commitTransaction()
{
    // A COMMIT that fails because the database is busy leaves the transaction open, so it can be
    // tried again or rolled back.
    return runStatement(QStringLiteral("COMMIT"), translate("Unable to commit transaction"));
}

bool QModSQLiteDriver::rollbackTransaction()
{
    return runStatement(QStringLiteral("ROLLBACK"), translate("Unable to rollback transaction"));
}

QStringList QModSQLiteDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;

    QString condition;
    if ((type & QSql::Tables) && (type & QSql::Views))
        condition = QStringLiteral("type='table' OR type='view'");
    else if (type & QSql::Tables)
        condition = QStringLiteral("type='table'");
    else if (type & QSql::Views)
        condition = QStringLiteral("type='view'");

    if (!condition.isEmpty()) {
        QSqlQuery query(createResult());
        query.setForwardOnly(true);
        // Temporary tables and views are kept in a schema table of their own, hence the second
        // half; arg() fills both places of %1 with the same condition.
        const QString statement = QStringLiteral("SELECT name FROM sqlite_master WHERE %1 "
                                                 "UNION ALL SELECT name FROM sqlite_temp_master "
                                                 "WHERE %1")
                                      .arg(condition);
        if (query.exec(statement)) {
            while (query.next())
                names.append(query.value(0).toString());
        }
    }
    if (type & QSql::SystemTables)
        names.append(QStringLiteral("sqlite_master"));
    return names;
}

// Compares the whole declaration, apart from letter case and outer spaces; only "numeric" may have
// more after it. So "INTEGER" gives Int and "numeric(10,2)" gives Double, while "varchar(20)",
// "bigint" and an empty declaration give String.
QVariant::Type QModSQLiteDriver::typeOfDeclaration(const QString& declaration)
{
    const QString type = declaration.trimmed().toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int"))
        return QVariant::Int;
    if (type == QLatin1String("double") || type == QLatin1String("float")
        || type == QLatin1String("real") || type.startsWith(QLatin1String("numeric")))
        return QVariant::Double;
    if (type == QLatin1String("blob"))
        return QVariant::ByteArray;
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
        return QVariant::Bool;
    return QVariant::String;
}

// The columns of a table from SQLite's table_info, the table name bound as a
// value. `onlyPrimaryKey` keeps the key columns alone.
static QSqlIndex tableInfo(const QModSQLiteDriver* driver, const QString& tableName,
                           bool onlyPrimaryKey)
{
    // A bound name is taken literally, so delimiters would count as part of it: the escaped form
    // of ecg has to become plain ecg again.
    QString table = tableName;
    if (driver->isIdentifierEscaped(table, QSqlDriver::TableName))
        table = driver->stripDelimiters(table, QSqlDriver::TableName);

    QSqlIndex index(table);
    QSqlQuery query(driver->createResult());
    query.setForwardOnly(true);
    // A failed query gives an index with the table's name and no fields, the same answer as for a
    // table that does not exist.
    if (!query.prepare(QStringLiteral(
            "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(:table)")))
        return index;
    query.bindValue(QStringLiteral(":table"), table);
    if (!query.exec())
        return index;
    while (query.next()) {
        // pk is 0 for a column outside the primary key and otherwise its place in the key, counted
        // from 1.
        const bool isKey = query.value(4).toInt() > 0;
        if (onlyPrimaryKey && !isKey)
            continue;
        QSqlField field(query.value(0).toString(), QModSQLiteDriver::typeOfDeclaration(query.value(1).toString()),
                        table);
        field.setRequired(query.value(2).toInt() != 0);
        field.setDefaultValue(query.value(3));
        index.append(field);
    }
    return index;
}

QSqlIndex QModSQLiteDriver::primaryIndex(const QString& tableName) const
{
    if (!isOpen())
        return QSqlIndex();
    return tableInfo(this, tableName, true);
}

QSqlRecord QModSQLiteDriver::record(const QString& tableName) const
{
    if (!isOpen())
        return QSqlRecord();
    return tableInfo(this, tableName, false);
}

// Quotes each part of a dotted name by itself: main.ecg becomes "main"."ecg". A name already in
// double quotes or square brackets comes back unchanged, so escaping twice does no harm.
QString QModSQLiteDriver::escapeIdentifier(const QString& identifier, IdentifierType type) const
{
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, type))
        return identifier;
    if (identifier.size() > 1 && identifier.startsWith(QLatin1Char('['))
        && identifier.endsWith(QLatin1Char(']')))
        return identifier;
    QString escaped = identifier;
    // The order matters: inner quotes are doubled before the outer ones are added, or those would
    // be doubled too, and dots are split last so that the quotes put around them stay single.
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    escaped = QLatin1Char('"') + escaped + QLatin1Char('"');
    escaped.replace(QLatin1Char('.'), QLatin1String("\".\""));
    return escaped;
}

bool QModSQLiteDriver::subscribeToNotification(const QString& name)
{
    if (!isOpen() || !m_connection) {
        qWarning() << "QModSQLiteDriver::subscribeToNotification: database not open";
        return false;
    }
    // A second subscription to the same name answers false and changes nothing, so a name is in
    // the list once and a single removal is enough to end it. Names are compared with regard to
    // letter case, so they have to be spelled as SQLite reports the table.
    if (m_notificationNames.contains(name))
        return false;
    m_notificationNames.append(name);
    updateHook();
    return true;
}

bool QModSQLiteDriver::unsubscribeFromNotification(const QString& name)
{
    if (!m_notificationNames.removeOne(name))
        return false;
    updateHook();
    return true;
}

QStringList QModSQLiteDriver::subscribedToNotifications() const
{
    return m_notificationNames;
}

// SQLite keeps one update hook per connection, so one callback serves all names; it is set while
// the list has names and taken off with the last one.
void QModSQLiteDriver::updateHook()
{
    if (!m_connection)
        return;
    if (m_notificationNames.isEmpty())
        sqlite3_update_hook(m_connection, nullptr, nullptr);
    else
        sqlite3_update_hook(m_connection, &QModSQLiteDriver::updateHookCallback, this);
}

// SQLite calls this in the middle of the changing statement, where the connection must not be used
// to change anything, so the notice is queued. The table name is copied into a QString because the
// pointer is good only during the call. The change may not be committed yet, and a later rollback
// does not take the notice back.
void QModSQLiteDriver::updateHookCallback(void* driver, int operation, const char* database,
                                          const char* table, long long rowid)
{
    Q_UNUSED(operation)
    Q_UNUSED(database)
    QMetaObject::invokeMethod(static_cast<QModSQLiteDriver*>(driver), "handleNotification",
                              Qt::QueuedConnection, Q_ARG(QString, QString::fromUtf8(table)),
                              Q_ARG(qint64, rowid));
}

void QModSQLiteDriver::handleNotification(const QString& tableName, qint64 rowid)
{
    // The hook reports changes to other tables too, and a name may have been unsubscribed while
    // its notice was queued, so the list is asked here, at delivery.
    if (m_notificationNames.contains(tableName))
        emit notification(tableName, QSqlDriver::UnknownSource, QVariant(rowid));
}

// Enters a result in the list that close() finalizes, once even if attached again. It is const
// because createResult() gives its results a const driver.
void QModSQLiteDriver::attachResult(QSQLiteResult* result) const
{
    if (!m_results.contains(result))
        m_results.append(result);
}

// Has to come before an attached result is destroyed, or close() would call finalize() on an
// object that is gone.
void QModSQLiteDriver::detachResult(QSQLiteResult* result) const
{
    m_results.removeAll(result);
}
