// Records into and out of the running program's main window: the numbered
// commands reach their roads, dropped files and the database browser load
// through the window, and while the demo device monitors nothing is loaded
// into the live picture. The program is started in-process over a temporary
// root (one start per test; CTest runs every test in a process of its own).

#include "app/applicationshell.h"
#include "app/mainwindow.h"
#include "support/fakecompounddevice.h"
#include "files/inmemorydocumentcontainer.h"
#include "devices/devicefileresponse.h"
#include "devices/devicefilelistresponse.h"
#include "dialogs/devicefilesdialog.h"
#include "model/ecgstudy.h"
#include "model/patientrecord.h"
#include "settings/ecgrecordsettings.h"
#include "settings/usersettings.h"
#include "settings/usersettingsmanager.h"
#include "app/recordfileroads.h"
#include "database/ecgdbdefaultfilestorage.h"

#include "analysis/allocation.h"
#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgdbtablemodel.h"
#include "database/ecglocaldbstorage.h"
#include "demorecord/demorecord.h"
#include "devices/defaultdevicemanager.h"
#include "devices/democompounddevice.h"
#include "devices/demodevicesearcher.h"
#include "devices/recordedsamplebuffer.h"
#include "files/filedocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "settings/environmentsettingssource.h"
#include "settings/privilegedprocesslauncher.h"
#include "viewmodels/applicationcommandvm.h"

#include "support/heldrecord.h"
#include "scriptedprompts.h"

#include "support/programfixture.h"
#include "support/randomecgdocument.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QListWidget>
#include <QLocale>
#include <QSemaphore>
#include <QCryptographicHash>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString Refusal = QStringLiteral("Ошибка|Остановите регистрацию, чтобы открыть запись");
const QString MonitoringRefusal
    = QStringLiteral("Ошибка|Остановите мониторинг, чтобы открыть запись");

// The first response of the kind the device has not settled yet.
template <typename Response>
Response* pendingResponse(FakeCompoundDevice* device)
{
    for (const QPointer<DeviceResponseBase>& response : device->responses()) {
        auto* typed = qobject_cast<Response*>(response.data());
        if (typed && !typed->isComplete() && !typed->isError())
            return typed;
    }
    return nullptr;
}

QString readBox(const QString& fileName)
{
    return QStringLiteral("Ошибка|Невозможно прочитать файл %1").arg(fileName);
}

class WindowRecordsTest : public ProgramFixture
{
protected:
    // Starts the program over the temporary root with scripted prompts and
    // waits until its database is open.
    void startUp()
    {
        prompts = startProgramOverOpenDatabase<ScriptedPrompts>();
        ASSERT_NE(prompts, nullptr) << "the database did not open";
        window = shell.mainWindow();
        editor = window->editor();
        // The calibration offered at the first show is not this test's.
        QCoreApplication::processEvents();
        prompts->modalClasses.clear();
    }

    QString writeRecord(const QString& name, quint32 seed)
    {
        const QString path = m_dir.filePath(name);
        NelvoFileFormat format;
        FileDocumentContainer(path, &format)
            .SaveDocument(randomrecord::makeDocument(seed, LeadSystemConversion(ECGLeadSystems::Standard, true), 32));
        return path;
    }
    QString currentFile() const
    {
        auto* file = dynamic_cast<FileDocumentContainer*>(editor->currentContainer());
        return file ? file->path() : QString();
    }
    bool showsStoredRecord() const
    {
        return dynamic_cast<ECGDBDocumentContainer*>(editor->currentContainer()) != nullptr
            && !editor->currentDocument()->ecgIndex().isEmpty();
    }
    // Opens a file through the open command's road, answering the import
    // question with `answer`.
    void open(const QString& fileName, QMessageBox::StandardButton answer)
    {
        prompts->openName = fileName;
        prompts->answer = answer;
        window->OnOpenFile();
    }
    // Drags the URLs onto the window and drops them there (a drop goes to
    // the widget that took the drag's entry); true when the drop was taken.
    bool drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
        return event.isAccepted();
    }

    MainWindow* window = nullptr;
    ECGDocumentEditor* editor = nullptr;
    ScriptedPrompts* prompts = nullptr;
};

