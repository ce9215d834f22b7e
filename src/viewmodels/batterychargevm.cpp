#include "viewmodels/batterychargevm.h"

#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"

BatteryChargeVM::BatteryChargeVM(QObject* parent, DefaultDeviceManager* devices)
    : QObject(parent)
    , m_deviceConnections(devices ? devices : DefaultDeviceManager::instance())
{
    // The manager's and the device's signals reach this view model queued.
    registerDeviceMetaTypes();
    if (!devices)
        devices = DefaultDeviceManager::instance();
    connect(devices, &DefaultDeviceManager::deviceConnected, this,
        &BatteryChargeVM::onDeviceConnected, Qt::QueuedConnection);
    connect(devices, &DefaultDeviceManager::deviceDisconnected, this,
        &BatteryChargeVM::onDeviceDisconnected, Qt::QueuedConnection);
}

void BatteryChargeVM::setPercentCharge(int charge)
{
    m_percentCharge = charge;
    emit batteryChargeChanged();
}

void BatteryChargeVM::onDeviceConnected(CompoundDevice* pDevice)
{
    m_deviceConnections.add(pDevice, [this](CompoundDevice* device) {
        return connect(device, &CompoundDevice::batteryChargeChanged, this,
            &BatteryChargeVM::onDeviceChargeChanged, Qt::QueuedConnection);
    });
}

void BatteryChargeVM::onDeviceDisconnected(CompoundDevice* pDevice)
{
    m_deviceConnections.remove(pDevice);
    // No device, no charge: the indicator shows no battery at all, not an
    // empty one.
    setPercentCharge(NoCharge);
}

void BatteryChargeVM::onDeviceChargeChanged()
{
    // Read once: the device thread may drop the device at any time.
    const QPointer<CompoundDevice> device = m_deviceConnections.heldDevice();
    if (!device)
        return;
    setPercentCharge(device->deviceChargePercent());
}
