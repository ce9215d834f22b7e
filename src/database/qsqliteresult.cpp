/*
 * Runs one SQLite statement for Qt's query classes and hands out its rows. prepare compiles the
 * text into m_statement and builds the field record; exec binds the values, takes the first step
 * and keeps the row it may give in m_aheadRow. Fetches go through fetchAhead, which moves that row
 * and the later ones into m_rows, and data reads the current row from there. m_rowsRead,
 * m_firstCachedRow and m_exhausted describe that cache, so forgetRows resets them together with
 * it. The result attaches itself to its driver for its lifetime, because the driver calls finalize
 * when it closes.
 */
#include "database/qsqliteresult.h"

#include "database/qmodsqlitedriver.h"
#include "database/sqlitestatement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QTime>

#include <sqlite3.h>

namespace {

QString translate(const char* text)
{
    return QCoreApplication::translate("QSQLiteResult", text);
}

} // namespace

QSQLiteResult::QSQLiteResult(const QModSQLiteDriver* driver)
    : QSqlResult(driver)
{
    driver->attachResult(this);
}

QSQLiteResult::~QSQLiteResult()
{
    // Detached first, so that the driver keeps no pointer to a result being destroyed.
    if (const QModSQLiteDriver* owner = sqliteDriver())
        owner->detachResult(this);
    cleanup();
}

const QModSQLiteDriver* QSQLiteResult::sqliteDriver() const
{
    // The static cast holds because the constructor takes no other driver type.
    return static_cast<const QModSQLiteDriver*>(driver());
}

QVariant QSQLiteResult::handle() const
{
    return QVariant::fromValue(m_statement);
}

void QSQLiteResult::cleanup()
{
    if (m_statement) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    m_prepareError = QSqlError();
    m_record.clear();
    forgetRows();
}

void QSQLiteResult::forgetRows()
{
    m_rows.clear();
    m_firstCachedRow = 0;
    m_rowsRead = 0;
    m_exhausted = false;
    m_hasAheadRow = false;
    m_aheadRow.clear();
}

void QSQLiteResult::finalize()
{
    // sqlite3_close refuses a connection that still has unfinalized statements, so the statement
    // must go before the handle does.
    cleanup();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
}

void QSQLiteResult::setSqliteError(const QString& text, QSqlError::ErrorType type, int code)
{
    // sqlite3_errmsg describes the latest call on the connection, so this must run before another
    // SQLite call replaces the message. Without a connection the general text of the code is used.
    // The code is stored as decimal text, which sqliteservice::noteFailure turns back into a
    // number.
    const QModSQLiteDriver* owner = sqliteDriver();
    const QString message = owner && owner->connection()
        ? QString::fromUtf8(sqlite3_errmsg(owner->connection()))
        : QString::fromUtf8(sqlite3_errstr(code));
    setLastError(QSqlError(text, message, type, QString::number(code)));
}

bool QSQLiteResult::prepare(const QString& query)
{
    const QModSQLiteDriver* owner = sqliteDriver();
    if (!owner || !owner->isOpen() || owner->isOpenError() || !owner->connection())
        return false;

    cleanup();
    setSelect(false);

    const void* tail = nullptr;
    // The length is in bytes and includes the closing zero: "SELECT 1" has 8 characters, so 18
    // bytes are passed.
    const int result = sqlite3_prepare16_v2(owner->connection(), query.utf16(),
                                            static_cast<int>((query.size() + 1) * sizeof(QChar)),
                                            &m_statement, &tail);
    if (result != SQLITE_OK) {
        setSqliteError(translate("Unable to execute statement"), QSqlError::StatementError, result);
        cleanup();
        // Stored after cleanup, which clears m_prepareError; a later exec reports it.
        m_prepareError = lastError();
        return false;
    }
    // SQLite compiles the first statement only and points tail at what follows. "SELECT 1; "
    // leaves blanks and passes; "SELECT 1; SELECT 2" is refused, so the second part is not dropped
    // silently.
    if (tail) {
        const QString rest = QString::fromUtf16(static_cast<const ushort*>(tail)).trimmed();
        if (!rest.isEmpty()) {
            setLastError(QSqlError(translate("Unable to execute multiple statements at a time"),
                                   translate("Only one statement is allowed"),
                                   QSqlError::StatementError, QString::number(SQLITE_MISUSE)));
            cleanup();
            m_prepareError = lastError();
            return false;
        }
    }
    buildRecord();
    return true;
}

void QSQLiteResult::buildRecord()
{
    m_record.clear();
    if (!m_statement)
        return;
    const int columns = sqlite3_column_count(m_statement);
    for (int column = 0; column < columns; ++column) {
        const auto* name = static_cast<const ushort*>(sqlite3_column_name16(m_statement, column));
        // Null for an expression such as count(*), which has no declared type; the field then gets
        // the type of an empty declaration. Values follow the type stored in each row instead (see
        // columnValue), so the two can differ.
        const auto* declared =
            static_cast<const ushort*>(sqlite3_column_decltype16(m_statement, column));
        const QString fieldName = name ? QString::fromUtf16(name) : QString();
        const QString declaration = declared ? QString::fromUtf16(declared) : QString();
        m_record.append(QSqlField(fieldName, QModSQLiteDriver::typeOfDeclaration(declaration)));
    }
}

