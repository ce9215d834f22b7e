#pragma once

#include "devices/deviceconnectiontype.h"

#include <QObject>

class AdvancedDeviceSearchOptions;
class VrastCompoundDevice;

// A scanner interface of the twelve-channel devices' own; the scanners in use
// derive from AbstractDeviceScanner, and nothing derives from this one.
class VrastDeviceScannerBase : public QObject
{
    Q_OBJECT
public:
    explicit VrastDeviceScannerBase(QObject* parent = nullptr);

public slots:
    virtual void scanDevices();
    virtual void scanDevices(DeviceConnectionType connectionTypeFlags);
    virtual void scanDevices(AdvancedDeviceSearchOptions* options);
    virtual void stopScan();

signals:
    void scanningStarted();
    void scanningFinished();
    void deviceFound(VrastCompoundDevice* pDevice);
    void scanningStopped();
};
