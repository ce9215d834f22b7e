#pragma once

#include "devices/devicesamplingresponse.h"
#include "devices/legacyframedecoder.h"

#include <QByteArray>

// The sampling response of the older serial devices: the device hands it
// every chunk read from the line; it decodes the 24-byte frames into samples
// (sampleReceived) and passes on the heart-rate bytes (hrReceived, before the
// sample that carried it). finishSampling() asks the stream to stop.
class LegacySamplingResponseContext : public DeviceSamplingResponse
{
    Q_OBJECT
public:
    // The single-channel device scales by 1.6125, the three-channel one by 1.9.
    explicit LegacySamplingResponseContext(double scale, QObject* parent = nullptr);

    // Appends the bytes and decodes every complete frame; true if this call
    // decoded at least one.
    bool writeData(const QByteArray& bytes);
    bool isFinished() const;
    // Bytes held: the start of a frame still incomplete.
    QByteArray data() const;
    int dataLength() const;
    double scale() const { return m_decoder.scale(); }

public slots:
    // The first call sets the finished flag and emits finish(); later calls
    // do nothing.
    void finishSampling();

signals:
    void finish();
    void hrReceived(unsigned char hr);

private:
    bool m_finished = false;
    LegacyFrameDecoder m_decoder;
};

Q_DECLARE_METATYPE(LegacySamplingResponseContext*)
