#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

namespace mirvan {

// Installs one of the analysis library's translation files (the Russian names
// of the diagnoses and axis classes, context "mirvan::QtTranslations", keyed
// by the enumerator names) into the application. Nothing in the program
// creates it yet.
class QtTranslations : public QObject
{
    Q_OBJECT

public:
    // 0 and 1 select "ru", 2 selects "en"; any other value an empty name.
    enum class Translation : int {
        Default = 0,
        Russian = 1,
        English = 2,
    };
    Q_ENUM(Translation)

    explicit QtTranslations(QObject* parent = nullptr);
    ~QtTranslations() override;

    // The language name a value selects.
    static QString languageName(Translation translation);
    // ":/i18n/mirvanlib_" + language + ".qm".
    static QString resourcePath(const QString& language);

    // Removes this object's translator from the application, loads the file
    // of the language and installs it when the load succeeded; a missing file
    // leaves it uninstalled.
    void setTranslation(const QString& language);

    // The file asked for last, and whether its translator is installed.
    QString requestedPath() const { return m_requestedPath; }
    bool isInstalled() const { return m_installed; }

public slots:
    void onLanguageChanged(mirvan::QtTranslations::Translation translation);

private:
    QTranslator m_translator;
    QString m_requestedPath;
    bool m_installed = false;
};

} // namespace mirvan
