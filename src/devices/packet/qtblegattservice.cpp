/*
 * Adapts a QLowEnergyService to the BleGattService interface, naming characteristics and
 * descriptors by UUID instead of by Qt's objects. Calls look the object up by UUID and hand it to
 * the platform service; its signals come back through lambdas that reduce the objects to UUIDs
 * again. Details have to be discovered with discoverDetails() before lookups find anything.
 */
#include "devices/packet/qtblegattservice.h"

#include <QLowEnergyService>

namespace {

BleGattService::State ourState(QLowEnergyService::ServiceState state)
{
    switch (state) {
    case QLowEnergyService::InvalidService:
        return BleGattService::State::InvalidService;
    case QLowEnergyService::DiscoveringServices:
        return BleGattService::State::DiscoveringDetails;
    case QLowEnergyService::ServiceDiscovered:
        return BleGattService::State::DetailsDiscovered;
    // States without a counterpart above, such as a service whose details were not requested yet,
    // count as RemoteService.
    default:
        return BleGattService::State::RemoteService;
    }
}

} // namespace

QtBleGattService::QtBleGattService(QLowEnergyService* service, QObject* parent)
    : BleGattService(parent)
    , m_service(service)
{
    // Ownership moves here, so the service is deleted with the wrapper. It must not be null.
    m_service->setParent(this);
    connect(m_service, &QLowEnergyService::stateChanged, this,
        [this](QLowEnergyService::ServiceState state) { emit stateChanged(ourState(state)); });
    connect(m_service, &QLowEnergyService::characteristicChanged, this,
        [this](const QLowEnergyCharacteristic& c, const QByteArray& value) {
            emit characteristicChanged(c.uuid(), value);
        });
    connect(m_service, &QLowEnergyService::characteristicWritten, this,
        [this](const QLowEnergyCharacteristic& c, const QByteArray& value) {
            emit characteristicWritten(c.uuid(), value);
        });
    connect(m_service, &QLowEnergyService::characteristicRead, this,
        [this](const QLowEnergyCharacteristic& c, const QByteArray& value) {
            emit characteristicRead(c.uuid(), value);
        });
    connect(m_service, &QLowEnergyService::descriptorWritten, this,
        [this](const QLowEnergyDescriptor& d, const QByteArray& value) {
            // Only the descriptor's UUID is passed on, not its characteristic. Where two
            // characteristics have a descriptor of the same UUID, the receiver has to know which
            // one it wrote.
            emit descriptorWritten(d.uuid(), value);
        });
    connect(m_service, &QLowEnergyService::descriptorRead, this,
        [this](const QLowEnergyDescriptor& d, const QByteArray& value) {
            emit descriptorRead(d.uuid(), value);
        });
    connect(m_service,
        static_cast<void (QLowEnergyService::*)(QLowEnergyService::ServiceError)>(
            &QLowEnergyService::error),
        this, [this](QLowEnergyService::ServiceError error) { emit errorOccurred(int(error)); });
}

BleGattService::State QtBleGattService::state() const
{
    return ourState(m_service->state());
}

void QtBleGattService::discoverDetails()
{
    m_service->discoverDetails();
}

bool QtBleGattService::hasCharacteristic(const QBluetoothUuid& characteristic) const
{
    // An unknown UUID gives an invalid object, not an error, so this is also false before the
    // details are discovered.
    return m_service->characteristic(characteristic).isValid();
}

bool QtBleGattService::hasDescriptor(
    const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const
{
    return m_service->characteristic(characteristic).descriptor(descriptor).isValid();
}

QByteArray QtBleGattService::descriptorValue(
    const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const
{
    // This is the value the platform object holds, without a new read from the device. An unknown
    // characteristic or descriptor gives an empty array.
    return m_service->characteristic(characteristic).descriptor(descriptor).value();
}

void QtBleGattService::writeDescriptor(const QBluetoothUuid& characteristic,
    const QBluetoothUuid& descriptor, const QByteArray& value)
{
    m_service->writeDescriptor(
        m_service->characteristic(characteristic).descriptor(descriptor), value);
}

void QtBleGattService::writeCharacteristicWithoutResponse(
    const QBluetoothUuid& characteristic, const QByteArray& value)
{
    // No characteristicWritten follows in this mode, so a sender cannot wait for that signal to
    // pace its writes.
    m_service->writeCharacteristic(m_service->characteristic(characteristic), value,
        QLowEnergyService::WriteWithoutResponse);
}
