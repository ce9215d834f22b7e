#include "analysis/qt/qttranslations.h"

#include <QCoreApplication>

// Resources of a static library are registered by name, outside any namespace.
static void initMirvanlibTranslations()
{
    Q_INIT_RESOURCE(mirvanlib_translations);
}

namespace mirvan {

QtTranslations::QtTranslations(QObject* parent)
    : QObject(parent)
{
    initMirvanlibTranslations();
}

QtTranslations::~QtTranslations()
{
    QCoreApplication::removeTranslator(&m_translator);
}

QString QtTranslations::languageName(Translation translation)
{
    switch (translation) {
    case Translation::Default:
    case Translation::Russian:
        return QStringLiteral("ru");
    case Translation::English:
        return QStringLiteral("en");
    }
    return QString();
}

QString QtTranslations::resourcePath(const QString& language)
{
    return QStringLiteral(":/i18n/mirvanlib_") + language + QStringLiteral(".qm");
}

void QtTranslations::setTranslation(const QString& language)
{
    QCoreApplication::removeTranslator(&m_translator);
    m_installed = false;
    m_requestedPath = resourcePath(language);
    if (!m_translator.load(m_requestedPath, QString(), QString(), QString()))
        return;
    // An empty translation (the English file) is installed too, although
    // installTranslator then reports false.
    QCoreApplication::installTranslator(&m_translator);
    m_installed = true;
}

void QtTranslations::onLanguageChanged(Translation translation)
{
    setTranslation(languageName(translation));
}

} // namespace mirvan
