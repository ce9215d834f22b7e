#include "devices/devicesamplingresponse.h"

#include <QDebug>
#include <QMutexLocker>

#include <utility>

DeviceSamplingResponse::DeviceSamplingResponse(QObject* parent)
    : DeviceResponseBase(parent)
{ }

void DeviceSamplingResponse::writeSample(RecordedSample newSample)
{
    qint64 number = 0;
    {
        QMutexLocker lock(&m_earlyMutex);
        number = m_written++;
        if (!m_connected && m_early.size() < EarlyLimit)
            m_early.append(newSample);
    }
    emit numberedSampleReceived(number, newSample);
    emit sampleReceived(newSample);
}

QMetaObject::Connection DeviceSamplingResponse::connectSamples(
    QObject* receiver, std::function<void(const RecordedSample&)> handler)
{
    QMutexLocker lock(&m_earlyMutex);
    // Samples numbered from `first` on are written after the lock is let go,
    // so they go out through this connection; earlier ones are the kept ones
    // (an earlier one that goes out now is left to them).
    const qint64 first = m_written;
    const QMetaObject::Connection connection = connect(this, &DeviceSamplingResponse::numberedSampleReceived, receiver,
        [handler, first](qint64 number, const RecordedSample& sample) {
            if (number >= first)
                handler(sample);
        },
        Qt::QueuedConnection);
    QVector<RecordedSample> early = std::exchange(m_early, {});
    if (!m_connected && first > early.size()) {
        qDebug().noquote().nospace() << "sampling response: " << first - early.size()
                                     << " samples went out before anyone listened";
    }
    m_connected = true;
    // Posted while the lock is held: ahead of every sample from `first` on.
    QMetaObject::invokeMethod(
        receiver,
        [handler, connection, early = std::move(early)] {
            for (const RecordedSample& sample : early) {
                if (!connection)
                    return;
                handler(sample);
            }
        },
        Qt::QueuedConnection);
    return connection;
}
