// The live graph's cost per second of a twelve-lead stream: samples written to
// the live buffer, the redraw tick, the replot and the canvas painted, on a
// 1920 px wide canvas at 3.78 px/mm and 25 mm/s while monitoring; and one
// redraw of a long record when not monitoring.
#include "database/ecgfakedbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/recordedsamplebuffer.h"
#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtecgplot.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "settings/plotobjectsettingsmanager.h"
#include "settings/usersettingsmanager.h"
#include "settings/vieweraccountmanager.h"
#include "support/fakecompounddevice.h"
#include "syntheticrecord.h"

#include <benchmark/benchmark.h>

#include <qwt_plot_canvas.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

double cpuMilliseconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Everything the graph reads, over settings in a temporary directory, with a
// fake device in a thread of its own so that the recorder can monitor.
class LiveGraphRig
{
public:
    LiveGraphRig(int frequency, bool monitoring)
        : m_root(m_dir.path())
    {
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        m_user = std::make_unique<UserSettingsManager>(&m_accounts);
        UserSettings settings = m_user->userSettings();
        settings.setECGThermalPrinterSettings(ECGThermalPrinterSettings(25.0, 10.0, 100.0, 15.0));
        ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
        preferences.setEnableResp(false);
        settings.setECGPreferenceSettings(preferences);
        m_user->setUserSettings(settings);
        GlobalSettings global = m_global.globalSettings();
        global.setScreenResolutionSettings(ScreenResolutionSettings(3.78, 3.78, true));
        m_global.setGlobalSettings(global);

        m_devices = new DefaultDeviceManager;
        m_devices->moveToThread(&m_deviceThread);
        m_device = new FakeCompoundDevice;
        m_device->moveToThread(&m_deviceThread);
        m_deviceThread.start();
        m_buffer = std::make_unique<RecordedSampleBuffer>(400000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_recorder = std::make_unique<SampleRecorder>(m_editor.get(), m_devices, m_user.get(),
                                                      m_buffer.get(), &m_storage);
        m_visual = std::make_unique<PlotVisualizationSettingsManager>(m_editor.get(), m_devices,
                                                                      m_user.get());
        m_visual->loadSettings();
        if (monitoring) {
            m_device->setSampler(true);
            m_device->setSamplingFrequency(frequency);
            m_devices->connectDevice(m_device);
            bench::waitFor([this] { return m_recorder->canMonitor(); }, 10000);
            m_recorder->startMonitoring();
            QCoreApplication::processEvents();
        }
        m_buffer->setSamplingFrequency(frequency);

        GraphSources sources;
        sources.buffer = m_buffer.get();
        sources.recorder = m_recorder.get();
        sources.editor = m_editor.get();
        sources.globalSettings = &m_global;
        sources.userSettings = m_user.get();
        sources.visualSettings = m_visual.get();
        sources.plotObjectSettings = &m_objects;
        m_graph = std::make_unique<QWTBufferedECGGraph>(nullptr, sources);
        m_graph->setFixedSize(1920, 1000);
        m_graph->show();
        bench::waitFor([this] { return m_graph->windowHandle() && m_graph->windowHandle()->isExposed(); },
                5000);
        QCoreApplication::processEvents();
        m_image = QImage(m_graph->plot()->canvas()->size(), QImage::Format_RGB32);
    }

    ~LiveGraphRig()
    {
        m_graph.reset();
        m_visual.reset();
        m_recorder.reset();
        m_editor.reset();
        QMetaObject::invokeMethod(
            m_devices, [this] { delete m_device; delete m_devices; }, Qt::BlockingQueuedConnection);
        m_deviceThread.quit();
        m_deviceThread.wait();
    }

    bool isMonitoring() const { return m_recorder->isMonitoring(); }
    RecordedSampleBuffer* buffer() const { return m_buffer.get(); }
    QWTBufferedECGGraph* graph() const { return m_graph.get(); }

    // One redraw tick as the timer runs it, the replot and the paint of the
    // canvas; the CPU time of the redraw and of the paint are added up.
    void tickAndPaint()
    {
        const double started = cpuMilliseconds();
        m_graph->OnTimer();
        const double redrawn = cpuMilliseconds();
        m_graph->plot()->replot();
        m_graph->plot()->canvas()->render(&m_image);
        redrawMs += redrawn - started;
        paintMs += cpuMilliseconds() - redrawn;
    }

    double redrawMs = 0.0;
    double paintMs = 0.0;

private:
    QTemporaryDir m_dir;
    EnvironmentSettingsSource::ScopedPathRoot m_root;
    ViewerAccountManager m_accounts;
    std::unique_ptr<UserSettingsManager> m_user;
    GlobalSettingsManager m_global;
    PlotObjectSettingsManager m_objects;
    QThread m_deviceThread;
    DefaultDeviceManager* m_devices = nullptr;
    FakeCompoundDevice* m_device = nullptr;
    ECGFakeDBStorage m_storage;
    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<SampleRecorder> m_recorder;
    std::unique_ptr<PlotVisualizationSettingsManager> m_visual;
    std::unique_ptr<QWTBufferedECGGraph> m_graph;
    QImage m_image;
};

// One iteration is one second of stream: ten ticks of fs / 10 samples, each
// written through writeRawSample, then the tick, the replot and the paint.
void BM_LiveGraphSecondOfStream(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    const int frequency = static_cast<int>(state.range(0));
    LiveGraphRig rig(frequency, true);
    if (!rig.isMonitoring()) {
        state.SkipWithError("the recorder does not monitor");
        return;
    }
    const int perTick = frequency / 10;
    const std::vector<RecordedSample> samples = bench::syntheticSamples(60 * frequency, false);
    size_t next = 0;
    // Fill the canvas first, as after a few seconds of monitoring.
    for (int i = 0; i < 20 * frequency; ++i)
        rig.buffer()->writeRawSample(samples[next++ % samples.size()]);
    rig.tickAndPaint();

    double longestTick = 0.0;
    double cpu = 0.0;
    rig.redrawMs = rig.paintMs = 0.0;
    for (auto _ : state) {
        const double started = cpuMilliseconds();
        for (int tick = 0; tick < 10; ++tick) {
            const double tickStarted = cpuMilliseconds();
            for (int i = 0; i < perTick; ++i)
                rig.buffer()->writeRawSample(samples[next++ % samples.size()]);
            rig.tickAndPaint();
            longestTick = std::max(longestTick, cpuMilliseconds() - tickStarted);
        }
        cpu += cpuMilliseconds() - started;
        // Keep the buffer from filling: a long monitoring drops the oldest.
        if (rig.buffer()->numECGSamples() > 300000)
            rig.buffer()->removeFirst(200000);
    }
    state.counters["cpu_ms_per_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["longest_tick_ms"] = longestTick;
    state.counters["redraw_ms_per_s"] = rig.redrawMs / static_cast<double>(state.iterations());
    state.counters["paint_ms_per_s"] = rig.paintMs / static_cast<double>(state.iterations());
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_LiveGraphSecondOfStream)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A redraw of a whole 300,000-sample record (10 minutes at 500 Hz) while not
// monitoring, with the replot and the paint.
void BM_LiveGraphRecordRedraw(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    LiveGraphRig rig(500, false);
    const std::vector<RecordedSample> samples = bench::syntheticSamples(300000, false);
    for (const RecordedSample& sample : samples)
        rig.buffer()->writeRawSample(sample);
    for (auto _ : state) {
        rig.graph()->RequestRedraw(true);
        rig.tickAndPaint();
    }
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_LiveGraphRecordRedraw)->Unit(benchmark::kMillisecond);

} // namespace
