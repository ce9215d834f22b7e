#include "app/interfacetranslator.h"

#include "settings/usersettingsmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QTranslator>

namespace {

UserSettingsManager* settingsOrDefault(UserSettingsManager* settings)
{
    return settings ? settings : UserSettingsManager::instance();
}

QString currentPath(UserSettingsManager* settings)
{
    return InterfaceTranslator::translationPath(
        settingsOrDefault(settings)->userSettings().uiSettings().language());
}

bool loadAndInstall(const QString& path)
{
    QTranslator* translator = InterfaceTranslator::translator();
    if (!translator->load(path))
        return false;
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

QTranslator* InterfaceTranslator::translator()
{
    static QPointer<QTranslator> translator;
    if (!translator)
        translator = new QTranslator(QCoreApplication::instance());
    return translator;
}

bool InterfaceTranslator::load(UserSettingsManager* settings)
{
    const QString path = currentPath(settings);
    if (QFile::exists(path))
        qDebug() << "a translation module exists!\n";
    return loadAndInstall(path);
}

bool InterfaceTranslator::reload(UserSettingsManager* settings)
{
    QCoreApplication::removeTranslator(translator());
    return loadAndInstall(currentPath(settings));
}

void InterfaceTranslator::followSettings(UserSettingsManager* settings)
{
    UserSettingsManager* manager = settingsOrDefault(settings);
    QObject::connect(manager, &UserSettingsManager::settingsChanged, manager,
        [manager]() { reload(manager); }, Qt::DirectConnection);
}
