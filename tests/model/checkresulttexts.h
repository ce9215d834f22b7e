#pragma once

// The messages and codes of a comparison result, in order, for assertions.

#include "model/documentcheckresult.h"

#include <QList>
#include <QStringList>

inline QStringList messages(const DocumentCheckResult& result)
{
    QStringList list;
    for (const DocumentCheckError& e : result.errors())
        list << e.message();
    return list;
}

inline QList<int> codes(const DocumentCheckResult& result)
{
    QList<int> list;
    for (const DocumentCheckError& e : result.errors())
        list << e.code();
    return list;
}
