#pragma once

#include "database/dbfiltertype.h"

#include <QMetaType>
#include <QString>

// The filter input of one column of the database browser: the column, the
// kind of input and the hint a text input shows while it is empty.
class DBFilterDescriptor
{
public:
    DBFilterDescriptor() = default;
    DBFilterDescriptor(int column, DBFilterType filterType, const QString& description);

    // -1 when unset.
    int column() const { return m_column; }
    DBFilterType filterType() const { return m_filterType; }
    QString description() const { return m_description; }

private:
    int m_column = -1;
    DBFilterType m_filterType = DBFilterType::None;
    QString m_description;
};

Q_DECLARE_METATYPE(DBFilterDescriptor)
