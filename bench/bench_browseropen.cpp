// A stored 10-minute twelve-lead 500 Hz record opened from the database
// browser of the running program (started over a temporary root, with its
// local storage in its database thread): from the browser's accept to the end
// of the live graph's first paint after the record reached the editor. The
// load from the database, the editor's load, the live buffer's fill, the
// graph's redraw tick and its paint are all inside.
//
// The program starts once a process (its shut-down deletes the database
// objects), so each run of the benchmark, every repetition included, is
// measured in a child copy of this benchmark program, which writes its
// iteration times and counters into a file the run reads back.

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
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The child's report file, named by this variable of its environment.
const char* const kReportVariable = "ECG_BENCH_BROWSER_OPEN_REPORT";
const int kIterations = 5;

// What a child measured: one time per iteration (seconds), the counters, or
// the error that ended it.
struct Report
{
    std::vector<double> seconds;
    std::map<std::string, double> counters;
    QString error;
};

// The child's side: the program started in this process, the record stored
// through its storage and opened kIterations times from the browser.
Report measureInThisProcess()
{
    Report report;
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
        if (!bench::waitFor([&] { return opened && (stored || response->isComplete()); }, 60000))
            report.error = QStringLiteral("the record was not stored");
    }

    FirstPaint paint;
    window->liveGraph()->plot()->canvas()->installEventFilter(&paint);
    double loadedMs = 0.0;
    QObject::connect(editor, &ECGDocumentEditor::documentLoaded, &context, [&] {
        paint.armed = true;
        loadedMs += clock.nsecsElapsed() / 1e6;
    });
    int samples = 0;
    for (int i = 0; i < kIterations && report.error.isEmpty(); ++i) {
        editor->NewDocument();
        bench::waitFor([] { return false; }, 300);
        paint.armed = paint.painted = false;
        window->OnShowDatabase();
        if (!bench::waitFor([&] { return paint.painted; }, 20000)) {
            report.error = QStringLiteral("the record was not drawn");
            break;
        }
        report.seconds.push_back(clock.nsecsElapsed() / 1e9);
        samples = editor->currentDocument()->constSampleArray().numECGSamples();
    }
    report.counters["samples"] = samples;
    // From the accept to the record in the editor (the rest is the graph's).
    report.counters["loaded_ms"] = report.seconds.empty() ? 0.0 : loadedMs / report.seconds.size();
    report.counters["warnings"] = prompts ? prompts->warnings : -1;

    window->liveGraph()->plot()->canvas()->removeEventFilter(&paint);
    QTimer::singleShot(0, window, [window] { window->close(); });
    shell.shutDown(shell.run());
    qInstallMessageHandler(nullptr);
    return report;
}

// The report file: "seconds <value>" per iteration, "counter <name> <value>",
// "error <text>".
bool writeReport(const Report& report, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const double seconds : report.seconds)
        out << "seconds " << QString::number(seconds, 'g', 17) << '\n';
    for (const auto& counter : report.counters)
        out << "counter " << QString::fromStdString(counter.first) << ' '
            << QString::number(counter.second, 'g', 17) << '\n';
    if (!report.error.isEmpty())
        out << "error " << report.error << '\n';
    out.flush();
    return out.status() == QTextStream::Ok && file.flush();
}

Report readReport(const QString& path)
{
    Report report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        report.error = QStringLiteral("the child wrote no report");
        return report;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.value(0) == QLatin1String("seconds") && fields.size() == 2)
            report.seconds.push_back(fields.at(1).toDouble());
        else if (fields.value(0) == QLatin1String("counter") && fields.size() == 3)
            report.counters[fields.at(1).toStdString()] = fields.at(2).toDouble();
        else if (fields.value(0) == QLatin1String("error"))
            report.error = line.mid(6);
    }
    return report;
}

// One run in a child copy of this program: the child measures, this run
// gives its iteration times and counters to the library.
void BM_BrowserOpensStoredTenMinuteRecord(benchmark::State& state)
{
    const QString reportPath = qEnvironmentVariable(kReportVariable);
    if (!reportPath.isEmpty()) {
        // The child: its own result is of no interest, only the report.
        const Report report = measureInThisProcess();
        if (!writeReport(report, reportPath))
            state.SkipWithError("the report was not written");
        for (auto _ : state)
            state.SetIterationTime(1e-9);
        return;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kReportVariable), path);
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--benchmark_filter=^BM_BrowserOpensStoredTenMinuteRecord(/|$)"),
            QStringLiteral("--benchmark_repetitions=1") });
    const bool finished = child.waitForFinished(5 * 60 * 1000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    Report report = readReport(path);
    if (!finished)
        report.error = QStringLiteral("the child did not finish in five minutes");
    else if (child.exitStatus() != QProcess::NormalExit)
        report.error = QStringLiteral("the child crashed");
    else if (child.exitCode() != 0)
        report.error = QStringLiteral("the child ended with code %1").arg(child.exitCode());
    if (report.error.isEmpty()
        && static_cast<benchmark::IterationCount>(report.seconds.size()) != state.max_iterations)
        report.error
            = QStringLiteral("the child measured %1 iterations").arg(report.seconds.size());
    if (!report.error.isEmpty()) {
        state.SkipWithError(report.error.toStdString().c_str());
        return;
    }
    std::size_t iteration = 0;
    for (auto _ : state)
        state.SetIterationTime(report.seconds[iteration++]);
    for (const auto& counter : report.counters)
        state.counters[counter.first] = counter.second;
}
BENCHMARK(BM_BrowserOpensStoredTenMinuteRecord)
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
