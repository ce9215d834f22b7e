/*
 * Feeds line chunks to the frame decoder and turns decoded frames into signals; the finished flag
 * is only a mark for the stream's driver, and writeData goes on decoding after it is set.
 */
#include "devices/legacysamplingresponsecontext.h"

LegacySamplingResponseContext::LegacySamplingResponseContext(double scale, QObject* parent)
    : DeviceSamplingResponse(parent)
    , m_decoder(scale)
{ }

bool LegacySamplingResponseContext::writeData(const QByteArray& bytes)
{
    return m_decoder.write(bytes, [this](const RecordedSample& sample, quint8 heartRate) {
        // Zero means the frame carries no heart rate, so nothing is emitted.
        if (heartRate != 0)
            emit hrReceived(heartRate);
        writeSample(sample);
    });
}

bool LegacySamplingResponseContext::isFinished() const
{
    return m_finished;
}

QByteArray LegacySamplingResponseContext::data() const
{
    return m_decoder.pending();
}

int LegacySamplingResponseContext::dataLength() const
{
    return m_decoder.pending().size();
}

void LegacySamplingResponseContext::finishSampling()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finish();
}
