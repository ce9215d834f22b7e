#pragma once

#include <QString>

class QTranslator;
class UserSettingsManager;

// The one translator of the interface: ":/viewer_" + language + ".qm", the
// language read from the current user settings ("ru" until an account's
// settings are loaded). Installed into the application when its file loads;
// a missing or unloadable file leaves none installed, so the Russian source
// texts show. Beside it a second translator carries Qt's own texts (standard
// buttons, file dialogs) in the same language, read from Qt's translation
// folder (Debian's qttranslations5-l10n); without that file Qt's English
// shows. The default locale, which dates and numbers of the interface
// follow, is the interface language's (Russian while the source texts show).
class InterfaceTranslator
{
public:
    static QString translationPath(const QString& language);
    // Qt's catalogue of the language: "qt_" + language in Qt's translation
    // folder (the file may be missing).
    static QString qtTranslationPath(const QString& language);

    // The process-lifetime translators, created on the first call as
    // children of the application object.
    static QTranslator* translator();
    static QTranslator* qtTranslator();

    // At start-up: writes "a translation module exists!\n" when the file of the
    // current language exists, loads it and installs the translator when the
    // load succeeds, and does the same, without the line, for Qt's own
    // catalogue. Returns whether the program's translator is installed. `settings` null:
    // UserSettingsManager::instance().
    static bool load(UserSettingsManager* settings = nullptr);

    // Removes the translators, loads the files of the current language again
    // and installs each again only when its load succeeds; no debug line.
    static bool reload(UserSettingsManager* settings = nullptr);

    // Reloads on an announcement of the settings that names another language
    // than the one last loaded (direct connection, in the settings manager's
    // thread, with the manager as context); any other announcement loads
    // nothing, keeps the default locale and sends no language change.
    static void followSettings(UserSettingsManager* settings = nullptr);
};
