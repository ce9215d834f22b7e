// The main window's frame over its own editor, device manager, recorder and
// settings managers: menus, side panels, the pointer read-out, the scale box,
// the lead menu, the title, the language and show reactions, the calibration
// offer and the record named at start.

#include "app/mainwindow.h"

#include "app/mainwindowprompts.h"
#include "analysis/allocation.h"
#include "demorecord/demorecord.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicesamplingresponse.h"
#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorageresponse.h"
#include "model/ecgindex.h"
#include "devices/devicemetatypes.h"
#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "graphs/screencalibrationdialog.h"
#include "model/leadsystemconversion.h"
#include "model/patientrecord.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettings.h"
#include "settings/globalsettingsmanager.h"
#include "settings/privilegedprocesslauncher.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/leadvisibilityvm.h"
#include "viewmodels/maingraphvm.h"
#include "viewmodels/screencalibrationvm.h"
#include "widgets/verticalpushbutton.h"

#include "support/damagedrecordfile.h"
#include "support/fakecompounddevice.h"
#include "support/logcapture.h"
#include "support/mainformatregistration.h"
#include "support/offscreenwidgetfixture.h"
#include "support/randomecgdocument.h"
#include "support/scripteddbstorage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QTranslator>
#include <QUuid>
#include <QAbstractItemView>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// Outside any namespace, as the resource's initialiser is.
static void initialiseViewerResources()
{
    // Makes the compiled-in resources available, so that the title test can open :/viewer_en.qm
    // even if the linker dropped the automatic initialiser of a static library.
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Modal dialogs answered by a script; every run counted.
class ScriptedPrompts : public MainWindowPrompts
{
public:
    // Raised before the script runs, so a script that opens a further dialog through the window
    // would show as an extra run.
    int modalRuns = 0;
    int openAtRun = 0;
    QStringList warnings;
    // The answer to the question before the open record is replaced.
    QMessageBox::StandardButton saveChangesAnswer = QMessageBox::Cancel;
    int saveChangesQuestions = 0;
    // Rejects by default. Tests replace it to inspect the dialog, to act while it is open, or to
    // accept it.
    std::function<int(QDialog&)> modal = [](QDialog&) { return int(QDialog::Rejected); };

    QMessageBox::StandardButton askToSaveChanges(QWidget*, const QString&) override
    {
        ++saveChangesQuestions;
        return saveChangesAnswer;
    }

    int runModal(QDialog& dialog) override
    {
        ++modalRuns;
        return modal(dialog);
    }
    QMessageBox::StandardButton warning(QWidget*, const QString&, const QString& text,
        QMessageBox::StandardButtons) override
    {
        // Records the text and answers Ok whatever buttons were offered; title and buttons are
        // ignored.
        warnings << text;
        return QMessageBox::Ok;
    }
};

// A record container that hands out a given record or throws as a damaged
// file does.
class HeldRecordContainer : public ECGDocumentContainer
{
public:
    HeldRecordContainer(ECGDocument record, bool throws)
        : m_record(std::move(record))
        , m_throws(throws)
    { }
    // True for the throwing kind too, so the failure comes as an exception out of LoadDocument and
    // not as an early refusal.
    bool canLoad() override { return true; }
    ECGDocument LoadDocument() override
    {
        if (m_throws)
            throw std::runtime_error("Cannot open file for loading");
        return m_record;
    }

private:
    ECGDocument m_record;
    bool m_throws;
};

ECGDocument identifiedRecord()
{
    ECGDocument record = randomrecord::makeDocument(7, LeadSystemConversion(ECGLeadSystems::Standard, true), 32);
    // The code and the study date are fixed because the title tests spell them out: "A1" and
    // "05.03.2024".
    record.setIdentCode(QStringLiteral("A1"));
    record.setStudy(ECGStudy(QDateTime(QDate(2024, 3, 5), QTime(10, 30)), QString()));
    return record;
}

class MainWindowTest : public OffscreenWidgetFixture
{
protected:
    // The temporary directory is new, so the global settings load without a stored calibration.
    // Tests that show the window therefore call calibrate() first, unless the calibration offer is
    // what they examine.
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        registerMainFormat();
        m_globalSettings.loadGlobalSettings();
    }

    // Builds the window with scripted prompts; shows it unless told not to.
    MainWindow* makeWindow(bool show = true)
    {
        MainWindowServices services;
        services.editor = &m_editor;
        services.devices = &m_devices;
        services.recorder = &m_recorder;
        // The storage is handed over as a function that yields the pointer on request, unlike the
        // other services, which are given as plain pointers.
        services.storage = [this] { return &m_storage; };
        services.plotSettings = &m_plotSettings;
        services.globalSettings = &m_globalSettings;
        services.launcher = &m_launcher;
        // A test that does not pass the window to showWidget has to delete it itself.
        auto* window = new MainWindow(&m_commands, nullptr, services);
        auto prompts = std::make_unique<ScriptedPrompts>();
        m_prompts = prompts.get();
        // The prompts have to be in place before the window is shown, because showing it on an
        // uncalibrated screen asks for a modal dialog.
        window->setPrompts(std::move(prompts));
        if (show)
            showWidget(window, QSize(1171, 600));
        return window;
    }

    // The settings are handled as copies, so the changed resolution goes back into the settings
    // and those go back into the manager. Call it before the window is shown, or the calibration
    // offer adds a modal run.
    void calibrate()
    {
        GlobalSettings settings = m_globalSettings.globalSettings();
        ScreenResolutionSettings resolution = settings.screenResolutionSettings();
        resolution.completeCalibration();
        settings.setScreenResolutionSettings(resolution);
        m_globalSettings.setGlobalSettings(settings);
    }

    // Lists a menu as the user reads it: separators are skipped, and an entry with a submenu gives
    // that submenu's title.
    static QStringList texts(const QList<QAction*>& actions)
    {
        QStringList result;
        for (QAction* action : actions) {
            if (!action->isSeparator())
                result << (action->menu() ? action->menu()->title() : action->text());
        }
        return result;
    }
    // Takes the expected texts from the command actions themselves, so a comparison checks which
    // commands stand in a menu and in what order, not their wording.
    QStringList commandTexts(std::initializer_list<int> numbers) const
    {
        QStringList result;
        for (int number : numbers)
            result << m_commands.GetCommandAction(static_cast<commandtype_s>(number))->text();
        return result;
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, whose path it needs, and before the settings managers, so it is in
    // force for their whole life and ends before the directory is deleted.
    EnvironmentSettingsSource::ScopedPathRoot m_root { m_dir.path() };
    // The editor and the device manager come first because the members below take their addresses.
    // Destruction in reverse order then removes the users before what they use.
    ECGDocumentEditor m_editor { nullptr };
    DefaultDeviceManager m_devices;
    ScriptedDBStorage m_storage;
    GlobalSettingsManager m_globalSettings;
    PlotVisualizationSettingsManager m_plotSettings { &m_editor, &m_devices };
    SampleRecorder m_recorder { &m_editor, &m_devices, nullptr, nullptr, &m_storage };
    ApplicationCommandVM m_commands { &m_devices, nullptr, &m_editor, &m_recorder };
    // Not owned: setPrompts gave the object to the window. It refers to the window made last and
    // must not be read after that window is deleted.
    ScriptedPrompts* m_prompts = nullptr;
    PrivilegedProcessLauncher m_launcher;
};

TEST_F(MainWindowTest, MenusHoldTheirCommandsInOrder)
{
    calibrate();
    MainWindow* window = makeWindow();
    const QStringList titles = texts(window->menuBar()->actions());
    EXPECT_EQ(titles, (QStringList { QStringLiteral("Файл"), QStringLiteral("Вид"), QStringLiteral("Сервис"),
                          QStringLiteral("Справка") }));

    const QList<QAction*> bar = window->menuBar()->actions();
    // The stream operator appends the submenu's title to the list of command texts, so the export
    // submenu is expected as the fifth entry, after commands 1 to 4.
    EXPECT_EQ(texts(bar[0]->menu()->actions()), commandTexts({ 1, 2, 3, 4 }) << QStringLiteral("Экспорт"));
    EXPECT_EQ(texts(window->exportMenu()->actions()), commandTexts({ 10, 11, 12 }));
    EXPECT_EQ(texts(bar[1]->menu()->actions()), QStringList { QStringLiteral("Отведения") });
    EXPECT_EQ(texts(bar[2]->menu()->actions()), commandTexts({ 26, 6, 28, 7, 8, 25 }));
    EXPECT_EQ(texts(bar[3]->menu()->actions()), commandTexts({ 27 }));
    // The form's own separator stands before the File menu's first entry.
    EXPECT_TRUE(bar[0]->menu()->actions().first()->isSeparator());

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Новое обследование"));
    EXPECT_TRUE(window->acceptDrops());
}

TEST_F(MainWindowTest, AtMostOneSidePanelIsOpen)
{
    calibrate();
    MainWindow* window = makeWindow();
    const QList<MainWindow::SidePanelEntry>& panels = window->sidePanels();
    ASSERT_EQ(panels.size(), 3);
    const QStringList docks { panels[0].dock->windowTitle(), panels[1].dock->windowTitle(),
        panels[2].dock->windowTitle() };
    EXPECT_EQ(docks, (QStringList { QStringLiteral("Отчёт"), QStringLiteral("Пациент"),
                         QStringLiteral("Результаты измерений") }));
    // Returns which docks are visible and, on the way, checks that each side-bar button agrees
    // with its dock. Each use below thus tests both sides of the link.
    const auto open = [&] {
        QList<bool> shown;
        for (const MainWindow::SidePanelEntry& entry : panels) {
            EXPECT_EQ(entry.dock->isVisible(), entry.button->isChecked());
            shown << entry.dock->isVisible();
        }
        return shown;
    };
    EXPECT_EQ(open(), (QList<bool> { false, false, false }));

    panels[0].button->click();
    EXPECT_EQ(open(), (QList<bool> { true, false, false }));
    // Checking the patient's button closes the report.
    panels[1].button->click();
    EXPECT_EQ(open(), (QList<bool> { false, true, false }));
    // Indices outside the list do nothing.
    window->setSidePanelEnabled(3, true);
    window->setSidePanelEnabled(-1, true);
    EXPECT_EQ(open(), (QList<bool> { false, true, false }));
    // Unchecking the open panel's button leaves none open.
    panels[1].button->click();
    EXPECT_EQ(open(), (QList<bool> { false, false, false }));

    // A dock closed by its own title button unchecks its side-bar button,
    // which then opens it again with one click.
    for (int i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(i);
        panels[i].button->click();
        ASSERT_TRUE(panels[i].dock->isVisible());
        // This is the object name Qt gives the close button in a dock's standard title bar; a
        // custom title bar widget would not have it.
        auto* close = panels[i].dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_EQ(open(), (QList<bool> { false, false, false }));
        panels[i].button->click();
        EXPECT_TRUE(panels[i].dock->isVisible());
        // Closes the panel again so that the next round starts with none open.
        panels[i].button->click();
        EXPECT_EQ(open(), (QList<bool> { false, false, false }));
    }
}

// The window destroyed with each side panel open, while the recorder
// monitors and while it records: hiding the docks in its teardown runs none
// of its own slots, and a recording that ends after the window has gone is
// loaded by the recorder itself.
TEST_F(MainWindowTest, DestroyedWindowLeavesWorkingCollaboratorsInEveryState)
{
    calibrate();
    // The first three enumerators serve as indices into the side panel list, so they must stay
    // first and in this order.
    enum class State { Panel0, Panel1, Panel2, Monitoring, Recording };
    // Lives outside the loop because the connection outlasts a window: the Monitoring round
    // connects it and the Recording round finds it connected.
    FakeCompoundDevice device;
    device.setSamplingFrequency(500);
    for (const State state :
        { State::Panel0, State::Panel1, State::Panel2, State::Monitoring, State::Recording }) {
        SCOPED_TRACE(static_cast<int>(state));
        // Becomes null when the window is destroyed, which the round checks after the delete.
        QPointer<MainWindow> window = makeWindow();
        const QList<MainWindow::SidePanelEntry> panels = window->sidePanels();
        const bool sampling = state == State::Monitoring || state == State::Recording;
        if (sampling) {
            if (!m_devices.isDeviceConnected()) {
                m_devices.connectDevice(&device);
                // Monitoring becomes possible only after the event loop has run for a while, so
                // startMonitoring cannot follow the connection directly.
                ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder.canMonitor(); }));
            }
            m_recorder.startMonitoring();
            ASSERT_TRUE(m_recorder.isMonitoring());
            if (state == State::Recording)
                m_recorder.startRecord();
            auto* response
                = qobject_cast<DeviceSamplingResponse*>(device.responses().last().data());
            ASSERT_NE(response, nullptr);
            // In the Recording round these 100 samples must all be found again in the record that
            // the editor loads once the window is gone.
            for (int i = 0; i < 100; ++i)
                response->writeSample(RecordedSample());
            flushEvents();
        } else {
            panels[static_cast<int>(state)].button->click();
            flushEvents();
            ASSERT_TRUE(panels[static_cast<int>(state)].dock->isVisible());
        }

        delete window.data();
        flushEvents();
        ASSERT_TRUE(window.isNull());
        if (!sampling)
            continue;
        // The recorder and the editor go on without the window.
        const int saves = m_storage.count(QStringLiteral("save"));
        ASSERT_TRUE(m_recorder.stopMonitoring());
        // Stopping is not complete when stopMonitoring returns, so the end is awaited here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isMonitoring(); }));
        if (state == State::Recording) {
            // The recorder stores the finished recording by itself. Comparing with the count taken
            // before the stop makes sure that it is this round's request which is answered next.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return m_storage.count(QStringLiteral("save")) == saves + 1; }));
            // The scripted storage leaves the request open until the test answers it. With the
            // index delivered, the recorder has the stored recording loaded, and the editor gets
            // its container.
            m_storage.last(QStringLiteral("save"))
                .response->setResponseData(
                    QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("C0000001"))));
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_editor.hasContainer(); }));
            EXPECT_EQ(m_editor.currentDocument()->constSampleArray().numECGSamples(), 100);
        }
    }
    // The test disposes of the responses left over in the storage and the device. The pointers are
    // guarded, so one that is already destroyed reads as null and deleting it does nothing.
    for (const ScriptedDBStorage::Request& request : m_storage.requests())
        delete request.response.data();
    for (const QPointer<DeviceResponseBase>& response : device.responses())
        delete response.data();
}

