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
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

static void initTranslations()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

const QString kSettingsSource = QStringLiteral("Настройки");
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
        QCoreApplication::removeTranslator(InterfaceTranslator::qtTranslator());
        QCoreApplication::removeTranslator(InterfaceTranslator::translator());
        QLocale::setDefault(m_savedLocale);
    }
    const QLocale m_savedLocale;

    void useLanguage(const char* language)
    {
        UserSettings settings = m_manager->userSettings();
        settings.setUISettings(UISettings(QString::fromLatin1(language)));
        m_manager->setUserSettings(settings);
    }
    void loadLanguage(const char* language)
    {
        writeFile(QByteArray("{\"UserInterface\": {\"Language\": \"") + language + "\"}}");
        m_manager->loadUserSettings(m_accounts.currentAccount());
        ASSERT_EQ(m_manager->userSettings().uiSettings().language(), QString::fromLatin1(language));
    }
    static QString settingsText()
    {
        return QCoreApplication::translate("ApplicationCommandVM", "Настройки");
    }

    // A command view model over collaborators of the test's own.
    std::unique_ptr<ApplicationCommandVM> makeCommands()
    {
        m_buffer = std::make_unique<RecordedSampleBuffer>(1000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_devices = std::make_unique<DefaultDeviceManager>();
        m_storage = std::make_unique<ECGFakeDBStorage>();
        m_recorder = std::make_unique<SampleRecorder>(
            m_editor.get(), m_devices.get(), m_manager.get(), m_buffer.get(), m_storage.get());
        return std::make_unique<ApplicationCommandVM>(
            m_devices.get(), nullptr, m_editor.get(), m_recorder.get());
    }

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
    ASSERT_EQ(m_manager->userSettings().uiSettings().language(), QStringLiteral("ru"));
    ASSERT_TRUE(InterfaceTranslator::load(m_manager.get()));
    InterfaceTranslator::followSettings(m_manager.get());
    const auto commands = makeCommands();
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

} // namespace
