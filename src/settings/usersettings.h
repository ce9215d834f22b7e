/*
 * Groups five independent sections into one value that is copied, loaded and saved as a whole.
 * UserSettingsManager reads and writes each section separately, so a section added here also needs
 * a read and a write method there.
 */
#pragma once

#include "model/devicefilterstate.h"
#include "settings/ecgpreferencesettings.h"
#include "settings/ecgrecordsettings.h"
#include "settings/ecgthermalprintersettings.h"
#include "settings/uisettings.h"

#include <QMetaType>

// The settings of one account, in five sections. Callers take a copy, change
// a section and hand the whole value back to the user settings manager.
class UserSettings
{
public:
    // Each section starts with the defaults of its own type.
    UserSettings() = default;
    UserSettings(const ECGPreferenceSettings& ecgPreferences, const ECGThermalPrinterSettings& thermalPrinter,
                 const DeviceFilterState& deviceFilterState, const ECGRecordSettings& recordSettings,
                 const UISettings& uiSettings);

    // The getters return copies. Changing the returned section has no effect on this object until
    // it is passed to the matching setter.
    ECGPreferenceSettings ecgPreferenceSettings() const { return m_ecgPreferences; }
    void setECGPreferenceSettings(const ECGPreferenceSettings& settings) { m_ecgPreferences = settings; }
    ECGThermalPrinterSettings ecgThermalPrinterSettings() const { return m_thermalPrinter; }
    void setECGThermalPrinterSettings(const ECGThermalPrinterSettings& settings)
    {
        m_thermalPrinter = settings;
    }
    DeviceFilterState deviceFilterState() const { return m_deviceFilterState; }
    void setDeviceFilterState(const DeviceFilterState& state) { m_deviceFilterState = state; }
    ECGRecordSettings ecgRecordSettings() const { return m_recordSettings; }
    void setECGRecordSettings(const ECGRecordSettings& settings) { m_recordSettings = settings; }
    UISettings uiSettings() const { return m_uiSettings; }
    void setUISettings(const UISettings& settings) { m_uiSettings = settings; }

private:
    ECGPreferenceSettings m_ecgPreferences;
    ECGThermalPrinterSettings m_thermalPrinter;
    DeviceFilterState m_deviceFilterState;
    ECGRecordSettings m_recordSettings;
    UISettings m_uiSettings;
};

// Lets the whole value be held in a QVariant.
Q_DECLARE_METATYPE(UserSettings)
