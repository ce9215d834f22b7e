/*
 * Drives a recorder through monitoring, recording, stopping and saving with a fake device and an
 * exchangeable database storage. Samples written to the device's open sampling response reach the
 * recorder through posted events and collect in the buffer; when sampling ends, a recording goes
 * to the storage, and its answer decides what the editor shows. The usual order is therefore
 * settings, connection, monitoring, record command, samples, and then a delivery of events before
 * the result is read. Derived fixtures swap the storage for one that refuses, or one whose answers
 * the test gives by hand.
 */
#include "session/samplerecorder.h"
#include "session/unsavedrecords.h"

#include "database/ecgdbstorage.h"
#include "database/ecgfakedbstorage.h"
#include "files/ecgdocumentcontainer.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/devicesamplingresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "model/doctorrecord.h"
#include "model/ecgstudy.h"
#include "model/patientrecord.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "session/sessionmetatypes.h"
#include "support/fakecompounddevice.h"
#include "support/heldrecord.h"
#include "support/logcapture.h"
#include "support/postedevents.h"
#include "support/scripteddbstorage.h"
#include "support/usersettingsfixture.h"

#include <QSignalSpy>
#include <QStringList>
#include <QVector>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Mode = RecordDurationMode;

// Owns the recorder and the objects whose raw pointers it receives. The recorder is declared after
// them and so is destroyed before them; a new member that the recorder depends on belongs above
// it.
class SampleRecorderTest : public UserSettingsFixture
{
protected:
    // Just picks the capacity and the storage. 100000 samples are 200 s at 500 Hz, so the buffer
    // does not fill in tests that are about durations.
    void SetUp() override { build(100000, std::make_unique<ECGFakeDBStorage>()); }

