/*
 * Hands out Bluetooth LE objects from the installed maker, or the platform classes when there is
 * none. The two makers are process-wide state behind one mutex; ScopedOverride swaps both and puts
 * the former pair back, so nested overrides must end in reverse order of creation.
 */
#include "devices/packet/blegattfactory.h"

#include "devices/packet/qtblediscoveryagent.h"
#include "devices/packet/qtblegattcentral.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& factoryMutex()
{
    static QMutex mutex;
    return mutex;
}

BleGattFactory::CentralMaker& centralMaker()
{
    static BleGattFactory::CentralMaker maker;
    return maker;
}

BleGattFactory::AgentMaker& agentMaker()
{
    static BleGattFactory::AgentMaker maker;
    return maker;
}

} // namespace

BleGattCentral* BleGattFactory::createCentral(const QBluetoothDeviceInfo& device, QObject* parent)
{
    CentralMaker maker;
    {
        QMutexLocker lock(&factoryMutex());
        maker = centralMaker();
    }
    // Called outside the lock on a copy, so a maker may use the factory itself without deadlock on
    // the non-recursive mutex.
    return maker ? maker(device, parent) : new QtBleGattCentral(device, parent);
}

BleDiscoveryAgent* BleGattFactory::createDiscoveryAgent(QObject* parent)
{
    AgentMaker maker;
    {
        QMutexLocker lock(&factoryMutex());
        maker = agentMaker();
    }
    return maker ? maker(parent) : new QtBleDiscoveryAgent(parent);
}

BleGattFactory::ScopedOverride::ScopedOverride(CentralMaker central, AgentMaker agent)
{
    QMutexLocker lock(&factoryMutex());
    m_previousCentral = centralMaker();
    m_previousAgent = agentMaker();
    // An empty maker selects the platform class, even inside an outer override.
    centralMaker() = std::move(central);
    agentMaker() = std::move(agent);
}

BleGattFactory::ScopedOverride::~ScopedOverride()
{
    QMutexLocker lock(&factoryMutex());
    centralMaker() = std::move(m_previousCentral);
    agentMaker() = std::move(m_previousAgent);
}
