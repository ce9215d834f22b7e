// Nothing unsaved leaves the running program without a question or a file.
// Three records that are not stored (a recording the database refused that
// waits for monitoring to end, one that the editor shows, and a stored record
// with an edit) go through every exit: closing the window, SIGTERM, SIGINT,
// SIGHUP, the question before a refused recording replaces unsaved work
// ("Отмена" and a "Сохранить" the full disk refuses) and a second refusal.
// Afterwards each record's samples are in the database's record tree or in a
// file of "unsaved/" that the next start names, read back with the program's
// reader. A database that answers only after the shut-down stopped waiting,
// and a second signal during the shut-down, lose nothing either.
//
// The program runs in-process over a temporary root with the real window,
// editor, recorder and local storage; the disk is "full" through the record
// tree's fault seam. One start per test (CTest runs each in its own process).

#include "app/applicationshell.h"
#include "app/mainwindow.h"
#include "app/recordfileroads.h"
#include "app/unsavedrecordfiles.h"
#include "app/unsavedrecordwriter.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecgdbdocumentcontainer.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecglocaldbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicesamplingresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "files/filedocumentcontainer.h"
#include "files/nelvofileformat.h"
#include "model/ecgstudy.h"
#include "model/patientrecord.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "session/unsavedrecords.h"
#include "viewmodels/applicationcommandvm.h"
#include "viewmodels/commandtype_s.h"
#include "settings/environmentsettingssource.h"
#include "settings/usersettings.h"
#include "settings/usersettingsmanager.h"
#include "settings/uisettings.h"
#include "widgets/sessioninfowidget.h"

#include "heldsync.h"
#include "scriptedprompts.h"
#include "support/fakecompounddevice.h"
#include "support/gate.h"
#include "support/logcapture.h"
#include "support/programfixture.h"
#include "support/programsettings.h"
#include "support/randomecgdocument.h"
#include "support/unwritablefolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// The first channel of every sample: what identifies a recording here.
QVector<short> firstChannel(const ECGDocument& record)
{
    QVector<short> values;
    for (const RecordedSample& sample : record.constSampleArray().samples())
        values << sample.ecgSample[ECGChannelNames::I];
    return values;
}

// Every record file below `folder`, read with the program's reader.
QList<ECGDocument> readRecords(const QString& folder)
{
    QList<ECGDocument> records;
    QDirIterator it(folder, { QStringLiteral("*.iecg") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        ECGDocument record;
        const QString path = it.next();
        EXPECT_TRUE(RecordFileRoads::readFile(path, record)) << path.toStdString();
        records << record;
    }
    return records;
}

// The record that holds exactly these first-channel values, or null.
const ECGDocument* holding(const QList<ECGDocument>& records, const QVector<short>& values)
{
    for (const ECGDocument& record : records) {
        if (firstChannel(record) == values)
            return &record;
    }
    return nullptr;
}

class UnsavedRecordsProgram : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        programsettings::storeCalibratedScreen();
    }
    void TearDown() override { delete m_device; }

    QString databaseFolder() const { return m_dir.filePath(QStringLiteral("database")); }
    // The folder of the account that runs the tests.
    QString unsavedFolder() const
    {
        return databaseFolder() + QStringLiteral("/unsaved/") + UnsavedRecordFiles::accountName();
    }

    // Starts the program with scripted prompts, waits for its database and
    // arms the full disk (off until set).
    void startUp()
    {
        prompts = startProgramOverOpenDatabase<ScriptedPrompts>();
        ASSERT_NE(prompts, nullptr) << "the database did not open";
        window = shell.mainWindow();
        editor = window->editor();
        recorder = window->recorder();
        unsaved = recorder->unsavedRecords();
        programsettings::useRecordSettings(RecordDurationMode::DurationUnrestricted, 0);
        ECGDBDefaultFileStorage* files = ECGDBDefaultFileStorage::instance();
        std::atomic<bool>* full = &m_full;
        QMetaObject::invokeMethod(
            files,
            [files, full] {
                files->setFaultHookForTesting([full](const char* call) {
                    return full->load() && qstrcmp(call, "write") == 0 ? ENOSPC : 0;
                });
            },
            Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
    void setDiskFull(bool full) { m_full = full; }

    // A sampler at 500 Hz, connected in the device thread.
    void connectDevice()
    {
        m_device = new FakeCompoundDevice();
        m_device->setSampler(true);
        m_device->setSamplingFrequency(500);
        m_device->setSerial(QStringLiteral("UNSAVED-1"));
        m_device->moveToThread(shell.deviceThread());
        DefaultDeviceManager* manager = window->devices();
        manager->connectDevice(m_device);
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isDeviceConnected(); }, 10000));
    }
    void monitor()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->canMonitor(); }, 10000));
        recorder->startMonitoring();
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->isMonitoring(); }));
    }
    // Records `count` samples whose first channel counts up from `first`;
    // answers those values.
    QVector<short> record(short first, int count)
    {
        recorder->startRecord();
        EXPECT_TRUE(recorder->isRecording());
        QVector<short> values;
        for (int i = 0; i < count; ++i)
            values << short(first + i);
        FakeCompoundDevice* device = m_device;
        QMetaObject::invokeMethod(
            device,
            [device, values] {
                for (const QPointer<DeviceResponseBase>& response : device->responses()) {
                    auto* sampling = qobject_cast<DeviceSamplingResponse*>(response.data());
                    if (!sampling || sampling->isComplete())
                        continue;
                    for (short value : values) {
                        RecordedSample sample;
                        sample.ecgSample[ECGChannelNames::I] = value;
                        sampling->writeSample(sample);
                    }
                }
            },
            Qt::BlockingQueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor(
            [count] { return RecordedSampleBuffer::instance()->numECGSamples() >= count; }));
        return values;
    }
    void stop()
    {
        ASSERT_TRUE(recorder->stopMonitoring());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isMonitoring(); }));
    }
    // Holds the database thread until release(): requests queue behind it.
    void hold()
    {
        QSemaphore* held = &m_held;
        QMetaObject::invokeMethod(
            ECGLocalDBStorage::instance(), [held] { held->acquire(); }, Qt::QueuedConnection);
    }
    void release() { m_held.release(); }

    // A stored record (20 samples from `first`) of the patient "Сидоров".
    std::pair<ECGDocument, ECGIndex> storeRecord(short first)
    {
        ECGDocument record = randomrecord::makeDocument(
            31, LeadSystemConversion(ECGLeadSystems::Standard, true), 20);
        RecordedSampleArray samples = record.sampleArray();
        QVector<RecordedSample> values = samples.samples();
        for (int i = 0; i < values.size(); ++i)
            values[i].ecgSample[ECGChannelNames::I] = short(first + i);
        record.setSampleArray(RecordedSampleArray(
            samples.leadSystem(), values, samples.samplingFrequency(), samples.rheographyStep()));
        record.setECGIndex(ECGIndex());
        record.setImportedFileChecksum(QString());
        PatientRecord patient;
        patient.setFamilyName(QStringLiteral("Сидоров"));
        record.setPatientRecord(patient);
        QPointer<ECGDBStorageResponse> response = ECGLocalDBStorage::instance()->saveDocumentAsync(record);
        EXPECT_TRUE(QTest::qWaitFor([&] { return response && response->isComplete(); }, 10000));
        const ECGIndex index = response ? response->responseData().value<ECGIndex>() : ECGIndex();
        if (response)
            response->deleteLater();
        record.setECGIndex(index);
        return { record, index };
    }

    // Takes the program down by the signal from its event loop. A hang-up
    // comes as to a program started from a terminal (not ignored).
    void signal(int number)
    {
        if (number == SIGHUP)
            std::signal(SIGHUP, SIG_DFL);
        QTimer::singleShot(0, [number] { ::raise(number); });
        EXPECT_EQ(shell.shutDown(shell.run()), 0);
    }

    // Where the samples are after the program ended: the records of the
    // database's record tree and of the files the next start names.
    QList<ECGDocument> storedRecords() const { return readRecords(databaseFolder() + QStringLiteral("/ECGS")); }
    QList<ECGDocument> namedRecords() const
    {
        QList<ECGDocument> kept;
        for (const QString& path : UnsavedRecordFiles(databaseFolder()).untold()) {
            ECGDocument record;
            EXPECT_TRUE(RecordFileRoads::readFile(path, record)) << path.toStdString();
            kept << record;
        }
        return kept;
    }
    int unsavedFiles() const
    {
        return QDir(unsavedFolder()).entryList({ QStringLiteral("*.iecg") }, QDir::Files).size();
    }
    // The account's own data folder of unsaved records.
    QString ownUnsavedFolder() const { return UnsavedRecordFiles(databaseFolder()).ownFolder(); }

    // Records 300 samples from 100 and stops monitoring while the database
    // is held: the recording's save has no answer until release(). Answers
    // the recording's values.
    QVector<short> recordWithTheSaveUnanswered()
    {
        monitor();
        const QVector<short> values = record(100, 300);
        hold();
        stop();
        EXPECT_EQ(recorder->savesPending(), 1);
        EXPECT_EQ(unsaved->pending().size(), 1);
        return values;
    }

    MainWindow* window = nullptr;
    ECGDocumentEditor* editor = nullptr;
    SampleRecorder* recorder = nullptr;
    UnsavedRecords* unsaved = nullptr;
    ScriptedPrompts* prompts = nullptr;
    FakeCompoundDevice* m_device = nullptr;
    std::atomic<bool> m_full { false };
    QSemaphore m_held;
};

