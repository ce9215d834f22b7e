#pragma once

#include <QBluetoothDeviceInfo>
#include <QObject>

#include <functional>

class BleDiscoveryAgent;
class BleGattCentral;

// Makes the Bluetooth LE objects of the transport and the discovery: the
// platform's by default, a test's fakes while an override lives.
class BleGattFactory
{
public:
    using CentralMaker = std::function<BleGattCentral*(const QBluetoothDeviceInfo&, QObject*)>;
    using AgentMaker = std::function<BleDiscoveryAgent*(QObject*)>;

    static BleGattCentral* createCentral(const QBluetoothDeviceInfo& device, QObject* parent);
    static BleDiscoveryAgent* createDiscoveryAgent(QObject* parent);

    class ScopedOverride
    {
    public:
        ScopedOverride(CentralMaker central, AgentMaker agent);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        CentralMaker m_previousCentral;
        AgentMaker m_previousAgent;
    };
};
