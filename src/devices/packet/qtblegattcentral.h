/*
 * Declares an adapter that keeps one QLowEnergyController per device behind the BleGattCentral
 * interface.
 */
#pragma once

#include "devices/packet/blegattcentral.h"

#include <QBluetoothDeviceInfo>

class QLowEnergyController;

// The GATT central over the platform's Bluetooth LE controller.
class QtBleGattCentral : public BleGattCentral
{
    Q_OBJECT
public:
    QtBleGattCentral(const QBluetoothDeviceInfo& device, QObject* parent = nullptr);

    void connectToDevice() override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    // Returns nullptr when the controller has no service object for the UUID; otherwise parent
    // owns the result.
    BleGattService* createService(const QBluetoothUuid& service, QObject* parent) override;
    QString description() const override;

private:
    QLowEnergyController* m_controller = nullptr;
};