    // Calls the base set-up itself, because the fixtures derived from this one override SetUp()
    // with nothing but a call to build().
    void build(int capacity, std::unique_ptr<ECGDBStorage> storage)
    {
        UserSettingsFixture::SetUp();
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        m_buffer = std::make_unique<RecordedSampleBuffer>(capacity, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_devices = std::make_unique<DefaultDeviceManager>();
        m_storage = std::move(storage);
        m_device = std::make_unique<FakeCompoundDevice>();
        // At 500 Hz a second is 500 samples; the counts in the tests below are built on this
        // number.
        m_device->setSamplingFrequency(500);
        m_device->setName(QStringLiteral("Demo"));
        m_device->setSerial(QStringLiteral("D00000042"));
        m_device->setVersion(QStringLiteral("1.2"));
        m_device->setFilter(DeviceFilterState(
            MainsFilterMode::M50Hz, AntiTremorFilterMode::AT35Hz, AntiDriftFilterMode::AD050));
        m_recorder = std::make_unique<SampleRecorder>(
            m_editor.get(), m_devices.get(), m_manager.get(), m_buffer.get(), m_storage.get());
    }

    // The read-ahead is in seconds: 1 keeps up to 500 samples from before the record command, and
    // 0 keeps none. Events are delivered so that a change of settings has arrived before
    // monitoring starts.
    void setRecordSettings(int readAhead, Mode mode)
    {
        UserSettings settings = m_manager->userSettings();
        settings.setECGRecordSettings(ECGRecordSettings(readAhead, mode));
        m_manager->setUserSettings(settings);
        deliverPostedEvents();
    }
    void connectDevice()
    {
        m_devices->connectDevice(m_device.get());
        deliverPostedEvents();
        // A fatal assertion in a helper leaves the helper, not the test that called it, so a
        // failure here is recorded and the test runs on.
        ASSERT_TRUE(m_recorder->canMonitor());
    }
    void startMonitoring()
    {
        // Connects on first use, so a test can start monitoring repeatedly, and can also connect
        // beforehand when it has to prepare something in between.
        if (!m_devices->isDeviceConnected())
            connectDevice();
        m_recorder->startMonitoring();
        deliverPostedEvents();
        ASSERT_TRUE(m_recorder->isMonitoring());
    }
    DeviceSamplingResponse* response() const
    {
        // Takes the newest response, since each start of monitoring opens another. The result is
        // null when none has been opened or the last one is of a different type.
        const auto responses = m_device->responses();
        return responses.isEmpty() ? nullptr
                                   : qobject_cast<DeviceSamplingResponse*>(responses.last().data());
    }
    // `count` samples through the open sampling response; every `beatEvery`-th
    // carries a beat mark (from the first one on).
    void feed(int count, int beatEvery = 0)
    {
        // Fetched on every call because a restart of monitoring replaces the response, and a
        // pointer from an earlier round would feed the wrong one.
        DeviceSamplingResponse* sampling = response();
        ASSERT_NE(sampling, nullptr);
        for (int i = 0; i < count; ++i) {
            RecordedSample sample;
            // The running number modulo 1000 identifies the sample, which lets a test tell from a
            // saved value where in the stream it came from.
            sample.ecgSample.setValue(ECGChannelNames::I, static_cast<short>(m_fed % 1000));
            if (beatEvery > 0 && m_fed % beatEvery == 0)
                sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
            sampling->writeSample(sample);
            ++m_fed;
        }
        // Delivered after the whole batch is written, so the recorder may find samples beyond its
        // stopping point already queued. Tests that need the exact stopping sample write that one
        // separately.
        deliverPostedEvents();
    }
    // An empty editor counts as 0 samples, so a record that failed to arrive shows up as a wrong
    // number and not as a null dereference.
    int savedSamples() const
    {
        return m_editor->isEmpty() ? 0 : m_editor->currentDocument()->sampleArray().numECGSamples();
    }

    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<DefaultDeviceManager> m_devices;
    std::unique_ptr<ECGDBStorage> m_storage;
    std::unique_ptr<FakeCompoundDevice> m_device;
    std::unique_ptr<SampleRecorder> m_recorder;
    // Runs on over all feed() calls of a test, which keeps beat spacing intact from one batch to
    // the next. Samples written directly to the response are not counted.
    int m_fed = 0;
};

TEST_F(SampleRecorderTest, ThreeSecondRecordingStopsAtThreeSecondsWithTheReadAheadAndIsSaved)
{
    setRecordSettings(1, Mode::Duration3Sec);
    startMonitoring();
    feed(4000);
    ASSERT_EQ(m_buffer->numECGSamples(), 4000);

    m_recorder->startRecord();
    EXPECT_TRUE(m_recorder->isRecording());
    // Of the 4000 samples the newest 500 remain, those numbered 3500 to 3999 from zero. Their
    // first value is 3500 % 1000 = 500, which the saved record is checked for at the end.
    EXPECT_EQ(m_buffer->numECGSamples(), 500);

    QSignalSpy loaded(m_editor.get(), &ECGDocumentEditor::documentLoaded);
    // 500 of read-ahead and 999 new ones make 1499, one short of the three seconds, so no stop may
    // have been requested yet.
    feed(999);
    EXPECT_EQ(m_device->stopSamplingCalls(), 0);
    // The 1000th sample after the command makes 1500 with the read-ahead.
    DeviceSamplingResponse* sampling = response();
    sampling->writeSample(RecordedSample());
    // One sample beyond the limit, to show that it does not cause a second stop request.
    sampling->writeSample(RecordedSample());
    // Runs the recorder's queue alone. The stop request can then be counted before the rest of the
    // queued work, which ends the monitoring, is carried out.
    QCoreApplication::sendPostedEvents(m_recorder.get());
    EXPECT_EQ(m_device->stopSamplingCalls(), 1);
    deliverPostedEvents();

    EXPECT_FALSE(m_recorder->isMonitoring());
    EXPECT_FALSE(m_recorder->isRecording());
    ASSERT_EQ(loaded.count(), 1);
    // A lower bound, because samples written after the limit but before the device has stopped may
    // be kept too.
    EXPECT_GE(savedSamples(), 1500);
    const ECGDocument saved = *m_editor->currentDocument();
    EXPECT_FALSE(saved.ecgIndex().isEmpty());
    EXPECT_EQ(saved.samplingFrequency(), 500);
    EXPECT_EQ(saved.deviceRecord().name(), QStringLiteral("Demo"));
    EXPECT_EQ(saved.deviceRecord().serial(), QStringLiteral("D00000042"));
    EXPECT_EQ(saved.deviceRecord().version(), QStringLiteral("1.2"));
    EXPECT_EQ(saved.deviceRecord().filterState(), m_device->filterState());
    // The oldest kept sample is the 3501st fed.
    EXPECT_EQ(saved.sampleArray().samples().first().ecgSample[ECGChannelNames::I], 500);
    // The stored record is shown: no monitoring until it is closed.
    EXPECT_FALSE(m_recorder->canMonitor());
}

// Each fixed duration asks the device to stop on exactly its (k·f)-th sample:
// not one sample before, and once.
TEST_F(SampleRecorderTest, FixedDurationsStopOnExactlyTheirLastSample)
{
    struct Case
    {
        Mode mode;
        int seconds;
    };
    const Case cases[] = { { Mode::Duration3Sec, 3 }, { Mode::Duration8Sec, 8 },
        { Mode::Duration10Sec, 10 }, { Mode::Duration16Sec, 16 }, { Mode::Duration24Sec, 24 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The previous pass leaves its stored record open, and an open record with samples blocks
        // monitoring, so it has to be closed first.
        if (!m_editor->isEmpty())
            m_editor->CloseDocument();
        deliverPostedEvents();
        setRecordSettings(0, c.mode);
        startMonitoring();
        // These samples come before the record command. With a read-ahead of 0 they must all be
        // dropped, which the empty buffer below confirms.
        feed(100);
        m_recorder->startRecord();
        ASSERT_EQ(m_buffer->numECGSamples(), 0);
        // The device's counter keeps growing over the passes, so each pass compares against its
        // own starting value.
        const int calls = m_device->stopSamplingCalls();
        // Runs from 3 * 500 = 1500 up to 24 * 500 = 12000 samples, well within the buffer's
        // capacity.
        const int last = c.seconds * 500;
        feed(last - 1);
        EXPECT_EQ(m_device->stopSamplingCalls(), calls);
        EXPECT_TRUE(m_recorder->isRecording());
        DeviceSamplingResponse* sampling = response();
        sampling->writeSample(RecordedSample());
        QCoreApplication::sendPostedEvents(m_recorder.get());
        EXPECT_EQ(m_device->stopSamplingCalls(), calls + 1);
        EXPECT_EQ(m_buffer->numECGSamples(), last);
        deliverPostedEvents();
        EXPECT_FALSE(m_recorder->isMonitoring());
        // Exact here, unlike in the test with a read-ahead: nothing was written after the last
        // wanted sample.
        EXPECT_EQ(savedSamples(), last);
    }
}

TEST_F(SampleRecorderTest, StartRecordKeepsOnlyTheReadAhead)
{
    setRecordSettings(1, Mode::DurationUnrestricted);
    startMonitoring();
    feed(300);
    m_recorder->startRecord();
    // The read-ahead allows 500 samples but only 300 were collected, so all of them stay and
    // nothing is padded.
    EXPECT_EQ(m_buffer->numECGSamples(), 300);
    QSignalSpy recording(m_recorder.get(), &SampleRecorder::isRecordingChanged);
    // A second record command during a recording changes nothing: no signal, and the recording
    // goes on.
    m_recorder->startRecord();
    EXPECT_EQ(recording.count(), 0);
    EXPECT_TRUE(m_recorder->isRecording());
}

TEST_F(SampleRecorderTest, FourRRStopsAtTheFifthBeatCountingTheReadAhead)
{
    setRecordSettings(2, Mode::Duration4RR);
    startMonitoring();
    // Beats at 0, 400, 800 (all within the read-ahead of 1000 samples).
    feed(1000, 400);
    m_recorder->startRecord();
    // Three beats enclose two intervals. They lie in the read-ahead and still count towards the
    // four that are wanted.
    ASSERT_EQ(m_buffer->numRRIntervals(), 2);
    // Beats at 1200 and 1600: the fifth one stops.
    feed(600, 400);
    EXPECT_EQ(m_device->stopSamplingCalls(), 0);
    // The previous batch covered samples 1000 to 1599 and so had one beat, at 1200, making three
    // intervals. This single sample is number 1600 and carries the fifth beat, which completes the
    // fourth interval.
    feed(1, 400);
    EXPECT_EQ(m_device->stopSamplingCalls(), 1);
    EXPECT_GE(savedSamples(), 1601);
}

TEST_F(SampleRecorderTest, UnrestrictedRecordingEndsOnlyByStoppingAndIsSaved)
{
    setRecordSettings(1, Mode::DurationUnrestricted);
    startMonitoring();
    m_recorder->startRecord();
    // 40 s of samples, longer than the longest fixed duration of 24 s, so any limit left over from
    // another mode would have stopped it.
    feed(20000);
    EXPECT_EQ(m_device->stopSamplingCalls(), 0);
    EXPECT_TRUE(m_recorder->isRecording());

    EXPECT_TRUE(m_recorder->stopMonitoring());
    deliverPostedEvents();
    EXPECT_FALSE(m_recorder->isMonitoring());
    EXPECT_EQ(savedSamples(), 20000);
    // The return value tells whether there was monitoring to stop: true for the first call, false
    // now that none is running.
    EXPECT_FALSE(m_recorder->stopMonitoring());
}

TEST_F(SampleRecorderTest, MonitoringAloneLeavesNothingBehind)
{
    startMonitoring();
    feed(700);
    QSignalSpy loaded(m_editor.get(), &ECGDocumentEditor::documentLoaded);
    EXPECT_TRUE(m_recorder->stopMonitoring());
    deliverPostedEvents();
    EXPECT_FALSE(m_recorder->isMonitoring());
    // Without a record command the collected samples are discarded at the end, no document is
    // loaded, and monitoring may start again straight away.
    EXPECT_TRUE(m_buffer->isEmpty());
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_TRUE(m_editor->isEmpty());
    EXPECT_TRUE(m_recorder->canMonitor());
}

// The device thread may send its first samples before the recorder has
// connected to the response: they still come first, once each.
TEST_F(SampleRecorderTest, SamplesSentBeforeTheRecorderListensAreKeptInOrder)
{
    QVector<RecordedSample> early(30);
    // The early samples use lead II with values from 1 and the later ones lead I, so the two
    // groups can be told apart and a blank sample can't pass for an early one.
    for (int i = 0; i < early.size(); ++i)
        early[i].ecgSample.setValue(ECGChannelNames::II, static_cast<short>(i + 1));
    m_device->setSamplesBeforeReturn(early);
    startMonitoring();
    feed(20);
    const QVector<RecordedSample> held = m_buffer->sampleArray().samples();
    // 30 early and 20 fed samples: a lost one would make the count smaller, one delivered twice
    // would make it larger.
    ASSERT_EQ(held.size(), 50);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(held[i].ecgSample[ECGChannelNames::II], i + 1) << i;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(held[30 + i].ecgSample[ECGChannelNames::I], i) << i;
}

TEST_F(SampleRecorderTest, NoMonitoringWhileARecordIsOpenOrWithoutADevice)
{
    m_recorder->startMonitoring();
    EXPECT_FALSE(m_recorder->isMonitoring());
    // With no device the start had no effect, so there is nothing to stop either.
    EXPECT_FALSE(m_recorder->stopMonitoring());

    connectDevice();
    m_editor->NewDocument(
        RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
        DeviceRecord());
    QSignalSpy started(m_recorder.get(), &SampleRecorder::monitoringStarted);
    m_recorder->startMonitoring();
    deliverPostedEvents();
    EXPECT_FALSE(m_recorder->isMonitoring());
    EXPECT_EQ(started.count(), 0);
    // The refusal happens before the device is asked: no sampling response was opened at all.
    EXPECT_TRUE(m_device->responses().isEmpty());

    // Recording needs monitoring.
    m_recorder->startRecord();
    EXPECT_FALSE(m_recorder->isRecording());
}

TEST_F(SampleRecorderTest, EndOfSamplingIsAnnouncedInOrder)
{
    startMonitoring();
    m_recorder->startRecord();
    // The connections that fill this list are made after the record command, so the signals sent
    // at the start are not in it.
    QStringList events;
    // Builds a slot that appends its signal's name. The list is captured by reference and the name
    // as a pointer, which is fine for string literals because they last as long as the program.
    const auto note = [&](const char* name) { return [&events, name] { events << name; }; };
    QObject::connect(
        m_recorder.get(), &SampleRecorder::monitoringFinished, note("monitoringFinished"));
    QObject::connect(
        m_recorder.get(), &SampleRecorder::canMonitorChanged, note("canMonitorChanged"));
    QObject::connect(m_recorder.get(), &SampleRecorder::canRecordChanged, note("canRecordChanged"));
    QObject::connect(
        m_recorder.get(), &SampleRecorder::isMonitoringChanged, note("isMonitoringChanged"));
    QObject::connect(
        m_recorder.get(), &SampleRecorder::isRecordingChanged, note("isRecordingChanged"));
    feed(10);
    m_recorder->stopMonitoring();
    // The two queues are run in this order because the device must first act on the stop request;
    // its end of sampling then waits in the recorder's queue.
    QCoreApplication::sendPostedEvents(m_device.get());
    QCoreApplication::sendPostedEvents(m_recorder.get());
    // Comparing the whole list checks the order and also that each signal came exactly once. A
    // listener to monitoringFinished therefore hears of the end before those that follow the state
    // changes.
    EXPECT_EQ(events,
        (QStringList { "monitoringFinished", "canMonitorChanged", "canRecordChanged",
            "isMonitoringChanged", "isRecordingChanged" }));
}

TEST_F(SampleRecorderTest, RefusedSamplingEndsMonitoringAtOnceAndIsReported)
{
    m_device->setSamplingRefusal(QStringLiteral("the device has no sampler"));
    // The fixture's startMonitoring() can't be used in this test, as it asserts that monitoring is
    // running afterwards. The device is connected separately and the recorder is called directly.
    connectDevice();
    QSignalSpy failed(m_recorder.get(), &SampleRecorder::recordingFailed);
    QSignalSpy finished(m_recorder.get(), &SampleRecorder::monitoringFinished);
    m_recorder->startMonitoring();
    deliverPostedEvents();
    EXPECT_FALSE(m_recorder->isMonitoring());
    EXPECT_EQ(finished.count(), 1);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), QStringLiteral("the device has no sampler"));
}

