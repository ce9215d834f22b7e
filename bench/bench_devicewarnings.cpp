// The GUI thread's cost of the live warning flags and of a record edit seen
// by the heart rate and warning view models.
#include "database/ecgdbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/recordedsamplebuffer.h"
#include "model/devicerecord.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "settings/environmentsettingssource.h"
#include "settings/usersettingsmanager.h"
#include "settings/vieweraccountmanager.h"
#include "syntheticrecord.h"
#include "viewmodels/ecgwarningsvm.h"
#include "viewmodels/heartratevm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace {

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ecg_bench";
        static char* argv[] = { name, nullptr };
        static QCoreApplication app(argc, argv);
    }
}

// The collaborators of the view models, with the settings in a temporary
// folder. The recorder the view models ask for the sampling state follows an
// idle editor and buffer of its own, so that only the measured work runs.
struct Session
{
    explicit Session(int bufferCapacity)
        : root(dir.path())
        , buffer(bufferCapacity, nullptr)
        , editor(&buffer, nullptr)
        , plot(&editor, &devices, &settings)
        , idleBuffer(10, nullptr)
        , idleEditor(&idleBuffer, nullptr)
        , idle(&idleEditor, &devices, &settings, &idleBuffer, &storage)
    {
    }

    void showRecord(const std::vector<RecordedSample>& samples)
    {
        editor.NewDocument(RecordedSampleArray(LeadSystemConversion(), samples, 500, 1),
            DeviceRecord());
    }

    QTemporaryDir dir;
    EnvironmentSettingsSource::ScopedPathRoot root;
    ViewerAccountManager accounts;
    UserSettingsManager settings { &accounts };
    DefaultDeviceManager devices;
    ECGDBStorage storage;
    RecordedSampleBuffer buffer;
    ECGDocumentEditor editor;
    PlotVisualizationSettingsManager plot;
    RecordedSampleBuffer idleBuffer;
    ECGDocumentEditor idleEditor;
    SampleRecorder idle;
};

// One second of an 800 Hz device while a record of `buffered` samples is
// shown (the buffer stays full, so every scan reads all of it): coalesced,
// ten scans of the buffer a second (one per 100 ms tick); without
// coalescing, one scan per sample. Arguments: buffered, coalesced.
void BM_WarningsPerSecondOf800HzSamples(benchmark::State& state)
{
    ensureApplication();
    qInstallMessageHandler(bench::quietMessages);
    const int buffered = static_cast<int>(state.range(0));
    const bool coalesced = state.range(1) != 0;
    Session session(buffered);
    session.showRecord(bench::syntheticSamples(buffered, false));
    EcgWarningsVM warnings(nullptr, &session.editor, &session.idle, &session.buffer,
        &session.plot, 0);
    long long scans = 0;
    QObject::connect(&warnings, &EcgWarningsVM::pacemakerStatusChanged, [&scans] { ++scans; });
    const std::vector<RecordedSample> live = bench::syntheticSamples(800, false);

    const int samplesPerScan = coalesced ? 80 : 1;
    for (auto _ : state) {
        for (int written = 0; written < 800;) {
            for (int i = 0; i < samplesPerScan; ++i, ++written)
                session.buffer.writeRawSample(live[static_cast<size_t>(written)]);
            // The scan's zero timer fires here.
            QCoreApplication::processEvents();
        }
    }
    state.counters["scans_per_second"]
        = benchmark::Counter(static_cast<double>(scans) / static_cast<double>(state.iterations()));
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_WarningsPerSecondOf800HzSamples)
    ->ArgsProduct({ { 10000, 100000, 1000000 }, { 1, 0 } })
    ->Unit(benchmark::kMillisecond);

// One documentModified of an 8,000,000-sample record through the heart rate
// and warning view models.
void BM_RecordEditThroughIndicators(benchmark::State& state)
{
    ensureApplication();
    qInstallMessageHandler(bench::quietMessages);
    Session session(1000);
    session.showRecord(bench::syntheticSamples(8000000, false));
    HeartRateVM heartRate(nullptr, &session.editor, &session.devices);
    EcgWarningsVM warnings(nullptr, &session.editor, &session.idle, &session.buffer,
        &session.plot, 100);
    const PatientRecord patient;
    for (auto _ : state)
        session.editor.setPatientRecord(patient);
    benchmark::DoNotOptimize(heartRate.heartRate());
    state.counters["heart_rate"] = heartRate.heartRate();
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_RecordEditThroughIndicators)->Unit(benchmark::kMicrosecond);

} // namespace
