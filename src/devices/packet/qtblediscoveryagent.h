#pragma once

#include "devices/packet/blediscoveryagent.h"

class QBluetoothDeviceDiscoveryAgent;

// Device discovery over the platform's agent (Bluetooth LE devices only).
class QtBleDiscoveryAgent : public BleDiscoveryAgent
{
    Q_OBJECT
public:
    explicit QtBleDiscoveryAgent(QObject* parent = nullptr);

    bool isActive() const override;
    void start() override;
    void stop() override;

private:
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr;
};