TEST_F(WindowRecordsTest, CommandsReachTheirRoads)
{
    startUp();
    ASSERT_TRUE(window->loadContainer(new HeldRecord(demorecord::makeDocument()), QStringLiteral("demo")));
    ApplicationCommandVM* commands = shell.commands();
    using C = commandtype_s;
    // The record's commands are enabled by a queued announcement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands->GetCommandAction(C::CommandRecalculation)->isEnabled(); }));

    struct Case {
        C command;
        QStringList captions;
        QStringList dialogs;
    };
    const Case cases[] = {
        { C::CommandOpenFile, { QStringLiteral("Открыть файл ЭКГ") }, {} },
        { C::CommandSaveFile, { QStringLiteral("Укажите файл для сохранения") }, {} },
        { C::CommandExportPDF, { QStringLiteral("Укажите PDF-файл для сохранения") }, {} },
        { C::CommandExportMITBIH, { QStringLiteral("Укажите заголовок MITBIH для сохранения") }, {} },
        { C::CommandExportDICOM, { QStringLiteral("Укажите имя DICOM-файла для сохранения") }, {} },
        { C::CommandShowDatabase, {}, { QStringLiteral("DataBrowserDialog") } },
        { C::CommandSettings, {}, { QStringLiteral("SettingsDialog") } },
        { C::CommandAbout, {}, { QStringLiteral("AboutDialog") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command));
        prompts->captions.clear();
        prompts->modalClasses.clear();
        QAction* action = commands->GetCommandAction(c.command);
        ASSERT_TRUE(action && action->isEnabled());
        action->trigger();
        EXPECT_EQ(prompts->captions, c.captions);
        EXPECT_EQ(prompts->modalClasses, c.dialogs);
    }
    EXPECT_TRUE(prompts->boxes.isEmpty());

    // The recalculation writes the demo record's beats; one whose analysis
    // fails keeps them and says why.
    commands->GetCommandAction(C::CommandRecalculation)->trigger();
    EXPECT_NEAR(editor->getGlobalNumQRS(ECGParameterSource::AUTO), demorecord::BeatCount, 2);
    EXPECT_TRUE(prompts->boxes.isEmpty());
    const int beats = editor->getGlobalNumQRS(ECGParameterSource::AUTO);
    {
        mirvan::utils::ScopedAllocationFailure failure(1);
        commands->GetCommandAction(C::CommandRecalculation)->trigger();
    }
    ASSERT_EQ(prompts->boxes.size(), 1);
    EXPECT_TRUE(prompts->boxes.first().startsWith(QStringLiteral("Ошибка|Анализ не выполнен (код 6): ")))
        << prompts->boxes.first().toStdString();
    EXPECT_EQ(editor->getGlobalNumQRS(ECGParameterSource::AUTO), beats);

    // The recalculated record has unsaved edits: a new record is started
    // once the user has answered the question (here: not saved).
    commands->GetCommandAction(C::CommandNewFile)->trigger();
    EXPECT_EQ(prompts->questions, 0);
    EXPECT_EQ(prompts->saveChangesQuestions, 1);
    EXPECT_TRUE(editor->isEmpty());
    EXPECT_FALSE(editor->hasContainer());
    EXPECT_EQ(runAndClose(), 0);
}

TEST_F(WindowRecordsTest, DroppedFilesAndTheBrowserLoadThroughTheWindow)
{
    startUp();
    const QString first = writeRecord(QStringLiteral("first.iecg"), 1);
    const QString second = writeRecord(QStringLiteral("second.iecg"), 2);

    QMimeData urls;
    urls.setUrls({ QUrl::fromLocalFile(first) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QMimeData text;
    text.setText(QStringLiteral("first.iecg"));
    QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());

    EXPECT_TRUE(drop({ QUrl::fromLocalFile(first), QUrl::fromLocalFile(second) }));
    EXPECT_EQ(currentFile(), first);
    EXPECT_FALSE(drop({ QUrl(QStringLiteral("https://example.org/second.iecg")) }));
    EXPECT_EQ(currentFile(), first);

    // Imported, then chosen in the browser over a new record.
    open(second, QMessageBox::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    const ECGIndex stored = editor->currentDocument()->ecgIndex();
    window->OnNewFile();
    QPointer<QAbstractItemModel> model;
    prompts->modal = [&](QDialog& dialog) {
        model = dialog.findChild<QTableView*>()->model();
        return ScriptedPrompts::openFirstBrowserRow(dialog);
    };
    window->OnShowDatabase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    EXPECT_EQ(editor->currentDocument()->ecgIndex(), stored);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.isNull(); })) << "the browser's model is released";
    EXPECT_TRUE(prompts->boxes.isEmpty());
    EXPECT_EQ(runAndClose(), 0);
}