// Every exit with unsaved work held, as rows: a set-up per held state, an
// exit per road and one check of where the samples are afterwards.
class UnsavedRecordExits;

struct ExitCase
{
    const char* name;
    // The held state's set-up; with a further recording refused during it.
    void (UnsavedRecordExits::*holdWork)(bool further);
    bool furtherRefusal;
    // The road out.
    void (UnsavedRecordExits::*exit)();
    // The answer to the question before unsaved work is replaced or the
    // window closes over it.
    QMessageBox::StandardButton saveChangesAnswer;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnsavedRecordExits : public UnsavedRecordsProgram, public ::testing::WithParamInterface<ExitCase>
{
public:
    // Set-ups: what is not stored when the exit comes.

    // A recording refused while monitoring runs again: it waits for its end.
    // The further one is refused while the first waits.
    void keepWaiting(bool further)
    {
        m_work.waitsAside = true;
        monitor();
        m_work.expected << record(100, 300);
        hold();
        stop();
        monitor();
        if (further) {
            m_work.expected << record(1000, 200);
            stop();
            monitor();
        }
        release();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return unsaved->kept().size() == m_work.expected.size(); }, 10000));
        ASSERT_TRUE(recorder->isMonitoring());
        EXPECT_TRUE(editor->isEmpty());
    }
    // A refused recording the editor shows. The further one is refused right
    // after the first, which the editor shows by then.
    void keepInEditor(bool further)
    {
        monitor();
        m_work.expected << record(100, 300);
        if (further) {
            hold();
            stop();
            monitor();
            m_work.expected << record(1000, 200);
            stop();
            release();
        } else {
            stop();
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return editor->hasUnsavedChanged() && !editor->isEmpty(); }, 10000));
        EXPECT_EQ(firstChannel(*editor->currentDocument()), m_work.expected.first());
    }
    // A stored record with an edit of its patient's name. The further
    // recording is refused while the edited stored record is open.
    void editStored(bool further)
    {
        setDiskFull(false);
        const auto stored = storeRecord(500);
        setDiskFull(true);
        m_work.storedValues = firstChannel(stored.first);
        ASSERT_EQ(m_work.storedValues.size(), 20);
        if (further) {
            monitor();
            m_work.expected << record(100, 300);
            hold();
            stop();
        }
        ASSERT_TRUE(window->loadContainer(
            new ECGDBDocumentContainer(stored.first, stored.second, ECGLocalDBStorage::instance()),
            QStringLiteral("stored")));
        PatientRecord patient = editor->patientRecord();
        patient.setFamilyName(edited);
        editor->setPatientRecord(patient);
        if (further)
            release();
    }

    // Exits.

    // "Сохранить" refused by the full disk keeps the window and the record;
    // with room on the disk the same answer stores it and the window goes.
    void closeWindow()
    {
        const int asked = prompts->saveChangesQuestions;
        window->show();
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(prompts->saveChangesQuestions, asked + 1);
        if (m_work.waitsAside) {
            EXPECT_EQ(prompts->saveChangesNames.last(),
                ECGDocumentEditor::listedName(unsaved->kept().first().record));
            EXPECT_EQ(unsaved->kept().size(), 1);
        } else {
            EXPECT_TRUE(editor->hasUnsavedChanged());
        }
        setDiskFull(false);
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(unsaved->isEmpty());
        m_work.closed = true;
        EXPECT_EQ(shell.shutDown(0), 0);
    }
    void terminate() { signal(SIGTERM); }
    void interrupt() { signal(SIGINT); }
    void hangUp() { signal(SIGHUP); }
    // A refused recording arrives over the unsaved work, and the question
    // before it replaces that work is answered with the row's answer.
    void answerReplace()
    {
        if (m_work.waitsAside) {
            // Typed into the empty record while monitoring runs: the waiting
            // recording would replace it when monitoring ends.
            PatientRecord patient;
            patient.setFamilyName(QStringLiteral("Набранная"));
            editor->setPatientRecord(patient);
            stop();
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return prompts->saveChangesQuestions > m_work.askedAtStart; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return unsaved->kept().size() == 1; }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts->saveChangesQuestions, m_work.askedAtStart + 1);
        EXPECT_TRUE(editor->hasUnsavedChanged()) << "the open work stays";
        signal(SIGTERM);
    }
    // A second refusal, then SIGTERM.
    void refuseAgain()
    {
        if (m_work.waitsAside) {
            // Monitoring ends: the first opens, the second stays set aside.
            stop();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isEmpty(); }, 10000));
            EXPECT_EQ(firstChannel(*editor->currentDocument()), m_work.expected.first());
            EXPECT_EQ(unsaved->kept().size(), 1);
        } else {
            // "Save" refused again by the full disk.
            const QString refusal = QStringLiteral("Ошибка|Невозможно сохранить запись: ");
            const auto refused = [&] {
                for (const QString& box : prompts->boxes) {
                    if (box.startsWith(refusal))
                        return true;
                }
                return false;
            };
            ASSERT_FALSE(refused());
            window->OnSaveFileAs();
            ASSERT_TRUE(QTest::qWaitFor(refused, 10000)) << prompts->boxes.join(';').toStdString();
            EXPECT_TRUE(editor->hasUnsavedChanged());
        }
        signal(SIGTERM);
    }

