#pragma once

#include <QString>
#include <QVector>

// The eleven tables of the local database, in the order they are created:
// every referenced table comes before the tables that refer to it. The
// statements are a stored format that existing database files depend on;
// they carry no version and are never altered.
class DatabaseSchema
{
public:
    struct Table {
        QString name;
        QString createStatement;
        // The log line written when the statement fails, before the error.
        QString failureText;
    };

    static const QVector<Table>& tables();
};