TEST_F(SampleRecorderTest, SamplingThatBreaksOffSavesTheRecordingAsCollected)
{
    setRecordSettings(1, Mode::Duration24Sec);
    startMonitoring();
    m_recorder->startRecord();
    feed(800);
    QSignalSpy failed(m_recorder.get(), &SampleRecorder::recordingFailed);
    // The error comes after 800 samples, far short of the 12000 of the chosen duration. It is
    // reported once, and what was collected is still saved.
    response()->setError(QStringLiteral("line lost"));
    deliverPostedEvents();
    EXPECT_FALSE(m_recorder->isMonitoring());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(savedSamples(), 800);
}

// The in-memory storage, keeping every record it is asked to save (this
// thread).
class KeepingStorage : public ECGFakeDBStorage
{
public:
    QList<ECGDocument> saved;

protected:
    void doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse) override
    {
        // Kept before the request is passed on, so the list holds the document as it was handed
        // over, and the base class then answers as usual.
        saved.append(document);
        ECGFakeDBStorage::doSaveDocumentAsync(document, pResponse);
    }
};

// The manager lets the device go (a user disconnect, a lost line) before the
// end of sampling reaches the recorder: the record still names the device
// that sampled it, in the editor and in what the database is given.
TEST_F(SampleRecorderTest, ARecordingEndedByADisconnectNamesItsDevice)
{
    // The raw pointer is for reading the kept documents; the fixture's unique_ptr owns the object
    // from the next line on.
    auto* keeping = new KeepingStorage;
    m_storage.reset(keeping);
    // A new recorder is needed because the storage pointer is handed over at construction.
    m_recorder = std::make_unique<SampleRecorder>(
        m_editor.get(), m_devices.get(), m_manager.get(), m_buffer.get(), m_storage.get());
    // The two passes differ in how sampling ends once the device has been let go: completed after
    // a user disconnect, with an error after a lost line.
    for (const bool lineLost : { false, true }) {
        SCOPED_TRACE(lineLost ? "line lost" : "user disconnect");
        if (!m_editor->isEmpty())
            m_editor->CloseDocument();
        deliverPostedEvents();
        setRecordSettings(1, Mode::DurationUnrestricted);
        startMonitoring();
        m_recorder->startRecord();
        feed(800);
        // Fetched before the disconnect, since this is the response through which the device ends
        // its sampling afterwards.
        DeviceSamplingResponse* sampling = response();
        m_devices->disconnectDevice();
        deliverPostedEvents();
        ASSERT_EQ(m_devices->connectedDevice(), nullptr);
        // The disconnect by itself does not end the recording; it lasts until the sampling
        // response is completed or fails.
        ASSERT_TRUE(m_recorder->isRecording());
        if (lineLost)
            sampling->setError(QStringLiteral("Ошибка устройства: line lost"));
        else
            sampling->setComplete();
        deliverPostedEvents();
        ASSERT_FALSE(m_recorder->isMonitoring());

        ASSERT_EQ(savedSamples(), 800);
        const DeviceRecord shown = m_editor->currentDocument()->deviceRecord();
        EXPECT_EQ(shown.name(), QStringLiteral("Demo"));
        EXPECT_EQ(shown.serial(), QStringLiteral("D00000042"));
        EXPECT_EQ(shown.version(), QStringLiteral("1.2"));
        EXPECT_EQ(shown.filterState(), m_device->filterState());

        // What the database was given to store.
        ASSERT_FALSE(keeping->saved.isEmpty());
        EXPECT_EQ(keeping->saved.last().deviceRecord(), shown);
    }
}

