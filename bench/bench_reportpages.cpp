// Report pages into a PDF: one 1x12 lead page of a 500 Hz twelve-lead
// record, and the typical-cycle page of a 5-minute record.

#include "syntheticrecord.h"

#include "model/leadsystemconversion.h"
#include "reports/drawhelpers.h"
#include "reports/ecgmetadata.h"
#include "reports/packetbuffer.h"
#include "settings/fontsource.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Print frames of the synthetic record: the twelve leads in microvolts, a
// QRS mark on every hardware beat mark.
std::unique_ptr<PacketBuffer> printFrames(int seconds)
{
    // Sized at the record's 500 samples a second, so six seconds ask for 3000 samples and five
    // minutes for 150,000.
    const std::vector<RecordedSample> samples = bench::syntheticSamples(seconds * 500, false);
    auto buffer = std::make_unique<PacketBuffer>(samples.size());
    for (const RecordedSample& sample : samples) {
        UBPpacket frame;
        // Lead numbers start at 1 and channels at 0, hence the shift: channel 0 takes lead 1.
        for (int c = 0; c < UBPpacket::ChannelCount; ++c)
            frame.channels[c] = sample.ecgSample[static_cast<ECGChannelNames>(c + 1)];
        frame.qrs = sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat);
        buffer->addPacket(frame);
    }
    return buffer;
}

// The writer keeps a pointer to the buffer without owning it, so the buffer must be open and
// outlive the writer.
std::unique_ptr<QPdfWriter> writerInto(QBuffer& bytes)
{
    auto writer = std::make_unique<QPdfWriter>(&bytes);
    // Set before a painter begins on the writer, because a layout changed later would miss the
    // first page.
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
    writer->setResolution(96);
    return writer;
}

// The font lives in a process-wide object, so each benchmark sets it again and can be run alone
// through a filter.
void useReportFont()
{
    FontSource::instance()->setDefaultPDFFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12));
}

void BM_LeadPagePdf(benchmark::State& state)
{
    useReportFont();
    qInstallMessageHandler(bench::quietMessages);
    // Made outside the timed loop, so only the drawing and PDF writing are measured.
    const auto frames = printFrames(6);
    const ECGMetaData meta;
    const LeadSystemConversion twelve(ECGLeadSystems::Standard, false);
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        {
            // This inner block ends the painter first and then the writer. Ending the painter
            // finishes the PDF, so the size is read only after the block.
            auto writer = writerInto(pdf);
            QPainter painter(writer.get());
            DrawHelpers::initPainter(painter);
            // A4 is 210 mm wide and the margins take 20, which leaves 190. The plot is then 172
            // wide and the grid 182, both ending at 190.
            const int width = painter.device()->widthMM();
            const QRect plot(18, 30, width - 18, 240);
            const QRect grid(8, 30, width - 8, 240);
            // Whole seconds at 25 mm each: 172 / 25 gives 6, the length of the record made above.
            // That is 3000 samples, at 500.0 * 6 / 172, about 17.4 samples per millimetre. A wider
            // page could ask for more seconds than the frames hold.
            const int seconds = plot.width() / 25;
            int page = 1;
            DrawHelpers::drawPlotAllPages(painter, *writer, page, 1, 500.0 * seconds / plot.width(), 500 * seconds,
                                          seconds, grid, plot, meta, frames.get(), 0, 500 * seconds,
                                          DrawPlots::DrawMode::Mode1x12, 0, false, twelve, 500);
        }
        bytes += pdf.size();
    }
    // A null handler brings back Qt's default one, not a handler installed earlier.
    qInstallMessageHandler(nullptr);
    state.counters["pdf_bytes"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}
BENCHMARK(BM_LeadPagePdf)->Unit(benchmark::kMillisecond);

void BM_CyclePagePdf(benchmark::State& state)
{
    useReportFont();
    qInstallMessageHandler(bench::quietMessages);
    const auto frames = printFrames(300);
    const ECGMetaData meta;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        {
            auto writer = writerInto(pdf);
            QPainter painter(writer.get());
            DrawHelpers::initPainter(painter);
            // The whole five-minute buffer is handed over, from frame 0 to its count, on every
            // round.
            DrawHelpers::drawCardioCyclesPage(painter, QRect(0, 30, painter.device()->widthMM(), 240), meta, 400,
                                              frames.get(), 0, frames->getCount(), 500);
        }
        benchmark::DoNotOptimize(pdf.data().constData());
    }
    qInstallMessageHandler(nullptr);
}
BENCHMARK(BM_CyclePagePdf)->Unit(benchmark::kMillisecond);

} // namespace
