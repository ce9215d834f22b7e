#pragma once

#include "viewmodels/deviceconnectionset.h"

#include <QObject>
#include <QPointer>

class CompoundDevice;
class DefaultDeviceManager;

// The battery charge of the connected device, in percent, for the toolbar
// indicator: NoCharge (-1) until a device first announces its charge, then
// the charge after each announcement, NoCharge again after a disconnection.
// GUI thread only; the device manager's and the device's announcements
// arrive queued.
class BatteryChargeVM : public QObject
{
    Q_OBJECT
public:
    // A null manager stands for the program's one.
    // No device, or none that has told its charge yet.
    static constexpr int NoCharge = -1;

    explicit BatteryChargeVM(QObject* parent = nullptr, DefaultDeviceManager* devices = nullptr);

    int percentCharge() const { return m_percentCharge; }

signals:
    void batteryChargeChanged();

public slots:
    // Stores and announces, also an unchanged value.
    void setPercentCharge(int charge);

private slots:
    void onDeviceConnected(CompoundDevice* pDevice);
    void onDeviceDisconnected(CompoundDevice* pDevice);
    void onDeviceChargeChanged();

private:
    int m_percentCharge = NoCharge;
    DeviceConnectionSet m_deviceConnections;
};
