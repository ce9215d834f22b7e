/*
 * Stores the read-ahead seconds and duration mode as given, unchecked.
 */
#include "settings/ecgrecordsettings.h"

ECGRecordSettings::ECGRecordSettings(int readAhead, RecordDurationMode recordDuration)
    : m_readAhead(readAhead)
    , m_recordDuration(recordDuration)
{
}
