#include "devices/abstractdevicescanner.h"

AbstractDeviceScanner::AbstractDeviceScanner(QObject* parent)
    : QObject(parent)
{ }

bool AbstractDeviceScanner::supports(DeviceConnectionType) const
{
    return false;
}

bool AbstractDeviceScanner::supports(AdvancedDeviceSearchOptions*) const
{
    return false;
}

void AbstractDeviceScanner::scanDevices()
{
    emit scanningStarted();
    emit scanningFinished();
}

void AbstractDeviceScanner::scanDevices(DeviceConnectionType)
{
    // The base overload, not an override a subclass may have.
    AbstractDeviceScanner::scanDevices();
}

void AbstractDeviceScanner::scanDevices(AdvancedDeviceSearchOptions*)
{
    // The base overload, not an override a subclass may have.
    AbstractDeviceScanner::scanDevices();
}

void AbstractDeviceScanner::stopScan() { }