protected:
    // What a set-up leaves for its exit and the check.
    struct HeldWork
    {
        // First-channel values of every recording that must survive.
        QList<QVector<short>> expected;
        // The stored record's values, when an edited stored record is held.
        QVector<short> storedValues;
        // The refused recording waits aside for monitoring to end.
        bool waitsAside = false;
        // Replace questions asked before the set-up (one may come during it).
        int askedAtStart = 0;
        // The window's close stored everything.
        bool closed = false;
    };

    const QString edited = QStringLiteral("Правкина");
    HeldWork m_work;
};

TEST_P(UnsavedRecordExits, KeepTheSamplesInTheDatabaseOrAFileTheNextStartNames)
{
    const ExitCase& c = GetParam();
    startUp();
    connectDevice();
    prompts->saveChangesAnswer = c.saveChangesAnswer;
    setDiskFull(true);
    m_work.askedAtStart = prompts->saveChangesQuestions;
    ASSERT_NO_FATAL_FAILURE((this->*c.holdWork)(c.furtherRefusal));
    ASSERT_NO_FATAL_FAILURE((this->*c.exit)());

    // Where the samples are now: the database's record tree, or a file of
    // "unsaved/" that the next start names.
    const QList<ECGDocument> stored = storedRecords();
    const QList<ECGDocument> kept = namedRecords();
    const int files = unsavedFiles();
    EXPECT_EQ(files, kept.size()) << "every kept file is named";
    for (const QVector<short>& values : m_work.expected) {
        SCOPED_TRACE(values.first());
        EXPECT_TRUE(holding(stored, values) || holding(kept, values))
            << "a recording of " << values.size() << " samples is lost";
    }
    if (!m_work.storedValues.isEmpty()) {
        EXPECT_TRUE(holding(stored, m_work.storedValues)) << "the stored record stays stored";
        const ECGDocument* withEdit = holding(m_work.closed ? stored : kept, m_work.storedValues);
        ASSERT_NE(withEdit, nullptr) << "the edit is lost";
        EXPECT_EQ(withEdit->patientRecord().familyName(), edited);
    }
    if (m_work.closed)
        EXPECT_EQ(files, 0) << "the close stored everything";
    else
        EXPECT_GE(files, 1);
}

using X = UnsavedRecordExits;
constexpr auto Save = QMessageBox::Save;
constexpr auto Cancel = QMessageBox::Cancel;

INSTANTIATE_TEST_SUITE_P(Exits, UnsavedRecordExits,
    ::testing::Values(ExitCase { "waitingClose", &X::keepWaiting, false, &X::closeWindow, Save },
        ExitCase { "waitingTerminate", &X::keepWaiting, false, &X::terminate, Cancel },
        ExitCase { "waitingInterrupt", &X::keepWaiting, false, &X::interrupt, Cancel },
        ExitCase { "waitingHangUp", &X::keepWaiting, false, &X::hangUp, Cancel },
        ExitCase { "waitingReplaceCancel", &X::keepWaiting, false, &X::answerReplace, Cancel },
        ExitCase { "waitingReplaceRefusedSave", &X::keepWaiting, false, &X::answerReplace, Save },
        ExitCase { "waitingSecondRefusal", &X::keepWaiting, true, &X::refuseAgain, Cancel },
        ExitCase { "editorClose", &X::keepInEditor, false, &X::closeWindow, Save },
        ExitCase { "editorTerminate", &X::keepInEditor, false, &X::terminate, Cancel },
        ExitCase { "editorInterrupt", &X::keepInEditor, false, &X::interrupt, Cancel },
        ExitCase { "editorReplaceCancel", &X::keepInEditor, true, &X::answerReplace, Cancel },
        ExitCase { "editorReplaceRefusedSave", &X::keepInEditor, true, &X::answerReplace, Save },
        ExitCase { "editorSecondRefusal", &X::keepInEditor, false, &X::refuseAgain, Cancel },
        ExitCase { "storedClose", &X::editStored, false, &X::closeWindow, Save },
        ExitCase { "storedTerminate", &X::editStored, false, &X::terminate, Cancel },
        ExitCase { "storedInterrupt", &X::editStored, false, &X::interrupt, Cancel },
        ExitCase { "storedHangUp", &X::editStored, false, &X::hangUp, Cancel },
        ExitCase { "storedReplaceCancel", &X::editStored, true, &X::answerReplace, Cancel },
        ExitCase { "storedReplaceRefusedSave", &X::editStored, true, &X::answerReplace, Save },
        ExitCase { "storedSecondRefusal", &X::editStored, false, &X::refuseAgain, Cancel }),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// The database answers a recording's save only after the shut-down stopped
// waiting for it and for the database's close (a network folder that hangs):
// the shut-down ends within its bound, says what it gave up on, and the
// recording, refused in the end by the full disk, is in a file the next start
// names. Closing the window takes the same road as a signal.
enum class LateRoad : int { Close, Terminate, HangUp };

struct LateAnswerCase
{
    const char* name;
    LateRoad road;
};

void PrintTo(const LateAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class LateDatabaseAnswer : public UnsavedRecordsProgram, public ::testing::WithParamInterface<LateAnswerCase>
{
};

TEST_P(LateDatabaseAnswer, LeavesTheRecordingInAFileTheNextStartNames)
{
    const LateAnswerCase& c = GetParam();
    startUp();
    connectDevice();
    setDiskFull(true);
    monitor();
    const QVector<short> values = record(100, 300);
    hold();
    stop();
    ASSERT_EQ(recorder->savesPending(), 1);
    ASSERT_EQ(unsaved->pending().size(), 1) << "held from the moment its save is queued";
    EXPECT_TRUE(unsaved->kept().isEmpty());

    shell.setLocalLoopTimeout(300);
    QPointer<QThread> databaseThread = shell.databaseThread();
    // The database stays busy until the shut-down has ended; should the
    // shut-down wait for it without end, a watchdog lets it go after 5 s.
    std::atomic<bool> released { false };
    const auto releaseOnce = [this, &released] {
        if (!released.exchange(true))
            release();
    };
    QSemaphore ended;
    std::atomic<bool> watchdogFired { false };
    std::thread watchdog([&] {
        if (!ended.tryAcquire(1, 5000)) {
            watchdogFired = true;
            releaseOnce();
        }
    });
    LogCapture log;
    switch (c.road) {
    case LateRoad::Close:
        window->show();
        EXPECT_TRUE(window->close());
        EXPECT_EQ(shell.shutDown(0), 0);
        break;
    case LateRoad::Terminate:
        signal(SIGTERM);
        break;
    case LateRoad::HangUp:
        signal(SIGHUP);
        break;
    }
    ended.release();
    watchdog.join();
    EXPECT_FALSE(watchdogFired) << "the shut-down waited for the database without end";
    EXPECT_TRUE(log.contains(QStringLiteral("shut-down: gave up waiting for the database to close "
                                            "after 300 ms: its answer never came (unanswered "
                                            "recording saves: 1)")))
        << log.lines().join(QString()).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("shut-down: the recording whose save has no answer [")))
        << log.lines().join(QString()).toStdString();
    // Now the database refuses it (the disk is full), with nobody to hear.
    releaseOnce();
    if (databaseThread) {
        EXPECT_TRUE(databaseThread->wait(10000));
    }

    EXPECT_EQ(holding(storedRecords(), values), nullptr);
    const QList<ECGDocument> kept = namedRecords();
    EXPECT_EQ(unsavedFiles(), kept.size()) << "every kept file is named";
    EXPECT_NE(holding(kept, values), nullptr) << "the recording is lost";
}

