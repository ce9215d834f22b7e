// The wave delineator on one lead of a 10-second record at 500 Hz, with and
// without the moving-window integral that no later step reads, with its work
// storage kept by the allocator between calls (as in a program that has run
// other analyses before), whatever ran before it in this process.

#include "analysis/ecgdata.h"
#include "analysis/ecgpuwave.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

void fill(mirvan::ECGData& data)
{
    const int n = 5500;
    std::vector<double> x(n, 0.0);
    std::vector<int> peaks;
    for (int r = 800; r < n - 100; r += 420)
        peaks.push_back(r);
    auto add = [&](double centre, double width, double height) {
        for (int k = 0; k < n; ++k) {
            const double d = (k - centre) / width;
            if (std::fabs(d) < 6)
                x[static_cast<std::size_t>(k)] += height * std::exp(-0.5 * d * d);
        }
    };
    for (int r : peaks) {
        add(r - 80, 10, 150);
        add(r, 4.5, 1000);
        add(r + 12, 3.5, -200);
        add(r + 150, 22, 300);
    }
    data.samples_number = n;
    data.frequency = 500;
    data.input_frequency = 500;
    data.koef = 1;
    data.front_ecg_offset = 500;
    data.signal[1] = mirvan::utils::create_array<int>(n + 1);
    for (int k = 0; k < n; ++k)
        data.signal[1][static_cast<std::size_t>(k)] = static_cast<int>(std::lround(x[static_cast<std::size_t>(k)]));
    data.amplification[1] = 1000;
    data.max_values[1] = 1000;
    data.min_values[1] = -200;
    data.channel_present.set(1);
    const std::size_t beats = peaks.size();
    data.fiducial_points_time = mirvan::utils::create_array<int>(beats);
    data.fiducial_points_anntyp = mirvan::utils::create_array<int>(beats);
    data.fiducial_points_channel = mirvan::utils::create_array<std::uint8_t>(beats);
    data.fiducial_points_num = mirvan::utils::create_array<int>(beats);
    for (std::size_t k = 0; k < beats; ++k) {
        data.fiducial_points_time[k] = peaks[k];
        data.fiducial_points_anntyp[k] = 1;
    }
    data.fiducial_points_number = static_cast<int>(beats);
}

// The C library maps a block above its mapping threshold afresh and returns
// it to the system when it is freed; freeing such a block raises the
// threshold to its size for the rest of the process. Without a larger block
// freed first, every call mapped, faulted in and returned the delineator's
// work storage (about 1.6 MB), and the figure depended on whether an earlier
// benchmark had freed a large block. A block larger than the whole storage
// freed here puts every run in the same state: the storage comes from the
// heap and stays with it between calls.
void keepWorkStorageInTheHeap()
{
    constexpr std::size_t kLargerThanTheWorkStorage = 8u << 20;
    void* block = std::malloc(kLargerThanTheWorkStorage);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

void BM_EcgpuwaveLead(benchmark::State& state)
{
    keepWorkStorageInTheHeap();
    mirvan::ECGData data;
    fill(data);
    const bool full_chain = state.range(0) != 0;
    for (auto _ : state) {
        mirvan::ecgpures result = mirvan::ecgpuwave("bench", true, 1, false, data, full_chain);
        benchmark::DoNotOptimize(result.number);
    }
    state.SetLabel(full_chain ? "with the integral, work storage kept between calls"
                              : "without the integral, work storage kept between calls");
}
BENCHMARK(BM_EcgpuwaveLead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