TEST_F(WindowRecordsTest, WhileTheDemoDeviceMonitorsNoRecordIsOpened)
{
    startUp();
    const QString stored = writeRecord(QStringLiteral("stored.iecg"), 1);
    const QString other = writeRecord(QStringLiteral("other.iecg"), 2);
    const QString imported = writeRecord(QStringLiteral("imported.iecg"), 3);
    open(stored, QMessageBox::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));

    // The demo device with a short tick, in the device thread.
    const std::unique_ptr<ECGDocumentContainer> demoFile(
        FSContainerProvider::Instance()->GetDocumentContainer(DemoDeviceSearcher::demoRecordPath()));
    ASSERT_TRUE(demoFile);
    const ECGDocument demo = demoFile->LoadDocument();
    PrivilegedProcessLauncher launcher;
    auto* device = new DemoCompoundDevice(demo, nullptr, &launcher);
    device->setTickInterval(5);
    device->moveToThread(shell.deviceThread());
    DefaultDeviceManager* manager = window->devices();
    SampleRecorder* recorder = window->recorder();
    manager->connectDevice(device);
    editor->CloseDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isDeviceConnected() && recorder->canMonitor(); }, 10000));
    recorder->startMonitoring();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->isMonitoring(); }));
    RecordedSampleBuffer* buffer = RecordedSampleBuffer::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return buffer->numECGSamples() >= 40; }));
    prompts->boxes.clear();
    prompts->captions.clear();
    const int questionsBefore = prompts->questions;

    // Each road ends in the window's refusal naming monitoring, once, and in
    // nothing else (a drop of two files too); the open command refuses
    // before a file is picked.
    const std::function<void()> roads[] = {
        [&] { open(other, QMessageBox::No); },
        [&] { open(stored, QMessageBox::No); }, // found in the database
        [&] { open(imported, QMessageBox::Yes); },
        [&] { EXPECT_FALSE(drop({ QUrl::fromLocalFile(other), QUrl::fromLocalFile(stored) })); },
        [&] {
            prompts->modal = &ScriptedPrompts::openFirstBrowserRow;
            window->OnShowDatabase();
        },
    };
    int road = 0;
    for (const auto& run : roads) {
        SCOPED_TRACE(road++);
        const int before = prompts->boxes.size();
        run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->boxes.size() > before; }, 10000))
            << prompts->boxes.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(prompts->boxes.mid(before), QStringList { MonitoringRefusal });
        EXPECT_FALSE(editor->hasContainer());
        EXPECT_TRUE(editor->isEmpty());
        EXPECT_TRUE(recorder->isMonitoring());
    }
    EXPECT_TRUE(prompts->captions.isEmpty()) << "no file dialog while monitoring";

    // The live buffer holds the demo record's samples in their order only.
    const QVector<RecordedSample> live = buffer->sampleArray().samples();
    const QVector<RecordedSample>& played = demo.constSampleArray().samples();
    ASSERT_GE(live.size(), 40);
    int offset = -1;
    for (int i = 0; i < played.size() && offset < 0; ++i) {
        bool same = true;
        for (int k = 0; k < 8 && same; ++k)
            same = live[k].ecgSample == played[(i + k) % played.size()].ecgSample;
        if (same)
            offset = i;
    }
    ASSERT_GE(offset, 0) << "the buffer does not start with the demo record";
    for (int k = 0; k < live.size(); ++k)
        ASSERT_EQ(live[k].ecgSample, played[(offset + k) % played.size()].ecgSample) << "sample " << k;

    // Nothing was asked or stored while monitoring: once monitoring has
    // stopped, the file meant for the import is still unknown.
    EXPECT_EQ(prompts->questions, questionsBefore);
    ASSERT_TRUE(recorder->stopMonitoring());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isMonitoring(); }));
    open(imported, QMessageBox::No);
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentFile() == imported; }, 10000));
    EXPECT_EQ(prompts->questions, questionsBefore + 1);
    EXPECT_EQ(prompts->boxes.size(), 5);

    EXPECT_EQ(runAndClose(), 0);
    delete device;
}


