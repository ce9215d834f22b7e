/*
 * Stores a column's filter settings as given; the column number is not checked.
 */
#include "database/dbfilterdescriptor.h"

DBFilterDescriptor::DBFilterDescriptor(
    int column, DBFilterType filterType, const QString& description)
    : m_column(column)
    , m_filterType(filterType)
    , m_description(description)
{ }