// Once the program shuts down the window loads nothing and shows nothing: a
// record handed to it, command 1 over typed edits, a failed recording's box
// and the calibration offer each leave the record and the prompts untouched,
// and the log names what was not shown.
TEST_F(MainWindowTest, NothingIsLoadedOrShownOnceTheProgramShutsDown)
{
    MainWindow* window = makeWindow(false);
    PatientRecord typed;
    typed.setFamilyName(QStringLiteral("Петрова"));
    // A changed patient record alone counts as an unsaved change, even though the editor has no
    // container yet. That is what would make command 1 ask about saving.
    m_editor.setPatientRecord(typed);
    ASSERT_TRUE(m_editor.hasUnsavedChanged());

    window->beginShutDown();
    LogCapture log;
    EXPECT_FALSE(window->loadContainer(
        new HeldRecordContainer(identifiedRecord(), false), QStringLiteral("held.iecg")));
    window->OnNewFile();
    // The signal is emitted from outside in place of a real storage failure.
    emit m_recorder.recordingFailed(QStringLiteral("No space left on device"));
    // Gives reactions queued by the signal their chance to run, so that the zero counts below mean
    // something.
    flushEvents();
    window->OnCalibration();

    // Read before the window is deleted, since the window owns the prompts.
    EXPECT_EQ(m_prompts->modalRuns, 0);
    EXPECT_TRUE(m_prompts->warnings.isEmpty());
    EXPECT_FALSE(m_editor.hasContainer());
    EXPECT_EQ(m_editor.patientRecord().familyName(), QStringLiteral("Петрова"));
    EXPECT_TRUE(m_editor.hasUnsavedChanged());
    EXPECT_EQ(log.count(QStringLiteral("[held.iecg] is not loaded: the program shuts down\n")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("shut-down: not shown: [] save the edits")));
    EXPECT_TRUE(log.contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(log.contains(QStringLiteral("shut-down: not shown: [ScreenCalibrationDialog]")));
    delete window;
}

// A recording stored while the save chosen before a replacement is awaited
// is not loaded during the wait, also when it holds all that was typed into
// the open record: it is loaded once the wait and its replacement are over.
TEST_F(MainWindowTest, ARecordingStoredDuringTheAwaitedSaveWaitsForItsEnd)
{
    MainWindow* window = makeWindow(false);
    // A stored record without samples, its patient edited.
    ECGDocument typed;
    const ECGIndex typedIndex(QUuid::createUuid(), QStringLiteral("C0000010"));
    typed.setECGIndex(typedIndex);
    // Loading through a database container makes this a stored record, so saving its edits goes to
    // the scripted storage as a "save" request.
    m_editor.LoadDocument(new ECGDBDocumentContainer(typed, typedIndex, &m_storage));
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Петрова"));
    m_editor.setPatientRecord(patient);
    ASSERT_TRUE(m_editor.hasUnsavedChanged());

    auto device = std::make_unique<FakeCompoundDevice>();
    device->setSamplingFrequency(500);
    m_devices.connectDevice(device.get());
    // The third argument allows up to 5000 ms; the wait ends as soon as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder.canMonitor(); }, 5000));
    m_recorder.startMonitoring();
    ASSERT_TRUE(m_recorder.isMonitoring());
    m_recorder.startRecord();
    ASSERT_TRUE(m_recorder.isRecording());
    auto* sampling = qobject_cast<DeviceSamplingResponse*>(device->responses().last().data());
    ASSERT_NE(sampling, nullptr);
    for (int i = 0; i < 100; ++i)
        sampling->writeSample(RecordedSample());
    flushEvents();
    ASSERT_TRUE(m_recorder.stopMonitoring());
    // The recording's save is now pending and deliberately left unanswered. Its answer is held
    // back until the second save, the one for the typed edits, is being awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_storage.count(QStringLiteral("save")) == 1; }, 5000));
    ASSERT_FALSE(m_recorder.isMonitoring());
    // Kept here because the second save will become the storage's last request. The guarded
    // pointer follows the recording's own response.
    const QPointer<ECGDBStorageResponse> recording = m_storage.last(QStringLiteral("save")).response;
    const ECGIndex recordingIndex(QUuid::createUuid(), QStringLiteral("C0000011"));

    int loadedDuringTheWait = 0;
    // An active modal widget serves as the sign that the save is still being awaited. The window
    // is the context object, so the connection ends with it.
    QObject::connect(&m_editor, &ECGDocumentEditor::documentLoaded, window, [&] {
        if (QApplication::activeModalWidget())
            ++loadedDuringTheWait;
    });
    // Installed after the recording's request was made, so it answers the later save of the edits.
    // It delivers the recording's index at once and the edits' index 200 ms later, which leaves a
    // span in which a premature load would be counted.
    m_storage.answer = [&](const ScriptedDBStorage::Request& request) {
        if (request.operation != QStringLiteral("save"))
            return;
        // The recording's answer comes first, the awaited save's later.
        recording->setResponseData(QVariant::fromValue(recordingIndex));
        // Captured by value in the timer because it fires after this function has returned. The
        // guard covers a response destroyed in the meantime.
        const QPointer<ECGDBStorageResponse> own = request.response;
        QTimer::singleShot(200, [own, typedIndex] {
            if (own)
                own->setResponseData(QVariant::fromValue(typedIndex));
        });
    };
    m_prompts->saveChangesAnswer = QMessageBox::Save;
    window->OnNewFile();
    EXPECT_EQ(loadedDuringTheWait, 0);
    EXPECT_EQ(m_prompts->saveChangesQuestions, 1);
    // The postponed load may need further turns of the event loop, so the recording's index is
    // awaited instead of being expected at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_editor.currentDocument()->ecgIndex() == recordingIndex; }, 5000));
    EXPECT_EQ(m_editor.currentDocument()->sampleArray().numECGSamples(), 100);
    EXPECT_EQ(m_editor.patientRecord().familyName(), QStringLiteral("Петрова"));
    EXPECT_TRUE(m_prompts->warnings.isEmpty()) << m_prompts->warnings.join(';').toStdString();
    // The device is a local object, so it is disconnected before it goes out of scope while the
    // manager lives on.
    m_devices.disconnectDevice();
    flushEvents();
    delete window;
}

TEST_F(MainWindowTest, PointerReadoutIsWrittenOncePerTick)
{
    calibrate();
    MainWindow* window = makeWindow();
    MainGraphVM vm;
    // Long enough for a tick of the read-out to pass; the waits below depend on the same margin.
    spin(120);
    EXPECT_TRUE(window->yLabel()->text().isEmpty()) << "no view model, no read-out";

    window->setMainGraphVM(&vm);
    // Respiration is shown in thousandths of its unit: 0.5 becomes 500.00 мОм. The other two
    // channels are printed unscaled, so 0.5 reads 0.50 мВ and the sign of -1.25 is kept.
    const struct {
        ECGChannelNames channel;
        double y;
        const char* expected;
    } cases[] = {
        { ECGChannelNames::Resp, 0.5, "Y: 500.00 мОм" },
        { ECGChannelNames::I, 0.5, "Y: 0.50 мВ" },
        { ECGChannelNames::V3, -1.25, "Y: -1.25 мВ" },
    };
    for (const auto& c : cases) {
        window->yLabel()->clear();
        // Many pointer moves within one tick.
        for (int i = 0; i < 20; ++i) {
            vm.setCurrentChannel(c.channel);
            // The last of the 20 moves sets 1.0 + 19, so "X: 20.00 сек" below shows that the
            // latest position is written and the earlier ones are dropped.
            vm.setCurrentX(1.0 + i);
            vm.setCurrentY(c.y);
        }
        EXPECT_TRUE(window->yLabel()->text().isEmpty()) << "written before the tick";
        spin(120);
        EXPECT_EQ(window->yLabel()->text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(window->xLabel()->text(), QStringLiteral("X: 20.00 сек"));
        EXPECT_EQ(window->leadLabel()->text(),
            QStringLiteral("Отведение: %1").arg(LeadSystemConversion::GetChannelName(c.channel)));
        // The tick that follows without a move writes nothing.
        window->yLabel()->clear();
        // Clearing the label first makes a repeated write of the same text visible.
        spin(120);
        EXPECT_TRUE(window->yLabel()->text().isEmpty());
    }
}

TEST_F(MainWindowTest, ScaleBoxFollowsTheGlobalScale)
{
    calibrate();
    MainWindow* window = makeWindow();
    QComboBox* box = window->scaleBox();
    // Created before the scales are stepped through, so the single activation expected at the end
    // also proves that setting the scale in code causes none.
    QSignalSpy activated(box, QOverload<int>::of(&QComboBox::activated));
    // Joins text and stored number, as in "600%=6", so that an entry whose label and value
    // disagree is noticed.
    const auto entries = [box] {
        QStringList result;
        for (int i = 0; i < box->count(); ++i)
            result << box->itemText(i) + QLatin1Char('=') + QString::number(box->itemData(i).toDouble());
        return result;
    };
    const QStringList listed { "100%=1", "200%=2", "300%=3", "400%=4" };
    EXPECT_EQ(entries(), listed);
    EXPECT_EQ(box->currentIndex(), 0);

    // The steps build on each other. A scale above the largest listed one, 4, gets an extra entry
    // that replaces the previous extra: 6 gives 600%, 8 turns it into 800%, and 5 into 500%. Going
    // to 2 drops the extra entry. 2.5 is not above 4, so it adds nothing and the selection stays
    // at 200%.
    const struct {
        double scale;
        QStringList extra;
        QString current;
    } steps[] = {
        { 6.0, { "600%=6" }, "600%" },
        { 8.0, { "800%=8" }, "800%" },
        // Below the extra entry's scale, still above the listed ones.
        { 5.0, { "500%=5" }, "500%" },
        { 2.0, {}, "200%" },
        // A scale no entry lists leaves the selection.
        { 2.5, {}, "200%" },
        { 4.0, {}, "400%" },
        { 4.1, { "410%=4.1" }, "410%" },
        { 1.0, {}, "100%" },
    };
    for (const auto& step : steps) {
        m_plotSettings.setGlobalScale(step.scale);
        EXPECT_EQ(entries(), listed + step.extra) << step.scale;
        EXPECT_EQ(box->currentText(), step.current) << step.scale;
    }

    // The user's choice sets the scale; the announcement selects the entry
    // again without another activation.
    box->showPopup();
    // The last step left 100% selected at index 0, so two presses of Down lead to index 2, which
    // is 300%.
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(m_plotSettings.globalScale(), 3.0);
    EXPECT_EQ(box->currentText(), QStringLiteral("300%"));
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(MainWindowTest, ClickedLeadEntryFlipsItsLeadOnce)
{
    calibrate();
    MainWindow* window = makeWindow();
    LeadVisibilityVM vm(&m_plotSettings);
    window->setLeadVisibilityVM(&vm);
    QMenu* menu = window->leadMenu();
    // A copy of the state before the click, against which both the rebuilt menu and the flipped
    // lead are compared.
    const QList<QPair<ECGChannelNames, bool>> before = vm.visibilitySettings();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(menu->actions().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(menu->actions()[i]->text(), LeadSystemConversion::GetChannelName(before[i].first));
        EXPECT_EQ(menu->actions()[i]->isChecked(), before[i].second);
    }

    const int index = 1;
    const ECGChannelNames lead = before[index].first;
    // Guarded so that the test can tell whether this very action object was destroyed by the
    // rebuild.
    QPointer<QAction> clicked = menu->actions()[index];
    QSignalSpy changes(&vm, &LeadVisibilityVM::settingsChanged);
    menu->popup(window->mapToGlobal(QPoint(10, 10)));
    // The click is aimed at the entry's geometry, so the menu has to be laid out and on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(clicked).center());
    // Lets the old actions be deleted and the menu settle before it is examined; an action must
    // not be destroyed while its own signal is still being delivered.
    flushEvents();

    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_plotSettings.visibility(lead), !before[index].second);
    // The menu was rebuilt with the new state; the clicked entry is gone
    // once its signal had returned.
    EXPECT_TRUE(clicked.isNull());
    ASSERT_EQ(menu->actions().size(), before.size());
    EXPECT_EQ(menu->actions()[index]->isChecked(), !before[index].second);

    // A text change of an entry flips nothing.
    menu->actions()[0]->setText(QStringLiteral("x"));
    // Changing the text makes QAction emit changed but not triggered, so the count must still be
    // the one from the click.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MainWindowTest, TitleFollowsTheRecordAndTheLanguage)
{
    calibrate();
    MainWindow* window = makeWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Новое обследование"));

    const ECGDocument record = identifiedRecord();
    ASSERT_TRUE(window->loadContainer(new HeldRecordContainer(record, false), QStringLiteral("held")));
    // Composed before the English catalogue is installed, so it keeps the source-language wording
    // and can be compared again after the catalogue is removed.
    const QString title = QStringLiteral("обсл.№ A1 Дата: 05.03.2024 Пациент: %1")
                              .arg(record.patientRecord().shortInfo());
    EXPECT_EQ(window->windowTitle(), title);

    initialiseViewerResources();
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    QCoreApplication::installTranslator(&english);
    // Installing the translator sends LanguageChange to the application; the events it leads to in
    // the windows are processed here.
    flushEvents();
    const QList<QAction*> bar = window->menuBar()->actions();
    EXPECT_EQ(bar[0]->menu()->title(), QStringLiteral("File"));
    EXPECT_EQ(window->exportMenu()->title(), QStringLiteral("Export"));
    // In this record 0 stands for male; the other value is expected as "F".
    const QString sex = record.patientRecord().sex() == 0 ? QStringLiteral("M") : QStringLiteral("F");
    // Spelled out from name and sex instead of taken from shortInfo(), so a part left untranslated
    // would show.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Study No. A1 Date: 05.03.2024 Patient: %1 (%2)")
                                         .arg(record.patientRecord().shortFullName(), sex));
    QCoreApplication::removeTranslator(&english);
    flushEvents();
    EXPECT_EQ(bar[0]->menu()->title(), QStringLiteral("Файл"));
    EXPECT_EQ(window->windowTitle(), title);
}

TEST_F(MainWindowTest, LoadFunctionKeepsTheRecordOnAThrowingLoad)
{
    calibrate();
    MainWindow* window = makeWindow();
    ASSERT_TRUE(window->loadContainer(new HeldRecordContainer(identifiedRecord(), false), QStringLiteral("a")));
    // Comparing the pointer proves that the same container stayed, not merely one with equal
    // contents.
    ECGDocumentContainer* held = m_editor.currentContainer();

    LogCapture log;
    EXPECT_FALSE(window->loadContainer(
        new HeldRecordContainer(ECGDocument(), true), QStringLiteral("damaged.iecg")));
    EXPECT_EQ(m_editor.currentContainer(), held);
    EXPECT_EQ(m_editor.currentDocument()->identCode(), QStringLiteral("A1"));
    // The line joins the name passed to loadContainer with the text of the exception thrown by the
    // container.
    EXPECT_EQ(log.count(QStringLiteral("cannot load file [damaged.iecg]: Cannot open file for loading\n")), 1);
    // A null container is refused with false instead of being dereferenced.
    EXPECT_FALSE(window->loadContainer(nullptr, QStringLiteral("none")));
}

TEST_F(MainWindowTest, RecordNamedAtStartIsLoadedFromDisk)
{
    calibrate();
    MainWindow* window = makeWindow();
    const QString good = m_dir.filePath(QStringLiteral("record.iecg"));
    const ECGDocument record = identifiedRecord();
    {
        NelvoFileFormat format;
        // The container uses the format through a pointer, so both live in this block and are gone
        // before the file is read back.
        FileDocumentContainer(good, &format).SaveDocument(record);
    }
    const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.iecg"));
    // Both files get the same damaged bytes and differ in their extension.
    for (const QString& name : { text, damaged }) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damagedrecord::bytes());
    }

    LogCapture log;
    const int runs = m_prompts->modalRuns;
    // The good file has to come last: the editor has no container until then, which lets
    // hasContainer be compared with the expected result for each name.
    const struct {
        QString name;
        bool loads;
    } cases[] = {
        { QString(), false },
        { m_dir.filePath(QStringLiteral("missing.iecg")), false },
        { text, false },
        { damaged, false },
        { good, true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window->loadFileOnStart(c.name), c.loads) << c.name.toStdString();
        EXPECT_EQ(m_editor.hasContainer(), c.loads) << c.name.toStdString();
        if (!c.name.isEmpty()) {
            EXPECT_EQ(log.count(QStringLiteral("trying to load file [%1]\n").arg(c.name)), 1);
        }
    }
    EXPECT_TRUE(log.contains(QStringLiteral("cannot read file [%1]: ").arg(damaged)));
    // Each file that was named and not loaded gets its read box once the
    // event loop runs.
    EXPECT_EQ(m_prompts->modalRuns, runs);
    QCoreApplication::processEvents();
    // Three boxes: for the missing file, the text file and the damaged one. The empty name names
    // no file, and the good one loaded.
    EXPECT_EQ(m_prompts->modalRuns, runs + 3);
    EXPECT_EQ(m_editor.currentDocument()->constSampleArray().numECGSamples(), record.constSampleArray().numECGSamples());
    // The ten characters cover the prefix, the code A1 and the space after it, which is enough to
    // recognise the record.
    EXPECT_EQ(window->windowTitle().left(10), QStringLiteral("обсл.№ A1 "));
}

