// The base-line search on a calibration-like signal: a square wave of
// +-5000 units at 500 Hz, whose high-passed edges leave long steep decays on
// which the parameter method's chord slides one sample at a time. Measured
// for the search alone (twelve leads, both passes) and for the whole call.

#include "analysis/configuration.h"
#include "analysis/ecgdata.h"
#include "analysis/ecgdatapreparer.h"
#include "analysis/ecgdatareader.h"
#include "analysis/filter.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/measurer.h"
#include "analysis/mirvanmain.h"
#include "analysis/programstate.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 500;

// Twelve leads of `seconds` of a square wave whose half period is
// `halfPeriod` seconds.
std::vector<std::vector<int>> squareWave(int seconds, int halfPeriod)
{
    std::vector<std::vector<int>> leads(
        12, std::vector<int>(static_cast<std::size_t>(seconds * kRate)));
    for (auto& lead : leads)
        for (std::size_t t = 0; t < lead.size(); ++t)
            lead[t] = (t / static_cast<std::size_t>(halfPeriod * kRate)) % 2 == 0 ? 5000 : -5000;
    return leads;
}

// Standard output (the library's debug lines) goes to /dev/null while it lives.
class QuietOutput
{
public:
    QuietOutput()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        m_sink = open("/dev/null", O_WRONLY);
        dup2(m_sink, STDOUT_FILENO);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_sink);
        close(m_saved);
    }

private:
    int m_saved = -1;
    int m_sink = -1;
};

// Arguments: seconds, half period in seconds.
void BM_BaseLineOnSquareWave(benchmark::State& state)
{
    const auto leads
        = squareWave(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<const int*> pointers;
    for (const auto& lead : leads)
        pointers.push_back(lead.data());
    const QuietOutput quiet;
    mirvan::Configuration configuration;
    configuration.log_level = 0;
    mirvan::ProgramState runState;
    mirvan::Log log(configuration);
    mirvan::ECGDataReader reader(configuration, runState, log);
    mirvan::ECGDataPreparer preparer(configuration, runState, log);
    mirvan::Filter filter(configuration, runState, log);
    mirvan::Measurer measurer(configuration, runState, log, preparer);
    auto data = std::make_unique<mirvan::ECGData>();
    reader.read(kRate, 1000, 12, static_cast<int>(leads[0].size()), pointers.data(), *data);
    preparer.check_max_min_values(*data);
    preparer.check_for_calibration_info(*data);
    filter.finite_impulse_response_500hz(*data);
    preparer.calculate_signal_padding_from_virtual_baseline(*data);
    preparer.calculate_max_min_average_values(*data);
    if (runState.is_not_default_state()) {
        state.SkipWithError(runState.get_text().c_str());
        return;
    }
    // The search rewrites the filtered leads: each round starts from them.
    std::vector<std::vector<int>> filtered, base;
    for (unsigned lead = 0; lead < 12; ++lead) {
        filtered.emplace_back(
            data->filtered_signal[lead].begin(), data->filtered_signal[lead].end());
        base.emplace_back(data->base_line[lead].begin(), data->base_line[lead].end());
    }
    auto measurements = std::make_unique<mirvan::MeasurementsByChannels>();
    for (auto _ : state) {
        state.PauseTiming();
        for (unsigned lead = 0; lead < 12; ++lead) {
            std::copy(
                filtered[lead].begin(), filtered[lead].end(), data->filtered_signal[lead].begin());
            std::copy(base[lead].begin(), base[lead].end(), data->base_line[lead].begin());
        }
        state.ResumeTiming();
        measurer.find_base_line(*data, *measurements);
        benchmark::DoNotOptimize(data->base_line[0].data());
    }
}

void BM_WholeCallOnSquareWave(benchmark::State& state)
{
    const auto leads
        = squareWave(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<const int*> pointers;
    for (const auto& lead : leads)
        pointers.push_back(lead.data());
    const QuietOutput quiet;
    for (auto _ : state) {
        mirvan::MirvanResult result;
        const auto outcome = mirvan::measure_and_analyze(
            result, kRate, 1000, 12, static_cast<int>(leads[0].size()), pointers.data());
        benchmark::DoNotOptimize(outcome);
    }
}

void lengths(benchmark::internal::Benchmark* b)
{
    for (const int halfPeriod : { 15, 20 })
        for (const int seconds : { 30, 32, 33, 34, 36, 40, 45, 50, 60 })
            b->Args({ seconds, halfPeriod });
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BaseLineOnSquareWave)->Apply(lengths);
BENCHMARK(BM_WholeCallOnSquareWave)->Apply(lengths);

} // namespace
