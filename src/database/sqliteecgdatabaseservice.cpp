#include "database/sqliteecgdatabaseservice.h"

#include <QDate>
#include <QDateTime>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A tristate binds 1 only for Yes; No and any unknown value bind 0.
int tristateValue(TristateType value)
{
    return value == TristateType::Yes ? 1 : 0;
}

class ConditionBuilder
{
public:
    void add(const char* clause, const char* placeholder, const QVariant& value)
    {
        m_condition += QLatin1String(clause);
        m_parameters.insert(QLatin1String(placeholder), value);
    }
    SQLBuiltConditions result() const { return SQLBuiltConditions(m_condition, m_parameters); }

private:
    QString m_condition = QStringLiteral(" (1 = 1) ");
    QMap<QString, QVariant> m_parameters;
};

} // namespace

SQLiteECGDatabaseService::SQLiteECGDatabaseService(GlobalSettingsManager* settings,
                                                   QObject* parent)
    : ECGDatabaseService(parent)
    , m_settings(settings)
{
}

SQLBuiltConditions SQLiteECGDatabaseService::buildSearchCriteria(
    const ECGFullSearchCriteria& criteria)
{
    ConditionBuilder builder;

    // Substring matches lower both sides with the connection's Unicode lower()
    // and put the percent signs around the bound text inside SQL; a percent
    // sign or underscore typed by the user keeps its LIKE meaning. Texts are
    // not trimmed: a blank is a criterion too.
    const PatientDBSearchCriteria patient = criteria.patientSearchCriteria();
    if (!patient.familyName().isEmpty())
        builder.add(" AND (lower(a4.FamilyName) LIKE '%' || lower(:pfname) || '%' ) ", ":pfname",
                    patient.familyName());
    if (!patient.givenName().isEmpty())
        builder.add(" AND (lower(a4.GivenName) LIKE '%' || lower(:pgname) || '%' ) ", ":pgname",
                    patient.givenName());
    if (!patient.middleName().isEmpty())
        builder.add(" AND (lower(a4.MiddleName) LIKE '%' || lower(:pmname) || '%' ) ", ":pmname",
                    patient.middleName());
    if (patient.birthDate().isValid())
        builder.add(" AND (a4.BirthDate = :pbdate) ", ":pbdate",
                    patient.birthDate().toString(kDateFormat));
    if (!patient.ident().isEmpty())
        builder.add(" AND (lower(a4.Ident) LIKE '%' || lower(:pident) || '%' ) ", ":pident",
                    patient.ident());

    const ECGDBSearchCriteria ecg = criteria.ecgSearchCriteria();
    if (!ecg.ident().isEmpty())
        builder.add(" AND (a1.Ident = :eident) ", ":eident", ecg.ident());
    // Each end of the range by itself; the stored text has the same fixed
    // width, so text order is time order, whole seconds, both ends inclusive.
    const DateTimeRange received = ecg.received();
    if (received.from().isValid())
        builder.add(" AND (a1.Received >= :ecgrecvmin) ", ":ecgrecvmin",
                    received.from().toString(kDateTimeFormat));
    if (received.to().isValid())
        builder.add(" AND (a1.Received <= :ecgrecvmax) ", ":ecgrecvmax",
                    received.to().toString(kDateTimeFormat));
    if (ecg.cableType() != ECGCableTypes::NotGiven)
        builder.add(" AND (a1.CableType = :cbltp) ", ":cbltp", static_cast<int>(ecg.cableType()));
    if (ecg.leadSystem() != ECGLeadSystems::Unknown)
        builder.add(" AND (a1.LeadSystem = :lstp) ", ":lstp", static_cast<int>(ecg.leadSystem()));
    if (ecg.hasRheo() != TristateType::Any)
        builder.add(" AND (a1.HasRheography = :hasrheo) ", ":hasrheo", tristateValue(ecg.hasRheo()));
    if (ecg.hasPM() != TristateType::Any)
        builder.add(" AND (a1.HasPacemaker = :haspm) ", ":haspm", tristateValue(ecg.hasPM()));
    if (ecg.hasBreaks() != TristateType::Any)
        builder.add(" AND (a1.HasBreaks = :hasbrk) ", ":hasbrk", tristateValue(ecg.hasBreaks()));

    UserDBSearchCriteria user = criteria.userSearchCriteria();
    if (!user.login().isEmpty())
        builder.add(" AND (lower(a5.AccountName) LIKE '%' || lower(:alogin) || '%' ) ", ":alogin",
                    user.login());
    if (!user.id().isNull())
        builder.add(" AND ( a1.AuthorId = :aid ) ", ":aid", user.id().toString());

    const DeviceDBSearchCriteria device = criteria.deviceSearchCriteria();
    if (!device.serial().isEmpty())
        builder.add(" AND (lower(a3.DeviceSerial) LIKE '%' || lower(:serial) || '%' ) ", ":serial",
                    device.serial());
    if (!device.id().isNull())
        builder.add(" AND ( a1.DeviceId = :devid ) ", ":devid", device.id().toString());

    return builder.result();
}

QString SQLiteECGDatabaseService::buildMetaDataFieldList()
{
    return QStringLiteral(
        " a1.OrganizationId AS OrganizationId,  a1.Id AS EcgId,  a1.MedicalRecordId AS "
        "MedicalRecordId,  a2.PatientId AS PatientId,  a1.AuthorId AS AuthorId,  a1.DeviceId AS "
        "DeviceId,  a1.Ident AS EcgIdent,  COALESCE(a4.FamilyName,'') || ' ' || "
        "COALESCE(a4.GivenName,'') || ' ' || COALESCE(a4.MiddleName,'') AS PatientName,  "
        "a1.Received AS EcgReceived,  a4.BirthDate AS BirthDate,  a5.FullName AS AuthorName,  "
        "a4.Ident AS PatientIdent,  a3.DeviceSerial AS DeviceSerial ");
}

QString SQLiteECGDatabaseService::buildMetaDataSourceQuery()
{
    return QStringLiteral(
        "Ecg AS a1 LEFT JOIN MedicalRecord AS a2 ON (a1.MedicalRecordId = a2.Id) LEFT JOIN Device "
        "AS a3 ON (a1.DeviceId = a3.Id) LEFT JOIN Patient AS a4 ON (a2.PatientId = a4.Id) LEFT "
        "JOIN UserAccount AS a5 ON (a1.AuthorId = a5.Id) ");
}