// The demo device with a short tick, connected in the device thread and
// monitoring (the record closed first, as monitoring needs).
class MonitoringRig
{
public:
    MonitoringRig(ApplicationShell& shell, MainWindow* window)
    {
        const std::unique_ptr<ECGDocumentContainer> demoFile(
            FSContainerProvider::Instance()->GetDocumentContainer(DemoDeviceSearcher::demoRecordPath()));
        demo = demoFile->LoadDocument();
        device = new DemoCompoundDevice(demo, nullptr, &launcher);
        device->setTickInterval(5);
        device->moveToThread(shell.deviceThread());
        manager = window->devices();
        recorder = window->recorder();
        manager->connectDevice(device);
        window->editor()->CloseDocument();
    }
    ~MonitoringRig() { delete device; }
    bool start()
    {
        if (!QTest::qWaitFor([&] { return manager->isDeviceConnected() && recorder->canMonitor(); }, 10000))
            return false;
        recorder->startMonitoring();
        return QTest::qWaitFor([&] { return recorder->isMonitoring(); });
    }

    ECGDocument demo;
    PrivilegedProcessLauncher launcher;
    DemoCompoundDevice* device = nullptr;
    DefaultDeviceManager* manager = nullptr;
    SampleRecorder* recorder = nullptr;
};

// A stored record whose save the database refuses: the box names the record,
// the edits stay, and closing the window asks; a refused save keeps it open.
TEST_F(WindowRecordsTest, ARefusedSaveOfAStoredRecordIsShownAndItsEditsKept)
{
    startUp();
    const QString file = writeRecord(QStringLiteral("a.iecg"), 5);
    open(file, QMessageBox::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    EXPECT_FALSE(editor->hasUnsavedChanged()) << "a load leaves no edits, the panels write nothing back";
    PatientRecord patient = editor->patientRecord();
    patient.setFamilyName(QStringLiteral("Петрова"));
    patient.setGivenName(QStringLiteral("Анна"));
    patient.setMiddleName(QString());
    editor->setPatientRecord(patient);
    ASSERT_TRUE(editor->hasUnsavedChanged());

    // The record tree's root becomes a plain file: the storage cannot write.
    const QString root = ECGDBDefaultFileStorage::instance()->getPath();
    ASSERT_TRUE(QDir().rename(root, root + QStringLiteral(".moved")));
    {
        QFile blocker(root);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QSignalSpy saved(editor, &ECGDocumentEditor::documentSaved);
    QSignalSpy refused(editor, &ECGDocumentEditor::documentSaveFailed);
    prompts->boxes.clear();
    window->OnSaveFileAs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts->boxes.isEmpty(); }, 10000));
    // The storage's reason on a line of its own.
    ASSERT_EQ(refused.count(), 1);
    const QString reason = refused.first().at(2).toString().trimmed();
    EXPECT_FALSE(reason.isEmpty());
    // Named as the browser lists it, not as a file.
    EXPECT_EQ(prompts->boxes,
        QStringList { QStringLiteral("Ошибка|Невозможно сохранить запись: Петрова Анна, ")
            + QLocale().toString(editor->ecgStudy().acquired(), ECGDBTableModel::dateTimeFormat())
            + QLatin1Char('\n') + reason });
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(editor->hasUnsavedChanged());
    EXPECT_EQ(prompts->saveDialogs, 0);

    // Closing asks; "Сохранить" fails again and the window stays, "Отмена"
    // keeps it too.
    window->show();
    for (QMessageBox::StandardButton answer : { QMessageBox::Save, QMessageBox::Cancel }) {
        SCOPED_TRACE(answer);
        prompts->saveChangesAnswer = answer;
        const int asked = prompts->saveChangesQuestions;
        EXPECT_FALSE(window->close());
        EXPECT_EQ(prompts->saveChangesQuestions, asked + 1);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(editor->patientRecord().familyName(), QStringLiteral("Петрова"));
    }
    EXPECT_EQ(prompts->boxes.size(), 2);
    prompts->saveChangesAnswer = QMessageBox::Discard;
    EXPECT_EQ(runAndClose(), 0);
}

