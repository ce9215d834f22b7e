// The program, started in this process as its `main` starts it, holding a
// recording whose save has no answer:
//
//   ecg_shutdownchild <root folder>
//
// The settings, the database ("<root>/database") and the account's own data
// folder lie below the root. A simulated sampler records 300 samples whose
// first channel counts up from 100; the database thread is then held for
// ever, so the save queued when monitoring stops never gets its answer. Once
// the event loop runs, prints "pending" and waits for a signal, which starts
// the shut-down; a kill is what ends it. Prints "failed <what>" and exits
// with 1 when the recording cannot be made.

#include "app/applicationshell.h"
#include "app/mainwindow.h"
#include "database/ecgdbstorage.h"
#include "database/ecglocaldbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicesamplingresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "session/samplerecorder.h"
#include "session/unsavedrecords.h"
#include "settings/environmentsettingssource.h"
#include "settings/recorddurationmode.h"

#include "scriptedprompts.h"
#include "support/fakecompounddevice.h"
#include "support/programsettings.h"

#include <QApplication>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

int fail(const char* what)
{
    std::printf("failed %s\n", what);
    std::fflush(stdout);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (application.arguments().size() != 2) {
        std::fprintf(stderr, "usage: ecg_shutdownchild <root folder>\n");
        return 2;
    }
    EnvironmentSettingsSource::ScopedPathRoot root(application.arguments().at(1));
    programsettings::storeCalibratedScreen();

    ApplicationShell shell(application);
    shell.setWindowPreparation(
        [](MainWindow& window) { window.setPrompts(std::make_unique<ScriptedPrompts>()); });
    bool opened = false;
    QObject::connect(
        ECGLocalDBStorage::instance(), &ECGDBStorage::opened, [&opened] { opened = true; });
    shell.startUp({ QStringLiteral("ecg_shutdownchild") });
    if (!QTest::qWaitFor([&] { return opened; }, 10000))
        return fail("the database did not open");
    programsettings::useRecordSettings(RecordDurationMode::DurationUnrestricted, 0);

    SampleRecorder* recorder = shell.mainWindow()->recorder();
    auto* device = new FakeCompoundDevice();
    device->setSampler(true);
    device->setSamplingFrequency(500);
    device->setSerial(QStringLiteral("KILLED-1"));
    device->moveToThread(shell.deviceThread());
    DefaultDeviceManager* manager = shell.mainWindow()->devices();
    manager->connectDevice(device);
    if (!QTest::qWaitFor(
            [&] { return manager->isDeviceConnected() && recorder->canMonitor(); }, 10000))
        return fail("the device did not connect");
    recorder->startMonitoring();
    if (!QTest::qWaitFor([&] { return recorder->isMonitoring(); }))
        return fail("monitoring did not start");
    recorder->startRecord();
    QMetaObject::invokeMethod(
        device,
        [device] {
            for (const QPointer<DeviceResponseBase>& response : device->responses()) {
                auto* sampling = qobject_cast<DeviceSamplingResponse*>(response.data());
                if (!sampling || sampling->isComplete())
                    continue;
                for (short value = 100; value < 400; ++value) {
                    RecordedSample sample;
                    sample.ecgSample[ECGChannelNames::I] = value;
                    sampling->writeSample(sample);
                }
            }
        },
        Qt::BlockingQueuedConnection);
    if (!QTest::qWaitFor([] { return RecordedSampleBuffer::instance()->numECGSamples() >= 300; }))
        return fail("the samples did not come");

    // Requests to the database queue behind this one for ever.
    static QSemaphore never;
    QMetaObject::invokeMethod(
        ECGLocalDBStorage::instance(), [] { never.acquire(); }, Qt::QueuedConnection);
    recorder->stopMonitoring();
    if (!QTest::qWaitFor([&] { return !recorder->isMonitoring(); })
        || recorder->unsavedRecords()->pending().size() != 1)
        return fail("the recording's save is not pending");

    QTimer::singleShot(0, [] {
        std::printf("pending\n");
        std::fflush(stdout);
    });
    return shell.shutDown(shell.run());
}
