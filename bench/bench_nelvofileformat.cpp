// Writing and reading a 10-minute twelve-lead record at 500 Hz (300,000
// samples with respiration, hardware beat marks and a set of analysis
// results) in the main record format, and the memory that reading the
// largest record takes.

#include "files/nelvofileformat.h"
#include "allocationcounter.h"
#include "syntheticrecord.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QtGlobal>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

ECGDocument tenMinuteRecord()
{
    constexpr int frequency = 500;
    constexpr int sampleCount = 10 * 60 * frequency;
    const LeadSystemConversion conversion(ECGLeadSystems::Standard, true);
    const std::vector<RecordedSample> samples = bench::syntheticSamples(sampleCount, true);
    RecordedSampleArray array(conversion, samples, frequency, 8);

    // One R mark and one complex per beat on every lead, both sources.
    const int beats = sampleCount / 400;
    ECGComplexParameters parameters;
    for (const ECGParameterSource source : {ECGParameterSource::AUTO, ECGParameterSource::USER}) {
        QList<int> rMarks;
        for (int b = 0; b < beats; ++b)
            rMarks.append(b * 400 + 100);
        array.setMarkArray(source, ECGGlobalMarks::nQRS, rMarks);
        array.setNumQRS(source, beats);
        for (int lead = 1; lead <= 12; ++lead) {
            const auto channel = static_cast<ECGChannelNames>(lead);
            array.setMarkArray(source, channel, ECGLocalMarks::R, rMarks);
            array.setNumR(source, channel, beats);
            ECGComplexLocalMap::mapped_type complexes;
            for (int b = 0; b < beats; ++b) {
                ECGComplexLocalParameters complex;
                for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
                    complex.setParameter(static_cast<ECGComplexLocalParameterTypes>(t), t * 3.125 + b);
                complexes.append(complex);
            }
            for (int b = 0; b < beats; ++b)
                parameters.insertComplex(source, channel, b, complexes.at(b));
        }
        for (int b = 0; b < beats; ++b) {
            ECGComplexGlobalParameters complex;
            complex.setParameter(ECGComplexGlobalParameterTypes::GRR, 800.0);
            parameters.insertComplex(source, b, complex);
        }
    }
    ECGDocument document;
    document.setSampleArray(array);
    document.setComplexParameters(parameters);
    document.setIdentCode(QStringLiteral("C021234567-000001"));
    return document;
}

const ECGDocument& record()
{
    static const ECGDocument document = tenMinuteRecord();
    return document;
}

void BM_NelvoSerializeTenMinutes(benchmark::State& state)
{
    const QtMessageHandler previous = qInstallMessageHandler(bench::quietMessages);
    NelvoFileFormat format;
    const ECGDocument& document = record();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = format.SerializeDocument(document);
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_NelvoSerializeTenMinutes)->Unit(benchmark::kMillisecond);

