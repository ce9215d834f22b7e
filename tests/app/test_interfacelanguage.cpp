// The running program switched between its interface languages through the
// user settings, as the settings dialog does: the main window and every
// dialog, open at the time, walked widget by widget. In English no Cyrillic
// letter is left but in the user's own data; back in Russian every text reads
// as it did before the switch.

#include "app/interfacetranslator.h"
#include "app/mainwindow.h"
#include "app/mainwindowprompts.h"

#include "database/databasemetatypes.h"
#include "database/ecgdbtablemodel.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/databrowserdialog.h"
#include "dialogs/dbextendedsearchdialog.h"
#include "dialogs/devicefilesdialog.h"
#include "dialogs/devicesearchdialog.h"
#include "dialogs/lanadvancedsearchdialog.h"
#include "dialogs/passwordchangedialog.h"
#include "dialogs/settingsdialog.h"
#include "graphs/screencalibrationdialog.h"
#include "model/leadsystemconversion.h"
#include "reports/printform.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "settings/calibrationdrawingsettings.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettings.h"
#include "settings/globalsettingsmanager.h"
#include "settings/privilegedprocesslauncher.h"
#include "settings/usersettingsmanager.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/ecgregistrationsettingsvm.h"
#include "viewmodels/maingraphvm.h"
#include "viewmodels/patientdatavm.h"
#include "viewmodels/screencalibrationvm.h"
#include "widgets/sessioninfowidget.h"

