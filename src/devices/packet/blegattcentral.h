#pragma once

#include <QBluetoothUuid>
#include <QObject>
#include <QString>

class BleGattService;

// The GATT central side of a link to one remote Bluetooth LE device:
// connecting (public address type) and disconnecting, service discovery, and
// the service objects. Implemented over the platform (QtBleGattCentral) and
// by the tests' fake peer; made by BleGattFactory.
class BleGattCentral : public QObject
{
    Q_OBJECT
public:
    explicit BleGattCentral(QObject* parent = nullptr);

    virtual void connectToDevice() = 0;
    virtual void disconnectFromDevice() = 0;
    virtual void discoverServices() = 0;
    // A service object for a discovered service (parent: `parent`), or null.
    virtual BleGattService* createService(const QBluetoothUuid& service, QObject* parent) = 0;
    // For debug lines.
    virtual QString description() const = 0;

signals:
    void connected();
    void disconnected();
    void errorOccurred(int error);
    void serviceDiscovered(QBluetoothUuid service);
    void discoveryFinished();
};
