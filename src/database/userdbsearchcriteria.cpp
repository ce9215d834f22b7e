/*
 * Stores both search values exactly as given, without checking or trimming.
 */
#include "database/userdbsearchcriteria.h"

UserDBSearchCriteria::UserDBSearchCriteria(const QString& login, const QUuid& id)
    : m_login(login)
    , m_id(id)
{
}
