/*
 * Wraps one SQLite statement handle: prepare() compiles the text, bind() fills named parameters,
 * step() moves to a row, and the column readers then read that row. The handle stays null until a
 * prepare() succeeds; bind() and step() answer that with a failure result, while the column
 * readers hand the handle on without a test, so they belong after a step() that returned 1. Text
 * crosses the interface as UTF-16 in both directions, with its lengths counted in bytes.
 */
#include "database/sqlitestatement.h"

#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

namespace {

// SQLITE_TRANSIENT makes SQLite copy the text during the call; bindValue() passes temporaries that
// are gone before the statement steps.
int bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    return sqlite3_bind_text16(statement, index, text.utf16(),
                               static_cast<int>(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

} // namespace

SQLiteStatement::~SQLiteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SQLiteStatement::prepare(sqlite3* connection, const QString& statement)
{
    // Lets one object be prepared again; on the first call the handle is null, which SQLite
    // ignores.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_connection = connection;
    m_prepareError.clear();
    if (!connection) {
        m_prepareError = QStringLiteral("no connection");
        return false;
    }
    const void* tail = nullptr;
    // The byte count includes the terminating zero: 10 characters give 22 bytes.
    const int result = sqlite3_prepare16_v2(connection, statement.utf16(),
                                            static_cast<int>((statement.size() + 1) * sizeof(QChar)),
                                            &m_statement, &tail);
    // Empty text or a lone comment compiles with SQLITE_OK but leaves no statement, so the handle
    // is tested too.
    if (result != SQLITE_OK || !m_statement) {
        // Copied at once, because the next call on the connection can replace its message.
        m_prepareError = errorText();
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return false;
    }
    return true;
}

bool SQLiteStatement::bind(const QString& name, const QVariant& value)
{
    if (!m_statement)
        return false;
    // SQLite numbers parameters from 1 and answers 0 for an unknown name.
    const int index = sqlite3_bind_parameter_index(m_statement, name.toUtf8().constData());
    return index > 0 && bindValue(m_statement, index, value) == SQLITE_OK;
}

int SQLiteStatement::step()
{
    if (!m_statement)
        return -1;
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return 1;
    case SQLITE_DONE:
        return 0;
    default:
        return -1;
    }
}

bool SQLiteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QStringView SQLiteStatement::textView(int column) const
{
    const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_statement, column));
    if (!text)
        return QStringView();
    // Asked after the text, since fetching that may convert the value to UTF-16 and change its
    // size; 10 bytes make 5 characters.
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    return QStringView(text, bytes / static_cast<int>(sizeof(QChar)));
}

QString SQLiteStatement::text(int column) const
{
    if (isNull(column))
        return QString();
    return textView(column).toString();
}

QString SQLiteStatement::errorText() const
{
    if (!m_prepareError.isEmpty())
        return m_prepareError;
    if (!m_connection)
        return QStringLiteral("no connection");
    return QString::fromUtf16(static_cast<const ushort*>(sqlite3_errmsg16(m_connection)));
}

int SQLiteStatement::bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    // Tested before the type, so a null value of whatever type is stored as NULL.
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), bytes.size(),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    // Unsigned values above 2147483647 do not fit the 32-bit binding.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index,
                                  static_cast<sqlite3_int64>(value.toULongLong()));
    case QMetaType::QDateTime:
        return bindText(statement, index, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        // The fixed width makes text order equal time order: five past nine becomes 09:05:00.000.
        return bindText(statement, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return bindText(statement, index, value.toString());
    }
}
