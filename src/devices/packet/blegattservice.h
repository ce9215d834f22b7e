#pragma once

#include <QBluetoothUuid>
#include <QByteArray>
#include <QObject>

// One GATT service of a remote device as our Bluetooth LE transport uses it:
// details discovery, look-up of a characteristic and of its descriptors by
// UUID, descriptor writes, characteristic writes without response, and the
// notifications that follow. Implemented over the platform (QtBleGattService)
// and by the tests' fake peer.
class BleGattService : public QObject
{
    Q_OBJECT
public:
    enum class State : quint8 {
        InvalidService,
        RemoteService,
        DiscoveringDetails,
        DetailsDiscovered,
    };
    Q_ENUM(State)

    explicit BleGattService(QObject* parent = nullptr);

    virtual State state() const = 0;
    virtual void discoverDetails() = 0;
    virtual bool hasCharacteristic(const QBluetoothUuid& characteristic) const = 0;
    virtual bool hasDescriptor(
        const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const = 0;
    virtual QByteArray descriptorValue(
        const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const = 0;
    virtual void writeDescriptor(const QBluetoothUuid& characteristic,
        const QBluetoothUuid& descriptor, const QByteArray& value) = 0;
    virtual void writeCharacteristicWithoutResponse(
        const QBluetoothUuid& characteristic, const QByteArray& value) = 0;
    // Whether characteristicWritten() follows a write without response.
    virtual bool confirmsWritesWithoutResponse() const = 0;

signals:
    void stateChanged(BleGattService::State state);
    void characteristicChanged(QBluetoothUuid characteristic, QByteArray value);
    void characteristicWritten(QBluetoothUuid characteristic, QByteArray value);
    void characteristicRead(QBluetoothUuid characteristic, QByteArray value);
    void descriptorWritten(QBluetoothUuid descriptor, QByteArray value);
    void descriptorRead(QBluetoothUuid descriptor, QByteArray value);
    void errorOccurred(int error);
};