TEST_F(MainWindowTest, RecalculationThatFailsKeepsTheRecordAndSaysWhy)
{
    calibrate();
    MainWindow* window = makeWindow();
    ASSERT_TRUE(window->loadContainer(new HeldRecordContainer(demorecord::makeDocument(), false), QStringLiteral("demo")));
    QAction* recalculate = m_commands.GetCommandAction(commandtype_s::CommandRecalculation);
    // A disabled action ignores trigger(), so it is enabled by hand instead of relying on the
    // command's own state.
    recalculate->setEnabled(true);

    // The first run succeeds and provides the QRS count that the failing run must leave as it is.
    recalculate->trigger();
    EXPECT_TRUE(m_prompts->warnings.isEmpty());
    const int qrs = m_editor.currentDocument()->getGlobalNumQRS(ECGParameterSource::AUTO);
    EXPECT_GT(qrs, 0);

    {
        mirvan::utils::ScopedAllocationFailure failure(1);
        recalculate->trigger();
        // Confirms that an allocation really failed during the second run; otherwise the unchanged
        // count would prove nothing.
        EXPECT_TRUE(failure.triggered());
    }
    ASSERT_EQ(m_prompts->warnings.size(), 1);
    EXPECT_TRUE(m_prompts->warnings.first().startsWith(QStringLiteral("Анализ не выполнен (код 6): ")))
        << m_prompts->warnings.first().toStdString();
    EXPECT_EQ(m_editor.currentDocument()->getGlobalNumQRS(ECGParameterSource::AUTO), qrs);
}

