/*
 * Checks that the interface language held in the user settings reaches both
 * QCoreApplication::translate and the texts of command actions, new or already built. The fixture
 * puts a language into the settings manager, from a settings file or by setUserSettings, and a
 * test then calls InterfaceTranslator::load, with followSettings after it where later changes have
 * to take effect. Translators and the default locale belong to the whole process, so tear-down
 * removes the former and restores the latter to keep tests independent of their order. Reloads are
 * observed from outside, through LanguageChange events, a marker locale and a log line.
 */
#include "app/interfacetranslator.h"

#include "database/ecgfakedbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/recordedsamplebuffer.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "support/logcapture.h"
#include "support/usersettingsfixture.h"
#include "viewmodels/applicationcommandvm.h"

#include <QAction>
#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTranslator>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Q_INIT_RESOURCE declares the resource's initialiser as an external function. Used inside the
// anonymous namespace it would name a different function and fail to link, so this wrapper stays
// at global scope.
static void initTranslations()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

const QString kSettingsSource = QStringLiteral("Настройки");
// Expected once from a direct load that finds a catalogue, and not from the reloads that follow a
// settings change.
const QString kExistsLine = QStringLiteral("a translation module exists!\n");

class InterfaceTranslatorTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        initTranslations();
    }
    void TearDown() override
    {
        // Removing a translator that is not installed merely returns false, so this also suits a
        // test whose load failed.
        QCoreApplication::removeTranslator(InterfaceTranslator::qtTranslator());
        QCoreApplication::removeTranslator(InterfaceTranslator::translator());
        QLocale::setDefault(m_savedLocale);
    }
    // Initialised when the fixture is constructed, before SetUp and the test body, so it holds the
    // default locale from before the test's load.
    const QLocale m_savedLocale;

    // Changes the language in memory through setUserSettings, which announces the change;
    // loadLanguage takes the way through the settings file instead.
    void useLanguage(const char* language)
    {
        UserSettings settings = m_manager->userSettings();
        settings.setUISettings(UISettings(QString::fromLatin1(language)));
        m_manager->setUserSettings(settings);
    }
    void loadLanguage(const char* language)
    {
        // The JSON is joined without escaping, so the language must contain no quote or backslash.
        writeFile(QByteArray("{\"UserInterface\": {\"Language\": \"") + language + "\"}}");
        m_manager->loadUserSettings(m_accounts.currentAccount());
        // A fatal assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(m_manager->userSettings().uiSettings().language(), QString::fromLatin1(language));
    }
    static QString settingsText()
    {
        // Context and source text together form the catalogue key. With no matching translation,
        // translate returns the source text itself, which is what the "xx" cases rely on.
        return QCoreApplication::translate("ApplicationCommandVM", "Настройки");
    }

    // A command view model over collaborators of the test's own.
    std::unique_ptr<ApplicationCommandVM> makeCommands()
    {
        // The fixture keeps the collaborators because the view model gets plain pointers. A second
        // call replaces them and would leave an earlier view model with dangling pointers.
        m_buffer = std::make_unique<RecordedSampleBuffer>(1000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_devices = std::make_unique<DefaultDeviceManager>();
        m_storage = std::make_unique<ECGFakeDBStorage>();
        m_recorder = std::make_unique<SampleRecorder>(
            m_editor.get(), m_devices.get(), m_manager.get(), m_buffer.get(), m_storage.get());
        return std::make_unique<ApplicationCommandVM>(
            m_devices.get(), nullptr, m_editor.get(), m_recorder.get());
    }

    // Declared in order of dependence: destruction runs backwards, so the recorder goes before the
    // objects it was given and the editor goes before its buffer.
    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<DefaultDeviceManager> m_devices;
    std::unique_ptr<ECGFakeDBStorage> m_storage;
    std::unique_ptr<SampleRecorder> m_recorder;
};

TEST_F(InterfaceTranslatorTest, EnglishIsInstalledAtStartAndTranslatesTheSettingsCommand)
{
    loadLanguage("en");
    LogCapture log;
    ASSERT_TRUE(InterfaceTranslator::load(m_manager.get()));
    EXPECT_EQ(log.count(kExistsLine), 1);
    EXPECT_FALSE(InterfaceTranslator::translator()->isEmpty());
    EXPECT_EQ(settingsText(), QStringLiteral("Settings"));

    const auto commands = makeCommands();
    EXPECT_EQ(commands->GetCommandAction(commandtype_s::CommandSettings)->text(),
        QStringLiteral("Settings"));
    EXPECT_EQ(commands->GetCommandAction(commandtype_s::CommandAbout)->text(),
        QStringLiteral("About"));
}

