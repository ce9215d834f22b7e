// The program's start and end as the user meets them: a copy of the program
// started as a child in a folder of its own with an empty database (offscreen,
// with the log flag), timed to its "main loop started in" line, and the time
// from SIGTERM to its exit.

#include "support/programrun.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QStringList kArguments { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-l") };
const QString kStarted = QStringLiteral("main loop started in ");

// A fresh folder and copy for each run, so every start meets an empty
// database.
struct FreshRun {
    QTemporaryDir dir;
    std::unique_ptr<ProgramRun> program;

    // False (the benchmark told) when the copy cannot be made.
    bool prepare(benchmark::State& state)
    {
        if (dir.isValid()) {
            program = std::make_unique<ProgramRun>(QStringLiteral(ECG_PROGRAM_PATH), dir.path());
            if (program->copied()) {
                program->writeCalibratedSettings();
                return true;
            }
        }
        state.SkipWithError("the program cannot be copied");
        return false;
    }
};

void BM_StartToMainLoop(benchmark::State& state)
{
    for (auto _ : state) {
        FreshRun run;
        if (!run.prepare(state))
            return;
        QElapsedTimer timer;
        timer.start();
        run.program->start(kArguments);
        const bool started = run.program->waitForOutput(kStarted, 60000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!started || !run.program->terminate(60000)) {
            state.SkipWithError("the program did not start and end");
            return;
        }
    }
}
BENCHMARK(BM_StartToMainLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SigtermToExit(benchmark::State& state)
{
    for (auto _ : state) {
        FreshRun run;
        if (!run.prepare(state))
            return;
        run.program->start(kArguments);
        if (!run.program->waitForOutput(kStarted, 60000)) {
            state.SkipWithError("the program did not start");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        const bool ended = run.program->terminate(60000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!ended || run.program->exitCode() != 0) {
            state.SkipWithError("the program did not end cleanly");
            return;
        }
    }
}
BENCHMARK(BM_SigtermToExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