// Typed edits are offered to be saved before command 1, an opened file, a
// drop and a browser row replace the record; "Отмена" keeps everything,
// "Сохранить" writes the file first.
TEST_F(WindowRecordsTest, EditsAreAskedForBeforeAnyRoadReplacesTheRecord)
{
    startUp();
    const QString first = writeRecord(QStringLiteral("first.iecg"), 1);
    const QString second = writeRecord(QStringLiteral("second.iecg"), 2);
    open(second, QMessageBox::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    ASSERT_TRUE(drop({ QUrl::fromLocalFile(first) }));
    ASSERT_EQ(currentFile(), first);
    ECGStudy study = editor->ecgStudy();
    study.setConclusion(QStringLiteral("Ритм синусовый"));
    editor->setEcgStudy(study);
    ASSERT_TRUE(editor->hasUnsavedChanged());

    prompts->saveChangesAnswer = QMessageBox::Cancel;
    prompts->modal = &ScriptedPrompts::openFirstBrowserRow;
    const int importQuestions = prompts->questions;
    const std::function<void()> roads[] = {
        [&] { window->OnNewFile(); },
        [&] { open(second, QMessageBox::No); },
        [&] { EXPECT_FALSE(drop({ QUrl::fromLocalFile(second) })); },
        [&] { window->OnShowDatabase(); },
    };
    int road = 0;
    for (const auto& run : roads) {
        SCOPED_TRACE(road++);
        const int asked = prompts->saveChangesQuestions;
        run();
        QTest::qWait(100);
        EXPECT_EQ(prompts->saveChangesQuestions, asked + 1);
        EXPECT_EQ(currentFile(), first);
        EXPECT_EQ(editor->ecgStudy().conclusion(), QStringLiteral("Ритм синусовый"));
    }
    EXPECT_EQ(prompts->questions, importQuestions) << "no import question after \"Отмена\"";

    // "Сохранить": the file is written, then the new record comes.
    prompts->saveChangesAnswer = QMessageBox::Save;
    window->OnNewFile();
    EXPECT_TRUE(editor->isEmpty());
    ECGDocument written;
    ASSERT_TRUE(RecordFileRoads::readFile(first, written));
    EXPECT_EQ(written.study().conclusion(), QStringLiteral("Ритм синусовый"));

    // Not asked without edits; "Не сохранять" drops them.
    ASSERT_TRUE(drop({ QUrl::fromLocalFile(first) }));
    const int asked = prompts->saveChangesQuestions;
    window->OnNewFile();
    EXPECT_EQ(prompts->saveChangesQuestions, asked);
    ASSERT_TRUE(drop({ QUrl::fromLocalFile(first) }));
    editor->setEcgStudy(ECGStudy());
    prompts->saveChangesAnswer = QMessageBox::Discard;
    ASSERT_TRUE(drop({ QUrl::fromLocalFile(second) }));
    EXPECT_EQ(prompts->saveChangesQuestions, asked + 1);
    ASSERT_TRUE(RecordFileRoads::readFile(first, written));
    EXPECT_EQ(written.study().conclusion(), QStringLiteral("Ритм синусовый"));
    EXPECT_EQ(runAndClose(), 0);
}

// Command 1 while recording is refused and the recording keeps every
// sample; while only monitoring it clears the live picture.
TEST_F(WindowRecordsTest, CommandOneDuringARecordingIsRefused)
{
    startUp();
    UserSettings settings = UserSettingsManager::instance()->userSettings();
    settings.setECGRecordSettings(ECGRecordSettings(0, RecordDurationMode::DurationUnrestricted));
    UserSettingsManager::instance()->setUserSettings(settings);
    MonitoringRig rig(shell, window);
    ASSERT_TRUE(rig.start());
    RecordedSampleBuffer* buffer = RecordedSampleBuffer::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return buffer->numECGSamples() >= 40; }));
    prompts->boxes.clear();

    // Monitoring alone: cleared as before.
    window->OnNewFile();
    EXPECT_TRUE(prompts->boxes.isEmpty());
    EXPECT_TRUE(rig.recorder->isMonitoring());

    rig.recorder->startRecord();
    ASSERT_TRUE(rig.recorder->isRecording());
    ASSERT_TRUE(QTest::qWaitFor([&] { return buffer->numECGSamples() >= 200; }));
    window->OnNewFile();
    const int heldAtCommand = buffer->numECGSamples();
    EXPECT_EQ(prompts->boxes, QStringList { Refusal });
    EXPECT_TRUE(rig.recorder->isRecording());
    EXPECT_GE(heldAtCommand, 200);

    ASSERT_TRUE(rig.recorder->stopMonitoring());
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    EXPECT_GE(editor->currentDocument()->constSampleArray().numECGSamples(), heldAtCommand);
    EXPECT_EQ(runAndClose(), 0);
}
// "Сохранить" in the question before command 1 while the database is busy:
// a modal window is up until the answer, so keys typed into the patient
// panel reach nothing and a second command 1 does nothing; once stored, the
// new record comes, and the database holds the edit made before the question.
TEST_F(WindowRecordsTest, TheSaveChosenBeforeCommandOneIsAwaitedWithoutInput)
{
    startUp();
    const QString file = writeRecord(QStringLiteral("a.iecg"), 9);
    open(file, QMessageBox::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    const ECGIndex stored = editor->currentDocument()->ecgIndex();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    window->setSidePanelEnabled(1, true);
    auto* family = window->findChild<QLineEdit*>(QStringLiteral("familyNameEdit"));
    ASSERT_NE(family, nullptr);
    PatientRecord patient = editor->patientRecord();
    patient.setFamilyName(QStringLiteral("Petrov"));
    editor->setPatientRecord(patient);
    QCoreApplication::processEvents();
    ASSERT_EQ(family->text(), QStringLiteral("Petrov"));
    family->setFocus();
    family->end(false);
    // A key through the window reaches the field before the wait.
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::NoModifier);
    ASSERT_EQ(editor->patientRecord().familyName(), QStringLiteral("Petrova"));

    // The database thread is held until the wait has been tried.
    QSemaphore held;
    QMetaObject::invokeMethod(
        ECGLocalDBStorage::instance(), [&held] { held.acquire(); }, Qt::QueuedConnection);
    QAction* commandOne = shell.commands()->GetCommandAction(commandtype_s::CommandNewFile);
    bool tried = false;
    QTimer::singleShot(200, window, [&] {
        tried = true;
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        EXPECT_TRUE(progress && progress->isVisible())
            << "a modal window while the save is awaited";
        QTest::keyClick(window->windowHandle(), Qt::Key_X, Qt::NoModifier);
        EXPECT_EQ(family->text(), QStringLiteral("Petrova"));
        EXPECT_EQ(editor->patientRecord().familyName(), QStringLiteral("Petrova"));
        commandOne->trigger();
        EXPECT_EQ(prompts->saveChangesQuestions, 1);
        EXPECT_EQ(editor->currentDocument()->ecgIndex(), stored);
        held.release();
    });
    prompts->saveChangesAnswer = QMessageBox::Save;
    commandOne->trigger();
    EXPECT_TRUE(tried);
    EXPECT_EQ(prompts->saveChangesQuestions, 1);
    EXPECT_TRUE(editor->isEmpty());
    EXPECT_FALSE(editor->hasContainer());
    EXPECT_TRUE(prompts->boxes.isEmpty()) << prompts->boxes.join(';').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    window->loadDocumentFromBase(stored);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    EXPECT_EQ(editor->patientRecord().familyName(), QStringLiteral("Petrova"));
    EXPECT_EQ(runAndClose(), 0);
}

