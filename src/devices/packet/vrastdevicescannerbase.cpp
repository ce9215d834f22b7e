/*
 * Gives each slot an empty body, so a scan or a stop on this class itself emits no signal.
 */
#include "devices/packet/vrastdevicescannerbase.h"

VrastDeviceScannerBase::VrastDeviceScannerBase(QObject* parent)
    : QObject(parent)
{ }

void VrastDeviceScannerBase::scanDevices() { }

void VrastDeviceScannerBase::scanDevices(DeviceConnectionType) { }

void VrastDeviceScannerBase::scanDevices(AdvancedDeviceSearchOptions*) { }

void VrastDeviceScannerBase::stopScan() { }