INSTANTIATE_TEST_SUITE_P(Roads, LateDatabaseAnswer,
    ::testing::Values(LateAnswerCase { "close", LateRoad::Close },
        LateAnswerCase { "terminate", LateRoad::Terminate },
        LateAnswerCase { "hangUp", LateRoad::HangUp }),
    [](const ::testing::TestParamInfo<LateAnswerCase>& info) { return std::string(info.param.name); });

// SIGTERM, and again while the shut-down waits for the recording in progress
// to be saved (a logout's second signal, a second Ctrl+C): the refused
// recording known at the first signal is in its file before the shut-down
// waits, the second signal does not end the process, and the recording whose
// save was on its way is kept too.
TEST_F(UnsavedRecordsProgram, ASecondSignalDuringTheShutDownLosesNothingAlreadyUnsaved)
{
    startUp();
    connectDevice();
    setDiskFull(true);
    // Refused while monitoring runs again: it waits for its end.
    monitor();
    const QVector<short> refused = record(100, 300);
    hold();
    stop();
    monitor();
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsaved->kept().size() == 1; }, 10000));
    // A recording in progress, whose save the busy database will hold.
    const QVector<short> recording = record(1000, 200);
    hold();

    // The recording's save is queued as monitoring ends in the shut-down's
    // wait; the second signal comes in a later turn of a wait: the one for
    // the recorder, or, should that wait have ended first (its turns are
    // bounded in time, and a busy machine uses the time up), the one for the
    // recording's save, whose file the shut-down has written by then too.
    bool secondSignal = false;
    QList<ECGDocument> keptAtSecondSignal;
    QObject::connect(recorder, &SampleRecorder::monitoringFinished, recorder, [&] {
        QTimer::singleShot(0, [&] {
            secondSignal = true;
            keptAtSecondSignal = readRecords(unsavedFolder());
            ::raise(SIGTERM);
            release();
        });
    });
    LogCapture log;
    signal(SIGTERM);

    EXPECT_TRUE(secondSignal) << "the second signal never came";
    EXPECT_NE(holding(keptAtSecondSignal, refused), nullptr)
        << "the known unsaved recording is written before any wait";
    // Before any wait whenever the second signal comes: the first signal's
    // line that the refused recording is in its file comes before the
    // shut-down begins, and that file holds it.
    const QStringList lines = log.lines();
    const auto firstLine = [&lines](const QString& text) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(text))
                return i;
        }
        return -1;
    };
    const int keptLine = firstLine(QStringLiteral("shut-down: the unsaved record ["));
    const int shutDownLine = firstLine(QStringLiteral("application is exiting!"));
    ASSERT_GE(keptLine, 0) << lines.join(QString()).toStdString();
    EXPECT_LT(keptLine, shutDownLine) << lines.join(QString()).toStdString();
    const QString keptIn = QStringLiteral("] is kept in [");
    const QString line = lines.at(keptLine).trimmed();
    const int pathStart = line.indexOf(keptIn) + keptIn.size();
    ASSERT_GE(pathStart, keptIn.size()) << line.toStdString();
    ECGDocument keptAtFirstSignal;
    EXPECT_TRUE(RecordFileRoads::readFile(line.mid(pathStart, line.size() - 1 - pathStart), keptAtFirstSignal))
        << line.toStdString();
    EXPECT_EQ(firstChannel(keptAtFirstSignal), refused);
    EXPECT_TRUE(log.contains(QStringLiteral("shut-down: a further signal: the shut-down waits no longer")))
        << log.lines().join(QString()).toStdString();
    const QList<ECGDocument> kept = namedRecords();
    EXPECT_EQ(unsavedFiles(), kept.size()) << "every kept file is named";
    EXPECT_EQ(kept.size(), 2) << "each record is written once";
    EXPECT_NE(holding(kept, refused), nullptr);
    EXPECT_NE(holding(kept, recording), nullptr);
    EXPECT_EQ(holding(storedRecords(), recording), nullptr);
}

