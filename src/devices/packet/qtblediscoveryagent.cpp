/*
 * Adapts Qt's Bluetooth discovery agent to the BleDiscoveryAgent interface. The constructor wires
 * the agent's signals to those of the base class, and start(), stop() and isActive() pass straight
 * through, so the running state is held by the agent alone.
 */
#include "devices/packet/qtblediscoveryagent.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QMetaEnum>

QtBleDiscoveryAgent::QtBleDiscoveryAgent(QObject* parent)
    : BleDiscoveryAgent(parent)
{
    // The agent is a child object and is deleted with this one.
    m_agent = new QBluetoothDeviceDiscoveryAgent(this);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
        &BleDiscoveryAgent::deviceDiscovered);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
        &BleDiscoveryAgent::deviceUpdated);
    connect(m_agent,
        static_cast<void (QBluetoothDeviceDiscoveryAgent::*)(
            QBluetoothDeviceDiscoveryAgent::Error)>(&QBluetoothDeviceDiscoveryAgent::error),
        this, [this](QBluetoothDeviceDiscoveryAgent::Error error) {
            emit errorOccurred(QString::fromLatin1(
                QMetaEnum::fromType<QBluetoothDeviceDiscoveryAgent::Error>().valueToKey(error)));
        });
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BleDiscoveryAgent::finished);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BleDiscoveryAgent::canceled);
}

bool QtBleDiscoveryAgent::isActive() const
{
    return m_agent->isActive();
}

void QtBleDiscoveryAgent::start()
{
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtBleDiscoveryAgent::stop()
{
    m_agent->stop();
}
