/*
 * Keeps both search values as given, neither trimmed nor checked.
 */
#include "database/devicedbsearchcriteria.h"

DeviceDBSearchCriteria::DeviceDBSearchCriteria(const QString& serial, const QUuid& id)
    : m_serial(serial)
    , m_id(id)
{
}