#include "support/heldrecord.h"
#include "support/mainformatregistration.h"
#include "support/offscreenwidgetfixture.h"
#include "support/plaintextlabel.h"
#include "support/randomecgdocument.h"
#include "support/scripteddbstorage.h"
#include "support/usersettingsfixture.h"
#include "support/visibletexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Q_INIT_RESOURCE declares the resource's initialiser as an extern function, so it has to be
// expanded outside any namespace. Inside the anonymous namespace below it would name another
// symbol and fail to link.
static void initialiseLanguageResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Builds the services and view models of a main window around one set of accounts and settings,
// with Russian in force when a test begins. Tests change the language through useLanguage(), which
// only writes the user settings; the translator follows them through the connection made in
// SetUp().
class InterfaceLanguageTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        initialiseLanguageResources();
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        registerDatabaseMetaTypes();
        registerMainFormat();
        // The language change also sets the application's default locale, so the one found here is
        // kept for TearDown() to put back.
        m_savedLocale = QLocale();
        m_globalSettings.loadGlobalSettings();
        // The settings are changed on copies, so both levels must be written back: the resolution
        // into the global settings, and those into the manager. Without either step the completed
        // calibration would be lost.
        GlobalSettings global = m_globalSettings.globalSettings();
        ScreenResolutionSettings resolution = global.screenResolutionSettings();
        resolution.completeCalibration();
        global.setScreenResolutionSettings(resolution);
        m_globalSettings.setGlobalSettings(global);
        // As at start-up: the account's language (Russian), then its changes.
        ASSERT_EQ(m_settings.userSettings().uiSettings().language(), QStringLiteral("ru"));
        // The current language is loaded first, and only then are later changes followed. The
        // Russian texts are thus in place before a test builds its first widget.
        ASSERT_TRUE(InterfaceTranslator::load(&m_settings));
        InterfaceTranslator::followSettings(&m_settings);
    }

    void TearDown() override
    {
        OffscreenWidgetFixture::TearDown();
        // The translators and the default locale belong to the whole process, not to this fixture.
        // Left in place, they would change the texts and date formats of tests that run later.
        QCoreApplication::removeTranslator(InterfaceTranslator::qtTranslator());
        QCoreApplication::removeTranslator(InterfaceTranslator::translator());
        QLocale::setDefault(m_savedLocale);
        // Handles the events that removing the translators has queued while the fixture's members
        // still exist.
        flushEvents();
    }

    void useLanguage(const char* language)
    {
        // Works on a copy and writes it back, as setUserSettings() is what sets off the change.
        // The UI settings are replaced as a whole by ones built from the language alone.
        UserSettings settings = m_settings.userSettings();
        settings.setUISettings(UISettings(QString::fromLatin1(language)));
        m_settings.setUserSettings(settings);
        settle();
    }

    // The texts set again reach the layouts, and each layout its parent's,
    // one round of events at a time.
    static void settle()
    {
        // Eight is a fixed number of rounds, not a check that the layouts have come to rest. A
        // deeper nesting of layouts may need more before its sizes can be measured.
        for (int round = 0; round < 8; ++round)
            flushEvents();
    }

    // The window gets plain pointers to fixture members, and the storage callback captures the
    // fixture, so the window must not be used after the fixture is gone. The prompts alone are
    // handed over with their ownership.
    MainWindow* makeWindow()
    {
        MainWindowServices services;
        services.editor = &m_editor;
        services.devices = &m_devices;
        services.recorder = &m_recorder;
        services.storage = [this] { return &m_storage; };
        services.plotSettings = &m_plotSettings;
        services.globalSettings = &m_globalSettings;
        services.launcher = &m_launcher;
        auto* window = new MainWindow(&m_commands, nullptr, services);
        window->setPrompts(std::make_unique<MainWindowPrompts>());
        window->setRegistrationSettingsVM(&m_registration);
        window->setMainGraphVM(&m_graph);
        window->setMetadataVM(&m_patient);
        return showWidget(window, QSize(1280, 800));
    }

    // A record of a patient with a Russian name: user data, which stays.
    void openRussianPatientRecord()
    {
        ECGDocument record = randomrecord::makeDocument(
            11, LeadSystemConversion(ECGLeadSystems::Standard, true), 32);
        // The patient is a copy, so the names take effect only once setPatientRecord() puts it
        // back into the record.
        PatientRecord patient = record.patientRecord();
        patient.setFamilyName(QStringLiteral("Соколова"));
        patient.setGivenName(QStringLiteral("Дарья"));
        patient.setMiddleName(QStringLiteral("Игоревна"));
        // The value 1 is shown as "Ж" in Russian and as "F" in English, which the window title
        // checks rely on.
        patient.setSex(1);
        record.setPatientRecord(patient);
        record.setIdentCode(QStringLiteral("S-7"));
        // Lists the forms in which the name may appear on screen. The walk in English passes over
        // these; a form missing from the list would be reported as an untranslated text.
        m_userData = QStringList { patient.shortFullName(), patient.fullName(),
            patient.familyName(), patient.givenName(), patient.middleName() };
        m_editor.LoadDocument(new HeldRecord(record));
        flushEvents();
    }

    // The pointer read-out on show.
    void movePointer()
    {
        m_graph.setCurrentChannel(ECGChannelNames::II);
        m_graph.setCurrentX(1.5);
        m_graph.setCurrentY(0.25);
        spin(120);
    }

    QTemporaryDir m_dir;
    // Stands after m_dir, whose path it takes, and before the settings managers, so that they are
    // built, and later destroyed, with the path root still in force. Moving it below them would
    // leave their construction outside the temporary directory.
    EnvironmentSettingsSource::ScopedPathRoot m_root { m_dir.path() };
    TestAccounts m_accounts;
    UserSettingsManager m_settings { &m_accounts };
    // The plot settings, recorder, commands and patient view model below take the editor's
    // address. Members are destroyed in reverse order, so the editor outlives them all as long as
    // it is declared first.
    ECGDocumentEditor m_editor { nullptr };
    DefaultDeviceManager m_devices;
    ScriptedDBStorage m_storage;
    GlobalSettingsManager m_globalSettings;
    PlotVisualizationSettingsManager m_plotSettings { &m_editor, &m_devices };
    SampleRecorder m_recorder { &m_editor, &m_devices, &m_settings, nullptr, &m_storage };
    ApplicationCommandVM m_commands { &m_devices, nullptr, &m_editor, &m_recorder };
    ECGRegistrationSettingsVM m_registration { &m_settings, nullptr, &m_recorder };
    MainGraphVM m_graph;
    PatientDataVM m_patient { nullptr, &m_editor };
    PrivilegedProcessLauncher m_launcher;
    QLocale m_savedLocale;
    // Empty until openRussianPatientRecord() fills it.
    QStringList m_userData;
};

// One string with an entry per line lets a failed comparison print the texts that differ. An empty
// list gives "", which the checks for leftover Cyrillic compare with.
QString joined(const QStringList& entries)
{
    return entries.join(QLatin1Char('\n'));
}

// Some texts of the Russian interface as they have always read.
bool holdsText(const QStringList& entries, const QString& text)
{
    // An entry matches when ": " and the whole text stand at its end. Looking for "Дата" thus
    // accepts an entry ending in ": Дата" but not one ending in ": Дата рождения".
    for (const QString& entry : entries) {
        if (entry.endsWith(QStringLiteral(": ") + text))
            return true;
    }
    return false;
}

