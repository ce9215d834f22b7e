#pragma once

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <QVector>

struct sqlite3_stmt;
class QModSQLiteDriver;

// The result of one statement on a QModSQLiteDriver connection. Values are
// bound by SQLite's own parameter binding (named placeholders by their name,
// a name used twice is bound once), never pasted into the statement text.
// Rows are read from SQLite as they are fetched and kept for moving back,
// unless the query is forward-only.
class QSQLiteResult : public QSqlResult
{
public:
    explicit QSQLiteResult(const QModSQLiteDriver* driver);
    ~QSQLiteResult() override;

    QVariant handle() const override;

    // Called by the driver when it closes: the statement is finalized and the
    // result becomes inactive.
    void finalize();

protected:
    bool exec() override;
    bool prepare(const QString& query) override;
    bool reset(const QString& query) override;
    QVariant data(int field) override;
    bool isNull(int field) override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    QVariant lastInsertId() const override;
    void virtual_hook(int id, void* data) override;
    bool execBatch(bool arrayBind) override;
    void detachFromResultSet() override;

private:
    const QModSQLiteDriver* sqliteDriver() const;
    void cleanup();
    // Drops the rows read and the row read ahead.
    void forgetRows();
    bool bindValues();
    // Steps SQLite once: 1 a row was read into `row`, 0 no more rows, -1 error.
    int stepRow(QVector<QVariant>& row);
    QVariant columnValue(int column) const;
    void buildRecord();
    void setSqliteError(const QString& text, QSqlError::ErrorType type, int code);
    bool fetchAhead(int row);

    sqlite3_stmt* m_statement = nullptr;
    // Why the last prepare failed; an execution without a statement reports it.
    QSqlError m_prepareError;
    QSqlRecord m_record;
    // Rows read so far (all of them, or only the current one when
    // forward-only) and how many rows SQLite has given.
    QVector<QVector<QVariant>> m_rows;
    int m_firstCachedRow = 0;
    int m_rowsRead = 0;
    bool m_exhausted = false;
    // The first row, read by exec to learn the statement's outcome.
    bool m_hasAheadRow = false;
    QVector<QVariant> m_aheadRow;
};
