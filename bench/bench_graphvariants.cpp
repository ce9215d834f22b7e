// One redraw of a 10-minute twelve-lead record at 500 Hz (300,000 samples) by
// the two graphs that draw the editor's record: the document-array paper
// graph (thinning, replot and the canvas painted) and the chart-library main
// graph (thinning, series replaced and the view painted, OpenGL off).
#include "devices/defaultdevicemanager.h"
#include "graphs/mainecgchartview.h"
#include "graphs/mainecggraph.h"
#include "graphs/mainecggraphprivate.h"
#include "graphs/qwtecgplot.h"
#include "graphs/qwtmainecggraph.h"
#include "model/devicerecord.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"
#include "settings/plotobjectsettingsmanager.h"
#include "settings/usersettingsmanager.h"
#include "settings/vieweraccountmanager.h"
#include "syntheticrecord.h"

#include <benchmark/benchmark.h>

#include <qwt_plot_canvas.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace {

// The editor holding the record and the settings the graphs read, in a
// temporary directory: 3.78 px/mm, 25 mm/s, twelve leads.
class RecordRig
{
public:
    // Settings are stored before the editor, the visual settings and, later, the graph are built,
    // so whatever reads them at construction or in loadSettings finds the bench's values and not
    // the defaults.
    RecordRig()
        : m_root(m_dir.path())
    {
        m_user = std::make_unique<UserSettingsManager>(&m_accounts);
        // This is a local copy, as are the nested preferences below; a change reaches the manager
        // only through setUserSettings, after the preferences have been put back into it.
        UserSettings settings = m_user->userSettings();
        settings.setECGThermalPrinterSettings(ECGThermalPrinterSettings(25.0, 10.0, 100.0, 15.0));
        ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
        preferences.setEnableResp(false);
        settings.setECGPreferenceSettings(preferences);
        m_user->setUserSettings(settings);
        GlobalSettings global = m_global.globalSettings();
        global.setScreenResolutionSettings(ScreenResolutionSettings(3.78, 3.78, true));
        m_global.setGlobalSettings(global);
        // No live sample buffer is given, since the record comes whole through NewDocument.
        m_editor = std::make_unique<ECGDocumentEditor>(nullptr, nullptr);
        m_visual = std::make_unique<PlotVisualizationSettingsManager>(m_editor.get(), &m_devices,
                                                                      m_user.get());
        m_visual->loadSettings();
        // 300000 samples at 500 Hz make 600 s, the ten minutes. Both false flags leave respiration
        // out and must agree, as the conversion describes the samples beside it.
        const RecordedSampleArray samples(LeadSystemConversion(ECGLeadSystems::Standard, false),
                                          bench::syntheticSamples(300000, false), 500, 1);
        m_editor->NewDocument(samples, DeviceRecord());
    }

    // The pointers are borrowed from the rig, so a graph made from them must be destroyed before
    // it. The buffer and recorder keep their defaults, as the rig has neither.
    GraphSources sources()
    {
        GraphSources s;
        s.editor = m_editor.get();
        s.globalSettings = &m_global;
        s.userSettings = m_user.get();
        s.visualSettings = m_visual.get();
        s.plotObjectSettings = &m_objects;
        return s;
    }

    // The events are processed here so that the layout has settled before a caller sizes its image
    // from the canvas or viewport.
    template <typename W> void show(W* widget)
    {
        widget->setFixedSize(1920, 1000);
        widget->show();
        QCoreApplication::processEvents();
    }

private:
    // Member order matters: the directory and the path root exist before any settings manager is
    // constructed, and are destroyed after all of them.
    QTemporaryDir m_dir;
    EnvironmentSettingsSource::ScopedPathRoot m_root;
    ViewerAccountManager m_accounts;
    std::unique_ptr<UserSettingsManager> m_user;
    GlobalSettingsManager m_global;
    PlotObjectSettingsManager m_objects;
    DefaultDeviceManager m_devices;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    // Declared last and so destroyed first, because it was given pointers to the editor, the
    // devices and the user settings.
    std::unique_ptr<PlotVisualizationSettingsManager> m_visual;
};

void BM_DocumentGraphRecordRedraw(benchmark::State& state)
{
    // The inner block destroys the graph and then the rig while messages are still silenced; only
    // then does nullptr bring back Qt's default handler.
    qInstallMessageHandler(bench::quietMessages);
    {
        RecordRig rig;
        QWTMainECGGraph graph(nullptr, rig.sources());
        rig.show(&graph);
        // The first full redraw stays outside the timed loop, so its one-time work is not counted.
        graph.Redraw(true);
        QImage image(graph.plot()->canvas()->size(), QImage::Format_RGB32);
        for (auto _ : state) {
            graph.Redraw(false);
            graph.plot()->replot();
            // Rendering into an image paints at once, within the iteration, where a posted paint
            // event would wait for an event loop that does not run here.
            graph.plot()->canvas()->render(&image);
        }
    }
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_DocumentGraphRecordRedraw)->Unit(benchmark::kMillisecond);

void BM_ChartGraphRecordRedraw(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    MainECGGraphPrivate::setOpenGLAllowed(false);
    {
        RecordRig rig;
        MainECGGraph graph(nullptr, rig.sources());
        rig.show(&graph);
        graph.Redraw(true);
        QImage image(graph.d()->chartView->viewport()->size(), QImage::Format_RGB32);
        for (auto _ : state) {
            graph.Redraw(false);
            // The viewport is the widget the view paints its scene on, so it stands where the
            // canvas does in the other benchmark. No replot call is needed between the redraw and
            // the paint.
            graph.d()->chartView->viewport()->render(&image);
        }
    }
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_ChartGraphRecordRedraw)->Unit(benchmark::kMillisecond);

} // namespace
