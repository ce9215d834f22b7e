// The live path of the single-channel serial device: 48,000 frames (60 s at
// the device's 800 frames per second, and the same frames ten times faster)
// from the simulated device on a pseudo-terminal, through ZelkDevice in its
// own thread, to a receiver in the main thread. Reports frames per second
// and the largest delay of a sample behind its frame's time on the line.
#include "devices/devicemetatypes.h"
#include "devices/devicesamplingresponse.h"
#include "devices/zelkdevice.h"
#include "files/devicecontainerprovider.h"

#include "support/legacydevicesimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>

namespace {

constexpr int FrameCount = 48000;

void BM_LegacySerialDeviceStream(benchmark::State& state)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ecg_bench";
        static char* argv[] = { name, nullptr };
        static QCoreApplication app(argc, argv);
    }
    registerDeviceMetaTypes();
    const int rate = static_cast<int>(state.range(0));
    // Each frame carries its number: channel A the low part, B the high.
    std::vector<QByteArray> frames;
    for (int i = 0; i < FrameCount; ++i) {
        LegacyDeviceSimulator::FrameFields fields;
        fields.a = static_cast<qint16>(i % 20000);
        fields.b = static_cast<qint16>(i / 20000);
        frames.push_back(LegacyDeviceSimulator::makeFrame(fields));
    }
    for (auto _ : state) {
        LegacyDeviceSimulator peer(LegacyDeviceSimulator::Variant::SingleChannel);
        if (!peer.start()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        peer.setFrames(frames);
        peer.setFrameRate(rate);
        DeviceContainerProvider registry;
        QThread deviceThread;
        auto* port = new QSerialPort(peer.portName());
        port->setBaudRate(230400);
        auto* device = new ZelkDevice(port, &registry);
        device->moveToThread(&deviceThread);
        QObject::connect(&deviceThread, &QThread::finished, device, &QObject::deleteLater);
        deviceThread.start();
        std::atomic<bool> opened { false };
        QObject::connect(device, &CompoundDevice::deviceConnected, [&] { opened = true; });
        device->openDevice();
        QElapsedTimer clock;
        clock.start();
        while (!opened && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        int received = 0;
        double worstDelayMs = 0;
        qint64 firstAt = -1;
        int firstIndex = 0;
        QElapsedTimer line;
        line.start();
        DeviceSamplingResponse* response = device->startSampling();
        QObject::connect(response, &DeviceSamplingResponse::sampleReceived, [&](RecordedSample s) {
            if (received >= FrameCount)
                return; // the peer starts its frames over
            const qint64 now = line.nsecsElapsed();
            const int a = static_cast<int>(std::lround(s.ecgSample[ECGChannelNames::III] / 1.6125));
            const int b = static_cast<int>(std::lround(s.ecgSample[ECGChannelNames::II] / 1.6125));
            const int index = a + 20000 * b;
            if (firstAt < 0) {
                firstAt = now;
                firstIndex = index;
            }
            const double due = firstAt + (index - firstIndex) * 1e9 / rate;
            worstDelayMs = std::max(worstDelayMs, (now - due) / 1e6);
            ++received;
        });
        const qint64 limitMs = static_cast<qint64>(FrameCount) * 1000 / rate + 5000;
        while (peer.framesSent() < FrameCount && line.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = line.nsecsElapsed() / 1e9;
        device->stopSampling();
        QElapsedTimer settle;
        settle.start();
        while (!response->isComplete() && settle.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QMetaObject::invokeMethod(device, "doCloseDevice", Qt::BlockingQueuedConnection);
        deviceThread.quit();
        deviceThread.wait();
        delete response;
        state.counters["frames_received"] = received;
        state.counters["frames_per_s"] = received / seconds;
        state.counters["largest_delay_ms"] = worstDelayMs;
    }
}

BENCHMARK(BM_LegacySerialDeviceStream)
    ->Arg(800)
    ->Arg(8000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
