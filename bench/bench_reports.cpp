// The DICOM export of a 10-second and a 10-minute twelve-lead record at
// 500 Hz, and filling a print frame buffer from the 10-minute record.

#include "model/ecgdocument.h"
#include "reports/dicomecg.h"
#include "reports/packetbuffer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Builds the same samples for a given length on every call, so runs can be compared.
ECGDocument record(int seconds)
{
    constexpr int frequency = 500;
    const int count = seconds * frequency;
    QVector<RecordedSample> samples(count);
    for (int i = 0; i < count; ++i) {
        RecordedSample& sample = samples[i];
        // One period lasts 400 samples, or 0.8 s at 500 Hz, which makes 75 beats a minute.
        const double phase = 2.0 * M_PI * (i % 400) / 400.0;
        // Adding the lead number shifts each lead by one radian, so the twelve curves differ. The
        // peak of 800 fits a short.
        for (int raw = 1; raw <= 12; ++raw)
            sample.ecgSample.setValue(static_cast<ECGChannelNames>(raw),
                                      static_cast<short>(800.0 * std::sin(phase + raw)));
        // Marks fall on samples 100, 500, 900 and so on, 13 of them in a ten-second record.
        if (i % 400 == 100)
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        // Every eighth sample gets a value and the others keep their default. The same 8 is passed
        // to the sample array below.
        if (i % 8 == 0)
            sample.rheoSample.SetValue(i);
    }
    ECGDocument document;
    document.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, frequency, 8));
    return document;
}

// Loads the document once before the loop, so only building the contents is timed.
void BM_DicomContents(benchmark::State& state)
{
    const ECGDocument document = record(static_cast<int>(state.range(0)));
    DicomEcg dicom;
    dicom.loadFromFile(document);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray contents = dicom.getContents();
        bytes += contents.size();
        benchmark::DoNotOptimize(contents.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DicomContents)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond);

// Constructs and loads a new exporter every round, so the gap to BM_DicomContents shows roughly
// what loading costs.
void BM_DicomLoadAndContents(benchmark::State& state)
{
    const ECGDocument document = record(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DicomEcg dicom;
        dicom.loadFromFile(document);
        // The temporary byte array lives until the end of this statement, so the pointer is valid
        // during the call.
        benchmark::DoNotOptimize(dicom.getContents().constData());
    }
}
BENCHMARK(BM_DicomLoadAndContents)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_PacketBufferFill(benchmark::State& state)
{
    const ECGDocument document = record(600);
    const QVector<RecordedSample>& samples = document.constSampleArray().samples();
    for (auto _ : state) {
        // A new buffer each round puts its construction and destruction inside the measured time,
        // along with the 300,000 additions.
        PacketBuffer buffer(static_cast<unsigned long>(samples.size()));
        for (const RecordedSample& sample : samples) {
            UBPpacket frame;
            for (int raw = 1; raw <= UBPpacket::ChannelCount; ++raw)
                frame.channels[raw - 1] = sample.ecgSample[static_cast<ECGChannelNames>(raw)];
            frame.resp = sample.rheoSample.value();
            frame.qrs = sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat);
            // Read like the beat mark although record() sets no pacemaker marks, so the cost of
            // the lookup is counted.
            frame.pacemaker = sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWPacemaker);
            buffer.addPacket(frame);
        }
        benchmark::DoNotOptimize(buffer.getHead());
    }
    state.counters["sizeof(UBPpacket)"] = sizeof(UBPpacket);
    // Counts samples, not rounds, so the reported rate is frames per second.
    state.SetItemsProcessed(state.iterations() * samples.size());
}
BENCHMARK(BM_PacketBufferFill)->Unit(benchmark::kMillisecond);

} // namespace