TEST_F(SampleRecorderTest, FullBufferStopsARecordingWithoutDroppingSamples)
{
    // A capacity of 1000 samples can be filled quickly. The editor and the recorder are rebuilt
    // along with the buffer, because each of them was given the pointer to the old one.
    m_buffer = std::make_unique<RecordedSampleBuffer>(1000, nullptr);
    m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
    m_recorder = std::make_unique<SampleRecorder>(
        m_editor.get(), m_devices.get(), m_manager.get(), m_buffer.get(), m_storage.get());
    setRecordSettings(1, Mode::DurationUnrestricted);
    startMonitoring();
    m_recorder->startRecord();
    feed(1500);
    // The mode has no limit of its own, so the stop request comes from the full buffer: 1000 of
    // the 1500 samples are saved and the remainder is not taken in.
    EXPECT_EQ(m_device->stopSamplingCalls(), 1);
    ASSERT_EQ(savedSamples(), 1000);
    // The first sample of the recording is kept, not given up to later ones.
    EXPECT_EQ(
        m_editor->currentDocument()->sampleArray().samples().first().ecgSample[ECGChannelNames::I],
        0);

    // Monitoring alone lets the buffer give up its oldest samples.
    m_editor->CloseDocument();
    deliverPostedEvents();
    startMonitoring();
    feed(1500);
    // The same 1500 samples without a record command: the buffer stays at its capacity and
    // monitoring continues, since nothing has to be preserved.
    EXPECT_EQ(m_buffer->numECGSamples(), 1000);
    EXPECT_TRUE(m_recorder->isMonitoring());
}