bool QSQLiteResult::bindValues()
{
    const int parameterCount = sqlite3_bind_parameter_count(m_statement);
    const int valueCount = boundValueCount();

    // The first position of each placeholder name among the bound values; a
    // name used twice in the statement is one SQLite parameter.
    QHash<QString, int> positions;
    for (int position = 0; position < valueCount; ++position) {
        const QString name = boundValueName(position);
        if (!positions.contains(name))
            positions.insert(name, position);
    }

    // With names :a, :b, :a there are three values but two SQLite parameters; the second
    // comparison accepts that, since positions also holds two names.
    bool countMatches = parameterCount == valueCount || parameterCount == positions.size();
    for (int parameter = 1; countMatches && parameter <= parameterCount; ++parameter) {
        const char* name = sqlite3_bind_parameter_name(m_statement, parameter);
        // SQLite counts parameters from 1 and the bound values from 0. A parameter without a name
        // takes the value at its own place, so parameter 2 takes value 1; a named one is looked
        // up, and an unknown name gives -1, reported as a count mismatch.
        int position = parameter - 1;
        if (name) {
            position = positions.value(QString::fromUtf8(name), -1);
        }
        if (position < 0 || position >= valueCount) {
            countMatches = false;
            break;
        }
        const int result = SQLiteStatement::bindValue(m_statement, parameter, boundValue(position));
        if (result != SQLITE_OK) {
            setSqliteError(translate("Unable to bind parameters"), QSqlError::StatementError, result);
            return false;
        }
    }
    if (!countMatches) {
        setLastError(QSqlError(QString(), translate("Parameter count mismatch"),
                               QSqlError::StatementError));
        return false;
    }
    return true;
}

bool QSQLiteResult::exec()
{
    // An empty query text compiles without error but gives no statement, so it ends here with "No
    // statement prepared".
    if (!m_statement) {
        if (m_prepareError.isValid()) {
            setLastError(m_prepareError);
        } else {
            setLastError(QSqlError(translate("Unable to execute statement"),
                                   translate("No statement prepared"), QSqlError::StatementError));
        }
        return false;
    }

    // Made inactive first, so an execution that fails below leaves no old rows to fetch.
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    forgetRows();

    // SQLite refuses to bind to a statement that has been stepped and not reset. The reset keeps
    // the old values, hence the separate clearing.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    if (!bindValues())
        return false;

    // The first step tells whether the statement runs (a constraint, a
    // missing table and the like fail here); a row it gives is kept for the
    // first fetch.
    QVector<QVariant> row;
    const int stepped = stepRow(row);
    if (stepped < 0)
        return false;
    if (stepped > 0) {
        m_aheadRow = row;
        m_hasAheadRow = true;
    } else {
        m_exhausted = true;
    }
    // A statement with result columns counts as a select even when it gives no row; an INSERT
    // without RETURNING has none.
    setSelect(sqlite3_column_count(m_statement) > 0);
    setActive(true);
    return true;
}

bool QSQLiteResult::reset(const QString& query)
{
    return prepare(query) && exec();
}

int QSQLiteResult::stepRow(QVector<QVariant>& row)
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        const int columns = sqlite3_column_count(m_statement);
        row.resize(columns);
        for (int column = 0; column < columns; ++column)
            row[column] = columnValue(column);
        return 1;
    }
    if (result == SQLITE_DONE) {
        // The reset ends the read and lets go of its lock. Another step would run the statement
        // again from the start, so callers must set m_exhausted after a 0.
        sqlite3_reset(m_statement);
        return 0;
    }
    // The message is taken before the reset, while it still belongs to the failed step.
    setSqliteError(translate("Unable to fetch row"), QSqlError::ConnectionError, result);
    sqlite3_reset(m_statement);
    return -1;
}

QVariant QSQLiteResult::columnValue(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        // The precision policy matters for floating-point values only: 2.7 comes back as 2 under
        // the two integer policies and as 2.7 otherwise.
        switch (numericalPrecisionPolicy()) {
        case QSql::LowPrecisionInt32:
            return QVariant(sqlite3_column_int(m_statement, column));
        case QSql::LowPrecisionInt64:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(m_statement, column)));
        case QSql::LowPrecisionDouble:
        case QSql::HighPrecision:
        default:
            return QVariant(sqlite3_column_double(m_statement, column));
        }
    case SQLITE_NULL:
        // A null string, so isNull answers true while toString gives an empty text.
        return QVariant(QString());
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_statement, column)));
    }
    default: {
        // The text is asked for before its size, so that the size is that of the UTF-16 form: 10
        // bytes make 5 characters. The string copies them, as SQLite's buffer lasts only until the
        // next step.
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_statement, column));
        const int bytes = sqlite3_column_bytes16(m_statement, column);
        return QVariant(QString(text, bytes / static_cast<int>(sizeof(QChar))));
    }
    }
}

