/*
 * Copies the given settings into the member that the parameter shadows.
 */
#include "settings/applicationunifiedsettings.h"

ApplicationUnifiedSettings::ApplicationUnifiedSettings(const GlobalSettings& globalSettings)
    : globalSettings(globalSettings)
{
}
