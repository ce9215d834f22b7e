/*
 * Keeps one signal connection per device, made through a callback of the owner and only for the
 * device the manager holds at that moment. Liveness is read from the stored handle, so a dead
 * entry counts as no connection.
 */
#include "viewmodels/deviceconnectionset.h"

#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"

#include <QObject>

DeviceConnectionSet::DeviceConnectionSet(DefaultDeviceManager* manager)
    : m_manager(manager)
{ }

DeviceConnectionSet::~DeviceConnectionSet()
{
    // The handles outlive this object unless broken here, and the owner's slots would still be
    // called.
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        QObject::disconnect(connection);
}

QPointer<CompoundDevice> DeviceConnectionSet::heldDevice() const
{
    if (!m_manager)
        return nullptr;
    return QPointer<CompoundDevice>(m_manager->connectedDevice());
}

bool DeviceConnectionSet::contains(CompoundDevice* device) const
{
    const auto found = m_connections.constFind(device);
    return found != m_connections.constEnd() && static_cast<bool>(found.value());
}

bool DeviceConnectionSet::add(CompoundDevice* device, const Connect& connect)
{
    if (!device || contains(device))
        return false;
    const QPointer<CompoundDevice> held = heldDevice();
    if (!held || held.data() != device)
        return false;
    const QMetaObject::Connection connection = connect(held.data());
    if (!connection)
        return false;
    // Replaces a dead handle left under the same address.
    m_connections.insert(device, connection);
    return true;
}

bool DeviceConnectionSet::remove(CompoundDevice* device)
{
    const auto found = m_connections.find(device);
    if (found == m_connections.end())
        return false;
    // A dead handle yields false, but its entry is erased all the same.
    const bool alive = QObject::disconnect(found.value());
    m_connections.erase(found);
    return alive;
}
