#pragma once

// The stored forms of the service's row values (keys, texts, dates, flags)
// and the rows' readers and writers: the values an insert binds, a select
// list read back in the same order, the names rows are found by, and the
// forms of a look-up and an upsert. Which statements they run is
// sqliteschema's; running them over the connection is sqliteoperations'.
// An internal header of the database library. Nothing here touches the
// connection.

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

struct Upsert {
    const char* statement;
    // Whether a failed prepare is logged by itself (the execution then fails
    // and is logged in every case).
    bool logsPrepare;
    const char* failureText;
};

} // namespace sqliteservice
