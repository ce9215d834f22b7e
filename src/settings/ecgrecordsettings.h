#pragma once

#include "settings/recorddurationmode.h"

#include <QMetaType>

// How a recording is taken: how many seconds already in the live buffer start
// the record, and when the recording ends.
class ECGRecordSettings
{
public:
    ECGRecordSettings() = default;
    ECGRecordSettings(int readAhead, RecordDurationMode recordDuration);

    int readAhead() const { return m_readAhead; }
    void setReadAhead(int seconds) { m_readAhead = seconds; }
    RecordDurationMode recordDurationMode() const { return m_recordDuration; }
    void setRecordDuration(RecordDurationMode mode) { m_recordDuration = mode; }

private:
    int m_readAhead = 1;
    RecordDurationMode m_recordDuration = RecordDurationMode::Duration3Sec;
};

Q_DECLARE_METATYPE(ECGRecordSettings)
