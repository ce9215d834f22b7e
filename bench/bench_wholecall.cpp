// The whole analysis call (measure_and_analyze) on ten- and twenty-four-second
// twelve-lead records cut from s0010_re (1000 Hz) and converted to 500 and
// 800 Hz with the library's rate converter, with a per-stage breakdown.
// Skips when the recordings folder is absent.

#ifdef ECG_BENCH_WFDB

#include "analysis/mirvan.h"
#include "analysis/mirvanmain.h"
#include "analysis/rateconverter.h"

#include "support/wfdbtestreader.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// s0010_re's first `seconds` seconds at `rate` (the library's lead slots, µV),
// or an empty set with a reason.
const wfdbtest::LibraryLeads* recording(int seconds, int rate, std::string& reason)
{
    static std::map<std::pair<int, int>, wfdbtest::LibraryLeads> cache;
    const auto key = std::make_pair(seconds, rate);
    const auto found = cache.find(key);
    if (found != cache.end())
        return &found->second;
    const QString header = QStringLiteral(ECG_TEST_DATA_DIR "/s0010_re.hea");
    if (!QFileInfo::exists(header)) {
        reason = "ECG recordings folder not found (" ECG_TEST_DATA_DIR ")";
        return nullptr;
    }
    wfdbtest::LibraryLeads source;
    QString error;
    if (!wfdbtest::loadLibraryLeads(header, source, error, static_cast<qint64>(seconds) * 1000)) {
        reason = error.toStdString();
        return nullptr;
    }
    wfdbtest::LibraryLeads converted = source;
    if (rate != source.rate) {
        converted.rate = rate;
        converted.samples = static_cast<int>(mirvan::converted_length(static_cast<std::size_t>(source.samples),
                                                                      source.rate, rate));
        for (std::size_t lead = 0; lead < 12; ++lead) {
            converted.leads[lead].assign(static_cast<std::size_t>(converted.samples), 0);
            mirvan::convert_rate(source.leads[lead].data(), source.leads[lead].size(), source.rate, rate,
                                 converted.leads[lead].data());
        }
    }
    return &cache.emplace(key, std::move(converted)).first->second;
}

// Standard output goes to /dev/null while it lives (the library's debug lines).
class QuietOutput
{
public:
    QuietOutput()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        close(sink);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved = -1;
};

// CPU time of the calling thread (the machine may be loaded by others).
struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadCpuClock, duration>;
    static time_point now()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec));
    }
};

// The driver's steps grouped into stages, timed in CPU time of the thread.
struct StageClock {
    using Clock = ThreadCpuClock;
    static constexpr int STAGES = 7;
    static int stageOf(int step)
    {
        if (step <= 7)
            return 0; // reading, amplitude check
        if (step == 8)
            return 1; // FIR, levels, QRS detection
        if (step == 9)
            return 2; // beat filter, base line, fiducial points
        if (step <= 12)
            return 3; // alignment, all-lead measurements, repair
        if (step <= 18)
            return 4; // mark table, P waves, per-complex measurements
        if (step <= 20)
            return 5; // axes, interpretation, post-processing
        return 6;     // copy into the result
    }
    static void observe(int step, void* context)
    {
        auto* clock = static_cast<StageClock*>(context);
        const Clock::time_point now = Clock::now();
        clock->seconds[static_cast<std::size_t>(stageOf(step))] +=
            std::chrono::duration<double>(now - clock->last).count();
        clock->last = now;
    }
    Clock::time_point last;
    std::array<double, STAGES> seconds {};
};

const char* const kStageNames[StageClock::STAGES] = {
    "1_input_ms", "2_filter_detect_ms", "3_baseline_fiducial_ms", "4_alignment_global_ms",
    "5_measure_ms", "6_axes_interpret_ms", "7_copy_ms",
};

void wholeCall(benchmark::State& state, int seconds, int rate)
{
    std::string reason;
    const wfdbtest::LibraryLeads* leads = recording(seconds, rate, reason);
    if (leads == nullptr) {
        state.SkipWithError(reason.c_str());
        return;
    }
    const std::vector<const int*> pointers = leads->pointers();
    StageClock clock;
    int code = 0;
    {
        QuietOutput quiet;
        for (auto _ : state) {
            mirvan::MirvanResult result;
            auto pipeline = std::make_unique<mirvan::Mirvan>();
            pipeline->set_step_observer(&StageClock::observe, &clock);
            clock.last = StageClock::Clock::now();
            pipeline->start(result, rate, 1, 12, leads->samples, pointers.data());
            code = static_cast<int>(pipeline->get_state().get_code());
            benchmark::DoNotOptimize(result);
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    for (int s = 0; s < StageClock::STAGES; ++s)
        state.counters[kStageNames[s]] = clock.seconds[static_cast<std::size_t>(s)] * 1000 / iterations;
    state.counters["code"] = code;
}

void BM_WholeCall10s500Hz(benchmark::State& state) { wholeCall(state, 10, 500); }
void BM_WholeCall10s800Hz(benchmark::State& state) { wholeCall(state, 10, 800); }
void BM_WholeCall10s1000Hz(benchmark::State& state) { wholeCall(state, 10, 1000); }
void BM_WholeCall24s500Hz(benchmark::State& state) { wholeCall(state, 24, 500); }
void BM_WholeCall24s800Hz(benchmark::State& state) { wholeCall(state, 24, 800); }
void BM_WholeCall24s1000Hz(benchmark::State& state) { wholeCall(state, 24, 1000); }
BENCHMARK(BM_WholeCall10s500Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCall10s800Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCall10s1000Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCall24s500Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCall24s800Hz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCall24s1000Hz)->Unit(benchmark::kMillisecond);

} // namespace

#endif
