// The live sample path of the older serial devices: frames decoded per
// second when the line delivers chunks of one frame, of 20 frames and of
// 1 MiB (and of 100 bytes, which leave part of a frame for the next
// chunk). The time per frame should not grow with the chunk.
#include "devices/legacyframedecoder.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

QByteArray frameStream(int bytes)
{
    QByteArray stream;
    stream.reserve(bytes + 24);
    int i = 0;
    while (stream.size() < bytes) {
        char frame[24] = {};
        frame[0] = static_cast<char>(0xF0);
        frame[1] = 0x0F;
        frame[6] = static_cast<char>(i % 800 == 0);
        for (int k = 8; k < 24; k += 2) {
            const int value = (i * 37 + k * 11) % 4000 - 2000;
            frame[k] = static_cast<char>(value & 0xFF);
            frame[k + 1] = static_cast<char>((value >> 8) & 0xFF);
        }
        stream.append(frame, 24);
        ++i;
    }
    return stream;
}

void BM_LegacyFrameDecoder(benchmark::State& state)
{
    const int chunk = static_cast<int>(state.range(0));
    // 1 MiB of frames, fed in chunks of the given size.
    const QByteArray stream = frameStream(1 << 20);
    qint64 frames = 0;
    qint64 checksum = 0;
    for (auto _ : state) {
        LegacyFrameDecoder decoder(1.6125);
        const LegacyFrameDecoder::Sink sink = [&](const RecordedSample& sample, quint8) {
            ++frames;
            checksum += sample.ecgSample[ECGChannelNames::II];
        };
        for (int pos = 0; pos < stream.size(); pos += chunk)
            decoder.write(stream.constData() + pos, qMin(chunk, stream.size() - pos), sink);
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(frames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(frames),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LegacyFrameDecoder)->Arg(24)->Arg(100)->Arg(480)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
