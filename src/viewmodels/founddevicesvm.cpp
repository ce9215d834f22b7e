/*
 * Keeps the list of found devices and announces its changes. Devices enter through addDevice() and
 * leave through removeDevice(), called directly or by the device's own destruction, or through
 * clear(). The remaining slots only pass requests on as signals and leave the list untouched.
 */
#include "viewmodels/founddevicesvm.h"

#include "devices/compounddevice.h"

#include <QDebug>

namespace {

void logLine(const char* text)
{
    qDebug().noquote().nospace() << text;
}

} // namespace

FoundDevicesVM::FoundDevicesVM(QObject* parent)
    : QObject(parent)
{ }

QList<CompoundDevice*> FoundDevicesVM::allDevices() const
{
    QList<CompoundDevice*> devices;
    for (const Entry& entry : m_devices) {
        if (entry.device)
            devices.append(entry.device.data());
    }
    return devices;
}

void FoundDevicesVM::addDevice(CompoundDevice* pDev)
{
    if (!pDev)
        return;
    for (const Entry& entry : qAsConst(m_devices)) {
        if (entry.id == pDev)
            return;
    }
    const QPointer<CompoundDevice> device(pDev);
    if (!device)
        return;
    m_devices.append(Entry { pDev, device });
    // A handle whose device is gone is dead, so a new device at the same
    // address gets its own connection.
    if (!m_destroyedConnections.value(pDev)) {
        // Queued, so the list is changed in this object's thread even if the device is destroyed
        // in another. The lambda carries only the address, which removeDevice() compares without
        // dereferencing.
        m_destroyedConnections.insert(pDev,
            connect(
                pDev, &QObject::destroyed, this, [this, pDev] { removeDevice(pDev); },
                Qt::QueuedConnection));
    }
    emit deviceAdded(pDev);
    emit deviceListChanged();
    logLine("device has been added!\n");
}

void FoundDevicesVM::removeDevice(CompoundDevice* pDev)
{
    bool removed = false;
    // Walking backwards keeps the indexes still to be visited valid after a removal.
    for (int i = m_devices.size() - 1; i >= 0; --i) {
        if (m_devices.at(i).id == pDev) {
            m_devices.removeAt(i);
            removed = true;
        }
    }
    if (removed)
        emit deviceRemoved(pDev);
    emit deviceListChanged();
}

void FoundDevicesVM::clear()
{
    while (!m_devices.isEmpty()) {
        // The stored address is used instead of the QPointer, so a device already destroyed is
        // announced too.
        CompoundDevice* first = m_devices.first().id;
        emit deviceRemoved(first);
        m_devices.removeFirst();
    }
    emit deviceListChanged();
}

void FoundDevicesVM::activate()
{
    logLine("founddevicesVM activated\n");
    emit activated();
}

void FoundDevicesVM::deactivate()
{
    logLine("founddevicesVM deactivated\n");
    emit deactivated();
}

void FoundDevicesVM::connectDevice(CompoundDevice* pDev)
{
    emit deviceConnected(pDev);
}
