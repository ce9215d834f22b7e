#include "devices/devicesamplingresponse.h"

DeviceSamplingResponse::DeviceSamplingResponse(QObject* parent)
    : DeviceResponseBase(parent)
{ }

void DeviceSamplingResponse::writeSample(RecordedSample newSample)
{
    emit sampleReceived(newSample);
}
