// The print dialog: taking a record (setDocument) and writing its whole PDF
// report with every section, in each print mode, for a 10-second and a
// 5-minute twelve-lead record at 500 Hz.

#include "syntheticrecord.h"

#include "model/ecgdocument.h"
#include "model/leadsystemconversion.h"
#include "model/recordedsamplearray.h"
#include "reports/printform.h"
#include "settings/fontsource.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the print form in two steps: taking a synthetic record, and writing that record's report
// to a PDF file. Both benchmarks set the font, silence the messages and write the print options
// into a temporary folder before they create a form. The record has 500 samples per second of
// length, so 10 seconds make 5000 and 300 seconds make 150000.
ECGDocument syntheticDocument(int seconds)
{
    const std::vector<RecordedSample> samples = bench::syntheticSamples(seconds * 500, true);
    ECGDocument document;
    document.setSampleArray(RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(samples.begin(), samples.end()),
                                                500, 8));
    document.setStudy(ECGStudy(QDateTime(QDate(2024, 6, 5), QTime(14, 3, 9)), QStringLiteral("Синусовый ритм")));
    return document;
}

// Options with every section chosen, the PDF target and the mode.
void chooseEverything(const QString& folder, int mode)
{
    // The path holds for the whole process but only for QSettings objects created later, so it has
    // to be set before the next line.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    // The file name is passed as the organization and the application stays empty. A reader meets
    // these values only with the same format, scope and names.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("printform.ini"), QString());
    settings.setValue(QStringLiteral("SelectedPrinter"), 3);
    settings.setValue(QStringLiteral("DrawMode"), mode);
    for (const char* key : {"Print_QR", "Print_Header", "Print_Plots", "Print_Measures", "Print_Rhytmogram",
                            "Print_Histogram", "Print_Scattergram", "Print_TKC", "Print_Report", "Print_AutoAnalize"})
        settings.setValue(QLatin1String(key), true);
}

void BM_PrintFormSetDocument(benchmark::State& state)
{
    FontSource::instance()->setDefaultPDFFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12));
    qInstallMessageHandler(bench::quietMessages);
    QTemporaryDir folder;
    chooseEverything(folder.path(), 0);
    const ECGDocument document = syntheticDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The form is made inside the loop, so its construction and destruction are timed together
        // with setDocument.
        printform form;
        form.setDocument(document);
        benchmark::DoNotOptimize(form.qrsCount());
    }
    // A null handler brings back Qt's default one.
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_PrintFormSetDocument)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_PrintFormCreatePdf(benchmark::State& state)
{
    FontSource::instance()->setDefaultPDFFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12));
    qInstallMessageHandler(bench::quietMessages);
    QTemporaryDir folder;
    chooseEverything(folder.path(), static_cast<int>(state.range(1)));
    // Form and document are prepared once, so the loop times createPDF alone, which gets the same
    // target path each time.
    printform form;
    form.setDocument(syntheticDocument(static_cast<int>(state.range(0))));
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    form.setPDFFileName(path);
    bool written = true;
    // createPDF stands on the left of the && so that it still runs after a failure, and one
    // failure keeps the result false.
    for (auto _ : state)
        written = form.createPDF() && written;
    qInstallMessageHandler(nullptr);
    if (!written)
        state.SkipWithError("the report was not written");
    // The size is read after the loop, while the temporary folder still exists.
    state.counters["pdf_bytes"] = benchmark::Counter(static_cast<double>(QFileInfo(path).size()));
}
// Each pair is the length in seconds and the draw mode; mode 1 is measured with the short record
// only.
BENCHMARK(BM_PrintFormCreatePdf)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({10, 2})
    ->Args({300, 0})
    ->Args({300, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace
