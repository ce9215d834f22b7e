// The live sample path of the twelve-channel devices: one second of 12-lead
// signal at 1000 Hz (125 sample packets) through the receive buffer, the
// frame decoder and the sample packet reader, then also through the
// sampling device (packet order, and the samples written one by one).
#include "devices/devicesamplingresponse.h"
#include "devices/packet/ffprotocol.h"
#include "devices/packet/ffreceivebuffer.h"
#include "devices/packet/quonixdevice.h"
#include "devices/packet/vrastcommandconverter.h"
#include "devices/packet/vrastpacketconnection.h"
#include "settings/environmentsettingssource.h"
#include "settings/usersettingsmanager.h"
#include "settings/vieweraccountmanager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Measures how fast one second of encoded sample packets is taken apart again, first by the
// receive buffer and packet parser alone, then by a whole device object. One frame list is built
// once and shared by the benchmarks, so encoding stays outside the timed loops. The bare
// benchmarks append bytes and count samples through drain. The device benchmarks feed a connection
// that signals the device, and count what the sampling response emits. An iteration has to count
// 1000 samples, 125 packets of 8, or the benchmark reports an error.
constexpr int PacketsPerSecond = 125;

// The frames of one second of synthetic ECG. Values swing around zero, so
// the frames hold many FF bytes (negative values) to replace and restore.
const QList<QByteArray>& secondOfFrames()
{
    // Built on the first call and returned by reference afterwards. Callers fetch it before their
    // timed loop, so the encoding is not measured.
    static const QList<QByteArray> frames = [] {
        QList<QByteArray> result;
        for (int p = 0; p < PacketsPerSecond; ++p) {
            QList<RecordedSample> samples;
            for (int k = 0; k < VrastCommandConverter::SamplesPerPacket; ++k) {
                // The sample number runs on across packets, so the waves have no jump at a packet
                // border: with 8 samples per packet, p = 2 and k = 3 give n = 19.
                const int n = p * VrastCommandConverter::SamplesPerPacket + k;
                RecordedSample sample;
                for (int channel = 1; channel <= 12; ++channel) {
                    // n / 1000 is the time in seconds, so channel 1 swings at 1.1 Hz and channel
                    // 12 at 2.2 Hz, and no two channels carry the same wave.
                    const double wave = std::sin(2.0 * M_PI * n * (1.0 + 0.1 * channel) / 1000.0);
                    // Every seventh sample is lowered by one. At n = 0 the sine is 0 and the value
                    // becomes -1, which is FF FF as a 16-bit number.
                    sample.ecgSample.setValue(static_cast<ECGChannelNames>(channel),
                        static_cast<short>(std::lround(900.0 * wave - (n % 7 == 0 ? 1 : 0))));
                }
                for (int wire = 0; wire < ECGCableFlags::WireCount; ++wire) {
                    sample.cableFlags.setAttached(wire, true);
                }
                samples.append(sample);
            }
            result.append(FFprotocol::encode(VrastCommandConverter::createSampleDataPacket(
                VrastSampleDataPacket(static_cast<quint32>(p + 1), false, 80, true, false, true,
                    false, 72, samples))));
        }
        return result;
    }();
    return frames;
}

// Reads until no complete packet is left and returns the number of samples found. The result is 0
// when the bytes so far complete no frame; the rest of that frame comes with a later append.
int drain(FFReceiveBuffer& buffer)
{
    int samples = 0;
    QByteArray payload;
    while (buffer.readPacket(payload)) {
        const VrastSampleDataPacket packet = VrastCommandConverter::parseSampleDataPacket(payload);
        samples += packet.samples().size();
    }
    return samples;
}

// Serial transport: the stream arrives in 64-byte reads.
void BM_PacketStreamSecondIn64ByteChunks(benchmark::State& state)
{
    QByteArray stream;
    for (const QByteArray& frame : secondOfFrames()) {
        stream += frame;
    }
    QList<QByteArray> chunks;
    // mid() stops at the end of the stream, so the last chunk may be shorter and no byte is
    // dropped: 150 bytes would give 64, 64 and 22.
    for (int at = 0; at < stream.size(); at += 64) {
        chunks.append(stream.mid(at, 64));
    }
    for (auto _ : state) {
        // A new buffer for each iteration keeps leftover bytes of one run out of the next.
        FFReceiveBuffer buffer;
        int samples = 0;
        for (const QByteArray& chunk : qAsConst(chunks)) {
            buffer.append(chunk);
            samples += drain(buffer);
        }
        // Without this check a decoder that drops packets would simply look faster.
        if (samples != 1000) {
            state.SkipWithError("samples lost");
        }
        benchmark::DoNotOptimize(samples);
    }
    state.SetLabel("one iteration = one second of signal");
}
BENCHMARK(BM_PacketStreamSecondIn64ByteChunks)->Unit(benchmark::kMicrosecond);

