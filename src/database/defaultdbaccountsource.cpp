/*
 * Forwards both queries to the base class and supplies one shared instance.
 */
#include "database/defaultdbaccountsource.h"

DefaultDBAccountSource::DefaultDBAccountSource(QObject* parent)
    : DBAuthenticatedAccountSource(parent)
{
}

DefaultDBAccountSource* DefaultDBAccountSource::Instance()
{
    // Initialised once, even with concurrent first calls. The pointer is never reset, so
    // Instance() must not be used after the object is deleted.
    static DefaultDBAccountSource* const instance = new DefaultDBAccountSource();
    return instance;
}

DBOrganization DefaultDBAccountSource::getCurrentOrganization() const
{
    return DBAuthenticatedAccountSource::getCurrentOrganization();
}

DBUserAccount DefaultDBAccountSource::getCurrentUserAccount() const
{
    return DBAuthenticatedAccountSource::getCurrentUserAccount();
}