// Every call under the database's folder blocks at the shut-down (a network
// share that stops answering), SIGTERM comes and again while the shut-down
// waits: the program ends within its bounds, the recording whose save has no
// answer is in the account's own folder, where the next start names it, and
// the log says why. The write given up leaves nothing once the folder
// answers again.
TEST_F(UnsavedRecordsProgram, AFolderThatHangsSendsTheRecordToTheOwnFolderWithinTheBound)
{
    startUp();
    connectDevice();
    const QVector<short> values = recordWithTheSaveUnanswered();

    Gate folder;
    shell.setUnsavedFilesFaultHookForTesting([&folder](const char*) {
        folder.pass();
        return 0;
    });
    shell.setLocalLoopTimeout(300);
    shell.setUnsavedWriteTimeout(300);
    // Should the shut-down wait without end, a watchdog lets the folder and
    // the database go after 10 s.
    std::atomic<bool> released { false };
    const auto releaseOnce = [this, &released, &folder] {
        if (!released.exchange(true)) {
            folder.open();
            release();
        }
    };
    QSemaphore ended;
    std::atomic<bool> watchdogFired { false };
    std::thread watchdog([&] {
        if (!ended.tryAcquire(1, 10000)) {
            watchdogFired = true;
            releaseOnce();
        }
    });
    QPointer<QThread> databaseThread = shell.databaseThread();
    LogCapture log;
    QTimer::singleShot(0, [] {
        ::raise(SIGTERM);
        ::raise(SIGTERM);
    });
    EXPECT_EQ(shell.shutDown(shell.run()), 0);
    ended.release();
    watchdog.join();
    const QString lines = log.lines().join(QString());
    EXPECT_FALSE(watchdogFired) << "the shut-down waited for the folder without end";
    EXPECT_GT(folder.calls(), 0) << "the folder beside the database was not tried";
    EXPECT_TRUE(shell.threadsLeftBehind());
    EXPECT_TRUE(lines.contains(QStringLiteral("the unsaved records' folder [") + unsavedFolder()
                    + QStringLiteral("] has given no answer for 300 ms: the records it has not kept yet go "
                                     "to this account's own folder [")
                    + ownUnsavedFolder() + QStringLiteral("] as well")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("shut-down: the recording whose save has no answer [")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("] is kept in [") + ownUnsavedFolder() + QLatin1Char('/')))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("shut-down: a further signal: the shut-down waits no longer")))
        << lines.toStdString();

    const QList<ECGDocument> own = readRecords(ownUnsavedFolder());
    EXPECT_EQ(own.size(), 1) << "each record is written once";
    EXPECT_NE(holding(own, values), nullptr) << "the recording is not in the account's own folder";
    EXPECT_NE(holding(namedRecords(), values), nullptr) << "the next start does not name it";

    // The folder answers again: its write finds the recording whole in the
    // account's own folder and leaves nothing there, not even its temporary
    // file.
    releaseOnce();
    EXPECT_TRUE(QTest::qWaitFor([] { return UnsavedRecordWriter::running() == 0; }, 10000));
    EXPECT_EQ(QDir(unsavedFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    if (databaseThread) {
        EXPECT_TRUE(databaseThread->wait(10000));
    }
}

// SIGTERM while a recording's save has no answer, or while a recording runs
// (the shut-down stops it and its save gets no answer): the recording is in
// a file before the shut-down waits for that answer. The database then
// stores it during the wait, and the file goes again: the next start names
// nothing, and the recording is in the database.
struct SignalCase
{
    const char* name;
    // The recording's save is queued before the signal; otherwise the
    // recording still runs at the signal.
    bool saveQueued;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnansweredSaveAtTheSignal : public UnsavedRecordsProgram, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(UnansweredSaveAtTheSignal, IsInAFileDuringTheWaitUntilTheDatabaseStoresIt)
{
    startUp();
    connectDevice();
    QVector<short> values;
    if (GetParam().saveQueued) {
        values = recordWithTheSaveUnanswered();
    } else {
        monitor();
        values = record(100, 300);
        hold();
    }

    shell.setLocalLoopTimeout(5000);
    QList<ECGDocument> keptDuringTheWait;
    int pendingDuringTheWait = -1;
    QTimer::singleShot(300, [&] {
        keptDuringTheWait = readRecords(unsavedFolder());
        pendingDuringTheWait = recorder->savesPending();
        release();
    });
    LogCapture log;
    signal(SIGTERM);
    const QString lines = log.lines().join(QString());

    EXPECT_EQ(pendingDuringTheWait, 1) << "the check came outside the wait for the save";
    EXPECT_EQ(keptDuringTheWait.size(), 1);
    EXPECT_NE(holding(keptDuringTheWait, values), nullptr)
        << "the recording is in no file while its save has no answer";
    EXPECT_TRUE(lines.contains(QStringLiteral("] is stored after all: its file [") + unsavedFolder()))
        << lines.toStdString();
    EXPECT_EQ(unsavedFiles(), 0);
    EXPECT_TRUE(namedRecords().isEmpty()) << "a stored record is named as waiting";
    EXPECT_NE(holding(storedRecords(), values), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moments, UnansweredSaveAtTheSignal,
    ::testing::Values(SignalCase { "saveQueued", true }, SignalCase { "recordingInProgress", false }),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// The other answer during the wait: the database refuses the recording
// (a full disk). The file written at the signal is the one kept: the
// recording is not written a second time, and the next start names it.
TEST_F(UnsavedRecordsProgram, ARecordingRefusedDuringTheWaitKeepsTheFileWrittenAtTheSignal)
{
    startUp();
    connectDevice();
    const QVector<short> values = recordWithTheSaveUnanswered();

    shell.setLocalLoopTimeout(5000);
    QStringList filesDuringTheWait;
    QTimer::singleShot(300, [&] {
        filesDuringTheWait = QDir(unsavedFolder()).entryList({ QStringLiteral("*.iecg") }, QDir::Files);
        setDiskFull(true);
        release();
    });
    LogCapture log;
    signal(SIGTERM);

    ASSERT_EQ(filesDuringTheWait.size(), 1) << "the recording is in no file while its save has no answer";
    EXPECT_EQ(QDir(unsavedFolder()).entryList({ QStringLiteral("*.iecg") }, QDir::Files), filesDuringTheWait);
    EXPECT_FALSE(log.lines().join(QString()).contains(QStringLiteral("is stored after all")));
    EXPECT_EQ(holding(storedRecords(), values), nullptr);
    const QList<ECGDocument> kept = namedRecords();
    EXPECT_EQ(kept.size(), 1);
    EXPECT_NE(holding(kept, values), nullptr) << "the next start does not name it";
}

// A recording refused into the editor and stored by the next "Сохранить"
// shows its session number at once: in the session block and the title.
TEST_F(UnsavedRecordsProgram, AStoredRecordingShowsItsSessionNumberAtOnce)
{
    startUp();
    connectDevice();
    setDiskFull(true);
    monitor();
    record(100, 300);
    stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasUnsavedChanged() && !editor->isEmpty(); }, 10000));
    EXPECT_TRUE(editor->currentDocument()->identCode().isEmpty());

    setDiskFull(false);
    QSignalSpy saved(editor, &ECGDocumentEditor::documentSaved);
    window->OnSaveFileAs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 10000));
    const QString session = editor->currentDocument()->ecgIndex().ecgIdent();
    ASSERT_FALSE(session.isEmpty());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("обсл.№ ") + session + QLatin1Char(' ')))
        << window->windowTitle().toStdString();
    auto* block = window->findChild<SessionInfoWidget*>();
    ASSERT_NE(block, nullptr);
    // Whole, or cut to its width with the whole text in its tool tip.
    QStringList texts;
    bool shown = false;
    for (const QLabel* label : block->findChildren<QLabel*>()) {
        texts << label->text();
        shown = shown || label->text() == session
            || (label->text().endsWith(QStringLiteral("…")) && label->toolTip().contains(session));
    }
    EXPECT_TRUE(shown)
        << "the session block does not show " << session.toStdString() << ": "
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(editor->hasUnsavedChanged());
    signal(SIGTERM);
    EXPECT_FALSE(QFileInfo::exists(unsavedFolder())) << "nothing was left unsaved";
}