// UDP transport: one frame per datagram.
void BM_PacketStreamSecondAsDatagrams(benchmark::State& state)
{
    const QList<QByteArray>& frames = secondOfFrames();
    for (auto _ : state) {
        FFReceiveBuffer buffer;
        int samples = 0;
        for (const QByteArray& frame : frames) {
            buffer.append(frame);
            samples += drain(buffer);
        }
        if (samples != 1000) {
            state.SkipWithError("samples lost");
        }
        benchmark::DoNotOptimize(samples);
    }
    state.SetLabel("one iteration = one second of signal");
}
BENCHMARK(BM_PacketStreamSecondAsDatagrams)->Unit(benchmark::kMicrosecond);

} // namespace

// The same second through the sampling device: dispatch, packet order and
// the samples written to the sampling response one by one.
namespace {

// A connection that is always open and gets its bytes from feed() instead of a port or socket.
// Reads go to the same kind of receive buffer as in the benchmarks above.
class StreamConnection : public VrastPacketConnection
{
public:
    bool isOpen() const override { return true; }
    bool hasPackets() const override { return m_buffer.hasPackets(); }
    bool readPacket(QByteArray& out) override { return m_buffer.readPacket(out); }
    void feed(const QByteArray& bytes)
    {
        // The bytes go in before the signal, so a directly connected receiver already finds the
        // packet when it reads.
        m_buffer.append(bytes);
        emit packetReceived();
    }

private:
    FFReceiveBuffer m_buffer;
};

// Gives the settings manager a default-constructed account, so the benchmark needs no login.
class BenchAccounts : public ViewerAccountManager
{
public:
    ViewerUserAccount currentAccount() const override { return ViewerUserAccount(); }
};

void runThroughDevice(benchmark::State& state, bool swapPairs)
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps referring to argc and argv, so they are static like the
        // application itself. The check above lets both device benchmarks use one instance.
        static int argc = 1;
        static char name[] = "ecg_bench";
        static char* argv[] = { name, nullptr };
        static QCoreApplication app(argc, argv);
    }
    // The order of these locals matters: they are destroyed in reverse, so the device goes before
    // the settings it points to, and the settings before the accounts and the folder.
    QTemporaryDir dir;
    EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
    BenchAccounts accounts;
    UserSettingsManager settings(&accounts);
    auto* connection = new StreamConnection;
    QuonixDevice device(VrastState(), connection, QuonixHWConfType::Lan, nullptr, &settings);

    // The copy shares its data with the static list until a swap detaches it, so the reordering
    // does not reach the other benchmarks.
    QList<QByteArray> frames = secondOfFrames();
    if (swapPairs) {
        // Every tenth packet comes after the one behind it.
        for (int i = 10; i + 1 < frames.size(); i += 10) {
            // For i = 10 the packets numbered 11 and 12 change places, so 12 arrives first. The
            // loop bound keeps i + 1 inside the list.
            frames.swapItemsAt(i, i + 1);
        }
    }
    for (auto _ : state) {
        DeviceSamplingResponse response;
        int samples = 0;
        QObject::connect(&response, &DeviceSamplingResponse::sampleReceived,
            [&samples](RecordedSample) { ++samples; });
        // The slot is found by its name at run time and runs at once, before the first frame is
        // fed. After a rename this still compiles, and the fault shows only as lost samples.
        QMetaObject::invokeMethod(&device, "doStartSampling", Qt::DirectConnection,
            Q_ARG(DeviceSamplingResponse*, &response));
        // qAsConst keeps the loop from detaching the list, which would copy it inside the timed
        // part.
        for (const QByteArray& frame : qAsConst(frames)) {
            connection->feed(frame);
        }
        // Sampling stops while the response still exists. No event loop runs here, so the count
        // relies on the samples being emitted during feed() or this call.
        QMetaObject::invokeMethod(&device, "doStopSampling", Qt::DirectConnection);
        if (samples != 1000) {
            state.SkipWithError("samples lost");
        }
        benchmark::DoNotOptimize(samples);
    }
    state.SetLabel("one iteration = one second of signal");
}

void BM_PacketStreamSecondThroughTheSamplingDevice(benchmark::State& state)
{
    runThroughDevice(state, false);
}
BENCHMARK(BM_PacketStreamSecondThroughTheSamplingDevice)->Unit(benchmark::kMicrosecond);

void BM_PacketStreamSecondThroughTheSamplingDeviceReordered(benchmark::State& state)
{
    runThroughDevice(state, true);
}
BENCHMARK(BM_PacketStreamSecondThroughTheSamplingDeviceReordered)->Unit(benchmark::kMicrosecond);

} // namespace
