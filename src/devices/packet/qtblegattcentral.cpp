/*
 * Adapts a QLowEnergyController in the central role to the BleGattCentral interface. Control runs
 * from connectToDevice() through discoverServices() to createService(), and the results of the
 * first two come back as signals forwarded in the constructor.
 */
#include "devices/packet/qtblegattcentral.h"

#include "devices/packet/qtblegattservice.h"

#include <QLowEnergyController>

QtBleGattCentral::QtBleGattCentral(const QBluetoothDeviceInfo& device, QObject* parent)
    : BleGattCentral(parent)
{
    m_controller = QLowEnergyController::createCentral(device, this);
    // The address type has to be set before connecting, since the controller uses it to reach the
    // device.
    m_controller->setRemoteAddressType(QLowEnergyController::PublicAddress);
    connect(m_controller, &QLowEnergyController::connected, this, &BleGattCentral::connected);
    connect(m_controller, &QLowEnergyController::disconnected, this, &BleGattCentral::disconnected);
    connect(m_controller,
        static_cast<void (QLowEnergyController::*)(QLowEnergyController::Error)>(
            &QLowEnergyController::error),
        this, [this](QLowEnergyController::Error error) { emit errorOccurred(int(error)); });
    connect(m_controller, &QLowEnergyController::serviceDiscovered, this,
        &BleGattCentral::serviceDiscovered);
    connect(m_controller, &QLowEnergyController::discoveryFinished, this,
        &BleGattCentral::discoveryFinished);
}

void QtBleGattCentral::connectToDevice()
{
    m_controller->connectToDevice();
}

void QtBleGattCentral::disconnectFromDevice()
{
    m_controller->disconnectFromDevice();
}

void QtBleGattCentral::discoverServices()
{
    m_controller->discoverServices();
}

BleGattService* QtBleGattCentral::createService(const QBluetoothUuid& service, QObject* parent)
{
    // The controller returns null for a service it has not discovered, so service discovery has to
    // come first.
    QLowEnergyService* platform = m_controller->createServiceObject(service);
    if (!platform) {
        return nullptr;
    }
    // The wrapper takes over the platform object and itself belongs to parent; with a null parent
    // the caller has to delete it.
    return new QtBleGattService(platform, parent);
}

QString QtBleGattCentral::description() const
{
    return QStringLiteral("QtBleGattCentral(%1)").arg(m_controller->remoteAddress().toString());
}
