// The heart rate, battery, warning and notification view models against a
// device manager in its own thread with a fake device, the editor, the live
// buffer and the recorder.

#include "support/deviceindicatorrig.h"

#include "support/qtprinters.h"
#include "support/usersettingsfixture.h"
#include "viewmodels/ecgfeaturesvm.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>

// Outside any namespace, as the resource macro's declaration needs.
static void initViewerResources()
{
    // Qt does not register resources by itself when they are linked in from a static library, and
    // the translation file below is loaded from them.
    Q_INIT_RESOURCE(viewer);
}

namespace {

// Waits are given as multiples of this tick: ten ticks (400 ms) is the longest wait for an
// expected announcement, three ticks (120 ms) is the quiet time that would reveal an unexpected
// one.
constexpr int TickMs = 40;
using Wire = ECGCableFlags::Wire;

// The digits stand for pacemaker, lead break and arrhythmia in that order, so "warnings 110" means
// the first two without an arrhythmia.
QString flagsOf(const EcgWarningsVM& vm)
{
    return QStringLiteral("warnings %1%2%3")
        .arg(int(vm.pacemakerDetected()))
        .arg(int(vm.leadBreakDetected()))
        .arg(int(vm.arrhythmiaDetected()));
}

// An empty list gets its own word, so that it cannot be confused with a list that holds one empty
// text.
QString textsOf(const ECGNotificationVM& vm)
{
    return vm.isEmpty() ? QStringLiteral("(none)") : vm.notifications().join(QLatin1Char('|'));
}

// Beats every 500 samples at 500 Hz: 60 per minute.
void regularBeats(int i, RecordedSample& sample)
{
    if (i % 500 == 0)
        sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
}

class DeviceIndicatorVMTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        // Qt can queue a signal to another thread only if its argument types are registered, so
        // this happens before any test builds a rig.
        UserSettingsFixture::SetUp();
        DeviceIndicatorRig::registerTypes();
    }
    std::unique_ptr<DeviceIndicatorRig> makeRig(int scanMs = 0)
    {
        return std::make_unique<DeviceIndicatorRig>(m_manager.get(), TickMs, scanMs);
    }
};

