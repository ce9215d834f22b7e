/*
 * Stores a condition text and its placeholder values together, without checking them.
 */
#include "database/sqlbuiltconditions.h"

SQLBuiltConditions::SQLBuiltConditions(const QString& condition,
                                       const QMap<QString, QVariant>& queryParameters)
    : m_condition(condition)
    , m_queryParameters(queryParameters)
{
}
