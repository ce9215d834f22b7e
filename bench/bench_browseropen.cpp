// A stored 10-minute twelve-lead 500 Hz record opened from the database
// browser of the running program (started in-process over a temporary root,
// with its local storage in its database thread): from the browser's accept
// to the end of the live graph's first paint after the record reached the
// editor. The load from the database, the editor's load, the live buffer's
// fill, the graph's redraw tick and its paint are all inside.

#include "app/applicationshell.h"
#include "app/mainwindow.h"
#include "app/mainwindowprompts.h"
#include "database/ecgdbstorage.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecglocaldbstorage.h"
#include "dialogs/databrowserdialog.h"
#include "graphs/qwtbufferedecggraph.h"
#include "graphs/qwtecgplot.h"
#include "model/ecgdocument.h"
#include "model/leadsystemconversion.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "settings/environmentsettingssource.h"
#include "settings/globalsettingsmanager.h"

#include "support/programsettings.h"
#include "syntheticrecord.h"

#include <benchmark/benchmark.h>

#include <qwt_plot_canvas.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Notes the canvas's first paint once armed.
class FirstPaint : public QObject
{
public:
    bool armed = false;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The browser's run: its first row opened as the user does (the context
// menu's "Открыть", which accepts the dialog); the clock starts at the
// accept. Every other dialog is rejected.
class BrowserPrompts : public MainWindowPrompts
{
public:
    QElapsedTimer* clock = nullptr;
    int warnings = 0;

    int runModal(QDialog& dialog) override
    {
        auto* browser = qobject_cast<DataBrowserDialog*>(&dialog);
        if (!browser)
            return QDialog::Rejected;
        auto* table = browser->findChild<QTableView*>();
        browser->show();
        if (!bench::waitFor([&] { return table->model()->rowCount() > 0; }, 10000))
            return QDialog::Rejected;
        QObject::connect(browser, &QDialog::accepted, browser, [this] { clock->start(); });
        browser->onCustomContextMenuRequested(table->visualRect(table->model()->index(0, 1)).center());
        for (QAction* action : browser->menu()->actions())
            if (action->text() == QStringLiteral("Открыть"))
                action->trigger();
        browser->menu()->hide();
        return browser->result();
    }
    QMessageBox::StandardButton warning(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) override
    {
        ++warnings;
        return QMessageBox::Ok;
    }
};

ECGDocument tenMinuteRecord()
{
    const std::vector<RecordedSample> samples = bench::syntheticSamples(10 * 60 * 500, true);
    ECGDocument record;
    record.setSampleArray(RecordedSampleArray(LeadSystemConversion(ECGLeadSystems::Standard, true),
        QVector<RecordedSample>(samples.begin(), samples.end()), 500, 8));
    return record;
}

// The program starts up once a process (its shut-down deletes the database
// objects), so the iterations are fixed and run in one call.
void BM_BrowserOpensStoredTenMinuteRecord(benchmark::State& state)
{
    qInstallMessageHandler(bench::quietMessages);
    QTemporaryDir dir;
    EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
    programsettings::storeCalibratedScreen();
    QElapsedTimer clock;
    BrowserPrompts* prompts = nullptr;
    ApplicationShell shell(*qApp);
    shell.setWindowPreparation([&](MainWindow& window) {
        auto owned = std::make_unique<BrowserPrompts>();
        prompts = owned.get();
        prompts->clock = &clock;
        window.setPrompts(std::move(owned));
    });
    bool opened = false;
    QObject context;
    QObject::connect(ECGLocalDBStorage::instance(), &ECGDBStorage::opened, &context, [&] { opened = true; });
    shell.startUp({ QStringLiteral("nelvoecgviewer") });
    MainWindow* window = shell.mainWindow();
    window->resize(1600, 900);
    ECGDocumentEditor* editor = window->editor();

    bool stored = false;
    {
        ECGDBStorageResponse* response = ECGLocalDBStorage::instance()->saveDocumentAsync(tenMinuteRecord());
        QObject::connect(response, &ECGDBStorageResponse::complete, &context, [&] { stored = true; });
        if (!bench::waitFor([&] { return opened && (stored || response->isComplete()); }, 60000)) {
            state.SkipWithError("the record was not stored");
        }
    }

    FirstPaint paint;
    window->liveGraph()->plot()->canvas()->installEventFilter(&paint);
    double loadedMs = 0.0;
    QObject::connect(editor, &ECGDocumentEditor::documentLoaded, &context, [&] {
        paint.armed = true;
        loadedMs += clock.nsecsElapsed() / 1e6;
    });
    int samples = 0;
    bool failed = false;
    for (auto _ : state) {
        if (failed)
            continue;
        editor->NewDocument();
        bench::waitFor([] { return false; }, 300);
        paint.armed = paint.painted = false;
        window->OnShowDatabase();
        if (!bench::waitFor([&] { return paint.painted; }, 20000)) {
            state.SkipWithError("the record was not drawn");
            failed = true;
            continue;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        samples = editor->currentDocument()->constSampleArray().numECGSamples();
    }
    state.counters["samples"] = samples;
    // From the accept to the record in the editor (the rest is the graph's).
    state.counters["loaded_ms"] = benchmark::Counter(loadedMs, benchmark::Counter::kAvgIterations);
    state.counters["warnings"] = prompts ? prompts->warnings : -1;

    window->liveGraph()->plot()->canvas()->removeEventFilter(&paint);
    QTimer::singleShot(0, window, [window] { window->close(); });
    shell.shutDown(shell.run());
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_BrowserOpensStoredTenMinuteRecord)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
