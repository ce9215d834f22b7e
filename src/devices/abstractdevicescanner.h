#pragma once

#include "devices/deviceconnectiontype.h"

#include <QObject>

class AdvancedDeviceSearchOptions;
class CompoundDevice;

// Probes one transport (serial ports, UDP, Bluetooth LE) and creates a device
// object for every device that answers. A scanner emits scanningStarted()
// when it begins, deviceFound() for each device it creates (without a parent,
// in the device thread; the receiver decides its fate) and
// scanningFinished() when it has probed everything. The base finds nothing.
// A searcher owns its scanners as children and runs them in the device
// thread.
class AbstractDeviceScanner : public QObject
{
    Q_OBJECT
public:
    explicit AbstractDeviceScanner(QObject* parent = nullptr);

    virtual bool supports(DeviceConnectionType connectionType) const;
    virtual bool supports(AdvancedDeviceSearchOptions* options) const;

public slots:
    virtual void scanDevices();
    virtual void scanDevices(DeviceConnectionType connectionTypeFlags);
    virtual void scanDevices(AdvancedDeviceSearchOptions* options);
    virtual void stopScan();

signals:
    void scanningStarted();
    void scanningFinished();
    void deviceFound(CompoundDevice* pDevice);
    void scanningStopped();
};
