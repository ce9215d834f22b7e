// The live sample path: a sample written per device frame, the graph's reads
// per redraw, the warning flags, and the memory the buffer takes.
#include "devices/recordedsamplebuffer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QObject>

#include <memory>

#include <unistd.h>

namespace {

RecordedSample sampleAt(int i)
{
    RecordedSample sample;
    for (int channel = 1; channel <= 12; ++channel)
        sample.ecgSample[static_cast<ECGChannelNames>(channel)] = static_cast<short>((i * channel) % 4000 - 2000);
    if (i % 400 == 0)
        sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
    if (i % 8 == 0)
        sample.rheoSample.SetValue(i % 1000);
    return sample;
}

void fill(RecordedSampleBuffer& buffer, int count)
{
    for (int i = 0; i < count; ++i)
        buffer.writeRawSample(sampleAt(i));
}

// Resident memory of the process in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1.0;
    return fields.at(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One sample per device frame, with a receiver of dataModified as the graph
// and the view models have.
void BM_BufferWriteRawSample(benchmark::State& state)
{
    RecordedSampleBuffer buffer(1000000, nullptr);
    long long notified = 0;
    QObject::connect(&buffer, &RecordedSampleBuffer::dataModified, [&notified] { ++notified; });
    const RecordedSample sample = sampleAt(1);
    for (auto _ : state)
        buffer.writeRawSample(sample);
    benchmark::DoNotOptimize(notified);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BufferWriteRawSample);

// One redraw of the live graph: the newest 5000 values of twelve leads.
void BM_BufferRedrawTwelveLeads(benchmark::State& state)
{
    RecordedSampleBuffer buffer(100000, nullptr);
    fill(buffer, 20000);
    for (auto _ : state) {
        for (int channel = 1; channel <= 12; ++channel) {
            std::vector<int> values = buffer.readLSChannel(static_cast<ECGChannelNames>(channel), 5000);
            benchmark::DoNotOptimize(values.data());
        }
    }
}
BENCHMARK(BM_BufferRedrawTwelveLeads)->Unit(benchmark::kMicrosecond);

void BM_BufferGlobalFeatures(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    RecordedSampleBuffer buffer(count, nullptr);
    fill(buffer, count);
    for (auto _ : state) {
        AutoGlobalFeatures features = buffer.globalFeatures(count);
        benchmark::DoNotOptimize(features);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BufferGlobalFeatures)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// The recorder's four-RR stop after each live sample: the write and the beat
// count, over a buffer holding 1 s to 60 min at 500 Hz without a beat mark
// (leads off, a flat line), where the recording never stops by itself. The
// ring is full, so each write gives up the oldest sample and every iteration
// meets a buffer of the same length.
void BM_BufferFourRRTriggerPerSample(benchmark::State& state)
{
    const int held = static_cast<int>(state.range(0)) * 500;
    RecordedSampleBuffer buffer(held, nullptr);
    RecordedSample flat;
    for (int i = 0; i < held; ++i)
        buffer.writeRawSample(flat);
    bool stop = false;
    for (auto _ : state) {
        buffer.writeRawSample(flat);
        stop = buffer.numRRIntervals() > 3;
        benchmark::DoNotOptimize(stop);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["held_samples"] = buffer.numECGSamples();
}
BENCHMARK(BM_BufferFourRRTriggerPerSample)->Arg(1)->Arg(60)->Arg(600)->Arg(3600)->Unit(benchmark::kNanosecond);

// The whole of a full buffer as a record, as the recorder takes it.
void BM_BufferSampleArrayOfTheLargestRecord(benchmark::State& state)
{
    RecordedSampleBuffer buffer(RecordedSampleArray::MaxSamples, nullptr);
    fill(buffer, RecordedSampleArray::MaxSamples);
    for (auto _ : state) {
        RecordedSampleArray array = buffer.sampleArray();
        benchmark::DoNotOptimize(array.samples().constData());
    }
    state.SetItemsProcessed(state.iterations() * RecordedSampleArray::MaxSamples);
}
BENCHMARK(BM_BufferSampleArrayOfTheLargestRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory the shared buffer adds when created and after a million
// live samples (about six minutes at 2.7 kHz, twenty at 800 Hz). Each run
// makes its own buffer as the shared one is made: the shared one exists
// once a process, so a later run would find it made.
void BM_BufferResidentMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = residentMiB();
        auto buffer
            = std::make_unique<RecordedSampleBuffer>(RecordedSampleArray::MaxSamples, nullptr);
        const double created = residentMiB();
        fill(*buffer, 1000000);
        const double written = residentMiB();
        buffer->reset();
        const double released = residentMiB();
        state.counters["instance_MiB"] = created - before;
        state.counters["after_1M_writes_MiB"] = written - before;
        state.counters["after_reset_MiB"] = released - before;
    }
}
BENCHMARK(BM_BufferResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
