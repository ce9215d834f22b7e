/*
 * Assembles one account's settings from five sections. Each is copied in as it is, and none is
 * checked against another.
 */
#include "settings/usersettings.h"

UserSettings::UserSettings(const ECGPreferenceSettings& ecgPreferences,
                           const ECGThermalPrinterSettings& thermalPrinter,
                           const DeviceFilterState& deviceFilterState,
                           const ECGRecordSettings& recordSettings, const UISettings& uiSettings)
    : m_ecgPreferences(ecgPreferences)
    , m_thermalPrinter(thermalPrinter)
    , m_deviceFilterState(deviceFilterState)
    , m_recordSettings(recordSettings)
    , m_uiSettings(uiSettings)
{
}