// SIGTERM when even the file cannot be written: the log says so, with the
// system's reason, and the program still ends in order.
TEST_F(UnsavedRecordsProgram, AFileThatCannotBeWrittenIsLoggedWithTheSystemsReason)
{
    startUp();
    connectDevice();
    setDiskFull(true);
    monitor();
    record(100, 300);
    stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasUnsavedChanged() && !editor->isEmpty(); }, 10000));
    UnwritableFolder locked(databaseFolder(), QStringLiteral("unsaved"));
    const QString why = locked.lock();
    if (!why.isEmpty()) {
        signal(SIGTERM);
        GTEST_SKIP() << why.toStdString();
    }
    // Nor can the account's own data folder be made.
    {
        QFile blocker(EnvironmentSettingsSource::instance()->accountDataPath());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    LogCapture log;
    {
        const UnwritableFolder::SavingAccount account;
        signal(SIGTERM);
    }
    const QString lines = log.lines().join(QString());
    EXPECT_TRUE(lines.contains(QStringLiteral("] cannot be kept in [") + unsavedFolder() + QStringLiteral("]: ")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("own/unsaved] cannot be "))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("; it is lost"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("thread has been stopped")));
}

// How many of the records hold exactly these first-channel values.
int holdingCount(const QList<ECGDocument>& records, const QVector<short>& values)
{
    int count = 0;
    for (const ECGDocument& record : records)
        count += firstChannel(record) == values ? 1 : 0;
    return count;
}

// Both folders of the unsaved records on a disk that answers late: every
// fsync there is held (a USB disk, a disk busy at logout, a share under
// load), the database's own files are not.
class SlowUnsavedDisk : public UnsavedRecordsProgram
{
protected:
    void TearDown() override
    {
        heldsync::hold({}, 0);
        UnsavedRecordsProgram::TearDown();
    }
    void holdFsyncs(int ms)
    {
        const QString root = QFileInfo(m_dir.path()).canonicalFilePath();
        std::vector<std::string> folders;
        for (const QString& folder : { databaseFolder() + QStringLiteral("/unsaved"), ownUnsavedFolder() }) {
            ASSERT_TRUE(folder.startsWith(m_dir.path()));
            folders.push_back(QFile::encodeName(root + folder.mid(m_dir.path().size())).toStdString());
        }
        heldsync::hold(folders, ms);
    }
    // Lines no shut-down may write of a record that is in a file.
    static void expectNoFalseWord(const QString& lines)
    {
        for (const char* word : { "lost", "cannot be kept", "in no file", "waited for no longer" })
            EXPECT_FALSE(lines.contains(QLatin1String(word))) << word << "\n" << lines.toStdString();
    }
};

struct SlowDiskCase
{
    const char* name;
    int heldFsyncMs;
    int turnMs;
    // The folder beside the database is silent past the turn time.
    bool turns;
};

void PrintTo(const SlowDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlowUnsavedFolders : public SlowUnsavedDisk, public ::testing::WithParamInterface<SlowDiskCase>
{
};

// SIGTERM with two unsaved records, an edited stored record and a recording
// the database refused, and every fsync of the unsaved folders late: each is
// in one file, the next start names each once, and the log says where each
// is and nothing of a loss. The whole write takes longer than the turn time;
// the silence bound stays far above any one call.
TEST_P(SlowUnsavedFolders, KeepBothRecordsEachOnce)
{
    const SlowDiskCase& c = GetParam();
    startUp();
    connectDevice();
    // The refused recording replaces nothing: it waits beside the edits.
    prompts->saveChangesAnswer = QMessageBox::Cancel;
    const auto stored = storeRecord(500);
    const QVector<short> storedValues = firstChannel(stored.first);
    setDiskFull(true);
    monitor();
    const QVector<short> refused = record(100, 300);
    hold();
    stop();
    ASSERT_TRUE(window->loadContainer(
        new ECGDBDocumentContainer(stored.first, stored.second, ECGLocalDBStorage::instance()),
        QStringLiteral("stored")));
    PatientRecord patient = editor->patientRecord();
    patient.setFamilyName(QStringLiteral("Правкина"));
    editor->setPatientRecord(patient);
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsaved->kept().size() == 1; }, 10000));

    shell.setUnsavedWriteTimeout(c.turnMs);
    shell.setUnsavedSilenceBound(5000);
    holdFsyncs(c.heldFsyncMs);
    LogCapture log;
    signal(SIGTERM);
    const int held = heldsync::heldCalls();
    heldsync::hold({}, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return UnsavedRecordWriter::running() == 0; }, 20000));
    const QString lines = log.lines().join(QString());

    EXPECT_GT(held, 2) << "the fsyncs were not held";
    const QList<ECGDocument> kept = namedRecords();
    EXPECT_EQ(kept.size(), 2);
    EXPECT_EQ(holdingCount(kept, refused), 1) << "the refused recording is not in one file";
    EXPECT_EQ(holdingCount(kept, storedValues), 1) << "the edited record is not in one file";
    const ECGDocument* withEdit = holding(kept, storedValues);
    ASSERT_NE(withEdit, nullptr);
    EXPECT_EQ(withEdit->patientRecord().familyName(), QStringLiteral("Правкина"));
    EXPECT_EQ(readRecords(unsavedFolder()).size() + readRecords(ownUnsavedFolder()).size(), 2);
    EXPECT_EQ(lines.count(QStringLiteral("] is kept in [")), 2) << lines.toStdString();
    expectNoFalseWord(lines);
    EXPECT_EQ(lines.contains(QStringLiteral("has given no answer for %1 ms").arg(c.turnMs)), c.turns)
        << lines.toStdString();
    if (c.turns) {
        EXPECT_TRUE(lines.contains(QStringLiteral("] answered after "))) << lines.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, SlowUnsavedFolders,
    ::testing::Values(SlowDiskCase { "everyFsyncLate", 800, 1500, false },
        SlowDiskCase { "everyFsyncLaterThanTheTurn", 900, 300, true }),
    [](const ::testing::TestParamInfo<SlowDiskCase>& info) { return std::string(info.param.name); });