// Walks the same window three times: in Russian, in English and in Russian again. The first walk
// is the reference for the last, so a text that was not restored shows up without being listed
// here.
TEST_F(InterfaceLanguageTest, TheMainWindowWalksInEnglishAndBackInRussian)
{
    MainWindow* window = makeWindow();
    openRussianPatientRecord();
    movePointer();

    // Taken after the record is open and the pointer is placed, so the patient's fields and the
    // read-outs are part of the reference too.
    const QStringList russian = visibletexts::collect(window);
    for (const char* text :
        { "Отчёт", "Пациент", "Данные пациента", "Результаты измерений", "Сессия №", "Дата", "ФИО",
            "Возраст", "Пол", "Ж", "20 мм/мВ", "3 сек", "Настройки", "О программе", "Файл",
            "Экспорт", "Масштаб:", "Заключение", "Номер полиса", "Мужчина" })
        EXPECT_TRUE(holdsText(russian, QString::fromUtf8(text))) << text;
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("обсл.№ S-7 Дата: ")));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" (Ж)")));

    // A language change is no edit of the record.
    QSignalSpy edits(&m_editor, &ECGDocumentEditor::documentModified);
    useLanguage("en");
    const QStringList english = visibletexts::collect(window);
    // Comparing with an empty string, rather than testing for emptiness, makes a failure name the
    // entries that still hold Cyrillic letters.
    EXPECT_EQ(joined(visibletexts::cyrillicEntries(english, m_userData)).toStdString(), "");
    for (const char* text : { "Report", "Patient data", "Session No.", "20 mm/mV", "3 s",
             "Settings", "About", "File", "Export" })
        EXPECT_TRUE(holdsText(english, QString::fromUtf8(text))) << text;
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Study No. S-7 Date: ")))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" (F)")));
    // The user's data stays as it was typed.
    EXPECT_TRUE(holdsText(english, QStringLiteral("Соколова Дарья Игоревна")));
    // Dates read in the form of the interface language.
    auto* birthDate = window->findChild<QDateEdit*>(QStringLiteral("birthDateEdit"));
    // An assertion, since the pointer is used right below and again after the switch back.
    ASSERT_NE(birthDate, nullptr);
    EXPECT_EQ(birthDate->displayFormat(), QStringLiteral("M/d/yyyy"));

    useLanguage("ru");
    EXPECT_EQ(joined(visibletexts::collect(window)).toStdString(), joined(russian).toStdString());
    // The date field found while the window was in English is read again, so a language change has
    // to update the widget in place. Rebuilding it would leave this pointer dangling.
    EXPECT_EQ(birthDate->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    // The spy was made after the record had been opened, so loading is not counted, only what the
    // two language changes emit.
    EXPECT_EQ(edits.count(), 0);
}

