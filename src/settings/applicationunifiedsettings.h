#pragma once

#include "settings/globalsettings.h"
#include "settings/usersettings.h"

// The machine-wide and the account settings side by side.
class ApplicationUnifiedSettings
{
public:
    ApplicationUnifiedSettings() = default;
    // The global part copied, the user part default.
    explicit ApplicationUnifiedSettings(const GlobalSettings& globalSettings);

    GlobalSettings globalSettings;
    UserSettings userSettings;
};