TEST_F(DeviceIndicatorVMTest, EdgeCases)
{
    using Run = std::function<QStringList(DeviceIndicatorRig&)>;
    // Each row runs a script on a rig of its own and returns the values it saw along the way. The
    // order of the entries is therefore checked as well as the values.
    const struct
    {
        const char* name;
        Run run;
        QStringList expected;
    } rows[] = {
        { "a device rate while a record with samples is open is dropped",
            [](DeviceIndicatorRig& r) {
                QStringList trace;
                const auto note = [&] { trace << QString::number(r.heartRate.heartRate()); };
                r.connectDevice();
                // Marks fall on samples 0, 500 and so on up to 3000: seven beats with six
                // intervals of one second, hence 60.
                r.showRecord(3001, regularBeats);
                note();
                // The record's own rate stays at 60. The reported 72 is not kept for later either,
                // as closing the record gives 0 and not 72.
                r.reportHeartRate(72);
                note();
                r.editor.CloseDocument();
                note();
                r.reportHeartRate(72);
                note();
                r.showRecord(3001, regularBeats);
                // The new document has no samples, so the rate drops from the record's value to 0
                // and the device's 75 is accepted again.
                r.editor.NewDocument();
                note();
                r.reportHeartRate(75);
                note();
                return trace;
            },
            { "60", "60", "0", "72", "0", "75" } },
        { "the battery reads -1 (no charge) until the first report and after the disconnection",
            [](DeviceIndicatorRig& r) {
                QStringList trace;
                const auto note = [&] { trace << QString::number(r.battery.percentCharge()); };
                note();
                // Connecting alone brings no charge value: the reading stays at -1 until the
                // device announces one.
                r.connectDevice();
                note();
                r.announceCharge();
                note();
                r.disconnectDevice();
                note();
                return trace;
            },
            { "-1", "-1", "100", "-1" } },
        { "a break is shown at once, its end at the next tick and once",
            [](DeviceIndicatorRig& r) {
                QStringList trace;
                QSignalSpy changed(&r.notifications, &ECGNotificationVM::notificationsChanged);
                const auto note = [&](const char* when) {
                    trace << QStringLiteral("%1 %2 %3")
                                 .arg(QLatin1String(when))
                                 .arg(changed.count())
                                 .arg(textsOf(r.notifications));
                };
                r.connectDevice();
                r.sendSample(wireSample(true, { Wire::R, Wire::C6 }));
                note("break");
                // The same wires are listed but the mark is missing, and the mark decides. The
                // text is gone at once, while the announcement count stays at 1 until the tick.
                r.sendSample(wireSample(false, { Wire::R, Wire::C6 }));
                note("no mark");
                // Returns as soon as the removal is announced, or after ten ticks at the latest.
                changed.wait(10 * TickMs);
                note("tick");
                // Three further ticks must leave the count at 2, which shows that a tick without a
                // new change announces nothing.
                QTest::qWait(3 * TickMs);
                note("ticks");
                return trace;
            },
            { "break 1 Обрыв R, C6", "no mark 1 (none)", "tick 2 (none)", "ticks 2 (none)" } },
        { "a marked sample with every wire on removes the text",
            [](DeviceIndicatorRig& r) {
                QStringList trace;
                r.connectDevice();
                r.sendSample(wireSample(true, { Wire::L, Wire::C2 }));
                trace << textsOf(r.notifications);
                // The mark is set but no wire is listed, so there is nothing left to name and the
                // earlier text is withdrawn.
                r.sendSample(wireSample(true, {}));
                trace << textsOf(r.notifications);
                return trace;
            },
            { "Обрыв L, C2", "(none)" } },
        { "removing a slot that is not there announces nothing",
            [](DeviceIndicatorRig& r) {
                QSignalSpy changed(&r.notifications, &ECGNotificationVM::notificationsChanged);
                r.notifications.insert(3, QStringLiteral("three"));
                // Slot 3 is occupied and slot 7 is not. The one announcement counted belongs to
                // the insertion.
                r.notifications.remove(7);
                // Removals are announced at a tick and not at once, so the count is meaningful
                // only after some ticks have passed.
                QTest::qWait(3 * TickMs);
                return QStringList { QString::number(changed.count()), textsOf(r.notifications) };
            },
            { "1", "three" } },
        { "clearing an empty list announces at the next tick",
            [](DeviceIndicatorRig& r) {
                QSignalSpy changed(&r.notifications, &ECGNotificationVM::notificationsChanged);
                r.notifications.clear();
                // Read before the event loop runs, this is still 0. The announcement comes with
                // the next tick, even though the list was already empty.
                QStringList trace { QString::number(changed.count()) };
                changed.wait(10 * TickMs);
                QTest::qWait(3 * TickMs);
                trace << QString::number(changed.count());
                return trace;
            },
            { "0", "1" } },
        { "while monitoring without a record only the graph width of samples counts",
            [](DeviceIndicatorRig& r) {
                QStringList trace;
                QSignalSpy scanned(&r.warnings, &EcgWarningsVM::pacemakerStatusChanged);
                r.connectDevice();
                r.recorder.startMonitoring();
                r.settle();
                // Four seconds make 2000 visible samples, that is 500 per second, and this number
                // is the window used in the rest of the row.
                r.plot.setGraphBounds(QRectF(0, 0, 50, 100)); // 4 s at 12.5 mm/s
                trace << QString::number(r.plot.numVisibleSamples());
                RecordedSample paced;
                // Both marks sit on one sample, so both flags must disappear together when it
                // leaves the window.
                paced.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
                paced.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
                r.buffer.writeRawSample(paced);
                scanned.clear();
                // The wait ends at the first announcement or after one second, and the flags are
                // read in either case.
                scanned.wait(1000);
                trace << flagsOf(r.warnings);
                // Counting from 1 adds 1999 plain samples to the marked one. Exactly 2000 are then
                // in view, with the marked sample as the oldest, and the flags stay on.
                for (int i = 1; i < r.plot.numVisibleSamples(); ++i)
                    r.buffer.writeRawSample(RecordedSample());
                scanned.clear();
                scanned.wait(1000);
                trace << flagsOf(r.warnings);
                // Sample 2001 pushes the marked one out of the window, and both flags go off.
                r.buffer.writeRawSample(RecordedSample());
                scanned.clear();
                scanned.wait(1000);
                trace << flagsOf(r.warnings);
                // Monitoring is ended before the row returns, so the rig is not destroyed with
                // sampling still running.
                r.recorder.stopMonitoring();
                r.settle();
                return trace;
            },
            { "2000", "warnings 110", "warnings 110", "warnings 000" } },
        { "without a record or sampling a buffer change clears the flags",
            [](DeviceIndicatorRig& r) {
                QSignalSpy scanned(&r.warnings, &EcgWarningsVM::arrhythmiaStatusChanged);
                // All three flags are switched on by hand, so that clearing them is visible.
                r.warnings.setPacemaker(true);
                r.warnings.setLeadBreak(true);
                r.warnings.setArrhythmia(true);
                RecordedSample paced;
                paced.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
                // The sample carries a pacemaker mark, yet the result is 000: in this state the
                // buffer's content is not evaluated, and its change only resets the flags.
                r.buffer.writeRawSample(paced);
                scanned.clear();
                scanned.wait(1000);
                return QStringList { flagsOf(r.warnings) };
            },
            { "warnings 000" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh rig for each row keeps records, device state and pending ticks of one row out of
        // the next.
        auto rig = makeRig();
        // Joining the entries makes a failure print the whole trace in one line instead of a
        // single element.
        EXPECT_EQ(
            row.run(*rig).join(QStringLiteral(" / ")), row.expected.join(QStringLiteral(" / ")));
    }
}

TEST_F(DeviceIndicatorVMTest, TheBreakTextIsTranslated)
{
    initViewerResources();
    QTranslator english;
    // Without the translation the check below could only see the source text, so the test stops
    // here if loading fails.
    ASSERT_TRUE(english.load(QStringLiteral(":/viewer_en.qm")));
    // Installed before the sample is sent, because the text is put together when the sample is
    // handled.
    QCoreApplication::installTranslator(&english);
    auto rig = makeRig();
    rig->connectDevice();
    rig->sendSample(wireSample(true, { Wire::L, Wire::C2 }));
    // Taken out before the check: the text still reads in English, so it was stored translated and
    // is not looked up again on reading.
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(rig->notifications.notifications(), QStringList { QStringLiteral("Lead off L, C2") });
}

TEST_F(DeviceIndicatorVMTest, ADeviceDeletedBeforeItsQueuedReportsAreHandledIsNeverTouched)
{
    // Deleted after its disconnection was reported, before the report
    // arrives here.
    {
        auto rig = makeRig();
        rig->connectDevice();
        rig->announceCharge();
        rig->notifications.insert(4, QStringLiteral("four"));
        FakeCompoundDevice* device = rig->device;
        // The device lives in the manager's thread, so it is closed there and not from the test's
        // thread.
        rig->inDeviceThread([device] { device->closeDevice(); });
        rig->inDeviceThread([] {});
        rig->deleteDevice();
        // Only now does this thread handle the queued reports, with the device already gone. The
        // view models have to reset without reading anything from it.
        deliverPostedEvents();
        EXPECT_EQ(rig->battery.percentCharge(), BatteryChargeVM::NoCharge);
        // The text in slot 4 was inserted by hand and has nothing to do with a broken wire, but a
        // disconnection empties the whole list.
        EXPECT_TRUE(rig->notifications.isEmpty());
    }
    // Deleted after its connection was reported, before the report arrives.
    {
        auto rig = makeRig();
        QSignalSpy rate(&rig->heartRate, &HeartRateVM::heartRateChanged);
        QSignalSpy charge(&rig->battery, &BatteryChargeVM::batteryChargeChanged);
        // The manager is called directly instead of through the rig's helper, so that the
        // connection report is still waiting in this thread when the device is deleted.
        rig->devices->connectDevice(rig->device);
        // The empty tasks give the device thread several turns in which to complete the
        // connection, while this thread handles nothing.
        for (int i = 0; i < 3; ++i)
            rig->inDeviceThread([] {});
        // If the manager did not hold the device yet, deleting it would not produce the case under
        // test, so the test stops here.
        ASSERT_NE(rig->devices->connectedDevice(), nullptr);
        rig->deleteDevice();
        rig->settle();
        // The late report must be dropped altogether: neither view model announces a value for a
        // device that no longer exists.
        EXPECT_EQ(rate.count(), 0);
        EXPECT_EQ(charge.count(), 0);
        EXPECT_EQ(rig->battery.percentCharge(), -1);

        // A new device (possibly at the same address) is followed.
        rig->device = new FakeCompoundDevice;
        // An object can be moved to another thread only from the one it lives in, so the new
        // device is handed over here, before connecting. If the allocator reuses the old address,
        // it must still count as a new device.
        rig->device->moveToThread(rig->devices.thread());
        rig->connectDevice();
        rig->reportHeartRate(66);
        EXPECT_EQ(rig->heartRate.heartRate(), 66);
    }
}

TEST_F(DeviceIndicatorVMTest, AReconnectedOrTwiceReportedDeviceIsHeardOncePerReport)
{
    auto rig = makeRig();
    rig->connectDevice();
    rig->disconnectDevice();
    rig->connectDevice();
    // The manager reports the held device once more.
    DefaultDeviceManager* devices = rig->devices.get();
    FakeCompoundDevice* device = rig->device;
    // The signal is emitted in the device thread, so this repeated report crosses threads like the
    // manager's own ones.
    rig->inDeviceThread([devices, device] { emit devices->deviceConnected(device); });
    rig->settle();

    // The spies start after the three connection reports, so changes caused by connecting are not
    // counted.
    QSignalSpy rate(&rig->heartRate, &HeartRateVM::heartRateChanged);
    QSignalSpy charge(&rig->battery, &BatteryChargeVM::batteryChargeChanged);
    QSignalSpy notes(&rig->notifications, &ECGNotificationVM::notificationsChanged);
    rig->reportHeartRate(81);
    rig->announceCharge();
    rig->sendSample(wireSample(true, { Wire::F }));
    // The device has been reported as connected three times by now. A subscription left over or
    // added twice would raise these counts above 1.
    EXPECT_EQ(rate.count(), 1);
    EXPECT_EQ(charge.count(), 1);
    EXPECT_EQ(notes.count(), 1);
    EXPECT_EQ(rig->heartRate.heartRate(), 81);
    EXPECT_EQ(rig->notifications.notifications(), QStringList { QStringLiteral("Обрыв F") });

    // After the disconnection the device is no longer heard.
    rig->disconnectDevice();
    rate.clear();
    rig->reportHeartRate(90);
    EXPECT_EQ(rate.count(), 0);
    // The last rate stays on display after the disconnection, unlike the battery charge, which
    // goes back to -1.
    EXPECT_EQ(rig->heartRate.heartRate(), 81);
}

TEST_F(DeviceIndicatorVMTest, ABurstOfLiveSamplesGivesOneScanWithTheBuffersFlags)
{
    // The view model alone over an editor and a buffer: the recorder it asks
    // for the sampling state follows another editor and buffer, so that its
    // own updates of the buffer's settings trigger no scans here.
    DefaultDeviceManager devices;
    RecordedSampleBuffer buffer(100000, nullptr);
    ECGDocumentEditor editor(&buffer, nullptr);
    PlotVisualizationSettingsManager plot(&editor, &devices, m_manager.get());
    RecordedSampleBuffer idleBuffer(10, nullptr);
    ECGDocumentEditor idleEditor(&idleBuffer, nullptr);
    ScriptedDBStorage storage;
    // This recorder is never started, so the view model always finds it not sampling and evaluates
    // the record and buffer given to it.
    SampleRecorder idle(&idleEditor, &devices, m_manager.get(), &idleBuffer, &storage);
    // Declared last and therefore destroyed first, before the objects whose pointers it holds.
    EcgWarningsVM warnings(nullptr, &editor, &idle, &buffer, &plot, 20);

    QVector<RecordedSample> regular(1000);
    for (int i = 0; i < regular.size(); ++i)
        regularBeats(i, regular[i]);
    editor.NewDocument(
        RecordedSampleArray(LeadSystemConversion(), regular, 500, 1), DeviceRecord());
    // Two regular beats and no other marks raise no flag, so whatever is raised later must come
    // from the live samples.
    ASSERT_EQ(flagsOf(warnings), QStringLiteral("warnings 000"));
    QSignalSpy pacemaker(&warnings, &EcgWarningsVM::pacemakerStatusChanged);
    QSignalSpy leadBreak(&warnings, &EcgWarningsVM::leadBreakStatusChanged);
    QSignalSpy arrhythmia(&warnings, &EcgWarningsVM::arrhythmiaStatusChanged);

    // 10,000 live samples in one pass: a pacemaker spike, a broken wire and
    // one short RR interval (250 samples after 500).
    for (int i = 0; i < 10000; ++i) {
        RecordedSample sample;
        // The beat at 6250 splits the interval from 6000 to 6500. The distance falls from 500
        // samples to 250, which is what raises the arrhythmia flag.
        if (i % 500 == 0 || i == 6250)
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        if (i == 5000)
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
        if (i == 7000)
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
        // The loop never returns to the event loop, so all 10,000 writes are done before a scan
        // can run.
        buffer.writeRawSample(sample);
    }
    // Writing only schedules a scan. A scan inside writeRawSample() would already have been
    // announced here.
    EXPECT_EQ(pacemaker.count(), 0);
    ASSERT_TRUE(pacemaker.wait(1000));
    // Extra time in which a second scan would show up, so that the counts of 1 prove that the
    // burst was merged into a single one.
    QTest::qWait(100);
    EXPECT_EQ(pacemaker.count(), 1);
    EXPECT_EQ(leadBreak.count(), 1);
    EXPECT_EQ(arrhythmia.count(), 1);
    EXPECT_EQ(flagsOf(warnings), QStringLiteral("warnings 111"));
    // The flags are compared with the buffer's own evaluation of everything it holds, so the check
    // does not rest on the expected 111 alone.
    EXPECT_EQ(AutoGlobalFeatures(warnings.pacemakerDetected(), warnings.leadBreakDetected(),
                  warnings.arrhythmiaDetected()),
        buffer.globalFeatures(buffer.numECGSamples()));

    // A record change after a live sample wins over the scan still pending,
    // as it came later.
    RecordedSample paced;
    paced.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
    // This leaves a scan pending that would find a pacemaker mark.
    buffer.writeRawSample(paced);
    // The record change is evaluated at once, without the event loop. The record holds only
    // regular beats, so the flags go straight from 111 to 000.
    editor.setPatientRecord(PatientRecord());
    EXPECT_EQ(flagsOf(warnings), QStringLiteral("warnings 000"));
    pacemaker.clear();
    // Long enough for the pending scan to run if it had not been dropped, in which case it would
    // set the pacemaker flag again.
    QTest::qWait(100);
    EXPECT_EQ(pacemaker.count(), 0);
    EXPECT_EQ(flagsOf(warnings), QStringLiteral("warnings 000"));
}

TEST_F(DeviceIndicatorVMTest, FeaturesFollowTheRecordAndTheBufferAndKeepTheirLeadBits)
{
    auto rig = makeRig();
    EcgFeaturesVM features(nullptr, &rig->editor, &rig->recorder, &rig->buffer, &rig->plot, 0);
    EXPECT_EQ(features.leadAvailableFlags(), 0);
    EXPECT_EQ(features.leadEnabledFlags(), 0);
    QSignalSpy available(&features, &EcgFeaturesVM::availableLeadsChanged);
    QSignalSpy enabled(&features, &EcgFeaturesVM::enabledLeadsChanged);
    QSignalSpy pacemaker(&features, &EcgFeaturesVM::pacemakerStatusChanged);

    features.setAvailableLeads(0x3f7);
    // Setting the same value again is announced again, hence the count of 2: the setter does not
    // compare with the current bits.
    features.setAvailableLeads(0x3f7);
    features.setEnabledLeads(0x005);
    EXPECT_EQ(available.count(), 2);
    EXPECT_EQ(enabled.count(), 1);

    // A record with a pacemaker mark sets the flags and leaves the bits.
    rig->showRecord(10, [](int i, RecordedSample& sample) {
        if (i == 3)
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
    });
    EXPECT_TRUE(features.pacemakerDetected());
    EXPECT_FALSE(features.leadBreakDetected());
    EXPECT_EQ(features.leadAvailableFlags(), 0x3f7);
    EXPECT_EQ(features.leadEnabledFlags(), 0x005);
    // An edit of the record is no record change here.
    const int before = pacemaker.count();
    // The same call makes EcgWarningsVM evaluate the record anew, but here it announces nothing.
    // Only a change of the record itself does.
    rig->editor.setPatientRecord(PatientRecord());
    EXPECT_EQ(pacemaker.count(), before);

    // The buffer's samples are scanned too.
    RecordedSample broken;
    broken.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
    rig->buffer.writeRawSample(broken);
    // The spy can be created after the write, because the scan waits for the event loop, which
    // first runs inside wait().
    QSignalSpy leadBreak(&features, &EcgFeaturesVM::leadBreakStatusChanged);
    ASSERT_TRUE(leadBreak.wait(1000));
    EXPECT_TRUE(features.leadBreakDetected());
    // The written sample has only the lead-break mark, and adding it must not take away the
    // pacemaker flag.
    EXPECT_TRUE(features.pacemakerDetected());
    // Still the two announcements from the setters: neither the record nor the scan touches the
    // lead bits.
    EXPECT_EQ(available.count(), 2);
}

} // namespace
