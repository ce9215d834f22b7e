#pragma once

#include <QString>

// The forms in which the window writes a record's dates (the database
// browser's cells, the session block, the names of records): the short form
// of the current locale with the whole year.
class RecordDateFormat
{
public:
    // The short date and date-time forms of the current locale with a
    // four-digit year.
    static QString date();
    static QString dateTime();

    // Turns every two-digit year of a QDateTime format into a four-digit
    // one; quoted literal text stays as it is.
    static QString withWholeYear(const QString& format);
};