TEST_F(MainWindowTest, UncalibratedScreenIsOfferedCalibrationAtEachShowUntilAccepted)
{
    // Made without showing it, so that the script is in place before the first show raises the
    // offer.
    MainWindow* window = makeWindow(false);
    ScriptedPrompts* prompts = m_prompts;
    bool calibrationDialog = false;
    prompts->modal = [&](QDialog& dialog) {
        calibrationDialog = qobject_cast<ScreenCalibrationDialog*>(&dialog) != nullptr;
        // Command 26 while the offer is open opens no second dialog.
        window->OnCalibration();
        return int(QDialog::Rejected);
    };
    // Hides and shows the window once more. Right after show() the count must still be runsBefore;
    // spin() then gives the queued offer time to run.
    const auto showAgain = [&](int runsBefore) {
        window->hide();
        window->show();
        // Offered on the next turn of the loop, not from within the show.
        EXPECT_EQ(prompts->modalRuns, runsBefore);
        spin(50);
    };
    showWidget(window, QSize(1171, 600));
    spin(50);
    // Stays at 1 although the script called OnCalibration while the dialog was open, so that
    // nested call opened nothing.
    EXPECT_EQ(prompts->modalRuns, 1);
    EXPECT_TRUE(calibrationDialog);
    // Rejected: nothing stored, and offered again at the next show.
    EXPECT_FALSE(m_globalSettings.globalSettings().screenResolutionSettings().calibrationComplete());
    EXPECT_FALSE(QFile::exists(GlobalSettingsManager::settingsFilePath()));
    showAgain(1);
    EXPECT_EQ(prompts->modalRuns, 2);

    prompts->modal = [&](QDialog& dialog) {
        // The view model is looked up below the dialog's parent, because it is not reached through
        // the dialog itself.
        auto* vm = dialog.parent()->findChild<ScreenCalibrationVM*>();
        EXPECT_TRUE(vm);
        if (vm) {
            // Two different values, so that swapped axes would be noticed: 5.5 must come back as
            // pxPerMMX and 6.5 as pxPerMMY.
            vm->setHRes(5.5);
            vm->setVRes(6.5);
        }
        return int(QDialog::Accepted);
    };
    showAgain(2);
    EXPECT_EQ(prompts->modalRuns, 3);
    const ScreenResolutionSettings stored = m_globalSettings.globalSettings().screenResolutionSettings();
    EXPECT_TRUE(stored.calibrationComplete());
    EXPECT_DOUBLE_EQ(stored.pxPerMMX(), 5.5);
    EXPECT_DOUBLE_EQ(stored.pxPerMMY(), 6.5);
    // A second manager reads the settings afresh, which shows that the calibration was stored and
    // not merely held in memory.
    GlobalSettingsManager reread;
    reread.loadGlobalSettings();
    EXPECT_TRUE(reread.globalSettings().screenResolutionSettings().calibrationComplete());
    EXPECT_DOUBLE_EQ(reread.globalSettings().screenResolutionSettings().pxPerMMY(), 6.5);
    // The view model must not outlive its dialog, or they would pile up below the window with
    // repeated offers.
    EXPECT_TRUE(window->findChildren<ScreenCalibrationVM*>().isEmpty());

    // Calibrated: the next show offers nothing.
    showAgain(3);
    EXPECT_EQ(prompts->modalRuns, 3);
}

