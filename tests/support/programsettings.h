#pragma once

#include "settings/ecgrecordsettings.h"
#include "settings/globalsettings.h"
#include "settings/globalsettingsmanager.h"
#include "settings/recorddurationmode.h"
#include "settings/usersettings.h"
#include "settings/usersettingsmanager.h"

#include <functional>

// Settings a test of the whole program stores before or right after its
// start-up. Header-only, for the program's tests and benchmarks.
namespace programsettings {

// Stores a finished screen calibration (and whatever `adjust` changes
// besides) in the settings file of the current path root, so the program
// offers no calibration when it starts there.
inline void storeCalibratedScreen(const std::function<void(GlobalSettings&)>& adjust = {})
{
    GlobalSettingsManager settings;
    settings.loadGlobalSettings();
    GlobalSettings values = settings.globalSettings();
    ScreenResolutionSettings resolution = values.screenResolutionSettings();
    resolution.completeCalibration();
    values.setScreenResolutionSettings(resolution);
    if (adjust)
        adjust(values);
    settings.setGlobalSettings(values);
}

// Sets the running program's record duration and read-ahead.
inline void useRecordSettings(RecordDurationMode duration, int readAhead)
{
    UserSettingsManager* users = UserSettingsManager::instance();
    UserSettings settings = users->userSettings();
    ECGRecordSettings record = settings.ecgRecordSettings();
    record.setRecordDuration(duration);
    record.setReadAhead(readAhead);
    settings.setECGRecordSettings(record);
    users->setUserSettings(settings);
}

} // namespace programsettings
