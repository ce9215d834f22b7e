// What writing a record file whole costs on the disk the benchmark runs on:
// one write(2) and one fsync(2), against steps of 1 MiB whose write-back is
// started as they go and waited for one step later, then the fsync (the
// unsaved records' shut-down write). Sizes: a short record, a ten-minute
// one, and the largest record (8,000,000 samples, about 200 MB in the main
// record format).

#include "settings/fileplacement.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + (i >> 12));
    return bytes;
}

void writeFiles(benchmark::State& state, bool inSteps)
{
    const QByteArray bytes = fileBytes(state.range(0));
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("record.iecg")));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int error = inSteps ? FilePlacement::writeWholeInSteps(fd, bytes, {}, {})
                                  : FilePlacement::writeWhole(fd, bytes);
        ::close(fd);
        state.PauseTiming();
        ::unlink(path.constData());
        state.ResumeTiming();
        if (error != 0)
            state.SkipWithError("the write failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_WriteWholeOneCall(benchmark::State& state)
{
    writeFiles(state, false);
}

void BM_WriteWholeInSteps(benchmark::State& state)
{
    writeFiles(state, true);
}

} // namespace

BENCHMARK(BM_WriteWholeOneCall)->Arg(64 << 10)->Arg(16 << 20)->Arg(200 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteWholeInSteps)->Arg(64 << 10)->Arg(16 << 20)->Arg(200 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
