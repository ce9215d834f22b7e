/*
 * A plain value type for an account: four independent fields, which the setters overwrite without
 * checking them or notifying anyone.
 */
#include "settings/vieweruseraccount.h"


// Must stay a well-formed UUID: QUuid turns text it cannot parse into a null UUID.
const char* const ViewerUserAccount::kDefaultAccountIdent = "e2f44246-110e-4702-860d-73ead7c71eb4";

// Storage location stays empty and m_valid keeps its in-class false, so isValid() answers false
// for the built-in account.
ViewerUserAccount::ViewerUserAccount()
    : m_accountName(QStringLiteral("Неизвестный"))
    , m_accountIdent(QUuid(QLatin1String(kDefaultAccountIdent)))
{
}

ViewerUserAccount::ViewerUserAccount(const QString& accountName, const QString& storageLocation,
                                     const QUuid& accountIdent, bool valid)
    : m_accountName(accountName)
    , m_storageLocation(storageLocation)
    , m_accountIdent(accountIdent)
    , m_valid(valid)
{
}

QString ViewerUserAccount::accountName() const
{
    return m_accountName;
}

void ViewerUserAccount::setAccountName(const QString& accountName)
{
    m_accountName = accountName;
}

QString ViewerUserAccount::storageLocation() const
{
    return m_storageLocation;
}

void ViewerUserAccount::setStorageLocation(const QString& storageLocation)
{
    m_storageLocation = storageLocation;
}

QUuid ViewerUserAccount::accountIdent() const
{
    return m_accountIdent;
}

void ViewerUserAccount::setAccountIdent(const QUuid& accountIdent)
{
    m_accountIdent = accountIdent;
}

// Reports the stored flag only; it is not derived from the UUID or name.
bool ViewerUserAccount::isValid() const
{
    return m_valid;
}

void ViewerUserAccount::setValid(bool valid)
{
    m_valid = valid;
}