// With a database that cannot be used, a record file still opens from disk:
// the storage's message is shown, no import question is asked, and the file
// is what the editor shows.
TEST_F(WindowRecordsTest, AFileOpensFromDiskWhileTheDatabaseIsUnusable)
{
    const QString folder = m_dir.filePath(QStringLiteral("database"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile junk(folder + QStringLiteral("/ECG.sqlite"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(8192, 'j'));
    }
    const QStringList& startBoxes = captureCriticalBoxes();
    prompts = startProgramWith<ScriptedPrompts>();
    window = shell.mainWindow();
    editor = window->editor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !startBoxes.isEmpty(); }, 10000));

    const QString file = writeRecord(QStringLiteral("a.iecg"), 4);
    open(file, QMessageBox::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return currentFile() == file; }, 10000))
        << prompts->boxes.join(';').toStdString();
    ASSERT_EQ(prompts->boxes.size(), 1);
    EXPECT_TRUE(
        prompts->boxes.first().startsWith(QStringLiteral("Ошибка|База данных недоступна: ")))
        << prompts->boxes.first().toStdString();
    EXPECT_EQ(prompts->questions, 0);
    EXPECT_FALSE(editor->isEmpty());
    EXPECT_EQ(runAndClose(), 0);
}

// A stored record whose file in the record tree is damaged, chosen in the
// browser: the critical read box with the record's ident and the storage's
// text, and the record on show stays.
TEST_F(WindowRecordsTest, ADamagedStoredRecordFromTheBrowserGetsTheReadBox)
{
    startUp();
    const QString file = writeRecord(QStringLiteral("a.iecg"), 6);
    open(file, QMessageBox::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    const ECGIndex stored = editor->currentDocument()->ecgIndex();
    ASSERT_FALSE(stored.ecgIdent().isEmpty());
    QStringList treeFiles;
    QDirIterator tree(
        ECGDBDefaultFileStorage::instance()->getPath(), QDir::Files, QDirIterator::Subdirectories);
    while (tree.hasNext())
        treeFiles << tree.next();
    ASSERT_EQ(treeFiles.size(), 1);
    {
        QFile damaged(treeFiles.first());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(4096, '\x01'));
    }
    ASSERT_TRUE(drop({ QUrl::fromLocalFile(file) }));
    ECGDocumentContainer* shown = editor->currentContainer();

    prompts->modal = &ScriptedPrompts::openFirstBrowserRow;
    window->OnShowDatabase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts->boxes.isEmpty(); }, 10000));
    QTest::qWait(100);
    // The storage's text under it: the file is damaged, no system error.
    EXPECT_EQ(prompts->criticals,
        QStringList { readBox(stored.ecgIdent()) + QStringLiteral("\nНе удалось получить ЭКГ") });
    EXPECT_EQ(prompts->boxes, prompts->criticals);
    EXPECT_EQ(editor->currentContainer(), shown);
    EXPECT_EQ(runAndClose(), 0);
}

