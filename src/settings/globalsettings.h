/*
 * Bundles two settings values into one that is copied as a whole, so a caller holding a copy has
 * both parts from the same moment. The getters return copies too: to change one part, take it,
 * alter it and pass it back through its setter.
 */
#pragma once

#include "settings/localdbstoragesettings.h"
#include "settings/screenresolutionsettings.h"

#include <QMetaType>

// The machine-wide settings: screen resolution and database directory.
class GlobalSettings
{
public:
    GlobalSettings() = default;
    GlobalSettings(const ScreenResolutionSettings& screenResolution,
                   const LocalDBStorageSettings& localDBStorage);

    ScreenResolutionSettings screenResolutionSettings() const { return m_screenResolution; }
    void setScreenResolutionSettings(const ScreenResolutionSettings& settings)
    {
        m_screenResolution = settings;
    }
    LocalDBStorageSettings localDBStorageSettings() const { return m_localDBStorage; }
    void setDBStorageSettings(const LocalDBStorageSettings& settings) { m_localDBStorage = settings; }

private:
    ScreenResolutionSettings m_screenResolution;
    LocalDBStorageSettings m_localDBStorage;
};

Q_DECLARE_METATYPE(GlobalSettings)
