/*
 * Builds the organisation and user rows from two constant Ids, without touching a database.
 */
#include "database/dbauthenticatedaccountsource.h"

namespace {

// QUuid parses this text with its braces; a malformed edit would yield a null Id without any
// error.
const char* const kOrganizationId = "{dd364303-91a5-41d8-8ea4-d246584200f5}";
const char* const kUserAccountId = "{dc793c2e-3083-4100-9b54-c448f486d97f}";

} // namespace

DBAuthenticatedAccountSource::DBAuthenticatedAccountSource(QObject* parent)
    : QObject(parent)
{
}

DBOrganization DBAuthenticatedAccountSource::getCurrentOrganization() const
{
    DBOrganization organization;
    organization.Id = QUuid(QString::fromLatin1(kOrganizationId));
    organization.OrganizationName = QStringLiteral("Локальный ПК");
    organization.ExternalSystemId = QStringLiteral("");
    return organization;
}

DBUserAccount DBAuthenticatedAccountSource::getCurrentUserAccount() const
{
    DBUserAccount account;
    account.Id = QUuid(QString::fromLatin1(kUserAccountId));
    // The same constant as the organisation's Id, so this field equals
    // getCurrentOrganization().Id; the two must change together.
    account.OrganizationId = QUuid(QString::fromLatin1(kOrganizationId));
    account.AccountName = QStringLiteral("local");
    account.AccountType = 0;
    account.FullName = QStringLiteral("Локальный пользователь");
    account.ExternalSystemId = QStringLiteral("");
    return account;
}