// A garbage file named on the command line: the critical box once the
// window is up, a new record, and no new row in the database.
TEST_F(WindowRecordsTest, AGarbageStartFileIsShownAndStoresNothing)
{
    const QString garbage = m_dir.filePath(QStringLiteral("x.iecg"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(4096, '\0');
        quint32 state = 20261217u;
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        file.write(bytes);
    }
    QSignalSpy opened(ECGLocalDBStorage::instance(), &ECGDBStorage::opened);
    prompts = startProgramWith<ScriptedPrompts>({ garbage });
    window = shell.mainWindow();
    editor = window->editor();
    EXPECT_TRUE(prompts->boxes.isEmpty()) << "not before the event loop runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() >= 1 && !prompts->boxes.isEmpty(); }, 10000));
    EXPECT_EQ(prompts->boxes, QStringList { readBox(garbage) });
    EXPECT_FALSE(editor->hasContainer());
    EXPECT_TRUE(editor->isEmpty());
    EXPECT_EQ(prompts->questions, 0);

    // Opened again through command 2, the same: no question, nothing stored.
    open(garbage, QMessageBox::Yes);
    EXPECT_EQ(prompts->boxes, (QStringList { readBox(garbage), readBox(garbage) }));
    EXPECT_EQ(prompts->questions, 0);
    // The database knows no record of these bytes.
    ECGDBStorageResponse* known
        = ECGLocalDBStorage::instance()->getImportedFileIndexAsync(MainWindow::getFileChecksum(garbage));
    ASSERT_TRUE(QTest::qWaitFor([&] { return known->isComplete() || known->isError(); }, 10000));
    EXPECT_TRUE(known->responseData().value<ECGIndex>().ecgId().isNull());
    known->deleteLater();
    EXPECT_EQ(runAndClose(), 0);
}


// The device memory dialog opens its record through the window: refused
// while monitoring (nothing downloaded, nothing stored); a new file is
// stored as a new record even when it carries the identity of a stored one,
// which stays as it was; a damaged file gets the read box and stores nothing.
TEST_F(WindowRecordsTest, DeviceFilesOpenThroughTheWindowsGuardedRoad)
{
    startUp();
    const QString storedFile = writeRecord(QStringLiteral("stored.iecg"), 7);
    open(storedFile, QMessageBox::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    const ECGIndex storedIndex = editor->currentDocument()->ecgIndex();
    const PatientRecord storedPatient = editor->patientRecord();
    const int storedSamples = editor->currentDocument()->constSampleArray().numECGSamples();

    auto* device = new FakeCompoundDevice;
    device->moveToThread(shell.deviceThread());
    DefaultDeviceManager* manager = window->devices();
    manager->connectDevice(device);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->connectedDevice() == device; }, 10000));
    const auto inDevice = [device](const std::function<void()>& work) {
        QMetaObject::invokeMethod(device, work, Qt::BlockingQueuedConnection);
    };

    QByteArray bytes;
    prompts->modal = [&](QDialog& dialog) {
        if (!qobject_cast<DeviceFilesDialog*>(&dialog))
            return int(QDialog::Rejected);
        dialog.show();
        DeviceFileListResponse* list = nullptr;
        if (!QTest::qWaitFor([&] { return (list = pendingResponse<DeviceFileListResponse>(device)) != nullptr; }))
            return int(QDialog::Rejected);
        inDevice([list] {
            list->addFiles({ QStringLiteral("dev.ecg") });
            list->setComplete();
        });
        auto* names = dialog.findChild<QListWidget*>(QStringLiteral("lwFileList"));
        if (!QTest::qWaitFor([&] { return names->count() > 0; }))
            return int(QDialog::Rejected);
        names->item(0)->setSelected(true);
        dialog.findChild<QPushButton*>(QStringLiteral("btnOpen"))->click();
        DeviceFileResponse* file = nullptr;
        const bool downloading = QTest::qWaitFor(
            [&] { return (file = pendingResponse<DeviceFileResponse>(device)) != nullptr; }, 1000);
        if (downloading) {
            const QByteArray sent = bytes;
            inDevice([file, sent] {
                file->setDocumentContainer(new InMemoryDocumentContainer(sent, NelvoFileFormat::instance()));
                file->setComplete();
            });
            if (!QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 5000))
                return int(QDialog::Rejected);
        }
        return dialog.result();
    };

    // While the device monitors: the window's refusal, and no download.
    editor->CloseDocument();
    SampleRecorder* recorder = window->recorder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->canMonitor(); }, 10000));
    recorder->startMonitoring();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->isMonitoring(); }));
    prompts->boxes.clear();
    ECGDocument carried = randomrecord::makeDocument(8, LeadSystemConversion(ECGLeadSystems::Standard, true), 40);
    carried.setECGIndex(storedIndex);
    bytes = NelvoFileFormat().SerializeDocument(carried);
    window->onDeviceMemory();
    EXPECT_EQ(prompts->boxes, QStringList { MonitoringRefusal });
    EXPECT_TRUE(device->fileRequests().isEmpty());
    EXPECT_TRUE(editor->isEmpty());
    EXPECT_TRUE(recorder->isMonitoring());
    ASSERT_TRUE(recorder->stopMonitoring());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isMonitoring(); }));

    // A file that carries the stored record's ident is stored as a new one.
    prompts->boxes.clear();
    window->onDeviceMemory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsStoredRecord(); }, 10000));
    EXPECT_TRUE(prompts->boxes.isEmpty()) << prompts->boxes.join(';').toStdString();
    const ECGIndex fromDevice = editor->currentDocument()->ecgIndex();
    EXPECT_NE(fromDevice.ecgId(), storedIndex.ecgId());
    EXPECT_NE(fromDevice.ecgIdent(), storedIndex.ecgIdent());
    EXPECT_EQ(editor->currentDocument()->constSampleArray().numECGSamples(), 40);
    window->loadDocumentFromBase(storedIndex);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->currentDocument()->ecgIndex() == storedIndex; }, 10000));
    EXPECT_EQ(editor->patientRecord(), storedPatient);
    EXPECT_EQ(editor->currentDocument()->constSampleArray().numECGSamples(), storedSamples);

    // A damaged file: the read box, the open record kept, nothing stored.
    bytes = QByteArray(4096, '\x01');
    ECGDocumentContainer* kept = editor->currentContainer();
    window->onDeviceMemory();
    EXPECT_EQ(prompts->boxes, QStringList { readBox(QStringLiteral("dev.ecg")) });
    EXPECT_EQ(editor->currentContainer(), kept);
    ECGDBStorageResponse* known = ECGLocalDBStorage::instance()->getImportedFileIndexAsync(
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return known->isComplete() || known->isError(); }, 10000));
    EXPECT_TRUE(known->responseData().value<ECGIndex>().ecgId().isNull());
    known->deleteLater();

    EXPECT_EQ(runAndClose(), 0);
    delete device;
}

} // namespace
