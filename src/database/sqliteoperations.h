#pragma once

// The step every operation of the service takes before its statements
// (isUsable: the connection is open, the engine has not ended the caller's
// transaction, the journal an interrupted write left is rolled back where
// this program may, and a schema another program held back is tried again)
// and the running of the look-ups, upserts and removals every table's
// operations are made of, with the counting and logging of their failures.
// The statements are sqliteschema's, the rows' forms sqliterowforms'. An
// internal header of the database library.

#include "database/sqliteconnectionhealth.h"
#include "database/sqliterowforms.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariantList>

namespace sqliteservice {

// Whether an operation may run its statements: false, counted, when the
// connection is not open, the engine ended the transaction of
// transaction(), or the journal of an interrupted write could not be rolled
// back; a schema held back at opening is tried again first.
bool isUsable(const QSqlDatabase& db);

// Runs a look-up; null when the connection is not usable or the statement
// failed (after the debug line).
bool runLookUp(QSqlQuery& query, const LookUp& lookUp, const QVariantList& values);

template <typename Row>
Row lookUpOne(const LookUp& lookUp, const QVariantList& values = {})
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return Row();
    QSqlQuery query(db);
    Row row;
    if (runLookUp(query, lookUp, values) && query.next())
        readRow(query, row);
    return row;
}

template <typename Row>
QList<Row> lookUpAll(const LookUp& lookUp, const QVariantList& values = {})
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return {};
    QSqlQuery query(db);
    QList<Row> rows;
    if (runLookUp(query, lookUp, values)) {
        while (query.next()) {
            Row row;
            readRow(query, row);
            rows.append(row);
        }
    }
    return rows;
}

// Binds the first `valueCount` values of the row (all of them when
// negative).
template <typename Row>
Row upsert(const Row& given, const Upsert& upsert, int valueCount = -1)
{
    QSqlDatabase db = connection();
    if (!isUsable(db))
        return given;
    Row row = given;
    if (row.Id.isNull())
        row.Id = QUuid::createUuid();
    cleanNameKeys(row);
    QSqlQuery query(db);
    if (!query.prepare(QString::fromUtf8(upsert.statement)) && upsert.logsPrepare)
        logFailure("failed to prepare : ", query.lastError());
    const QVariantList values = valuesOf(row);
    bindInOrder(query, valueCount < 0 ? values : values.mid(0, valueCount));
    if (!query.exec()) {
        logFailure(upsert.failureText, query.lastError());
        return given;
    }
    return row;
}

// Deletes the row of `id` by `statement`; false when the connection is not
// usable or the statement failed (after the debug line).
bool removeById(const QUuid& id, const char* statement, const char* failureText);

} // namespace sqliteservice
