/*
 * Checks the translation resources and the object that installs them into the application. The
 * first test reads the .qm files directly through QTranslator; the others go through
 * QtTranslations and look texts up with QCoreApplication::translate, which returns the key itself
 * when no installed translator knows it. That fallback is how the tests recognise both English and
 * an uninstalled translator. Installed translators are shared by the whole application, so each
 * test depends on earlier objects having removed theirs.
 */
#include "analysis/qt/qttranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

namespace {

using mirvan::QtTranslations;
using Translation = mirvan::QtTranslations::Translation;

// Lookups need this exact context; the same key under "QObject" finds nothing.
const char* const kContext = "mirvan::QtTranslations";

TEST(QtTranslations, RussianFileKeyedByEnumeratorNames)
{
    QtTranslations translations; // registers the resources
    QTranslator russian;
    ASSERT_TRUE(russian.load(QStringLiteral(":/i18n/mirvanlib_ru.qm")));
    EXPECT_EQ(russian.translate(kContext, "BLOCKED_SUPRAVENTICULAR_EXTRASYSTOLE"),
              QStringLiteral("Блокированная наджелудочковая экстрасистолия"));
    // Keys match letter for letter, so a key that differs in spelling from the enumerator gives an
    // empty text. Renaming an enumerator therefore means changing the key in the translation file
    // too.
    EXPECT_TRUE(russian.translate(kContext, "BLOCKED_SUPRAVENTRICULAR_EXTRASYSTOLE").isEmpty());
    EXPECT_TRUE(russian.translate("QObject", "SINUS_RHYTHM").isEmpty());

    const std::pair<const char*, const char*> samples[] = {
        { "SINUS_RHYTHM", "Синусовый ритм" },
        { "SUPRAVENTRICULAR_TACHYCARDIA", "НТ (наджелудочковая тахикардия), эпизод НТ или ритма" },
        { "VENTRICULAR_EXTRASYSTOLE_PARASYSTOLE", "Желудочковая экстрасистолия, парасистолия" },
        { "COMPLETE_BLOCKADE_FROMT_BRANCH_OF_LEFT_LEG", "Полная БПВЛН (блокада передней ветви левой ножки)" },
        { "LEFT_VETRICULAR_HYPERTROPHY", "ГЛЖ (гипертрофия левого желудочка)" },
        { "NONE", "Не известно" },
        { "STRONG_DEVIATION", "Резкое отклонение ЭОС" },
        { "DIAGNOSIS_NOT_IMPLEMENTED", "Диагноз не реализован" },
        { "EAH_STATE_NOT_IMPLEMENTED", "Состояние ЭОС не реализовано" },
    };
    for (const auto& [key, text] : samples)
        EXPECT_EQ(russian.translate(kContext, key), QString::fromUtf8(text)) << key;

    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/mirvanlib_en.qm")));
    EXPECT_EQ(english.language(), QStringLiteral("en_US"));
    // The English file loads but holds no text for this key, which leaves the application showing
    // the enumerator name.
    EXPECT_TRUE(english.translate(kContext, "SINUS_RHYTHM").isEmpty());
}

TEST(QtTranslations, LanguageValuesAndReinstalling)
{
    struct Case {
        int value;
        const char* path;
        bool installed;
    };
    // Values 0 and 1 both select Russian and 2 selects English. A value outside these, such as 7,
    // gives a path without a language code, and nothing is installed.
    const Case cases[] = {
        { 2, ":/i18n/mirvanlib_en.qm", true },
        { 0, ":/i18n/mirvanlib_ru.qm", true },
        { 1, ":/i18n/mirvanlib_ru.qm", true },
        { 7, ":/i18n/mirvanlib_.qm", false },
    };
    for (const Case& c : cases) {
        QtTranslations translations;
        translations.onLanguageChanged(static_cast<Translation>(c.value));
        EXPECT_EQ(translations.requestedPath(), QString::fromLatin1(c.path)) << c.value;
        EXPECT_EQ(translations.isInstalled(), c.installed) << c.value;
    }

    QtTranslations translations;
    translations.setTranslation(QStringLiteral("ru"));
    EXPECT_EQ(QCoreApplication::translate(kContext, "TACHYCARDIA"), QStringLiteral("Тахикардия"));
    // The second call removes the Russian translator before installing the English one.
    translations.setTranslation(QStringLiteral("en"));
    // The lookup below would return the key with no translator at all, so this line is what shows
    // that English was installed.
    EXPECT_TRUE(translations.isInstalled());
    EXPECT_EQ(QCoreApplication::translate(kContext, "TACHYCARDIA"), QStringLiteral("TACHYCARDIA"));
    translations.setTranslation(QStringLiteral("ru"));
    // A language without a file still removes the Russian translator, so the text falls back to
    // the key instead of staying Russian.
    translations.setTranslation(QStringLiteral("xx"));
    EXPECT_FALSE(translations.isInstalled());
    EXPECT_EQ(QCoreApplication::translate(kContext, "TACHYCARDIA"), QStringLiteral("TACHYCARDIA"));
}

TEST(QtTranslations, DestructorUninstalls)
{
    {
        QtTranslations translations;
        translations.setTranslation(QStringLiteral("ru"));
        // Asserted first, because the check after the scope would also pass if Russian had never
        // been installed.
        ASSERT_EQ(QCoreApplication::translate(kContext, "APW"), QStringLiteral("ДПП(Дополнительные пути проводимости)"));
    }
    EXPECT_EQ(QCoreApplication::translate(kContext, "APW"), QStringLiteral("APW"));
}

} // namespace
