#pragma once

#include <QString>

class QTranslator;
class UserSettingsManager;

// The one translator of the interface: ":/viewer_" + language + ".qm", the
// language read from the current user settings ("ru" until an account's
// settings are loaded). Installed into the application when its file loads;
// a missing or unloadable file leaves none installed, so the Russian source
// texts show.
class InterfaceTranslator
{
public:
    static QString translationPath(const QString& language);

    // The process-lifetime translator, created on the first call as a child of
    // the application object.
    static QTranslator* translator();

    // At start-up: writes "a translation module exists!\n" when the file of the
    // current language exists, loads it and installs the translator when the
    // load succeeds. Returns whether it is installed. `settings` null:
    // UserSettingsManager::instance().
    static bool load(UserSettingsManager* settings = nullptr);

    // Removes the translator, loads the file of the current language again
    // and installs it again only when the load succeeds; no debug line.
    static bool reload(UserSettingsManager* settings = nullptr);

    // Reloads on every announcement of the settings (direct connection, in the
    // settings manager's thread, with the manager as context).
    static void followSettings(UserSettingsManager* settings = nullptr);
};
