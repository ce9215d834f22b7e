// The resources every window reads: style sheet, pictures, font and the two
// interface translations, and the translation files they are built from.
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

// Checks the compiled-in viewer resources through their ":/" paths and the two .ts files straight
// from the source folder. The suite set-up registers the resource collection once, before the
// first test opens such a path. The last test does without the compiled files: readTs turns each
// .ts file into a map, and the two maps are compared by context and source text.
static void initViewerResources()
{
    // The macro declares a function at the place of use, so it must stand outside any namespace;
    // that is why the fixture calls this free function.
    Q_INIT_RESOURCE(viewer);
}

namespace {

class ViewerResources : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initViewerResources(); }
};

// (context, source) -> (translation, finished) of one .ts file.
using TsEntries = QMap<QPair<QString, QString>, QPair<QString, bool>>;

// Streams through the file once, carrying the latest context and source along until a translation
// completes the entry. Failures are only recorded, because an ASSERT macro cannot return from a
// function with a result.
TsEntries readTs(const QString& name)
{
    TsEntries entries;
    QFile file(QStringLiteral(ECG_RESOURCES_SOURCE_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Must be read before readElementText, which moves the reader on to the end tag, where
            // the attributes are gone.
            const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            entries.insert({context, source}, {xml.readElementText(), !unfinished});
        }
    }
    // atEnd is also true after a parse error, so only this check tells a broken file from a
    // finished one.
    EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
    return entries;
}

TEST_F(ViewerResources, StyleSheetHoldsTheComplexHeaderRule)
{
    QFile file(QStringLiteral(":/stylesheet/palvenor.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    const int rule = text.indexOf(QLatin1String("ECGComplexHeaderWidget"));
    ASSERT_GE(rule, 0);
    // From the selector up to, not including, the next brace: a rule at 100 closed at 180 gives 80
    // characters, so later rules cannot satisfy the checks.
    const QString body = text.mid(rule, text.indexOf(QLatin1Char('}'), rule) - rule);
    EXPECT_TRUE(body.contains(QLatin1String("background-color: #e0e0e0")));
    EXPECT_TRUE(body.contains(QLatin1String("border-radius: 2px")));
    EXPECT_TRUE(body.contains(QLatin1String("margin: 0px")));
}

TEST_F(ViewerResources, FontResourceIsAMonospaceFont)
{
    QFile file(QStringLiteral(":/fonts/DroidSansMono"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    // Ids start at 0; a font that cannot be loaded gives -1.
    ASSERT_GE(id, 0);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    ASSERT_FALSE(families.isEmpty());
    EXPECT_TRUE(QFontDatabase().isFixedPitch(families.first()));
}

TEST_F(ViewerResources, PicturesOfTheFormAreThere)
{
    for (const char* name :
        {":/buttons/resource/buttons/open.png", ":/buttons/resource/buttons/open-disabled.png",
            ":/buttons/resource/buttons/pdf-new.png",
            ":/buttons/resource/buttons/pdf-new-disabled.png", ":/buttons/connect-normal",
            ":/buttons/unconnected-normal"}) {
        const QImage image(QString::fromLatin1(name));
        // An image that fails to load has size 0x0, so this also catches a missing picture.
        EXPECT_EQ(image.size(), QSize(64, 64)) << name;
    }
}

TEST_F(ViewerResources, EnglishTranslationLoadsAndTranslates)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    EXPECT_EQ(english.translate("SampleRecorder", "Невозможно сохранить файл!"),
        QStringLiteral("Cannot save the file!"));
    EXPECT_EQ(english.translate("QuonixDevice", "Соединение с устройством закрыто"),
        QStringLiteral("The connection to the device is closed"));
    // Texts translated through a helper of their own context.
    EXPECT_EQ(english.translate("VrastCommandConverter", "Заряд батареи"),
        QStringLiteral("Battery charge"));
    // Date formats of the record file go through the translation function: a
    // translated format would make record files unreadable.
    EXPECT_EQ(english.translate("NelvoFileFormat", "ddMMyyyy"), QStringLiteral("ddMMyyyy"));
    // Asked directly, the translator returns an empty text for a missing entry, not the source, so
    // an absent format fails here too.
    EXPECT_EQ(english.translate("NelvoFileFormat", "ddMMyyyyhhmmss"),
        QStringLiteral("ddMMyyyyhhmmss"));
}

TEST_F(ViewerResources, RussianTranslationLoads)
{
    QTranslator russian;
    EXPECT_TRUE(russian.load(QStringLiteral(":/viewer_ru.qm")));
}

TEST_F(ViewerResources, EveryInterfaceTextHasItsFinishedEnglish)
{
    const TsEntries russian = readTs(QStringLiteral("viewer_ru.ts"));
    const TsEntries english = readTs(QStringLiteral("viewer_en.ts"));
    // Without this, an empty map would pass the loop below unnoticed.
    EXPECT_FALSE(english.isEmpty());
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        EXPECT_TRUE(it.value().second && !it.value().first.isEmpty())
            << "unfinished: " << it.key().first.toStdString() << " / "
            << it.key().second.toStdString();
    }
    // One direction only: a text found just in the English file is accepted.
    for (auto it = russian.cbegin(); it != russian.cend(); ++it) {
        EXPECT_TRUE(english.contains(it.key()))
            << "no English: " << it.key().first.toStdString() << " / "
            << it.key().second.toStdString();
    }
}

} // namespace