TEST_F(MainWindowTest, DeviceCommandsReachTheDeviceHandlers)
{
    calibrate();
    std::unique_ptr<MainWindow> window(makeWindow(false));
    QStringList shown;
    m_prompts->modal = [&](QDialog& dialog) {
        // The class name from the meta-object identifies a dialog without needing its header here.
        shown << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    };
    // Waits until the command is enabled, because device and recorder states reach the actions
    // with a delay. A failed wait leaves only this lambda, so the test would go on without having
    // triggered the command.
    const auto trigger = [&](commandtype_s command) {
        QAction* action = m_commands.GetCommandAction(command);
        ASSERT_TRUE(QTest::qWaitFor([&] { return action->isEnabled(); })) << static_cast<int>(command);
        action->trigger();
    };

    trigger(commandtype_s::CommandDeviceSearch);
    EXPECT_EQ(shown, QStringList { "DeviceSearchDialog" });

    // A device that is not configured: the window hears of its connection.
    FakeCompoundDevice device;
    // Set before connecting, since the window reacts to the connection itself with a message box,
    // the second dialog shown.
    device.setConfigured(false);
    m_devices.connectDevice(&device);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown.last(), QStringLiteral("QMessageBox"));

    trigger(commandtype_s::CommandDeviceMemory);
    EXPECT_EQ(shown.last(), QStringLiteral("DeviceFilesDialog"));

    trigger(commandtype_s::CommandDeviceFilesSync);
    // The loop runs through all responses and keeps the last file listing among them, which is the
    // one requested by the command just triggered.
    DeviceFileListResponse* listing = nullptr;
    for (const QPointer<DeviceResponseBase>& response : device.responses())
        listing = qobject_cast<DeviceFileListResponse*>(response.data()) ? static_cast<DeviceFileListResponse*>(response.data()) : listing;
    ASSERT_NE(listing, nullptr);
    // The error is raised on the response itself; the window has to pass its text on as a warning.
    listing->setError(QStringLiteral("память недоступна"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_prompts->warnings.contains(QStringLiteral("память недоступна")); }));

    // The play command works as a switch: this first use starts monitoring, and the one after the
    // record command stops it, with a single stop call to the device.
    trigger(commandtype_s::CommandPlay);
    EXPECT_TRUE(m_recorder.isMonitoring());
    trigger(commandtype_s::CommandRecord);
    EXPECT_TRUE(m_recorder.isRecording());
    trigger(commandtype_s::CommandPlay);
    EXPECT_EQ(device.stopSamplingCalls(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isMonitoring(); }));
    // The stop command is shown nowhere and its action stays disabled; its
    // slot stops.
    m_editor.CloseDocument();
    trigger(commandtype_s::CommandPlay);
    ASSERT_TRUE(m_recorder.isMonitoring());
    window->onStopMonitoring();
    EXPECT_EQ(device.stopSamplingCalls(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_recorder.isMonitoring(); }));

    trigger(commandtype_s::CommandConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_devices.isDeviceConnected(); }));
    // The window goes first, while the device, the recorder and the responses still exist.
    window.reset();
    // Objects handed to deleteLater are destroyed here explicitly, since no event loop is left
    // running to do it. The guarded pointers below are then null for those already gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<DeviceResponseBase>& response : device.responses())
        delete response.data();
    for (const ScriptedDBStorage::Request& request : m_storage.requests())
        delete request.response.data();
}

} // namespace
