#include "app/interfacetranslator.h"

#include "settings/usersettingsmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

UserSettingsManager* settingsOrDefault(UserSettingsManager* settings)
{
    return settings ? settings : UserSettingsManager::instance();
}

QString currentLanguage(UserSettingsManager* settings)
{
    return settingsOrDefault(settings)->userSettings().uiSettings().language();
}

QTranslator* makeTranslator()
{
    return new QTranslator(QCoreApplication::instance());
}

// The language whose catalogues were last loaded (or tried), so that a
// settings change that keeps it costs nothing.
QString& loadedLanguage()
{
    static QString language;
    return language;
}

bool loadAndInstall(QTranslator* translator, const QString& path)
{
    if (!translator->load(path))
        return false;
    QCoreApplication::installTranslator(translator);
    return true;
}

// Loads both catalogues of the language. The default locale changes before
// the translators are installed, so that every text set again on the
// language change reads its dates in the new language.
bool loadLanguage(const QString& language)
{
    loadedLanguage() = language;
    QTranslator* translator = InterfaceTranslator::translator();
    const bool loaded = translator->load(InterfaceTranslator::translationPath(language));
    QLocale::setDefault(loaded ? QLocale(language) : QLocale(QLocale::Russian, QLocale::Russia));
    if (!loaded)
        return false;
    // Qt's own texts follow only a language the program speaks.
    loadAndInstall(InterfaceTranslator::qtTranslator(), InterfaceTranslator::qtTranslationPath(language));
    // The Russian file translates nothing (Russian is the source language):
    // the application takes it all the same but answers false.
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace

QString InterfaceTranslator::translationPath(const QString& language)
{
    return QStringLiteral(":/viewer_") + language + QStringLiteral(".qm");
}

QString InterfaceTranslator::qtTranslationPath(const QString& language)
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qt_") + language
        + QStringLiteral(".qm");
}

QTranslator* InterfaceTranslator::translator()
{
    static QPointer<QTranslator> translator;
    if (!translator)
        translator = makeTranslator();
    return translator;
}

QTranslator* InterfaceTranslator::qtTranslator()
{
    static QPointer<QTranslator> translator;
    if (!translator)
        translator = makeTranslator();
    return translator;
}

bool InterfaceTranslator::load(UserSettingsManager* settings)
{
    const QString language = currentLanguage(settings);
    if (QFile::exists(translationPath(language)))
        qDebug() << "a translation module exists!\n";
    return loadLanguage(language);
}

bool InterfaceTranslator::reload(UserSettingsManager* settings)
{
    QCoreApplication::removeTranslator(qtTranslator());
    QCoreApplication::removeTranslator(translator());
    return loadLanguage(currentLanguage(settings));
}

void InterfaceTranslator::followSettings(UserSettingsManager* settings)
{
    UserSettingsManager* manager = settingsOrDefault(settings);
    // Most announcements change something else (a speed, a filter): the
    // catalogues, the default locale and the windows' texts stay as they are.
    QObject::connect(
        manager, &UserSettingsManager::settingsChanged, manager,
        [manager]() {
            if (currentLanguage(manager) != loadedLanguage())
                reload(manager);
        },
        Qt::DirectConnection);
}
