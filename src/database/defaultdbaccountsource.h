#pragma once

#include "database/dbauthenticatedaccountsource.h"

// The process-wide account source the local storage is built over: the
// built-in organisation and user of DBAuthenticatedAccountSource.
class DefaultDBAccountSource : public DBAuthenticatedAccountSource
{
    Q_OBJECT
public:
    explicit DefaultDBAccountSource(QObject* parent = nullptr);

    // Created on the first call without a parent and kept; the shut-down of
    // the storage deletes it.
    static DefaultDBAccountSource* Instance();

    DBOrganization getCurrentOrganization() const override;
    DBUserAccount getCurrentUserAccount() const override;
};