TEST_F(SampleRecorderTest, EditorChangesReachTheRecorderQueued)
{
    connectDevice();
    QSignalSpy canMonitor(m_recorder.get(), &SampleRecorder::canMonitorChanged);
    m_editor->setPatientRecord(PatientRecord());
    // Nothing may arrive inside the setter call itself; the signal follows when the posted events
    // are delivered, so code that changes the editor must not expect the recorder to have reacted
    // yet.
    EXPECT_EQ(canMonitor.count(), 0);
    deliverPostedEvents();
    EXPECT_EQ(canMonitor.count(), 1);
    // The live buffer follows the device with the user's lead system.
    EXPECT_EQ(m_buffer->samplingFrequency(), 500);
}

// The base storage refuses every request, and says it may write.
class RefusingStorage : public ECGDBStorage
{
public:
    // Must be false: a read-only storage would have the record command refused at once, and the
    // refusal of the save would not be reached.
    bool isReadOnly() const override { return false; }
};

class FailingStorageRecorderTest : public SampleRecorderTest
{
protected:
    void SetUp() override { build(100000, std::make_unique<RefusingStorage>()); }
};

// The text of the box when the database refused a recording.
QString notStoredText(const QString& reason)
{
    // The full text with the storage's reason in place of %1. The tests compare it literally, so a
    // change of wording in the recorder has to be repeated here.
    return QStringLiteral("Запись не сохранена в базе данных: %1\nОна остаётся открытой "
                          "несохранённой: сохраните её ещё раз или в файл.")
        .arg(reason);
}

TEST_F(FailingStorageRecorderTest, RefusedSaveIsReportedAndTheRecordingStaysOpenUnsaved)
{
    setRecordSettings(1, Mode::Duration3Sec);
    startMonitoring();
    m_recorder->startRecord();
    QSignalSpy failed(m_recorder.get(), &SampleRecorder::recordingFailed);
    // 1600 samples pass the 1500 of the three seconds, so recording, save request and refusal all
    // take place while this call delivers events.
    feed(1600);
    EXPECT_FALSE(m_recorder->isMonitoring());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString(),
        notStoredText(QStringLiteral("Невозможно вызвать метод абстрактного класса")));
    EXPECT_GE(savedSamples(), 1500);
    EXPECT_TRUE(m_editor->hasUnsavedChanged());
    // The index stays empty because the database has not accepted the record; that is what marks
    // it as not stored yet.
    EXPECT_TRUE(m_editor->currentDocument()->ecgIndex().isEmpty());
    // The save's context object is gone with its container, and the
    // recording is the editor's now, no longer kept beside it.
    EXPECT_EQ(m_recorder->findChildren<QObject*>(), QList<QObject*> { m_recorder->unsavedRecords() });
    EXPECT_TRUE(m_recorder->unsavedRecords()->kept().isEmpty());
    EXPECT_EQ(m_recorder->savesPending(), 0);
}

// A shut-down that gives up on a device that answers no more still stores
// what was recorded.
TEST_F(SampleRecorderTest, AbandonedMonitoringSavesTheRecordingAsCollected)
{
    setRecordSettings(1, Mode::DurationUnrestricted);
    startMonitoring();
    m_recorder->startRecord();
    feed(700);
    QSignalSpy finished(m_recorder.get(), &SampleRecorder::monitoringFinished);
    // Taken before the monitoring is abandoned so that the late answer of the device can be played
    // through the same response.
    DeviceSamplingResponse* sampling = response();
    ASSERT_NE(sampling, nullptr);
    m_recorder->abandonMonitoring();
    // Checked without delivering events: abandoning takes effect within the call and does not wait
    // for the device.
    EXPECT_FALSE(m_recorder->isMonitoring());
    EXPECT_EQ(finished.count(), 1);
    // The device's late answer changes nothing.
    sampling->setComplete();
    deliverPostedEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(savedSamples(), 700);
}

