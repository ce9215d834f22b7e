#pragma once

#include <QMetaType>

#include <cstdint>

// The kind of filter input a column of the database browser offers.
enum class DBFilterType : std::uint8_t {
    None = 0,
    // One line of text.
    Text = 1,
    // A date.
    Date = 2,
    // A range of date-times (from and to).
    DateTimeRange = 3,
};

Q_DECLARE_METATYPE(DBFilterType)
