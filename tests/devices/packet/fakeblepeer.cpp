/*
 * Plays the Bluetooth LE stack for the transport under test, with a simulated device at the far
 * end. FakeBleWorld puts its makers into the factory; the central made there hands out the
 * service. Pieces written to the service go straight into the peer's model, and flush cuts the
 * model's answers into notifications for the service that last switched them on. Signals are
 * emitted only through later, so a test has to run the event loop to see them.
 */
#include "fakeblepeer.h"

#include "devices/packet/ffprotobleconnection.h"

#include <QBluetoothAddress>
#include <QMetaObject>

namespace {

const QBluetoothUuid& configurationDescriptor()
{
    static const QBluetoothUuid uuid(
        QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    return uuid;
}

// Runs `work` from the event loop, unless `context` is gone by then.
void later(QObject* context, std::function<void()> work)
{
    // Queued calls to objects of one thread run in the order they were posted; the order of write
    // confirmation and answers below rests on that. Qt drops the call when context is destroyed.
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace

FakeBlePeer::FakeBlePeer(QObject* parent)
    : QObject(parent)
{ }

BleGattCentral* FakeBlePeer::makeCentral(QObject* parent)
{
    ++centralsMade;
    return new FakeBleCentral(this, parent);
}

void FakeBlePeer::setNotifying(FakeBleService* service)
{
    m_notifying = service;
}

void FakeBlePeer::flush()
{
    // Joining first means that the model's own chunk borders are lost: 45 queued bytes with a
    // chunk size of 20 go out as 20, 20 and 5.
    const QList<QByteArray> chunks = m_model.takeOutput();
    QByteArray bytes;
    for (const QByteArray& chunk : chunks) {
        bytes += chunk;
    }
    // A size of 0 would never move the loop forward.
    const int size = qMax(1, knobs.notificationChunk);
    for (int at = 0; at < bytes.size(); at += size) {
        if (m_notifying) {
            m_notifying->notify(bytes.mid(at, size));
        }
    }
}

FakeBleCentral::FakeBleCentral(FakeBlePeer* peer, QObject* parent)
    : BleGattCentral(parent)
    , m_peer(peer)
{
    ++peer->centralsAlive;
}

FakeBleCentral::~FakeBleCentral()
{
    if (m_peer) {
        --m_peer->centralsAlive;
    }
}

void FakeBleCentral::connectToDevice()
{
    later(this, [this] {
        // Knobs are read when the queued work runs, so a test can still set them after this call
        // returns. A stall wins over an error.
        if (!m_peer || m_peer->knobs.stallBeforeDiscovery) {
            return;
        }
        if (m_peer->knobs.controllerError >= 0) {
            emit errorOccurred(m_peer->knobs.controllerError);
            return;
        }
        emit connected();
    });
}

void FakeBleCentral::disconnectFromDevice()
{
    later(this, [this] {
        if (m_peer && m_peer->knobs.disconnectNotice) {
            emit disconnected();
        }
    });
}

void FakeBleCentral::discoverServices()
{
    later(this, [this] {
        if (!m_peer) {
            return;
        }
        emit serviceDiscovered(QBluetoothUuid(QBluetoothUuid::GenericAccess));
        if (!m_peer->knobs.missingService) {
            emit serviceDiscovered(FFProtoBLEConnection::ServiceUuid);
        }
        emit discoveryFinished();
    });
}

BleGattService* FakeBleCentral::createService(const QBluetoothUuid& service, QObject* parent)
{
    if (!m_peer || m_peer->knobs.missingService || service != FFProtoBLEConnection::ServiceUuid) {
        return nullptr;
    }
    return new FakeBleService(m_peer, parent);
}

FakeBleService::FakeBleService(FakeBlePeer* peer, QObject* parent)
    : BleGattService(parent)
    , m_peer(peer)
{ }

void FakeBleService::discoverDetails()
{
    // The state changes at once but without a signal. After a stall or a service error it stays at
    // DiscoveringDetails.
    m_state = State::DiscoveringDetails;
    later(this, [this] {
        if (!m_peer || m_peer->knobs.stallAfterDiscovery) {
            return;
        }
        if (m_peer->knobs.serviceError >= 0) {
            emit errorOccurred(m_peer->knobs.serviceError);
            return;
        }
        m_state = m_peer->knobs.invalidService ? State::InvalidService : State::DetailsDiscovered;
        emit stateChanged(m_state);
    });
}

bool FakeBleService::hasCharacteristic(const QBluetoothUuid& characteristic) const
{
    return m_peer && !m_peer->knobs.missingCharacteristic
        && characteristic == FFProtoBLEConnection::CharacteristicUuid;
}

bool FakeBleService::hasDescriptor(
    const QBluetoothUuid& characteristic, const QBluetoothUuid& descriptor) const
{
    return hasCharacteristic(characteristic) && !m_peer->knobs.missingDescriptor
        && descriptor == configurationDescriptor();
}

QByteArray FakeBleService::descriptorValue(const QBluetoothUuid&, const QBluetoothUuid&) const
{
    return QByteArray::fromHex("0000");
}

void FakeBleService::writeDescriptor(
    const QBluetoothUuid&, const QBluetoothUuid& descriptor, const QByteArray& value)
{
    if (!m_peer) {
        return;
    }
    m_peer->descriptorWrites.append(value);
    // The value 1 in little-endian order switches notifications on; writing another value later
    // does not switch them off here.
    if (value == QByteArray::fromHex("0100")) {
        m_peer->setNotifying(this);
    }
    later(this, [this, descriptor, value] { emit descriptorWritten(descriptor, value); });
    if (m_peer->knobs.repeatDescriptorNotice) {
        later(this, [this, descriptor, value] { emit descriptorWritten(descriptor, value); });
    }
}

void FakeBleService::writeCharacteristicWithoutResponse(
    const QBluetoothUuid& characteristic, const QByteArray& value)
{
    if (!m_peer) {
        return;
    }
    m_peer->pieces.append(value);
    // The model gets the bytes at once, but its answers leave in a later turn of the event loop,
    // after the confirmation. A slot on that signal may have destroyed the peer, hence the second
    // look at m_peer.
    m_peer->model().receiveBytes(value);
    const bool confirm = m_peer->knobs.confirmWrites;
    later(this, [this, characteristic, value, confirm] {
        if (confirm) {
            emit characteristicWritten(characteristic, value);
        }
        if (m_peer) {
            m_peer->flush();
        }
    });
}

bool FakeBleService::confirmsWritesWithoutResponse() const
{
    return m_peer && m_peer->knobs.confirmWrites;
}

void FakeBleService::notify(const QByteArray& bytes)
{
    later(this, [this, bytes] { emit characteristicChanged(FFProtoBLEConnection::CharacteristicUuid, bytes); });
}

FakeBleWorld::FakeBleWorld()
{
    // The lambdas hold this and use the peer map, so the override must end before the map does; it
    // is declared last and is therefore destroyed first.
    m_override.reset(new BleGattFactory::ScopedOverride(
        [this](const QBluetoothDeviceInfo& device, QObject* parent) -> BleGattCentral* {
            FakeBlePeer* target = m_peers.value(device.address().toString());
            if (!target) {
                // An unknown address gets a peer that does not connect, like a device out of
                // reach, instead of a null central.
                target = addPeer(device.address().toString());
                target->knobs.stallBeforeDiscovery = true;
            }
            return target->makeCentral(parent);
        },
        [this](QObject* parent) -> BleDiscoveryAgent* {
            auto* agent = new FakeBleAgent(parent);
            m_lastAgent = agent;
            return agent;
        }));
}

FakeBlePeer* FakeBleWorld::addPeer(const QString& address)
{
    auto peer = std::make_shared<FakeBlePeer>();
    m_owned.append(peer);
    // Lookups use the text of QBluetoothAddress::toString, so the address must be given in that
    // form, upper-case with colons. A second peer under one address replaces the first in the map,
    // while m_owned keeps the first alive.
    m_peers.insert(address, peer.get());
    return peer.get();
}

QBluetoothDeviceInfo FakeBleWorld::deviceInfo(const QString& address, bool advertisesService)
{
    QBluetoothDeviceInfo info(QBluetoothAddress(address), QStringLiteral("Dravel"), 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    if (advertisesService) {
        info.setServiceUuids(QVector<QBluetoothUuid> { FFProtoBLEConnection::ServiceUuid });
    }
    return info;
}
