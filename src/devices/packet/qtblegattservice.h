#pragma once

#include "devices/packet/blegattservice.h"

class QLowEnergyService;

// A GATT service over the platform's service object, which it owns. The
// platform gives no notice of a write without response.
class QtBleGattService : public BleGattService
{
    Q_OBJECT
public:
    QtBleGattService(QLowEnergyService* service, QObject* parent = nullptr);

    State state() const override;
    void discoverDetails() override;
    bool hasCharacteristic(const QBluetoothUuid& characteristic) const override;
    bool hasDescriptor(
        const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const override;
    QByteArray descriptorValue(
        const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const override;
    void writeDescriptor(const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor,
        const QByteArray& value) override;
    void writeCharacteristicWithoutResponse(
        const QBluetoothUuid& characteristic, const QByteArray& value) override;
    bool confirmsWritesWithoutResponse() const override { return false; }

private:
    QLowEnergyService* m_service;
};
