// The live twelve-channel chart: one second of a 500 Hz twelve-lead stream
// at 25 mm/s, drawn in ten ticks, each followed by rendering the chart view
// offscreen (1200 x 560). Process CPU time per second of stream.

#include "syntheticrecord.h"

#include "reports/drawplots.h"
#include "reports/packetbuffer.h"
#include "reports/quonecgsettings.h"
#include "reports/quonleadsettings.h"
#include "reports/quonsettings.h"

#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_LiveChartSecondOfStream(benchmark::State& state)
{
    QTemporaryDir dir;
    QuonSettings file(dir.filePath(QStringLiteral("quonix.ini")));
    QuonECGSettings ecg(&file);
    QuonLeadSettings lead(&file);
    ecg.speed = 25;
    DrawPlots plots(nullptr, &ecg, &lead);
    QtCharts::QChartView view;
    view.resize(1200, 560);
    plots.initChart(&view);
    if (state.range(0) == 2)
        view.setRenderHint(QPainter::Antialiasing, false);
    QImage image(1200, 560, QImage::Format_RGB32);

    // Ten seconds of frames, fed a tenth of a second per tick.
    const std::vector<RecordedSample> samples = bench::syntheticSamples(10 * 500, false);
    std::vector<UBPpacket> frames;
    frames.reserve(samples.size());
    for (const RecordedSample& sample : samples) {
        UBPpacket frame;
        for (int c = 0; c < UBPpacket::ChannelCount; ++c)
            frame.channels[c] = sample.ecgSample[static_cast<ECGChannelNames>(c + 1)];
        frame.qrs = sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat);
        frame.wireR = frame.wireL = frame.wireF = true;
        frame.wireC1 = frame.wireC2 = frame.wireC3 = frame.wireC4 = frame.wireC5 = frame.wireC6 = true;
        frames.push_back(frame);
    }

    PacketBuffer buffer(frames.size() * 4);
    std::size_t next = 0;
    double position = 0;
    unsigned x = 0;
    for (auto _ : state) {
        for (int tick = 0; tick < 10; ++tick) {
            for (int i = 0; i < 50; ++i) {
                buffer.addPacket(frames[next]);
                next = (next + 1) % frames.size();
            }
            if (buffer.isFull()) {
                state.PauseTiming();
                buffer.clean();
                position = 0;
                state.ResumeTiming();
            }
            plots.drawDataPoints(&buffer, position, x);
            if (state.range(0) != 0) {
                QPainter painter(&image);
                view.render(&painter);
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["sweep_x"] = x;
}
// Argument 1: each tick renders the view; 0: the points alone; 2: rendered
// without antialiasing, for comparison.
BENCHMARK(BM_LiveChartSecondOfStream)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