// All dialogs are built in Russian and stay open through both changes, so they have to renew their
// texts while shown and not just when constructed.
TEST_F(InterfaceLanguageTest, EveryDialogWalksInEnglishAndBackInRussian)
{
    // The model and the view model are locals that some dialogs point to. The checks below are all
    // EXPECT ones: an ASSERT would return before the dialogs are deleted and leave them with
    // pointers to dead objects.
    ECGDBTableModel model(&m_storage);
    ScreenCalibrationVM calibration(CalibrationDrawingSettings(50, 50, 4, 4),
        m_globalSettings.globalSettings().screenResolutionSettings());

    // The order matters: the Russian texts are kept under the same index, and the checks by number
    // below mean the browser at 1 and the extended search at 2. A dialog inserted before them
    // shifts both.
    std::vector<QWidget*> dialogs;
    dialogs.push_back(showWidget(new AboutDialog, QSize(400, 300)));
    auto* browser = new DataBrowserDialog;
    browser->setDataModel(&model, &m_storage);
    dialogs.push_back(showWidget(browser, QSize(912, 470)));
    dialogs.push_back(showWidget(new DBExtendedSearchDialog, QSize(600, 500)));
    dialogs.push_back(showWidget(new DeviceFilesDialog, QSize(460, 406)));
    dialogs.push_back(showWidget(new DeviceSearchDialog, QSize(564, 359)));
    dialogs.push_back(showWidget(new LANAdvancedSearchDialog, QSize(421, 100)));
    dialogs.push_back(showWidget(new PasswordChangeDialog, QSize(400, 200)));
    dialogs.push_back(showWidget(
        new SettingsDialog(nullptr, &m_settings, &m_plotSettings, &m_devices), QSize(900, 640)));
    auto* screen = new ScreenCalibrationDialog;
    screen->setViewModel(&calibration);
    dialogs.push_back(showWidget(screen, QSize(900, 640)));
    auto* print = new printform(nullptr);
    print->setDocument(
        randomrecord::makeDocument(5, LeadSystemConversion(ECGLeadSystems::Standard, true), 32));
    dialogs.push_back(showWidget(print, QSize(1100, 760)));
    flushEvents();

    std::vector<QStringList> russian;
    for (QWidget* dialog : dialogs)
        russian.push_back(visibletexts::collect(dialog));
    EXPECT_TRUE(holdsText(russian[1], QStringLiteral("Получено")));
    EXPECT_TRUE(holdsText(russian[1], QStringLiteral("Распечатать")));
    EXPECT_TRUE(holdsText(russian[2], QStringLiteral("По Кабрера")));

    useLanguage("en");
    for (size_t i = 0; i < dialogs.size(); ++i) {
        const QStringList english = visibletexts::collect(dialogs[i]);
        const QString name = QString::fromLatin1(dialogs[i]->metaObject()->className());
        // A dialog without any collected text would pass the Cyrillic check without having been
        // tested, so an empty list fails here.
        EXPECT_FALSE(english.isEmpty()) << name.toStdString();
        // No user data is excepted here, so the record given to the print form must not bring
        // Cyrillic letters of its own.
        EXPECT_EQ(joined(visibletexts::cyrillicEntries(english)).toStdString(), "")
            << name.toStdString();
    }
    // The counterparts of "Получено" and "Распечатать" above: the texts were translated, not
    // merely dropped.
    EXPECT_TRUE(holdsText(visibletexts::collect(browser), QStringLiteral("Received")));
    EXPECT_TRUE(holdsText(visibletexts::collect(browser), QStringLiteral("Print")));

    useLanguage("ru");
    for (size_t i = 0; i < dialogs.size(); ++i) {
        // The streamed class name tells which dialog differs, as the loop gives no other hint.
        EXPECT_EQ(joined(visibletexts::collect(dialogs[i])).toStdString(),
            joined(russian[i]).toStdString())
            << dialogs[i]->metaObject()->className();
    }
    // Before the model and the view model they show.
    for (QWidget* dialog : dialogs)
        delete dialog;
}

TEST_F(InterfaceLanguageTest, QtsOwnTextsAndTheLocaleFollowTheLanguage)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Without the mnemonic marks.
    const auto text = [](QMessageBox& shown, QMessageBox::StandardButton which) {
        // text() returns a copy, so removing the marks leaves the button itself unchanged: "&No"
        // is compared as "No". The button asked for must be among those the box was built with, or
        // button() returns null.
        return shown.button(which)->text().remove(QLatin1Char('&'));
    };
    EXPECT_EQ(text(box, QMessageBox::Yes), QStringLiteral("Да"));
    EXPECT_EQ(text(box, QMessageBox::Cancel), QStringLiteral("Отмена"));

    useLanguage("en");
    // A second box, built after the change, shows what a new box gets. The first one stays alive
    // for the check of a box that was already there.
    QMessageBox english(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(text(english, QMessageBox::No), QStringLiteral("No"));
    EXPECT_EQ(text(english, QMessageBox::Cancel), QStringLiteral("Cancel"));

    // A box open during the change follows it.
    useLanguage("ru");
    EXPECT_EQ(text(box, QMessageBox::No), QStringLiteral("Нет"));
    // A default-constructed QLocale takes the application's default locale, which is what date and
    // number formatting without an explicit locale uses.
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    useLanguage("en");
    EXPECT_EQ(QLocale().language(), QLocale::English);
}

