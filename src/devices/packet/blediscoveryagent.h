#pragma once

#include <QBluetoothDeviceInfo>
#include <QObject>
#include <QString>

// Finds Bluetooth LE devices in range. Implemented over the platform
// (QtBleDiscoveryAgent) and by the tests' fake; made by BleGattFactory.
class BleDiscoveryAgent : public QObject
{
    Q_OBJECT
public:
    explicit BleDiscoveryAgent(QObject* parent = nullptr);

    virtual bool isActive() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void deviceDiscovered(QBluetoothDeviceInfo device);
    void deviceUpdated(QBluetoothDeviceInfo device, QBluetoothDeviceInfo::Fields updatedFields);
    void errorOccurred(QString errorName);
    void finished();
    void canceled();
};
