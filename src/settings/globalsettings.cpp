/*
 * Builds the value from its two parts, copying each in without a check.
 */
#include "settings/globalsettings.h"

GlobalSettings::GlobalSettings(const ScreenResolutionSettings& screenResolution,
                               const LocalDBStorageSettings& localDBStorage)
    : m_screenResolution(screenResolution)
    , m_localDBStorage(localDBStorage)
{
}