// A recording whose save has no answer at SIGTERM goes to its file at once;
// that write is slow (every fsync later than the turn time), and the
// database then refuses the save during the wait: the recording is in one
// file, which the next start names.
TEST_F(SlowUnsavedDisk, ASlowWriteAtTheSignalKeepsTheRecordingTheDatabaseThenRefuses)
{
    startUp();
    connectDevice();
    const QVector<short> values = recordWithTheSaveUnanswered();
    shell.setUnsavedWriteTimeout(300);
    shell.setUnsavedSilenceBound(5000);
    holdFsyncs(900);
    // Refused once the shut-down waits for the save.
    QTimer::singleShot(0, [this] {
        setDiskFull(true);
        release();
    });
    LogCapture log;
    signal(SIGTERM);
    heldsync::hold({}, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return UnsavedRecordWriter::running() == 0; }, 20000));
    const QString lines = log.lines().join(QString());

    EXPECT_EQ(holding(storedRecords(), values), nullptr);
    const QList<ECGDocument> kept = namedRecords();
    EXPECT_EQ(kept.size(), 1);
    EXPECT_EQ(holdingCount(kept, values), 1) << "the recording is in no file";
    EXPECT_FALSE(lines.contains(QStringLiteral("is stored after all"))) << lines.toStdString();
    expectNoFalseWord(lines);
}

// A recording whose save has no answer is written beside the database at
// SIGTERM; then that folder stops answering (every call blocks), while the
// recording in progress, stopped by the shut-down, goes to the account's own
// folder. The database stores both during the wait: the file in the own
// folder goes at once, and the folder that gives no answer is asked nothing
// new: its own thread removes the file there once it answers again, so that
// the next start names no stored recording.
TEST_F(UnsavedRecordsProgram, ARecordingStoredWhileItsFolderHangsIsRemovedByThatFolderAlone)
{
    startUp();
    connectDevice();
    const QVector<short> first = recordWithTheSaveUnanswered();
    monitor();
    const QVector<short> second = record(1000, 200);

    // The folder stops once the first recording is in place there; the
    // database answers the saves once the second one's write is held.
    Gate folder;
    std::atomic_bool stopped { false };
    std::atomic_bool answered { false };
    shell.setUnsavedFilesFaultHookForTesting([this, &folder, &stopped, &answered](const char* call) {
        if (stopped) {
            if (!answered.exchange(true))
                release();
            folder.pass();
        } else if (std::strcmp(call, "rename") == 0) {
            stopped = true;
        }
        return 0;
    });
    shell.setUnsavedWriteTimeout(300);
    shell.setLocalLoopTimeout(10000);
    int callsAtTheStore = -1;
    QObject::connect(unsaved, &UnsavedRecords::pendingStored, unsaved, [&] {
        if (callsAtTheStore < 0)
            callsAtTheStore = folder.calls();
    });
    LogCapture log;
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    const int code = shell.shutDown(shell.run());
    const QString lines = log.lines().join(QString());
    const int callsAtTheEnd = folder.calls();
    folder.open();
    if (!answered.exchange(true))
        release();
    ASSERT_TRUE(QTest::qWaitFor([] { return UnsavedRecordWriter::running() == 0; }, 10000));

    EXPECT_EQ(code, 0);
    EXPECT_EQ(callsAtTheStore, 1) << "the folder was not stopped before the store";
    EXPECT_EQ(callsAtTheEnd, callsAtTheStore) << "the folder that gives no answer was asked again";
    EXPECT_TRUE(lines.contains(QStringLiteral("] is stored after all; its file [") + unsavedFolder()
                    + QLatin1Char('/')))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("] goes once its folder answers again"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("] is stored after all: its file [") + ownUnsavedFolder()
                    + QLatin1Char('/')))
        << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("cannot be removed"))) << lines.toStdString();
    const QList<ECGDocument> stored = storedRecords();
    EXPECT_NE(holding(stored, first), nullptr);
    EXPECT_NE(holding(stored, second), nullptr);
    EXPECT_TRUE(readRecords(unsavedFolder()).isEmpty()) << "the folder's own thread left the file";
    EXPECT_TRUE(readRecords(ownUnsavedFolder()).isEmpty());
    EXPECT_TRUE(namedRecords().isEmpty()) << "a stored recording is named as waiting";
}

// The next start names the files an earlier shut-down kept, once, in the
// interface language, with the folder they wait in.
struct NoticeCase
{
    const char* language;
    QString title;
    QString opening;
    QString closing;
    // The save command and the captions of the save and open dialogs.
    QString saveAs;
    QString saveCaption;
    QString openCaption;
    // The opening when the files wait in several folders, and the line
    // before each folder's files.
    QString severalOpening;
    QString inFolder;
};

class UnsavedFilesNotice : public UnsavedRecordsProgram, public ::testing::WithParamInterface<NoticeCase>
{
protected:
    void useLanguage(const char* language)
    {
        UserSettingsManager stored;
        UserSettings settings = stored.userSettings();
        settings.setUISettings(UISettings(QString::fromLatin1(language)));
        stored.setUserSettings(settings);
    }
    // A record file in `folder`, written by the record format itself.
    void leaveFile(const QString& folder, const QString& name)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        NelvoFileFormat format;
        FileDocumentContainer(folder + QLatin1Char('/') + name, &format)
            .SaveDocument(randomrecord::makeDocument(
                7, LeadSystemConversion(ECGLeadSystems::Standard, true), 16));
    }
    // Starts the program; the one notice it shows, and the folder where the
    // open dialog starts then.
    std::pair<QString, QString> noticeAtStart()
    {
        startUp();
        if (!prompts)
            return {};
        EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts->informations.isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts->informations.size(), 1);
        prompts->folders.clear();
        prompts->openName.clear();
        window->OnOpenFile();
        EXPECT_EQ(prompts->folders.size(), 1);
        return { prompts->informations.value(0), prompts->folders.value(0) };
    }
};

