// The main window's record work: the recalculation of a twelve-lead 500 Hz
// record with the record view models listening, and the checksum that opens
// a file's look into the database.

#include "app/recordfileroads.h"
#include "app/recordrecalculation.h"
#include "demorecord/demorecord.h"
#include "files/ecgdocumentcontainer.h"
#include "files/filedocumentcontainer.h"
#include "files/nelvofileformat.h"
#include "session/ecgdocumenteditor.h"
#include "viewmodels/ecgglobalcomplexvm.h"
#include "viewmodels/ecgglobalparametersvm.h"
#include "viewmodels/ecglocalcomplexvm.h"

#include "support/heldrecord.h"
#include "syntheticrecord.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard output goes to /dev/null while it lives (the analysis's lines).
class SilentStdout
{
public:
    SilentStdout()
    {
        // Text buffered earlier is written out first, or it would end up in /dev/null.
        std::fflush(stdout);
        // The duplicate keeps the real output reachable while descriptor 1 points elsewhere.
        m_saved = dup(STDOUT_FILENO);
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        // Descriptor 1 now refers to /dev/null by itself, so the extra one can go.
        close(sink);
    }
    ~SilentStdout()
    {
        // Flushing before the switch back sends the lines still in the buffer to /dev/null;
        // afterwards they would appear in the real output.
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved = -1;
};

// The demo record repeated to the given length (it loops without a seam).
ECGDocument demoOfLength(int seconds)
{
    ECGDocument demo = demorecord::makeDocument();
    // This reference and source below point into the demo's own array, so both are used only until
    // setSampleArray replaces it.
    const QVector<RecordedSample>& beat = demo.constSampleArray().samples();
    const int count = seconds * demorecord::SamplingFrequency;
    const RecordedSampleArray& source = demo.constSampleArray();
    QVector<RecordedSample> all;
    all.reserve(count);
    // The index wraps at the end of the demo: three samples would be taken as 0, 1, 2, 0, 1. The
    // demo must hold at least one sample.
    for (int i = 0; i < count; ++i)
        all.append(beat[i % beat.size()]);
    demo.setSampleArray(
        RecordedSampleArray(source.leadSystem(), all, source.samplingFrequency(), source.rheographyStep()));
    return demo;
}

void BM_Recalculate(benchmark::State& state)
{
    const auto previous = qInstallMessageHandler(bench::quietMessages);
    ECGDocumentEditor editor(nullptr);
    // The view models exist before the record is loaded and stay until the end, so their answers
    // to the editor's changes are part of the time. Declared after the editor, they are destroyed
    // before it.
    EcgGlobalParametersVM parameters(nullptr, &editor);
    ECGGlobalComplexVM globalComplexes(&editor, nullptr);
    ECGLocalComplexVM localComplexes(&editor, nullptr);
    editor.LoadDocument(new HeldRecord(demoOfLength(static_cast<int>(state.range(0)))));
    int code = 0;
    {
        // The inner block ends the silence right after the loop, before the benchmark library
        // prints its results.
        SilentStdout silent;
        // The same editor is recalculated each time, so later iterations start from a record that
        // already has results.
        for (auto _ : state)
            code = RecordRecalculation::run(editor).code;
    }
    qInstallMessageHandler(previous);
    // Both counters describe the state after the last iteration.
    state.counters["code"] = code;
    state.counters["qrs"] = editor.getGlobalNumQRS(ECGParameterSource::AUTO);
}
BENCHMARK(BM_Recalculate)->Arg(10)->Arg(24)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_FileChecksum10Minutes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.iecg"));
    NelvoFileFormat format;
    // The ten-minute file is written once before the loop, so only the checksum is timed.
    FileDocumentContainer(path, &format).SaveDocument(demoOfLength(600));
    QString checksum;
    for (auto _ : state)
        checksum = RecordFileRoads::getFileChecksum(path);
    // With the file size beside the time, the reading speed can be worked out.
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
    benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_FileChecksum10Minutes)->Unit(benchmark::kMillisecond);

} // namespace