// The database answers after monitoring was started again: the recording
// stays stored and the live picture is not replaced by it.
class SlowStorageRecorderTest : public SampleRecorderTest
{
protected:
    void SetUp() override { build(100000, std::make_unique<ScriptedDBStorage>()); }
    // The unchecked cast relies on SetUp() above having put this type into m_storage; a test that
    // replaces the storage with another type must not use it.
    ScriptedDBStorage& storage() { return static_cast<ScriptedDBStorage&>(*m_storage); }
};

TEST_F(SlowStorageRecorderTest, ARecordingStoredWhileMonitoringRunsAgainIsNotLoaded)
{
    // Counts the calls of the loader over both passes and the part after the loop, where the
    // single expected call comes.
    int handed = 0;
    for (const bool withLoader : { false, true }) {
        SCOPED_TRACE(withLoader ? "the window's loader" : "the editor");
        if (withLoader) {
            // The loader is given the container to own, so it has to delete it when it does not
            // pass it on. Returning false says that the recording was not taken.
            m_recorder->setRecordLoader([&](ECGDocumentContainer* container, bool, bool) {
                ++handed;
                delete container;
                return false;
            });
        }
        setRecordSettings(0, Mode::Duration3Sec);
        startMonitoring();
        m_recorder->startRecord();
        // All 1600 samples are written before events are delivered, so the 100 beyond the limit
        // are part of the recording as well.
        feed(1600);
        ASSERT_FALSE(m_recorder->isMonitoring());
        const int saves = storage().count(QStringLiteral("save"));
        ASSERT_GE(saves, 1);
        // Held as pending until the database answers.
        ASSERT_EQ(m_recorder->unsavedRecords()->pending().size(), 1);
        EXPECT_EQ(m_recorder->unsavedRecords()->pending().first().record.constSampleArray().numECGSamples(), 1600);

        // Possible while the save is still unanswered, because the editor is empty until the
        // record comes back.
        startMonitoring();
        feed(50);
        // Set up before the answer is given, so that the message written while it is handled is
        // caught.
        LogCapture log;
        // Plays the database's answer by hand: a fresh index means the record was stored.
        storage().last(QStringLiteral("save")).response->setResponseData(
            QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("C0000001"))));
        deliverPostedEvents();
        EXPECT_TRUE(m_recorder->unsavedRecords()->pending().isEmpty()) << "stored, it goes";
        EXPECT_TRUE(m_recorder->unsavedRecords()->kept().isEmpty());
        EXPECT_TRUE(m_editor->isEmpty());
        EXPECT_TRUE(m_recorder->isMonitoring());
        EXPECT_EQ(handed, 0);
        EXPECT_TRUE(log.contains(QStringLiteral("the stored recording is not loaded")));
        EXPECT_TRUE(m_recorder->stopMonitoring());
        deliverPostedEvents();
    }

    // Without monitoring the stored recording goes to the loader.
    startMonitoring();
    m_recorder->startRecord();
    feed(1600);
    storage().last(QStringLiteral("save")).response->setResponseData(
        QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("C0000002"))));
    deliverPostedEvents();
    EXPECT_EQ(handed, 1);
}

// A recording made on a record without samples takes the patient, the doctor
// and the conclusion typed into it, and keeps its own acquisition time. The
// loader hears whether the open record loses nothing by the replacement:
// not when it was edited after the recording was stored.
TEST_F(SlowStorageRecorderTest, ARecordingTakesWhatWasTypedIntoTheRecordWithoutSamples)
{
    const PatientRecord patient(QStringLiteral("Анна"), QStringLiteral("Петрова"),
        QStringLiteral("Ивановна"), QStringLiteral("P-17"), 1, QDate(1980, 4, 2), 168, 61,
        QStringLiteral("аспирин"));
    const DoctorRecord doctor(QStringLiteral("Поликлиника 3"), QStringLiteral("Смирнов"));
    // Lies far in the past, so the check that the stored acquisition time is later proves that the
    // recording did not take over the typed one.
    const QDateTime typedAt(QDate(2001, 2, 3), QTime(4, 5));
    QList<bool> heard;
    m_recorder->setRecordLoader([&](ECGDocumentContainer* container, bool keepsOpenRecord, bool) {
        heard << keepsOpenRecord;
        delete container;
        return false;
    });
    setRecordSettings(0, Mode::Duration3Sec);
    for (const bool editedAfterTheSave : { false, true }) {
        SCOPED_TRACE(editedAfterTheSave ? "edited after the save" : "as typed");
        ECGDocument typed;
        typed.setPatientRecord(patient);
        typed.setDoctorRecord(doctor);
        typed.setStudy(ECGStudy(typedAt, QStringLiteral("Ритм синусовый")));
        // Opens a record that has patient, doctor and conclusion but no samples. Such a record
        // does not block monitoring, unlike one with samples.
        m_editor->LoadDocument(new HeldRecord(typed));
        deliverPostedEvents();
        startMonitoring();
        m_recorder->startRecord();
        feed(1500);
        ASSERT_FALSE(m_recorder->isMonitoring());

        // The request is copied because its response is answered later, after the possible edit.
        // Its argument is the document exactly as it was sent to the database.
        const ScriptedDBStorage::Request save = storage().last(QStringLiteral("save"));
        const ECGDocument stored = save.argument.value<ECGDocument>();
        EXPECT_EQ(stored.constSampleArray().numECGSamples(), 1500);
        EXPECT_TRUE(stored.patientRecord() == patient);
        EXPECT_TRUE(stored.doctorRecord() == doctor);
        EXPECT_EQ(stored.study().conclusion(), QStringLiteral("Ритм синусовый"));
        EXPECT_GT(stored.study().acquired(), typedAt);

        // The edit falls between the save request and its answer. The stored copy lacks it, so
        // replacing the open record would lose it, and the loader must hear false.
        if (editedAfterTheSave) {
            PatientRecord later = patient;
            later.setFamilyName(QStringLiteral("Петрова-Сидорова"));
            m_editor->setPatientRecord(later);
        }
        save.response->setResponseData(
            QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("C0000001"))));
        deliverPostedEvents();
    }
    EXPECT_EQ(heard, (QList<bool> { true, false }));

    // A loader whose context has gone is not used: the editor loads the
    // recording itself.
    auto context = std::make_unique<QObject>();
    m_recorder->setRecordLoader(
        [&](ECGDocumentContainer* container, bool keepsOpenRecord, bool) {
            heard << keepsOpenRecord;
            delete container;
            return false;
        },
        context.get());
    // Destroys the context that the loader was registered with, after which the lambda must not be
    // called any more.
    context.reset();
    m_editor->CloseDocument();
    deliverPostedEvents();
    startMonitoring();
    m_recorder->startRecord();
    feed(1500);
    storage()
        .last(QStringLiteral("save"))
        .response->setResponseData(
            QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("C0000002"))));
    deliverPostedEvents();
    // Still the two calls from the loop: the third recording bypassed the loader and went into the
    // editor.
    EXPECT_EQ(heard.size(), 2);
    EXPECT_EQ(savedSamples(), 1500);
}

