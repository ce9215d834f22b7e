#pragma once

#include "database/dborganization.h"
#include "database/dbuseraccount.h"

#include <QObject>

// Names the organisation and the user a stored record belongs to. There is
// no login: the answer is one fixed organisation (the local computer) and
// one fixed user of it, the same Ids on every installation. A new row value
// is built at every call; the object holds no state.
class DBAuthenticatedAccountSource : public QObject
{
    Q_OBJECT
public:
    explicit DBAuthenticatedAccountSource(QObject* parent = nullptr);

    virtual DBOrganization getCurrentOrganization() const;
    virtual DBUserAccount getCurrentUserAccount() const;
};
