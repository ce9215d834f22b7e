#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// A WHERE condition and the values its placeholders are bound to (names with
// the colon). Every value stays in the map; none is written into the text.
class SQLBuiltConditions
{
public:
    SQLBuiltConditions() = default;
    SQLBuiltConditions(const QString& condition, const QMap<QString, QVariant>& queryParameters);

    QString condition() const { return m_condition; }
    QMap<QString, QVariant> queryParameters() const { return m_queryParameters; }

private:
    QString m_condition;
    QMap<QString, QVariant> m_queryParameters;
};