void BM_NelvoDeserializeTenMinutes(benchmark::State& state)
{
    const QtMessageHandler previous = qInstallMessageHandler(bench::quietMessages);
    NelvoFileFormat format;
    const QByteArray data = format.SerializeDocument(record());
    for (auto _ : state) {
        const ECGDocument document = format.DeserializeDocument(data);
        benchmark::DoNotOptimize(document.sampleArray().numECGSamples());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_NelvoDeserializeTenMinutes)->Unit(benchmark::kMillisecond);

// The floor for both: one plain copy of the same file's bytes.
void BM_MemcpyTenMinuteFile(benchmark::State& state)
{
    const QtMessageHandler previous = qInstallMessageHandler(bench::quietMessages);
    NelvoFileFormat format;
    const QByteArray data = format.SerializeDocument(record());
    QByteArray copy(data.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(copy.data(), data.constData(), static_cast<std::size_t>(data.size()));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_MemcpyTenMinuteFile)->Unit(benchmark::kMillisecond);

// Minor page faults of the process so far.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Writing and reading the same record in turn, each timed on its own, so
// that both are measured under the same conditions of one run; with the page
// faults of each.
void BM_NelvoReadAndWriteTenMinutes(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QtMessageHandler previous = qInstallMessageHandler(bench::quietMessages);
    NelvoFileFormat format;
    const ECGDocument& document = record();
    // One round first, so that the rounds measured find the allocator as a
    // running program has it.
    {
        const ECGDocument first = format.DeserializeDocument(format.SerializeDocument(document));
        benchmark::DoNotOptimize(first.sampleArray().numECGSamples());
    }
    double writeSeconds = 0.0;
    double readSeconds = 0.0;
    long writeFaults = 0;
    long readFaults = 0;
    for (auto _ : state) {
        const long faultsBefore = minorFaults();
        const Clock::time_point start = Clock::now();
        const QByteArray data = format.SerializeDocument(document);
        const Clock::time_point written = Clock::now();
        const long faultsWritten = minorFaults();
        const ECGDocument read = format.DeserializeDocument(data);
        const Clock::time_point done = Clock::now();
        writeFaults += faultsWritten - faultsBefore;
        readFaults += minorFaults() - faultsWritten;
        benchmark::DoNotOptimize(read.sampleArray().numECGSamples());
        if (read.sampleArray().numECGSamples() != document.sampleArray().numECGSamples()) {
            state.SkipWithError("the record read back is not the record written");
            break;
        }
        writeSeconds += std::chrono::duration<double>(written - start).count();
        readSeconds += std::chrono::duration<double>(done - written).count();
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["write_ms"] = writeSeconds * 1000.0 / iterations;
    state.counters["read_ms"] = readSeconds * 1000.0 / iterations;
    state.counters["read_per_write"] = writeSeconds > 0.0 ? readSeconds / writeSeconds : 0.0;
    state.counters["write_faults"] = static_cast<double>(writeFaults) / iterations;
    state.counters["read_faults"] = static_cast<double>(readFaults) / iterations;
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_NelvoReadAndWriteTenMinutes)->Unit(benchmark::kMillisecond);

// The largest record: twelve leads of 8,000,000 samples at 500 Hz with
// respiration and hardware beat marks, as the file bytes.
QByteArray largestRecordFile()
{
    constexpr int sampleCount = 8000000;
    RecordedSampleArray array(LeadSystemConversion(ECGLeadSystems::Standard, true),
                              bench::syntheticSamples(sampleCount, true), 500, 8);
    ECGDocument document;
    document.setSampleArray(array);
    array = RecordedSampleArray();
    return NelvoFileFormat().SerializeDocument(document);
}

// A value of /proc/self/status in MiB (VmRSS, VmHWM), -1 when unknown.
double statusMiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1.0;
}

// Starts the process's peak resident size (VmHWM) again from what it holds now.
bool resetResidentPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Reading the largest record: peak_MiB is the most the read held at once in
// allocated blocks above the file's bytes (which are held before it starts),
// record_MiB what the record read holds when the read returns, and
// peak_resident_MiB the same peak as resident memory.
void BM_NelvoReadLargestRecord(benchmark::State& state)
{
    if (!bench::AllocationCounter::available()) {
        state.SkipWithError("the allocator of this build cannot be counted");
        return;
    }
    const QtMessageHandler previous = qInstallMessageHandler(bench::quietMessages);
    NelvoFileFormat format;
    const QByteArray data = largestRecordFile();
    if (data.isEmpty()) {
        state.SkipWithError("the largest record could not be written");
        qInstallMessageHandler(previous);
        return;
    }
    bench::AllocationCounter counter;
    qint64 peak = 0;
    qint64 held = 0;
    double residentPeak = -1.0;
    for (auto _ : state) {
        const bool resident = resetResidentPeak();
        const double residentBefore = statusMiB("VmRSS");
        counter.start();
        {
            const ECGDocument document = format.DeserializeDocument(data);
            held = counter.held();
            if (document.sampleArray().numECGSamples() != 8000000) {
                counter.stop();
                state.SkipWithError("the largest record did not read whole");
                break;
            }
        }
        counter.stop();
        peak = std::max(peak, counter.peak());
        if (resident && residentBefore >= 0.0)
            residentPeak = std::max(residentPeak, statusMiB("VmHWM") - residentBefore);
    }
    constexpr double MiB = 1024.0 * 1024.0;
    state.counters["file_MiB"] = static_cast<double>(data.size()) / MiB;
    state.counters["peak_MiB"] = static_cast<double>(peak) / MiB;
    state.counters["record_MiB"] = static_cast<double>(held) / MiB;
    state.counters["peak_resident_MiB"] = residentPeak;
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_NelvoReadLargestRecord)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