// The database refuses the save (full disk, unusable, read-only since the
// start): the recording goes into the editor as an unsaved record of the
// database with its samples, patient and study, the box says why, and a
// save of it tries the database again.
TEST_F(SlowStorageRecorderTest, ARefusedRecordingStaysInTheEditorUnsavedAndSavesAgain)
{
    const PatientRecord patient(QStringLiteral("Анна"), QStringLiteral("Петрова"),
        QStringLiteral("Ивановна"), QStringLiteral("P-17"), 1, QDate(1980, 4, 2), 168, 61,
        QString());
    QSignalSpy failed(m_recorder.get(), &SampleRecorder::recordingFailed);
    setRecordSettings(0, Mode::Duration3Sec);
    for (const bool withLoader : { false, true }) {
        SCOPED_TRACE(withLoader ? "the window's loader" : "the editor");
        // Declared inside the loop, so it counts per pass, while the failure spy above counts over
        // both; hence 1 and then 2 there.
        int handed = 0;
        if (withLoader) {
            // This loader passes the container to the editor and returns true, which tells the
            // recorder that the recording was taken and need not be kept.
            m_recorder->setRecordLoader([&](ECGDocumentContainer* container, bool keepsOpenRecord, bool) {
                ++handed;
                EXPECT_TRUE(keepsOpenRecord);
                m_editor->LoadDocument(container);
                return true;
            });
        }
        m_editor->NewDocument();
        m_editor->setPatientRecord(patient);
        m_editor->setEcgStudy(ECGStudy(QDateTime(), QStringLiteral("Ритм синусовый")));
        deliverPostedEvents();
        startMonitoring();
        m_recorder->startRecord();
        feed(1500);
        ASSERT_FALSE(m_recorder->isMonitoring());
        // Refuses the save with a reason of its own, which has to appear unchanged in the reported
        // text.
        storage().last(QStringLiteral("save")).response->setError(QStringLiteral("диск заполнен"));
        deliverPostedEvents();

        ASSERT_EQ(failed.count(), withLoader ? 2 : 1);
        EXPECT_EQ(failed.last().at(0).toString(), notStoredText(QStringLiteral("диск заполнен")));
        EXPECT_EQ(handed, withLoader ? 1 : 0);
        EXPECT_EQ(savedSamples(), 1500);
        EXPECT_TRUE(m_editor->patientRecord() == patient);
        EXPECT_EQ(m_editor->ecgStudy().conclusion(), QStringLiteral("Ритм синусовый"));
        EXPECT_TRUE(m_editor->hasUnsavedChanged());
        EXPECT_TRUE(m_editor->canSaveToDefault());

        // "Save" tries the database again with the whole recording.
        const int saves = storage().count(QStringLiteral("save"));
        // The record was refused before, yet an ordinary save sends a new request with all samples
        // and an empty index, so the database treats it as a record it has not stored.
        m_editor->SaveDocument();
        deliverPostedEvents();
        ASSERT_EQ(storage().count(QStringLiteral("save")), saves + 1);
        const ScriptedDBStorage::Request again = storage().last(QStringLiteral("save"));
        const ECGDocument retried = again.argument.value<ECGDocument>();
        EXPECT_EQ(retried.constSampleArray().numECGSamples(), 1500);
        EXPECT_TRUE(retried.patientRecord() == patient);
        EXPECT_TRUE(retried.ecgIndex().isEmpty());
        again.response->setResponseData(
            QVariant::fromValue(ECGIndex(QUuid::createUuid(), QStringLiteral("C0000003"))));
        deliverPostedEvents();
        // The unsaved flag goes away after the database has accepted the record, not when the save
        // is requested.
        EXPECT_FALSE(m_editor->hasUnsavedChanged());
        EXPECT_EQ(m_editor->currentDocument()->ecgIndex().ecgIdent(), QStringLiteral("C0000003"));
        m_editor->CloseDocument();
        deliverPostedEvents();
    }
}

