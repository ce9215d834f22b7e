/*
 * Makes repeatable ECG input for benchmarks and helps run them under Qt. The samples come from
 * plain sines, so equal arguments give equal records, and the wait keeps the calling thread's
 * events flowing.
 */
#include "syntheticrecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>

namespace bench {

std::vector<RecordedSample> syntheticSamples(int sampleCount, bool withResp)
{
    std::vector<RecordedSample> samples(static_cast<std::size_t>(sampleCount));
    for (int i = 0; i < sampleCount; ++i) {
        RecordedSample& sample = samples[static_cast<std::size_t>(i)];
        const double phase = 2.0 * M_PI * (i % 400) / 400.0;
        // Adding raw to the phase shifts each channel by one radian and raw * 10 lifts it, so no
        // two channels are equal.
        for (int raw = 1; raw <= 12; ++raw)
            sample.ecgSample.setValue(static_cast<ECGChannelNames>(raw),
                static_cast<short>(800.0 * std::sin(phase + raw) + raw * 10));
        if (i % 400 == 100)
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        if (withResp && i % 8 == 0)
            sample.rheoSample.SetValue(static_cast<int>(5000.0 * std::sin(i / 2000.0)));
    }
    return samples;
}

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    // Asked once more, so a condition met during the last pass still counts after the time is up.
    return done();
}

} // namespace bench