// The header block in its tool bar of the window, at a narrow and a wide
// window, in the tests' font and the program's monospaced one: in both
// languages, with and without a date, every caption shows whole inside the
// tool bar; a value shows whole or cut with "…" and whole in its tool tip,
// and the wide window shows the date whole.
TEST_F(InterfaceLanguageTest, TheHeaderBlockShowsEveryCaptionWholeInItsToolBar)
{
    // Puts the application font back however the test ends, including the early return of a failed
    // ASSERT.
    struct FontBack
    {
        QFont font = QApplication::font();
        ~FontBack() { QApplication::setFont(font); }
    } fontBack;
    for (const QFont& font : { fontBack.font, QFont(QStringLiteral("DejaVu Sans Mono"), 12) }) {
        SCOPED_TRACE(font.family().toStdString());
        // Set before the window is made, so the header block is built and first laid out in this
        // font.
        QApplication::setFont(font);
        MainWindow* window = makeWindow();
        auto* block = window->findChild<SessionInfoWidget*>();
        ASSERT_NE(block, nullptr);
        // The cast gives null if the block's parent is not a tool bar. The positions below are
        // mapped into the bar, so the test cannot go on without it.
        auto* bar = qobject_cast<QToolBar*>(block->parentWidget());
        ASSERT_NE(bar, nullptr);
        openRussianPatientRecord();
        // Kept aside because the undated rounds overwrite the study; the dated round at the second
        // width needs the same moment again.
        const QDateTime acquired = m_editor.ecgStudy().acquired();
        ASSERT_TRUE(acquired.isValid());
        for (const int windowWidth : { 1280, 1920 }) {
            SCOPED_TRACE(windowWidth);
            // A fixed size holds the width at 1280 or 1920 pixels even if the contents would ask
            // for more room.
            window->setFixedSize(windowWidth, 800);
            settle();
            for (const bool dated : { true, false }) {
                SCOPED_TRACE(dated ? "a date" : "no date");
                // An invalid QDateTime stands for a study without a date, for which the date label
                // is expected to be empty.
                m_editor.setEcgStudy(ECGStudy(dated ? acquired : QDateTime(), QString()));
                settle();
                // English comes last, so a new date, width or window after the first round arrives
                // while the interface is in English, and the switch to Russian follows it.
                for (const char* language : { "ru", "en" }) {
                    SCOPED_TRACE(language);
                    useLanguage(language);
                    const bool english = QLatin1String(language) == QLatin1String("en");
                    const QStringList captions = english
                        ? QStringList { "Session No.", "Date", "Name", "Age", "Sex" }
                        : QStringList { "Сессия №", "Дата", "ФИО", "Возраст", "Пол" };
                    const QList<QLabel*> values { block->sessionLabel(), block->dateLabel(),
                        block->nameLabel(), block->ageLabel(), block->sexLabel() };
                    for (QLabel* label : block->findChildren<QLabel*>()) {
                        const QString text = label->text();
                        SCOPED_TRACE(text.toStdString());
                        // The space the text needs, one line high, starting at the label's
                        // contents corner and expressed in the tool bar's coordinates.
                        const QRect inBar(label->mapTo(bar, label->contentsRect().topLeft()),
                            QSize(label->fontMetrics().horizontalAdvance(text),
                                label->fontMetrics().height()));
                        // The label must be at least as wide as its text: an 80 pixel text in a 75
                        // pixel label fails. The check after it catches a label that is wide
                        // enough but reaches past the bar's edge.
                        EXPECT_GE(label->contentsRect().width(), inBar.width());
                        EXPECT_TRUE(bar->rect().contains(inBar));
                        if (!values.contains(label)) {
                            // Matching the exact caption also rules out a shortened one, since
                            // "Sessi…" is not in the list.
                            EXPECT_TRUE(captions.contains(text));
                        } else if (!label->toolTip().isEmpty()) {
                            // A tool tip marks a value as cut, so the text must end with the
                            // ellipsis character. What stands before it must begin the tool tip:
                            // "Соколова Да…" is checked as "Соколова Да".
                            EXPECT_TRUE(text.endsWith(QChar(0x2026)));
                            EXPECT_TRUE(shownToolTip(label).startsWith(text.chopped(1)));
                        }
                    }
                    // Written as the rest of the window writes dates.
                    const QString date = dated
                        ? acquired.toString(english ? QStringLiteral("M/d/yyyy HH:mm:ss")
                                                    : QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                        : QString();
                    // At 1920 pixels the date must stand in the label itself. At 1280 it may be
                    // cut, but then the tool tip has to give it in full.
                    if (windowWidth == 1920) {
                        EXPECT_EQ(block->dateLabel()->text(), date);
                    } else if (block->dateLabel()->text() != date) {
                        EXPECT_EQ(shownToolTip(block->dateLabel()), date);
                    }
                }
            }
        }
        // Deleted before the next font is set, so that one window at a time is attached to the
        // fixture's editor and view models.
        delete window;
    }
}

} // namespace
