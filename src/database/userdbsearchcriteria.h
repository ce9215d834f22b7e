#pragma once

#include <QString>
#include <QUuid>

// The author part of a database search: part of the author account's name
// (any case; empty means any) and the author account's Id (null means any).
class UserDBSearchCriteria
{
public:
    UserDBSearchCriteria() = default;
    UserDBSearchCriteria(const QString& login, const QUuid& id);

    // Not const, as the dialogs that use them have always called them.
    QString login() { return m_login; }
    QUuid id() { return m_id; }
    void setLogin(const QString& login) { m_login = login; }
    void setId(const QUuid& id) { m_id = id; }

private:
    QString m_login;
    QUuid m_id;
};
