#pragma once

#include "devices/deviceresponsebase.h"
#include "model/recordedsample.h"

// The live sample stream of a device. Every sample goes out through
// sampleReceived while sampling runs; the response completes when the device
// has stopped sampling and fails when sampling broke off. Samples written
// after the response settled still go out.
class DeviceSamplingResponse : public DeviceResponseBase
{
    Q_OBJECT
public:
    explicit DeviceSamplingResponse(QObject* parent = nullptr);

public slots:
    void writeSample(RecordedSample newSample);

signals:
    void sampleReceived(RecordedSample sample);
};

Q_DECLARE_METATYPE(DeviceSamplingResponse*)
