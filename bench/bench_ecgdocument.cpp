// Copying a whole record with its analysis results, and comparing two such
// records as the file self-test does.
#include "model/ecgdocument.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times three uses of one very large analysed document: copying it, reading one lead from it by
// reference, and comparing it with an equal copy. All three benchmarks take the same static
// document from largestDocument() before their timed loop, so whichever runs first pays for
// building it and no measured round includes that cost. They only read the shared document, so the
// order they run in does not change its contents.
constexpr int Samples = RecordedSampleArray::MaxSamples;
constexpr int BeatSpacing = 640; // 800 Hz, 75 beats per minute
// 8,000,000 / 640 gives 12,500 beats, which makes 25,000 global marks and 12,500 * 12 * 5 =
// 750,000 local marks.
constexpr int Beats = Samples / BeatSpacing;

// 8,000,000 samples with the marks, counts and complexes that an analysis of
// every beat in twelve leads gives; built once.
const ECGDocument& largestDocument()
{
    static const ECGDocument document = [] {
        std::vector<RecordedSample> samples(Samples);
        for (int i = 0; i < Samples; ++i) {
            // Channels are cast from 1 to 12. The values stay within -2000 to 1999, so they fit a
            // short: sample 1000 of channel 3 gets 3000 % 4000 - 2000 = 1000.
            for (int channel = 1; channel <= 12; ++channel)
                samples[static_cast<size_t>(i)].ecgSample[static_cast<ECGChannelNames>(channel)]
                    = static_cast<short>((i * channel) % 4000 - 2000);
        }
        ECGDocument doc;
        doc.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, 800, 8));

        QList<ECGGlobalMarkEntry> globals;
        QList<ECGLocalMarkEntry> locals;
        QList<double> qrs;
        for (int beat = 0; beat < Beats; ++beat) {
            const int at = beat * BeatSpacing;
            globals << ECGGlobalMarkEntry(at, ECGParameterSource::AUTO, ECGGlobalMarks::nQRS)
                    << ECGGlobalMarkEntry(at + 60, ECGParameterSource::AUTO, ECGGlobalMarks::eQRS);
            for (int lead = 1; lead <= 12; ++lead) {
                for (const ECGLocalMarks mark : {ECGLocalMarks::P, ECGLocalMarks::Q, ECGLocalMarks::R,
                                                 ECGLocalMarks::S, ECGLocalMarks::T}) {
                    // The enum's numeric value doubles as the offset from the beat's start, which
                    // keeps the marks of a beat close to its position.
                    locals << ECGLocalMarkEntry(at + static_cast<int>(mark), ECGParameterSource::AUTO,
                                                static_cast<ECGChannelNames>(lead), mark);
                }
            }
            // Cycles from 80 to 99 and back to 80 at beat 20. The list holds one value per beat,
            // matching the counts set below, and also serves as every lead's aR array.
            qrs << 80.0 + beat % 20;
        }
        doc.setGlobalMarkEntries(globals, true, true);
        doc.setLocalMarkEntries(locals, true, true);
        doc.setGlobalNumQRS(ECGParameterSource::AUTO, Beats);
        doc.setComplexParameterArray(ECGParameterSource::AUTO, ECGComplexGlobalParameterTypes::GdQRS, qrs);
        for (int lead = 1; lead <= 12; ++lead) {
            doc.setNumR(ECGParameterSource::AUTO, static_cast<ECGChannelNames>(lead), Beats);
            doc.setComplexParameterArray(ECGParameterSource::AUTO, static_cast<ECGChannelNames>(lead),
                                         ECGComplexLocalParameterTypes::aR, qrs);
        }
        doc.revertGlobalComlexesToAuto();
        doc.revertLocalComplexesToAuto();
        return doc;
    }();
    return document;
}

void BM_CopyDocument(benchmark::State& state)
{
    const ECGDocument& source = largestDocument();
    for (auto _ : state) {
        ECGDocument copy = source;
        // constData() hands out the pointer without detaching, so the check itself adds no deep
        // copy to the timing.
        benchmark::DoNotOptimize(copy.constSampleArray().samples().constData());
    }
}
BENCHMARK(BM_CopyDocument);

void BM_ReadDocumentByReference(benchmark::State& state)
{
    const ECGDocument& source = largestDocument();
    for (auto _ : state) {
        // Each round includes building the lead's vector, but no copy of the document.
        const std::vector<int> lead = source.constSampleArray().ReadLSChannel(ECGChannelNames::II);
        benchmark::DoNotOptimize(lead.data());
    }
}
BENCHMARK(BM_ReadDocumentByReference)->Unit(benchmark::kMillisecond);

void BM_CompareDocuments(benchmark::State& state)
{
    const ECGDocument& own = largestDocument();
    // Copied outside the loop, so only the comparison is timed; with equal contents, there is no
    // difference at which it could stop early.
    const ECGDocument other = own;
    for (auto _ : state) {
        const DocumentCheckResult result = own.checkCompare(other);
        benchmark::DoNotOptimize(result.isOK());
    }
}
BENCHMARK(BM_CompareDocuments)->Unit(benchmark::kMillisecond);

} // namespace
