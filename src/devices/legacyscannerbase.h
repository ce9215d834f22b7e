#pragma once

#include "devices/deviceconnectiontype.h"

#include <QObject>

class AdvancedDeviceSearchOptions;
class LegacyCompoundDevice;

// A scanner base of the older devices that finds nothing; nothing creates
// it or derives from it.
class LegacyScannerBase : public QObject
{
    Q_OBJECT
public:
    explicit LegacyScannerBase(QObject* parent = nullptr);
    ~LegacyScannerBase() override;

public slots:
    virtual void scanDevices();
    virtual void scanDevices(DeviceConnectionType connectionType);
    virtual void scanDevices(AdvancedDeviceSearchOptions* options);
    virtual void stopScan();

signals:
    void scanningStarted();
    void scanningFinished();
    void deviceFound(LegacyCompoundDevice* pDevice);
};