TEST_F(InterfaceTranslatorTest, ALanguageWithoutTranslationInstallsNoneAndTheSourceTextsShow)
{
    loadLanguage("xx");
    LogCapture log;
    EXPECT_FALSE(InterfaceTranslator::load(m_manager.get()));
    EXPECT_EQ(log.count(kExistsLine), 0);
    EXPECT_TRUE(InterfaceTranslator::translator()->isEmpty());
    EXPECT_EQ(settingsText(), kSettingsSource);
    EXPECT_EQ(makeCommands()->GetCommandAction(commandtype_s::CommandSettings)->text(),
        kSettingsSource);
}

TEST_F(InterfaceTranslatorTest, ASettingsChangeAppliesTheNewLanguageAtOnce)
{
    // Nothing in this test has set a language, so "ru" is what the settings start with.
    ASSERT_EQ(m_manager->userSettings().uiSettings().language(), QStringLiteral("ru"));
    ASSERT_TRUE(InterfaceTranslator::load(m_manager.get()));
    InterfaceTranslator::followSettings(m_manager.get());
    const auto commands = makeCommands();
    // The same action object is kept through both changes below, so its text can only change by
    // being retranslated in place.
    QAction* settings = commands->GetCommandAction(commandtype_s::CommandSettings);
    EXPECT_EQ(settings->text(), kSettingsSource);

    LogCapture log;
    useLanguage("en");   // announced directly: no event loop turn in between
    EXPECT_EQ(settingsText(), QStringLiteral("Settings"));
    EXPECT_EQ(settings->text(), QStringLiteral("Settings"));
    EXPECT_EQ(commands->GetCommandAction(commandtype_s::CommandNewFile)->text(), QStringLiteral("New"));

    useLanguage("xx");   // a failed load leaves no translator installed
    EXPECT_EQ(settingsText(), kSettingsSource);
    EXPECT_EQ(settings->text(), kSettingsSource);
    EXPECT_EQ(commands->GetCommandAction(commandtype_s::CommandNewFile)->text(), QStringLiteral("Новый"));
    EXPECT_EQ(log.count(kExistsLine), 0);
}

// Counts the language changes the application object is sent: one for
// every translator installed or removed.
class LanguageChangeCounter : public QObject
{
public:
    LanguageChangeCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~LanguageChangeCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object sees events for other objects too. Without the
        // comparison, LanguageChange events passed on to widgets would be counted as well.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            ++count;
        // Returning false lets the event through; swallowing it would suppress the very
        // retranslation under test.
        return false;
    }
};

TEST_F(InterfaceTranslatorTest, OnlyANewLanguageReloadsTheCataloguesAndTheLocale)
{
    loadLanguage("en");
    ASSERT_TRUE(InterfaceTranslator::load(m_manager.get()));
    InterfaceTranslator::followSettings(m_manager.get());
    const auto commands = makeCommands();
    QAction* settings = commands->GetCommandAction(commandtype_s::CommandSettings);
    ASSERT_EQ(settings->text(), QStringLiteral("Settings"));

    // A locale of the test's own: whatever sets the default locale again
    // shows by replacing it.
    const QLocale marker(QLocale::German, QLocale::Germany);
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // Three ways of announcing settings whose language is still "en".
    const Case cases[] = {
        { "a paper speed",
            [this] {
                UserSettings changed = m_manager->userSettings();
                ECGThermalPrinterSettings paper = changed.ecgThermalPrinterSettings();
                // Switches to the other speed, 50 to 25 or else to 50, so the settings differ
                // whatever the current value is.
                paper.setSpeed(paper.speed() == 50 ? 25 : 50);
                changed.setECGThermalPrinterSettings(paper);
                m_manager->setUserSettings(changed);
            } },
        { "the same settings again",
            [this] { m_manager->setUserSettings(m_manager->userSettings()); } },
        { "the account's file read again",
            [this] { m_manager->loadUserSettings(m_accounts.currentAccount()); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLocale::setDefault(marker);
        LanguageChangeCounter changes;
        QSignalSpy announced(m_manager.get(), &UserSettingsManager::settingsChanged);
        c.change();
        // Without a proven announcement, zero language changes would show nothing.
        ASSERT_GE(announced.count(), 1);
        EXPECT_EQ(changes.count, 0);
        EXPECT_EQ(QLocale(), marker);
        EXPECT_EQ(settingsText(), QStringLiteral("Settings"));
        EXPECT_EQ(settings->text(), QStringLiteral("Settings"));
    }

    // Another language does load, set the locale and retranslate.
    LanguageChangeCounter changes;
    useLanguage("ru");
    EXPECT_GE(changes.count, 1);
    // The German marker is still the default locale from the last case, so Russian here proves
    // that the reload set it.
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    EXPECT_EQ(settings->text(), kSettingsSource);
}

} // namespace