TEST_P(UnsavedFilesNotice, TheNextStartNamesTheKeptFilesOnce)
{
    const NoticeCase& c = GetParam();
    useLanguage(c.language);
    // Two files left by an earlier shut-down, written by the record format
    // itself, and one the user was told about before.
    ASSERT_TRUE(QDir().mkpath(unsavedFolder()));
    NelvoFileFormat format;
    const QStringList names { QStringLiteral("2026-12-18_10-31-05.iecg"),
        QStringLiteral("2026-12-18_10-31-05_2.iecg"), QStringLiteral("2026-12-17_08-00-00.iecg") };
    for (int i = 0; i < names.size(); ++i)
        FileDocumentContainer(unsavedFolder() + QLatin1Char('/') + names.at(i), &format)
            .SaveDocument(randomrecord::makeDocument(quint32(i + 1), LeadSystemConversion(ECGLeadSystems::Standard, true), 16));
    {
        QFile note(unsavedFolder() + QStringLiteral("/.told"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(names.at(2).toUtf8() + '\n');
    }

    startUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts->informations.isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts->informations.size(), 1);
    // The files in the order of their names.
    QStringList sorted { names.at(0), names.at(1) };
    sorted.sort();
    EXPECT_EQ(prompts->informations.first(),
        c.title + QLatin1Char('|') + c.opening.arg(QDir::toNativeSeparators(unsavedFolder()))
            + QLatin1Char('\n') + sorted.join(QLatin1Char('\n')) + QLatin1Char('\n') + c.closing);
    // They open by the usual open road, whose dialog starts where they wait,
    // also after a dialog that was cancelled.
    const QString waitingIn = QFileInfo(unsavedFolder()).absoluteFilePath();
    prompts->folders.clear();
    prompts->openName.clear();
    window->OnOpenFile();
    prompts->openName = unsavedFolder() + QLatin1Char('/') + names.at(0);
    prompts->answer = QMessageBox::No;
    window->OnOpenFile();
    EXPECT_EQ(prompts->folders.join(QLatin1Char('|')).toStdString(),
        (QStringList { waitingIn, waitingIn }).join(QLatin1Char('|')).toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasContainer(); }, 10000));
    EXPECT_FALSE(editor->isEmpty());
    EXPECT_EQ(firstChannel(*editor->currentDocument()),
        firstChannel(randomrecord::makeDocument(1, LeadSystemConversion(ECGLeadSystems::Standard, true), 16)));
    // "Сохранить как" of the opened file starts where it would start
    // otherwise (the home folder: nothing was saved before), never among
    // the waiting files; the open dialog still starts there.
    QAction* saveAs = shell.commands()->GetCommandAction(commandtype_s::CommandSaveFileAs);
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->text(), c.saveAs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saveAs->isEnabled(); }, 5000));
    prompts->folders.clear();
    prompts->captions.clear();
    prompts->openName.clear();
    prompts->saveName.clear();
    saveAs->trigger();
    window->OnOpenFile();
    EXPECT_EQ(prompts->captions.join(QLatin1Char('|')).toStdString(),
        (QStringList { c.saveCaption, c.openCaption }).join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(prompts->folders.join(QLatin1Char('|')).toStdString(),
        (QStringList { QDir::homePath(), waitingIn }).join(QLatin1Char('|')).toStdString());
    // Told once: the next start finds nothing new.
    EXPECT_TRUE(UnsavedRecordFiles(databaseFolder()).untold().isEmpty());
    signal(SIGTERM);
}

// Files kept in the account's own data folder (the database's refused them)
// are named with that folder, by their names alone.
TEST_P(UnsavedFilesNotice, NamesTheOwnFolderWhenTheFilesWaitThere)
{
    const NoticeCase& c = GetParam();
    useLanguage(c.language);
    const QString own = ownUnsavedFolder();
    ASSERT_FALSE(own.isEmpty());
    ASSERT_NE(own, unsavedFolder());
    leaveFile(own, QStringLiteral("2026-12-18_10-31-05_2.iecg"));
    leaveFile(own, QStringLiteral("2026-12-18_10-31-05.iecg"));

    const auto [notice, openFolder] = noticeAtStart();
    EXPECT_EQ(notice.toStdString(),
        (c.title + QLatin1Char('|') + c.opening.arg(QDir::toNativeSeparators(own))
            + QStringLiteral("\n2026-12-18_10-31-05.iecg\n2026-12-18_10-31-05_2.iecg\n")
            + c.closing)
            .toStdString());
    EXPECT_EQ(QFileInfo(openFolder).absoluteFilePath(), QFileInfo(own).absoluteFilePath());
    signal(SIGTERM);
}

// Files in the account's folder beside the database, in its own data folder
// and (of an earlier version) directly in "unsaved/" are named under the
// folder each waits in, the folders in the order of their first file.
TEST_P(UnsavedFilesNotice, NamesEachFolderWithTheFilesWaitingInIt)
{
    const NoticeCase& c = GetParam();
    useLanguage(c.language);
    const QString own = ownUnsavedFolder();
    const QString earlier = databaseFolder() + QStringLiteral("/unsaved");
    leaveFile(unsavedFolder(), QStringLiteral("2026-12-18_10-00-05.iecg"));
    leaveFile(own, QStringLiteral("2026-12-18_10-00-00.iecg"));
    leaveFile(own, QStringLiteral("2026-12-18_11-00-00.iecg"));
    leaveFile(earlier, QStringLiteral("2026-12-18_09-00-00.iecg"));

    const auto [notice, openFolder] = noticeAtStart();
    const QString groups = c.inFolder.arg(QDir::toNativeSeparators(earlier))
        + QStringLiteral("\n2026-12-18_09-00-00.iecg\n")
        + c.inFolder.arg(QDir::toNativeSeparators(own))
        + QStringLiteral("\n2026-12-18_10-00-00.iecg\n2026-12-18_11-00-00.iecg\n")
        + c.inFolder.arg(QDir::toNativeSeparators(unsavedFolder()))
        + QStringLiteral("\n2026-12-18_10-00-05.iecg");
    EXPECT_EQ(notice.toStdString(),
        (c.title + QLatin1Char('|') + c.severalOpening + QLatin1Char('\n') + groups
            + QLatin1Char('\n') + c.closing)
            .toStdString());
    // The open dialog starts where the first of them waits.
    EXPECT_EQ(QFileInfo(openFolder).absoluteFilePath(), QFileInfo(earlier).absoluteFilePath());
    // Each is noted as named in its own folder.
    EXPECT_TRUE(UnsavedRecordFiles(databaseFolder()).untold().isEmpty());
    signal(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Languages, UnsavedFilesNotice,
    ::testing::Values(
        NoticeCase { "ru", QStringLiteral("Несохранённые записи"),
            QStringLiteral("При прошлом завершении программы записи, не сохранённые в базе данных, "
                           "были записаны в файлы в папке %1:"),
            QStringLiteral("Откройте их командой «Открыть»."), QStringLiteral("Сохранить как"),
            QStringLiteral("Укажите файл для сохранения"), QStringLiteral("Открыть файл ЭКГ"),
            QStringLiteral("При прошлом завершении программы записи, не сохранённые в базе данных, "
                           "были записаны в файлы в нескольких папках:"),
            QStringLiteral("в папке %1:") },
        NoticeCase { "en", QStringLiteral("Unsaved records"),
            QStringLiteral("When the program last ended, records that were not stored in the "
                           "database were written to files in the folder %1:"),
            QStringLiteral("Open them with the “Open” command."), QStringLiteral("Save as"),
            QStringLiteral("Choose the file to save"), QStringLiteral("Open ECG File"),
            QStringLiteral("When the program last ended, records that were not stored in the "
                           "database were written to files in several folders:"),
            QStringLiteral("in the folder %1:") }),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.language); });

} // namespace
