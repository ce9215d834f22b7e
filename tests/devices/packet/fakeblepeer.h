#pragma once

#include "support/simulatedquonixdevice.h"

#include "devices/packet/blediscoveryagent.h"
#include "devices/packet/blegattcentral.h"
#include "devices/packet/blegattfactory.h"
#include "devices/packet/blegattservice.h"

#include <QBluetoothDeviceInfo>
#include <QMap>
#include <QPointer>

#include <memory>

class FakeBleService;

// The simulated twelve-channel device behind a GATT peer of our own: the
// workstation's pieces written to the data characteristic feed the model,
// its answers come back as notifications in chunks of any size. Every notice
// comes from the event loop, as a real stack gives it. Knobs for the
// failures the transport has to live through.
class FakeBlePeer : public QObject
{
    Q_OBJECT
public:
    struct Knobs
    {
        bool missingService = false;
        bool invalidService = false; // the details end in the invalid state
        bool missingCharacteristic = false;
        bool missingDescriptor = false;
        int controllerError = -1; // reported instead of the connection
        int serviceError = -1;    // reported instead of the details
        bool confirmWrites = true; // the link reports writes without response
        bool disconnectNotice = true;
        bool repeatDescriptorNotice = false; // each descriptor write is reported twice
        bool stallBeforeDiscovery = false; // never connects
        bool stallAfterDiscovery = false;  // never finishes the details
        int notificationChunk = 20;
    };

    explicit FakeBlePeer(QObject* parent = nullptr);

    SimulatedQuonixDevice& model() { return m_model; }
    Knobs knobs;

    // What the workstation wrote: characteristic pieces, descriptor values.
    QList<QByteArray> pieces;
    QList<QByteArray> descriptorWrites;
    int centralsMade = 0;
    int centralsAlive = 0;

    // Sends what the model has queued as notifications.
    void flush();

    BleGattCentral* makeCentral(QObject* parent);
    void setNotifying(FakeBleService* service);

private:
    SimulatedQuonixDevice m_model;
    QPointer<FakeBleService> m_notifying;
};

class FakeBleCentral : public BleGattCentral
{
    Q_OBJECT
public:
    FakeBleCentral(FakeBlePeer* peer, QObject* parent);
    ~FakeBleCentral() override;

    void connectToDevice() override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    BleGattService* createService(const QBluetoothUuid& service, QObject* parent) override;
    QString description() const override { return QStringLiteral("FakeBleCentral"); }

private:
    QPointer<FakeBlePeer> m_peer;
};

class FakeBleService : public BleGattService
{
    Q_OBJECT
public:
    FakeBleService(FakeBlePeer* peer, QObject* parent);

    State state() const override { return m_state; }
    void discoverDetails() override;
    bool hasCharacteristic(const QBluetoothUuid& characteristic) const override;
    bool hasDescriptor(
        const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const override;
    QByteArray descriptorValue(
        const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const override;
    void writeDescriptor(const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor,
        const QByteArray& value) override;
    void writeCharacteristicWithoutResponse(
        const QBluetoothUuid& characteristic, const QByteArray& value) override;
    bool confirmsWritesWithoutResponse() const override;

    void notify(const QByteArray& bytes);

private:
    QPointer<FakeBlePeer> m_peer;
    State m_state = State::RemoteService;
};

class FakeBleAgent : public BleDiscoveryAgent
{
    Q_OBJECT
public:
    using BleDiscoveryAgent::BleDiscoveryAgent;
    bool isActive() const override { return active; }
    void start() override { ++starts; }
    void stop() override { active = false; }
    bool active = false;
    int starts = 0;
};

// Peers by device address, and the factory override that makes fakes for
// them while it lives.
class FakeBleWorld
{
public:
    FakeBleWorld();
    FakeBlePeer* addPeer(const QString& address);
    FakeBlePeer* peer(const QString& address) const { return m_peers.value(address); }
    FakeBleAgent* lastAgent() const { return m_lastAgent; }

    static QBluetoothDeviceInfo deviceInfo(const QString& address, bool advertisesService);

private:
    QMap<QString, FakeBlePeer*> m_peers;
    QList<std::shared_ptr<FakeBlePeer>> m_owned;
    QPointer<FakeBleAgent> m_lastAgent;
    std::unique_ptr<BleGattFactory::ScopedOverride> m_override;
};
