#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

// The signed-in account. Its UUID names the account's settings directory.
// The default value is the built-in local account.
class ViewerUserAccount
{
public:
    // The text of the built-in account's UUID.
    static const char* const kDefaultAccountIdent; // "e2f44246-110e-4702-860d-73ead7c71eb4"

    ViewerUserAccount();
    ViewerUserAccount(const QString& accountName, const QString& storageLocation,
                      const QUuid& accountIdent, bool valid);

    QString accountName() const;
    void setAccountName(const QString& accountName);

    QString storageLocation() const;
    void setStorageLocation(const QString& storageLocation);

    QUuid accountIdent() const;
    void setAccountIdent(const QUuid& accountIdent);

    bool isValid() const;
    void setValid(bool valid);

private:
    QString m_accountName;
    QString m_storageLocation;
    QUuid m_accountIdent;
    bool m_valid = false;
};

Q_DECLARE_METATYPE(ViewerUserAccount)
