#pragma once

#include <QMetaType>

#include <cstdint>

// How long a recording runs. N seconds of samples count from the first sample
// of the record, the read-ahead seconds included. The enumerator names are
// also the texts stored in the per-account settings file.
enum class RecordDurationMode : std::int32_t {
    Duration3Sec = 0,
    Duration8Sec = 1,
    Duration10Sec = 2,
    Duration16Sec = 3,
    Duration24Sec = 4,
    Duration4RR = 5,          // four complete RR intervals
    DurationUnrestricted = 6, // until the user stops it
};

Q_DECLARE_METATYPE(RecordDurationMode)
