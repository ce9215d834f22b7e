#pragma once

// The stored forms of the service's row values (keys, texts, dates, flags)
// and the rows' readers and writers: the values an insert binds, a select
// list read back in the same order, the names rows are found by, and the
// look-ups, upserts and removals every table's operations are made of.
// Which statements they run is sqliteschema's; the connection's checks and
// the counting of failures are sqliteconnectionhealth's. An internal header
// of the database library.

#include "database/dbdevice.h"
#include "database/dbdevicemodel.h"
#include "database/dbecg.h"
#include "database/dbecgdiagnosis.h"
#include "database/dbimapmailbox.h"
#include "database/dbimapmailmessage.h"
#include "database/dbmedicalrecord.h"
#include "database/dborganization.h"
#include "database/dborganizationdivision.h"
#include "database/dbpatient.h"
#include "database/dbuseraccount.h"
#include "database/sqliteconnectionhealth.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

namespace sqliteservice {

// The stored forms of dates and times.
extern const QString kDateFormat;
extern const QString kDateTimeFormat;

// Values as bound (the same in every table).
QVariant nullText();
// Keys as the braced lower-case text of 38 characters; the null UUID as its
// own text.
QVariant uuidValue(const QUuid& id);
// A text the row never set (a null string) is stored as NULL, an empty text
// as the empty string.
QVariant textValue(const QString& text);
QVariant dateTimeValue(const QDateTime& value);
QVariant dateValue(const QDate& value);
QVariant flagValue(bool value);

// Values as read from a column of the current row.
QUuid uuidAt(const QSqlQuery& query, int column);
QString textAt(const QSqlQuery& query, int column);
int intAt(const QSqlQuery& query, int column);
bool flagAt(const QSqlQuery& query, int column);
QDate dateAt(const QSqlQuery& query, int column);
QDateTime dateTimeAt(const QSqlQuery& query, int column);

// A stored date or date-time text as its value; invalid for any other text.
QDate parseStoredDate(const QString& text);
QDateTime parseStoredDateTime(const QString& text);

// Rows: the bound values of the insert statement (":v1", ":v2", ... in field
// order) and the reading of a select list in the same order.
QVariantList valuesOf(const DBOrganization& r);
void readRow(const QSqlQuery& q, DBOrganization& r);
QVariantList valuesOf(const DBDeviceModel& r);
void readRow(const QSqlQuery& q, DBDeviceModel& r);
QVariantList valuesOf(const DBUserAccount& r);
void readRow(const QSqlQuery& q, DBUserAccount& r);
QVariantList valuesOf(const DBOrganizationDivision& r);
void readRow(const QSqlQuery& q, DBOrganizationDivision& r);
QVariantList valuesOf(const DBDevice& r);
void readRow(const QSqlQuery& q, DBDevice& r);
QVariantList valuesOf(const DBPatient& r);
void readRow(const QSqlQuery& q, DBPatient& r);
QVariantList valuesOf(const DBMedicalRecord& r);
void readRow(const QSqlQuery& q, DBMedicalRecord& r);
QVariantList valuesOf(const DBEcg& r);
void readRow(const QSqlQuery& q, DBEcg& r);
QVariantList valuesOf(const DBEcgDiagnosis& r);
void readRow(const QSqlQuery& q, DBEcgDiagnosis& r);
QVariantList valuesOf(const DBImapMailBox& r);
void readRow(const QSqlQuery& q, DBImapMailBox& r);
QVariantList valuesOf(const DBImapMailMessage& r);
void readRow(const QSqlQuery& q, DBImapMailMessage& r);

// A name that rows are found by (a patient's ident, a device's serial, an
// account's login, the names of organisations, divisions, models and mail
// boxes) never holds a NUL: a NUL would end the text where a C string is
// read, and two names that differ only after it would meet. It is removed
// from every such name before it is looked up or stored.
QString nameKey(const QString& text);

// Removes the NULs of the names a row is found by (see nameKey).
template <typename Row>
void cleanNameKeys(Row&)
{
}
void cleanNameKeys(DBOrganization& r);
void cleanNameKeys(DBDeviceModel& r);
void cleanNameKeys(DBUserAccount& r);
void cleanNameKeys(DBOrganizationDivision& r);
void cleanNameKeys(DBDevice& r);
void cleanNameKeys(DBPatient& r);
void cleanNameKeys(DBImapMailBox& r);

// Binds ":v1", ":v2", ... to the values in their order, as input values.
void bindInOrder(QSqlQuery& query, const QVariantList& values);

struct LookUp {
    QString statement;
    const char* failureText;
};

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

struct Upsert {
    const char* statement;
    // Whether a failed prepare is logged by itself (the execution then fails
    // and is logged in every case).
    bool logsPrepare;
    const char* failureText;
};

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
