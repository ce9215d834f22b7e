// The stored forms of row values and the rows' readers and writers (see
// sqliterowforms.h).

#include "database/sqliterowforms.h"

#include <QTime>

namespace sqliteservice {

// Turns row structs into the values a statement binds and turns result columns back into row
// structs, without running any statement itself. On a write, cleanNameKeys strips the names,
// valuesOf lists the fields in their stored forms, and bindInOrder gives each its numbered
// placeholder. On a read, readRow takes the columns of the query's current row by index through
// the typed readers. The two directions are tied only by position, so valuesOf, readRow, the
// insert's placeholders and the select list have to change together. No state is kept apart from
// the two constant formats.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// The first ten characters have the form of kDateFormat, which lets parseStoredDateTime hand them
// to parseStoredDate. The fields run from year to second with leading zeros, so sorting the texts
// also sorts the times.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// ---------------------------------------------------------------------------
// Stored forms of values (the same in every table)
// ---------------------------------------------------------------------------

QVariant nullText()
{
    // The variant holds a null string instead of being empty, and is bound as SQL NULL.
    return QVariant(QString());
}

QVariant uuidValue(const QUuid& id)
{
    // Even a null id gives a text here, never NULL; a key that may be absent needs nullText()
    // instead, as CurrentOwnerId of an ECG does.
    return id.toString();
}

QVariant textValue(const QString& text)
{
    return QVariant(text);
}

QVariant dateTimeValue(const QDateTime& value)
{
    // The format has no milliseconds and no time zone, so both are lost here; parseStoredDateTime
    // takes the text as local time.
    return value.isValid() ? QVariant(value.toString(kDateTimeFormat)) : nullText();
}

QVariant dateValue(const QDate& value)
{
    return value.isValid() ? QVariant(value.toString(kDateFormat)) : nullText();
}

QVariant flagValue(bool value)
{
    return QVariant(value ? 1 : 0);
}

QUuid uuidAt(const QSqlQuery& query, int column)
{
    // A NULL column gives an empty text, which parses to the null UUID, so an ECG stored without
    // an owner comes back without one.
    return QUuid::fromString(query.value(column).toString());
}

QString textAt(const QSqlQuery& query, int column)
{
    return query.value(column).toString();
}

int intAt(const QSqlQuery& query, int column)
{
    // NULL, or a text that is no number, reads as 0.
    return query.value(column).toInt();
}

bool flagAt(const QSqlQuery& query, int column)
{
    // Any number other than 0 counts as set, although flagValue writes just 0 and 1; NULL reads as
    // false.
    return query.value(column).toLongLong() != 0;
}

namespace {

// The number written by `count` digits at `from`, or -1 when one of them is
// no digit.
int digitsAt(const QString& text, int from, int count)
{
    // Callers check the text's length first, because at() needs an index inside the text. For "07"
    // the value goes 0, then 0 * 10 + 7 = 7.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i).unicode();
        // Compares with the ASCII digits alone; digits of other scripts give -1 and leave the text
        // to the general parser.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// The stored forms have a fixed width, so they are read digit by digit; any
// other text goes through the general parser with the same format, which
// gives the same answers but is many times slower (a search reads one
// date-time per row).
QDate parseStoredDate(const QString& text)
{
    // The size is tested first so that at(4) and at(7) stay inside the text. "2024-02-29" passes
    // and is read as 2024, 2 and 29 from offsets 0, 5 and 8.
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const int year = digitsAt(text, 0, 4);
        const int month = digitsAt(text, 5, 2);
        const int day = digitsAt(text, 8, 2);
        // Only the digits are judged here. A month of 13 or a 30 February still reaches QDate,
        // which makes an invalid date of it.
        if (year > 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    return QDate::fromString(text, kDateFormat);
}

QDateTime parseStoredDateTime(const QString& text)
{
    // 19 characters are 10 for the date, a space and 8 for the time. In "2024-03-05 07:08:09" the
    // hour starts at 11, the minute at 14 and the second at 17.
    if (text.size() == 19 && text.at(10) == QLatin1Char(' ') && text.at(13) == QLatin1Char(':')
        && text.at(16) == QLatin1Char(':')) {
        const QDate date = parseStoredDate(text.left(10));
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        if (date.isValid() && hour >= 0 && minute >= 0 && second >= 0) {
            const QTime time(hour, minute, second);
            // The time needs its own check: QDateTime replaces an invalid time by midnight when
            // the date is valid, so "2024-03-05 25:00:00" would otherwise read as the start of
            // that day.
            return time.isValid() ? QDateTime(date, time, Qt::LocalTime) : QDateTime();
        }
    }
    return QDateTime::fromString(text, kDateTimeFormat);
}

QDate dateAt(const QSqlQuery& query, int column)
{
    // A NULL column arrives as an empty text, fails the width test and ends as an invalid date,
    // the same state dateValue stores as NULL.
    return parseStoredDate(query.value(column).toString());
}

QDateTime dateTimeAt(const QSqlQuery& query, int column)
{
    return parseStoredDateTime(query.value(column).toString());
}

// ---------------------------------------------------------------------------
// Rows: the bound values of the insert statement (":v1", ":v2", ... in field
// order) and the reading of a select list in the same order.
// ---------------------------------------------------------------------------

QVariantList valuesOf(const DBOrganization& r)
{
    // The place in the list decides the placeholder: the Id, at index 0, becomes :v1, the one each
    // upsert's ON CONFLICT(Id) compares.
    return {uuidValue(r.Id), textValue(r.OrganizationName), textValue(r.ExternalSystemId)};
}

void readRow(const QSqlQuery& q, DBOrganization& r)
{
    r.Id = uuidAt(q, 0);
    r.OrganizationName = textAt(q, 1);
    r.ExternalSystemId = textAt(q, 2);
}

QVariantList valuesOf(const DBDeviceModel& r)
{
    return {uuidValue(r.Id), r.DeviceType, textValue(r.ModelName)};
}

void readRow(const QSqlQuery& q, DBDeviceModel& r)
{
    r.Id = uuidAt(q, 0);
    r.DeviceType = intAt(q, 1);
    r.ModelName = textAt(q, 2);
}

QVariantList valuesOf(const DBUserAccount& r)
{
    // OrganizationId is :v2, which the update branch of kInsertUserAccount leaves out: saving an
    // existing account again does not move it to another organization.
    return {uuidValue(r.Id),         uuidValue(r.OrganizationId), textValue(r.AccountName),
            r.AccountType,           textValue(r.FullName),       textValue(r.ExternalSystemId)};
}

void readRow(const QSqlQuery& q, DBUserAccount& r)
{
    r.Id = uuidAt(q, 0);
    r.OrganizationId = uuidAt(q, 1);
    r.AccountName = textAt(q, 2);
    r.AccountType = intAt(q, 3);
    r.FullName = textAt(q, 4);
    r.ExternalSystemId = textAt(q, 5);
}

QVariantList valuesOf(const DBOrganizationDivision& r)
{
    // As with accounts, the update branch does not set OrganizationId, so an existing division
    // stays with its organization.
    return {uuidValue(r.Id), uuidValue(r.OrganizationId), textValue(r.DivisionName),
            textValue(r.DivisionDescription), textValue(r.DivisionPhone)};
}

void readRow(const QSqlQuery& q, DBOrganizationDivision& r)
{
    r.Id = uuidAt(q, 0);
    r.OrganizationId = uuidAt(q, 1);
    r.DivisionName = textAt(q, 2);
    r.DivisionDescription = textAt(q, 3);
    r.DivisionPhone = textAt(q, 4);
}

QVariantList valuesOf(const DBDevice& r)
{
    return {uuidValue(r.Id),         uuidValue(r.OrganizationDivisionId), r.DeviceType,
            uuidValue(r.DeviceModelId), textValue(r.DeviceSerial),      textValue(r.DeviceDescription),
            r.DeviceState,           textValue(r.ExternalSystemId)};
}

void readRow(const QSqlQuery& q, DBDevice& r)
{
    r.Id = uuidAt(q, 0);
    r.OrganizationDivisionId = uuidAt(q, 1);
    r.DeviceType = intAt(q, 2);
    r.DeviceModelId = uuidAt(q, 3);
    r.DeviceSerial = textAt(q, 4);
    r.DeviceDescription = textAt(q, 5);
    r.DeviceState = intAt(q, 6);
    r.ExternalSystemId = textAt(q, 7);
}

QVariantList valuesOf(const DBPatient& r)
{
    // Placeholders count from 1 and columns from 0: BirthDate, the seventh value, is bound as :v7
    // and read back from column 6.
    return {uuidValue(r.Id),         textValue(r.Ident),      textValue(r.GivenName),
            textValue(r.FamilyName), textValue(r.MiddleName), textValue(r.FullName),
            dateValue(r.BirthDate),  r.Sex,                   r.Height,
            r.Weight,                textValue(r.Address),    textValue(r.Comments),
            textValue(r.Medication), textValue(r.ExternalSystemId)};
}

void readRow(const QSqlQuery& q, DBPatient& r)
{
    r.Id = uuidAt(q, 0);
    r.Ident = textAt(q, 1);
    r.GivenName = textAt(q, 2);
    r.FamilyName = textAt(q, 3);
    r.MiddleName = textAt(q, 4);
    r.FullName = textAt(q, 5);
    r.BirthDate = dateAt(q, 6);
    r.Sex = intAt(q, 7);
    r.Height = intAt(q, 8);
    r.Weight = intAt(q, 9);
    r.Address = textAt(q, 10);
    r.Comments = textAt(q, 11);
    r.Medication = textAt(q, 12);
    r.ExternalSystemId = textAt(q, 13);
}

QVariantList valuesOf(const DBMedicalRecord& r)
{
    // Cito and IsDiagnosticComplete are bound as plain numbers, not through flagValue, and read
    // with intAt, so values other than 0 and 1 survive.
    return {uuidValue(r.Id),        uuidValue(r.PatientId), uuidValue(r.OrganizationId),
            uuidValue(r.AuthorId),  dateTimeValue(r.Created), r.Cito,
            r.IsDiagnosticComplete, r.Priority,             textValue(r.Anamnesis),
            textValue(r.Comments),  textValue(r.ExternalSystemId)};
}

void readRow(const QSqlQuery& q, DBMedicalRecord& r)
{
    r.Id = uuidAt(q, 0);
    r.PatientId = uuidAt(q, 1);
    r.OrganizationId = uuidAt(q, 2);
    r.AuthorId = uuidAt(q, 3);
    r.Created = dateTimeAt(q, 4);
    r.Cito = intAt(q, 5);
    r.IsDiagnosticComplete = intAt(q, 6);
    r.Priority = intAt(q, 7);
    r.Anamnesis = textAt(q, 8);
    r.Comments = textAt(q, 9);
    r.ExternalSystemId = textAt(q, 10);
}

QVariantList valuesOf(const DBEcg& r)
{
    // StorageFileChecksum has to stay last: kInsertEcgWithoutFileChecksum knows just :v1 to :v20,
    // and the value count of upsert() cuts the list from its end. ImportedFileChecksum, :v20, is
    // written on insert only; the update branch keeps the stored one.
    return {uuidValue(r.Id),
            uuidValue(r.OrganizationId),
            uuidValue(r.MedicalRecordId),
            uuidValue(r.DeviceId),
            uuidValue(r.AuthorId),
            // The one key stored as NULL when null: an ECG need not have an owner.
            r.CurrentOwnerId.isNull() ? nullText() : uuidValue(r.CurrentOwnerId),
            textValue(r.Ident),
            dateTimeValue(r.Acquired),
            dateTimeValue(r.Received),
            dateTimeValue(r.LastAssigned),
            static_cast<int>(r.CableType),
            static_cast<int>(r.LeadSystem),
            flagValue(r.HasRheography),
            flagValue(r.HasPacemaker),
            flagValue(r.HasBreaks),
            dateTimeValue(r.DiagnosisCompletion),
            textValue(r.OriginalFileName),
            textValue(r.StorageFilePath),
            textValue(r.ExternalSystemId),
            textValue(r.ImportedFileChecksum),
            textValue(r.StorageFileChecksum)};
}

void readRow(const QSqlQuery& q, DBEcg& r)
{
    r.Id = uuidAt(q, 0);
    r.OrganizationId = uuidAt(q, 1);
    r.MedicalRecordId = uuidAt(q, 2);
    r.DeviceId = uuidAt(q, 3);
    r.AuthorId = uuidAt(q, 4);
    r.CurrentOwnerId = uuidAt(q, 5);
    r.Ident = textAt(q, 6);
    r.Acquired = dateTimeAt(q, 7);
    r.Received = dateTimeAt(q, 8);
    r.LastAssigned = dateTimeAt(q, 9);
    // The enumerators' numbers are part of the stored form: renumbering either enum would change
    // the meaning of rows already written.
    r.CableType = static_cast<ECGCableTypes>(intAt(q, 10));
    r.LeadSystem = static_cast<ECGLeadSystems>(intAt(q, 11));
    r.HasRheography = flagAt(q, 12);
    r.HasPacemaker = flagAt(q, 13);
    r.HasBreaks = flagAt(q, 14);
    r.DiagnosisCompletion = dateTimeAt(q, 15);
    r.OriginalFileName = textAt(q, 16);
    r.StorageFilePath = textAt(q, 17);
    r.ExternalSystemId = textAt(q, 18);
    r.ImportedFileChecksum = textAt(q, 19);
    // Column 20 exists in every file, since ecgSelect puts NULL in its place where the table lacks
    // it; the digest then reads as empty.
    r.StorageFileChecksum = textAt(q, 20);
}

QVariantList valuesOf(const DBEcgDiagnosis& r)
{
    // On an existing Id only Written and Diagnosis are updated; the ECG and the author stay as
    // first stored.
    return {uuidValue(r.Id), uuidValue(r.EcgId), uuidValue(r.AuthorId), dateTimeValue(r.Written),
            textValue(r.Diagnosis)};
}

void readRow(const QSqlQuery& q, DBEcgDiagnosis& r)
{
    r.Id = uuidAt(q, 0);
    r.EcgId = uuidAt(q, 1);
    r.AuthorId = uuidAt(q, 2);
    r.Written = dateTimeAt(q, 3);
    r.Diagnosis = textAt(q, 4);
}

QVariantList valuesOf(const DBImapMailBox& r)
{
    return {uuidValue(r.Id), textValue(r.Domain), textValue(r.MailBox)};
}

void readRow(const QSqlQuery& q, DBImapMailBox& r)
{
    r.Id = uuidAt(q, 0);
    r.Domain = textAt(q, 1);
    r.MailBox = textAt(q, 2);
}

QVariantList valuesOf(const DBImapMailMessage& r)
{
    // For a message already stored, only Processed (:v8) is updated; the other values matter for
    // the first insert alone.
    return {uuidValue(r.Id),       uuidValue(r.MailBoxFromId), uuidValue(r.MailBoxToId),
            r.MessageUidValidity,  r.MessageUid,               dateTimeValue(r.Received),
            textValue(r.Subject),  r.Processed};
}

void readRow(const QSqlQuery& q, DBImapMailMessage& r)
{
    r.Id = uuidAt(q, 0);
    r.MailBoxFromId = uuidAt(q, 1);
    r.MailBoxToId = uuidAt(q, 2);
    r.MessageUidValidity = intAt(q, 3);
    r.MessageUid = intAt(q, 4);
    r.Received = dateTimeAt(q, 5);
    r.Subject = textAt(q, 6);
    r.Processed = intAt(q, 7);
}

QString nameKey(const QString& text)
{
    // Handing back the text itself keeps a null string null, so textValue still stores it as NULL.
    if (!text.contains(QChar(0)))
        return text;
    QString cleaned = text;
    cleaned.remove(QChar(0));
    return cleaned;
}

// upsert() calls these on its own copy before valuesOf, so the caller gets back the name as
// stored. Row types without an overload here fall to the header's empty template.
void cleanNameKeys(DBOrganization& r) { r.OrganizationName = nameKey(r.OrganizationName); }
void cleanNameKeys(DBDeviceModel& r) { r.ModelName = nameKey(r.ModelName); }
void cleanNameKeys(DBUserAccount& r) { r.AccountName = nameKey(r.AccountName); }
void cleanNameKeys(DBOrganizationDivision& r) { r.DivisionName = nameKey(r.DivisionName); }
void cleanNameKeys(DBDevice& r) { r.DeviceSerial = nameKey(r.DeviceSerial); }
void cleanNameKeys(DBPatient& r) { r.Ident = nameKey(r.Ident); }
void cleanNameKeys(DBImapMailBox& r)
{
    r.Domain = nameKey(r.Domain);
    r.MailBox = nameKey(r.MailBox);
}

void bindInOrder(QSqlQuery& query, const QVariantList& values)
{
    // Runs after prepare(). Binding goes by name, so a placeholder that stands in both the VALUES
    // list and the update branch gets its value in both places.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(QStringLiteral(":v%1").arg(i + 1), values.at(i), QSql::In);
}

} // namespace sqliteservice