// Reads on until `row` is cached; false when the rows end or a step fails. Forward-only, fetching
// row 2 from the start reads rows 0, 1 and 2, each replacing the one before, and ends with
// m_firstCachedRow 2 and m_rowsRead 3.
bool QSQLiteResult::fetchAhead(int row)
{
    while (m_rowsRead <= row) {
        QVector<QVariant> next;
        if (m_hasAheadRow) {
            next = m_aheadRow;
            m_aheadRow.clear();
            m_hasAheadRow = false;
        } else if (m_exhausted || !m_statement) {
            return false;
        } else {
            const int stepped = stepRow(next);
            if (stepped <= 0) {
                m_exhausted = true;
                return false;
            }
        }
        if (isForwardOnly()) {
            m_rows = {next};
            m_firstCachedRow = m_rowsRead;
        } else {
            m_rows.append(next);
        }
        ++m_rowsRead;
    }
    return true;
}

bool QSQLiteResult::fetch(int row)
{
    if (row < 0 || !isActive() || !isSelect())
        return false;
    // Only a forward-only query gets past 0 here: its earlier rows are gone and cannot be read
    // back.
    if (row < m_firstCachedRow)
        return false;
    if (!fetchAhead(row))
        return false;
    setAt(row);
    return true;
}

bool QSQLiteResult::fetchFirst()
{
    return fetch(0);
}

bool QSQLiteResult::fetchLast()
{
    if (!isActive() || !isSelect())
        return false;
    // Each call asks for one row more than has been read. With three rows, the request for row 3
    // fails and the position becomes 2. Forward-only, the last row is still cached, as a failed
    // request leaves m_rows alone.
    while (fetchAhead(m_rowsRead)) {
    }
    if (m_rowsRead == 0)
        return false;
    setAt(m_rowsRead - 1);
    return true;
}

QVariant QSQLiteResult::data(int field)
{
    // Before the first row at() is negative, so the index is too and an invalid value is returned.
    const int index = at() - m_firstCachedRow;
    if (index < 0 || index >= m_rows.size())
        return QVariant();
    const QVector<QVariant>& row = m_rows.at(index);
    if (field < 0 || field >= row.size())
        return QVariant();
    return row.at(field);
}

bool QSQLiteResult::isNull(int field)
{
    // A field or row out of range also counts as null, since data gives an invalid value for it.
    return data(field).isNull();
}

int QSQLiteResult::size()
{
    // The number of rows is not known before they have all been read; -1 is Qt's answer for that.
    return -1;
}

int QSQLiteResult::numRowsAffected()
{
    const QModSQLiteDriver* owner = sqliteDriver();
    return owner && owner->connection() ? sqlite3_changes(owner->connection()) : -1;
}

QSqlRecord QSQLiteResult::record() const
{
    if (!isActive() || !isSelect())
        return QSqlRecord();
    return m_record;
}

QVariant QSQLiteResult::lastInsertId() const
{
    const QModSQLiteDriver* owner = sqliteDriver();
    if (isActive() && owner && owner->connection()) {
        const qint64 id = sqlite3_last_insert_rowid(owner->connection());
        // SQLite gives 0 when the connection has not inserted a row yet.
        if (id != 0)
            return QVariant(id);
    }
    return QVariant();
}

void QSQLiteResult::virtual_hook(int id, void* data)
{
    QSqlResult::virtual_hook(id, data);
}

bool QSQLiteResult::execBatch(bool arrayBind)
{
    Q_UNUSED(arrayBind)
    // One execution per row of the bound lists.
    QVector<QVariant>& values = boundValues();
    // The copy keeps the lists while exec reads single values from the same bound values. Lists
    // (1, 2) and ("a", "b") run the statement with 1, "a" and then 2, "b". The first list sets the
    // number of runs, and a shorter one gives invalid values for its missing rows.
    const QVector<QVariant> lists = values;
    if (lists.isEmpty())
        return false;
    const int rows = lists.at(0).toList().size();
    bool ok = true;
    for (int row = 0; ok && row < rows; ++row) {
        for (int i = 0; i < lists.size(); ++i)
            values[i] = lists.at(i).toList().value(row);
        // The first failure stops the loop; earlier rows are not undone here.
        ok = exec();
    }
    // Puts the lists back after success and failure alike, so the caller finds its bound values as
    // they were.
    values = lists;
    return ok;
}

void QSQLiteResult::detachFromResultSet()
{
    // The statement stays compiled with its values bound; the reset only ends its read.
    if (m_statement)
        sqlite3_reset(m_statement);
}
