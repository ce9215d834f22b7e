// Writing and reading a 10-minute twelve-lead record at 500 Hz (300,000
// samples with respiration, hardware beat marks and a set of analysis
// results) in the main record format.

#include "files/nelvofileformat.h"
#include "syntheticrecord.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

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

} // namespace