// Refused while monitoring runs again: the recording waits for the end of
// that monitoring, so the live picture stays, and then opens unsaved.
TEST_F(SlowStorageRecorderTest, ARecordingRefusedWhileMonitoringRunsAgainOpensWhenItEnds)
{
    setRecordSettings(0, Mode::Duration3Sec);
    startMonitoring();
    m_recorder->startRecord();
    feed(1500);
    ASSERT_FALSE(m_recorder->isMonitoring());
    // Starts again before the answer to the save is in, so the refusal below arrives in the middle
    // of live monitoring.
    startMonitoring();
    feed(50);
    storage().last(QStringLiteral("save")).response->setError(QStringLiteral("диск заполнен"));
    deliverPostedEvents();
    EXPECT_TRUE(m_recorder->isMonitoring());
    // The refused recording waits outside the editor; loading it now would replace the live
    // picture.
    EXPECT_TRUE(m_editor->isEmpty());

    EXPECT_TRUE(m_recorder->stopMonitoring());
    deliverPostedEvents();
    EXPECT_FALSE(m_recorder->isMonitoring());
    // 1500 and not 50: the samples of the second monitoring were discarded, and the recording that
    // waited is what opens.
    EXPECT_EQ(savedSamples(), 1500);
    EXPECT_TRUE(m_editor->hasUnsavedChanged());
}

// A refused recording the loader does not take (the user keeps the open
// record) is never deleted: it stays kept, is announced as set aside, and is
// offered again, without its box, when the editor shows a new empty record.
TEST_F(SlowStorageRecorderTest, ARefusedRecordingNotTakenIsKeptAndOfferedAtTheNextNewRecord)
{
    QSignalSpy failed(m_recorder.get(), &SampleRecorder::recordingFailed);
    // Switches the loader between declining and accepting, so one lambda plays both the user who
    // keeps the open record and the one who lets it go.
    bool take = false;
    QList<bool> offered;
    m_recorder->setRecordLoader([&](ECGDocumentContainer* container, bool, bool unsaved) {
        offered << unsaved;
        if (!take) {
            delete container;
            return false;
        }
        m_editor->LoadDocument(container);
        return true;
    });
    setRecordSettings(0, Mode::Duration3Sec);
    startMonitoring();
    m_recorder->startRecord();
    feed(1500);
    ASSERT_FALSE(m_recorder->isMonitoring());
    ASSERT_EQ(m_recorder->unsavedRecords()->pending().size(), 1);
    // Remembered to show that the move from pending to kept does not give the recording a new key.
    const quint64 pendingKey = m_recorder->unsavedRecords()->pending().first().key;
    storage().last(QStringLiteral("save")).response->setError(QStringLiteral("диск заполнен"));
    deliverPostedEvents();

    EXPECT_EQ(offered, QList<bool> { true });
    // Refused, it is kept under the key it was pending with.
    EXPECT_TRUE(m_recorder->unsavedRecords()->pending().isEmpty());
    ASSERT_EQ(m_recorder->unsavedRecords()->kept().size(), 1);
    EXPECT_EQ(m_recorder->unsavedRecords()->kept().first().key, pendingKey);
    EXPECT_EQ(m_recorder->unsavedRecords()->kept().first().record.constSampleArray().numECGSamples(), 1500);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.first().at(0).toString().contains(QStringLiteral("новая запись отложена")))
        << failed.first().at(0).toString().toStdString();

    // An edit of the open record offers nothing; a new empty record does.
    m_editor->setPatientRecord(PatientRecord());
    deliverPostedEvents();
    // The recorder hears of the edit, but the offer is tied to a new empty record, so the count
    // stays at one.
    EXPECT_EQ(offered.size(), 1);
    // Has to be set before NewDocument(), since the offer is made while its events are delivered.
    take = true;
    m_editor->NewDocument();
    deliverPostedEvents();
    EXPECT_EQ(offered, (QList<bool> { true, true }));
    EXPECT_TRUE(m_recorder->unsavedRecords()->kept().isEmpty());
    EXPECT_EQ(m_editor->currentDocument()->constSampleArray().numECGSamples(), 1500);
    EXPECT_TRUE(m_editor->hasUnsavedChanged());
    // The second offer brings no new failure message; the one from the refusal remains the only
    // one.
    EXPECT_EQ(failed.count(), 1);
}

// While the database may not be written (another copy holds it), the record
// command is refused at once with the storage's reason; monitoring goes on.
// Asked at each command: once the database may be written, it records.
TEST_F(SlowStorageRecorderTest, AReadOnlyDatabaseRefusesTheRecordCommand)
{
    storage().readOnly = true;
    storage().readOnlyText = QStringLiteral("Программа уже запущена с этой базой данных");
    setRecordSettings(0, Mode::Duration3Sec);
    startMonitoring();
    QSignalSpy failed(m_recorder.get(), &SampleRecorder::recordingFailed);
    QSignalSpy recording(m_recorder.get(), &SampleRecorder::isRecordingChanged);
    m_recorder->startRecord();
    EXPECT_FALSE(m_recorder->isRecording());
    EXPECT_EQ(recording.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), QStringLiteral("Программа уже запущена с этой базой данных"));
    // More than three seconds of samples, yet nothing is saved, because the refused command left
    // the recorder in plain monitoring.
    feed(1600);
    EXPECT_TRUE(m_recorder->isMonitoring());
    EXPECT_EQ(storage().count(QStringLiteral("save")), 0);

    storage().readOnly = false;
    // Works without restarting monitoring. The earlier samples are dropped with a read-ahead of 0,
    // so it takes another 1500 to reach the limit and trigger the one save.
    m_recorder->startRecord();
    EXPECT_TRUE(m_recorder->isRecording());
    feed(1500);
    EXPECT_EQ(storage().count(QStringLiteral("save")), 1);
}

} // namespace
