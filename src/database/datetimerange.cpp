/*
 * Keeps two date-times as given; a reversed pair still passes isValid().
 */
#include "database/datetimerange.h"

DateTimeRange::DateTimeRange(const QDateTime& from, const QDateTime& to)
    : m_from(from)
    , m_to(to)
{
}

bool DateTimeRange::isValid() const
{
    return m_from.isValid() && m_to.isValid();
}
