#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement straight on a SQLite connection, for the queries that
// read many rows: a column is read as the text SQLite holds, without a QVariant
// per cell. Values are bound by SQLite's own parameter binding, converted as
// the connection's QSqlQuery binds them. The statement is finalized with the
// object; the connection must outlive it.
class SQLiteStatement
{
public:
    SQLiteStatement() = default;
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // False (with errorText()) when the statement cannot be prepared.
    bool prepare(sqlite3* connection, const QString& statement);
    // Binds `value` to the named parameter (":name"); false when the
    // statement has no such parameter or SQLite refuses the value.
    bool bind(const QString& name, const QVariant& value);
    // Steps once: 1 a row is ready, 0 no more rows, -1 an error (errorText()).
    int step();

    bool isNull(int column) const;
    // The column's text as SQLite holds it (UTF-16, valid until the next
    // step); empty for NULL.
    QStringView textView(int column) const;
    QString text(int column) const;

    QString errorText() const;

    // The conversion of a bound value shared with the connection's results:
    // null as NULL, integers and booleans as integers, doubles, byte arrays as
    // blobs, date-times and times as ISO texts, everything else as text.
    static int bindValue(sqlite3_stmt* statement, int index, const QVariant& value);

private:
    sqlite3* m_connection = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_prepareError;
};
