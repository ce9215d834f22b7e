// The benchmarks' main: one offscreen QApplication for the whole run (fonts,
// images and PDF writers need a GUI application), made before any benchmark;
// benchmarks that only need an event loop find it through
// QCoreApplication::instance().

#include "benchmain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::function<void()>>& endSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

} // namespace

void bench::atEnd(std::function<void()> step)
{
    endSteps().push_back(std::move(step));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    while (!endSteps().empty()) {
        const std::function<void()> step = std::move(endSteps().back());
        endSteps().pop_back();
        step();
    }
    return 0;
}
