#pragma once

#include "database/ecgdbmetadata.h"

#include <QList>
#include <QMetaType>

// The data of a completed list request: the rows and the number of matching
// records.
template <typename T>
class DBListResult
{
public:
    DBListResult() = default;
    DBListResult(const QList<T>& list, int recordCount)
        : m_list(list)
        , m_recordCount(recordCount)
    { }

    QList<T> list() const { return m_list; }
    int recordCount() const { return m_recordCount; }
    void setList(const QList<T>& list) { m_list = list; }
    void setRecordCount(int recordCount) { m_recordCount = recordCount; }

private:
    QList<T> m_list;
    int m_recordCount = 0;
};

Q_DECLARE_METATYPE(DBListResult<ECGDBMetadata>)
