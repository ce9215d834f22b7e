/*
 * Times the whole analysis call on ten seconds of synthetic twelve-lead signal at 500 and 800 Hz,
 * and separately the conversion of one lead from 800 to 500 Hz. The signal is built before the
 * timed loop, so its cost stays out of the figures.
 */
#include "analysis/mirvanmain.h"
#include "analysis/rateconverter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Ten seconds of twelve leads at the given rate: a 1.2 Hz train of narrow
// peaks on a slow wave, in microvolts.
std::vector<std::vector<int>> syntheticLeads(int rate)
{
    const int samples = 10 * rate;
    std::vector<std::vector<int>> leads(12, std::vector<int>(static_cast<std::size_t>(samples)));
    const double pi = std::acos(-1.0);
    for (std::size_t lead = 0; lead < leads.size(); ++lead) {
        for (int t = 0; t < samples; ++t) {
            const double seconds = static_cast<double>(t) / rate;
            const double phase = std::fmod(seconds * 1.2, 1.0);
            // A bell curve centred at 0.3 of each beat, its height growing by 40 per lead from 800
            // to 1240. At 500 Hz, sample 125 is 0.25 s, phase 0.3: lead 0 gets 800 plus about 68
            // from the wave, stored as 868.
            const double peak = std::exp(-std::pow((phase - 0.3) / 0.01, 2)) * (800.0 + 40.0 * lead);
            const double wave = 150.0 * std::sin(2 * pi * 0.3 * seconds);
            leads[lead][static_cast<std::size_t>(t)] = static_cast<int>(peak + wave);
        }
    }
    return leads;
}

void analyse(benchmark::State& state, int rate)
{
    const std::vector<std::vector<int>> leads = syntheticLeads(rate);
    // These point into the leads' own storage, so the leads must stay alive and unresized through
    // the loop.
    std::vector<const int*> pointers;
    for (const auto& lead : leads)
        pointers.push_back(lead.data());
    // The library's debug lines go to standard output; send them elsewhere
    // while measuring, so that the report stays readable.
    std::fflush(stdout);
    // Keeps a second descriptor for the real output, since dup2 below closes the original one.
    const int saved = dup(STDOUT_FILENO);
    const int sink = open("/dev/null", O_WRONLY);
    dup2(sink, STDOUT_FILENO);
    for (auto _ : state) {
        mirvan::MirvanResult result;
        const auto outcome = mirvan::measure_and_analyze(result, rate, 1, 12, 10 * rate, pointers.data());
        benchmark::DoNotOptimize(outcome);
    }
    // Lines still buffered must be flushed before the descriptor is restored, or they would end up
    // in the report.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(sink);
    close(saved);
}

void BM_AnalyseTenSeconds500Hz(benchmark::State& state)
{
    analyse(state, 500);
}
BENCHMARK(BM_AnalyseTenSeconds500Hz)->Unit(benchmark::kMillisecond);

void BM_AnalyseTenSeconds800Hz(benchmark::State& state)
{
    analyse(state, 800);
}
BENCHMARK(BM_AnalyseTenSeconds800Hz)->Unit(benchmark::kMillisecond);

void BM_ConvertLeadFrom800To500Hz(benchmark::State& state)
{
    const std::vector<int> lead = syntheticLeads(800)[0];
    // Allocated once and overwritten in each round, so the timing covers the conversion without
    // the allocation.
    std::vector<int> out(mirvan::converted_length(lead.size(), 800, 500));
    for (auto _ : state) {
        mirvan::convert_rate(lead.data(), lead.size(), 800, 500, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ConvertLeadFrom800To500Hz)->Unit(benchmark::kMicrosecond);

} // namespace
