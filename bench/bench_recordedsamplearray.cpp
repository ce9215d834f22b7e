// Copying and reading a record of the largest size the live buffer holds.
#include "model/recordedsamplearray.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// 8,000,000 samples at 800 Hz with a beat mark every 640 samples and a
// respiration value every 8; built once.
const RecordedSampleArray& largestRecord()
{
    // Later calls return the same array. The benchmarks fetch it before their loops, so building
    // it is not timed.
    static const RecordedSampleArray array = [] {
        std::vector<RecordedSample> samples(RecordedSampleArray::MaxSamples);
        for (int i = 0; i < RecordedSampleArray::MaxSamples; ++i) {
            RecordedSample& sample = samples[static_cast<size_t>(i)];
            // The values stay between -2000 and 1999 and fit a short: i = 500 on channel 12 gives
            // 6000 % 4000 - 2000 = 0. The largest product, about 96 million, still fits an int.
            for (int channel = 1; channel <= 12; ++channel)
                sample.ecgSample[static_cast<ECGChannelNames>(channel)]
                    = static_cast<short>((i * channel) % 4000 - 2000);
            // 640 samples at 800 Hz are 0.8 s, a steady 75 beats per minute.
            if (i % 640 == 0)
                sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
            // The step of 8 matches the last argument of the array built below.
            if (i % 8 == 0)
                sample.rheoSample.SetValue(i % 1000);
        }
        return RecordedSampleArray(LeadSystemConversion(), samples, 800, 8);
    }();
    return array;
}

void BM_CopyRecord(benchmark::State& state)
{
    const RecordedSampleArray& source = largestRecord();
    for (auto _ : state) {
        RecordedSampleArray copy = source;
        // constData() reads the pointer without detaching, so looking at the result adds no copy
        // of the samples.
        benchmark::DoNotOptimize(copy.samples().constData());
    }
}
BENCHMARK(BM_CopyRecord);

// A copy that is then written to gets samples of its own.
void BM_CopyRecordAndWrite(benchmark::State& state)
{
    const RecordedSampleArray& source = largestRecord();
    for (auto _ : state) {
        RecordedSampleArray copy = source;
        // Only sample 0 is marked, so nearly all of the time goes into the copying and not into
        // the marking.
        copy.setGlobalHWFlags(ECGGlobalMarks::HWPacemaker, { 0 });
        benchmark::DoNotOptimize(copy.samples().constData());
    }
    // iterations() is a 64-bit number and comes first, so the whole product is computed in 64
    // bits.
    state.SetBytesProcessed(state.iterations() * RecordedSampleArray::MaxSamples
        * static_cast<int64_t>(sizeof(RecordedSample)));
}
BENCHMARK(BM_CopyRecordAndWrite)->Unit(benchmark::kMillisecond);

void BM_RawSamplesCopy(benchmark::State& state)
{
    const RecordedSampleArray& source = largestRecord();
    for (auto _ : state) {
        // The vector is made and freed in each iteration, so both are part of the time.
        std::vector<RecordedSample> samples = source.rawSamples();
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_RawSamplesCopy)->Unit(benchmark::kMillisecond);

void BM_ReadOneLead(benchmark::State& state)
{
    const RecordedSampleArray& source = largestRecord();
    for (auto _ : state) {
        // This read gives int values, while the raw channel read below gives short ones, so the
        // two results differ in memory as well as in work.
        std::vector<int> values = source.ReadLSChannel(ECGChannelNames::II);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordedSampleArray::MaxSamples);
}
BENCHMARK(BM_ReadOneLead)->Unit(benchmark::kMillisecond);

void BM_ReadOneRawChannel(benchmark::State& state)
{
    const RecordedSampleArray& source = largestRecord();
    for (auto _ : state) {
        std::vector<short> values = source.ReadECGRawChannel(ECGChannelNames::V6);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordedSampleArray::MaxSamples);
}
BENCHMARK(BM_ReadOneRawChannel)->Unit(benchmark::kMillisecond);

void BM_AnalyzeHardwareMarks(benchmark::State& state)
{
    // The analysis runs on a copy because the shared record is const. The copy is made once, so
    // later iterations analyze an array that already went through the analysis.
    RecordedSampleArray array = largestRecord();
    for (auto _ : state) {
        array.analyzeGlobalHardwareFlags();
        benchmark::DoNotOptimize(array.hwHR());
    }
}
BENCHMARK(BM_AnalyzeHardwareMarks)->Unit(benchmark::kMillisecond);

} // namespace
