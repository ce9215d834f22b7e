#pragma once

#include "devices/deviceresponsebase.h"
#include "model/recordedsample.h"

#include <QMetaObject>
#include <QMutex>
#include <QVector>

#include <functional>

// The live sample stream of a device. Every sample goes out through
// sampleReceived while sampling runs; the response completes when the device
// has stopped sampling and fails when sampling broke off. Samples written
// after the response settled still go out.
//
// The device starts sampling in its own thread as soon as it has handed the
// response out, so the first samples may go out before the caller has
// connected. connectSamples() closes that gap: until its first call the
// response keeps the first EarlyLimit samples it sends, and the call hands
// them to its handler ahead of everything that follows.
class DeviceSamplingResponse : public DeviceResponseBase
{
    Q_OBJECT
public:
    // Samples kept for a late connectSamples(): a few seconds of any device.
    static constexpr int EarlyLimit = 4096;

    explicit DeviceSamplingResponse(QObject* parent = nullptr);

    // Calls `handler` in the receiver's thread, queued, with the samples of
    // the response once each and in order: on the first call those written
    // before it (as far as they were kept; a line is logged for any that were
    // not), then every sample written after the call. Disconnecting the
    // returned connection stops both.
    QMetaObject::Connection connectSamples(QObject* receiver, std::function<void(const RecordedSample&)> handler);

public slots:
    void writeSample(RecordedSample newSample);

signals:
    void sampleReceived(RecordedSample sample);
    // The same sample with its number in the stream (0 for the first).
    void numberedSampleReceived(qint64 number, RecordedSample sample);

private:
    QMutex m_earlyMutex;
    // Samples written so far; the numbers given out.
    qint64 m_written = 0;
    bool m_connected = false;
    QVector<RecordedSample> m_early;
};

Q_DECLARE_METATYPE(DeviceSamplingResponse*)
