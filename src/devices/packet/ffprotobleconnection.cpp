/*
 * Runs a packet link over a Bluetooth LE service as a chain of notices: open() creates the
 * controller, then connection, service discovery, service details and the descriptor write follow,
 * with one handler starting the next step. Flags record how far the chain has got, and isOpen()
 * needs the last of them. Outgoing frames pass through a byte queue that is sent in pieces, with
 * m_chunkInFlight holding back the next one; incoming notifications go into the receive buffer.
 * One timer bounds both set-up and closing. Teardown runs through disconnectDevice() or
 * onDeviceDisconnected(), which share m_owesClosed to decide which signal goes out.
 */
#include "devices/packet/ffprotobleconnection.h"

#include "devices/packet/blegattcentral.h"
#include "devices/packet/blegattfactory.h"
#include "devices/packet/ffprotocol.h"

#include <QBluetoothAddress>
#include <QDebug>
#include <QTimer>

const QBluetoothUuid FFProtoBLEConnection::ServiceUuid(
    QStringLiteral("{49535343-FE7D-4AE5-8FA9-9FAFD205E455}"));
const QBluetoothUuid FFProtoBLEConnection::CharacteristicUuid(
    QStringLiteral("{49535343-1E4D-4BD9-BA61-23C647249616}"));

namespace {

const QBluetoothUuid& configurationDescriptor()
{
    static const QBluetoothUuid uuid(
        QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    return uuid;
}

} // namespace

FFProtoBLEConnection::FFProtoBLEConnection(const QBluetoothDeviceInfo& deviceInfo,
    const QBluetoothUuid& serviceUuid, const QBluetoothUuid& characteristicUuid, QObject* parent)
    : VrastPacketConnection(parent)
    , m_deviceInfo(deviceInfo)
    , m_serviceUuid(serviceUuid)
    , m_characteristicUuid(characteristicUuid)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(SetUpTimeoutMs);
    connect(m_timer, &QTimer::timeout, this, &FFProtoBLEConnection::onTimeout);
}

FFProtoBLEConnection::~FFProtoBLEConnection() = default;

// The same interval limits how long close() waits for its descriptor write. QTimer restarts a
// running timer when its interval changes.
void FFProtoBLEConnection::setSetUpTimeout(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

bool FFProtoBLEConnection::isOpen() const
{
    return m_controller && m_service && m_hasCharacteristic && m_hasDescriptor
        && m_notificationsOn;
}

bool FFProtoBLEConnection::hasPackets() const
{
    return m_buffer.hasPackets();
}

bool FFProtoBLEConnection::readPacket(QByteArray& out)
{
    return m_buffer.readPacket(out);
}

QString FFProtoBLEConnection::address() const
{
    return m_deviceInfo.address().toString();
}

DeviceConnectionType FFProtoBLEConnection::connectionType() const
{
    return DeviceConnectionType::BLE;
}

void FFProtoBLEConnection::open()
{
    if (m_controller) {
        qDebug() << "BLE connection is already set up or open\n";
        return;
    }
    // Started before the controller exists, so the time covers connecting, discovery and the
    // descriptor write together.
    m_timer->start();
    m_serviceFound = false;
    // Bytes of a frame cut off by the previous link must not be joined to the first bytes of this
    // one. The write queue is left alone, because frames may already be waiting in it.
    m_buffer.clear();
    m_controller = BleGattFactory::createCentral(m_deviceInfo, this);
    connect(m_controller, &BleGattCentral::connected, this,
        &FFProtoBLEConnection::onDeviceConnected);
    connect(m_controller, &BleGattCentral::disconnected, this,
        &FFProtoBLEConnection::onDeviceDisconnected);
    connect(m_controller, &BleGattCentral::errorOccurred, this,
        &FFProtoBLEConnection::onDeviceError);
    connect(m_controller, &BleGattCentral::serviceDiscovered, this,
        &FFProtoBLEConnection::onServiceDiscovered);
    connect(m_controller, &BleGattCentral::discoveryFinished, this,
        &FFProtoBLEConnection::onServiceDiscoveryFinished);
    connect(m_controller, &QObject::destroyed, [] { qDebug() << "controller is destroyed"; });
    qDebug().noquote() << "controller is: " << m_controller->description();
    // Comes after the connections above, so a notice raised during the call still reaches its
    // handler.
    m_controller->connectToDevice();
}

void FFProtoBLEConnection::close()
{
    qDebug() << "trying to close connection";
    m_writeQueue.clear();
    if (isOpen()) {
        qDebug() << "closing notifications";
        // Closing an open link takes two steps: this write turns notifications off, and its
        // confirmation in onDescriptorWritten() calls disconnectDevice(). If no confirmation
        // comes, the timer started below makes onTimeout() do the same.
        m_service->writeDescriptor(
            m_characteristicUuid, configurationDescriptor(), QByteArray::fromHex("0000"));
        m_timer->start();
        return;
    }
    // Not open (yet): whatever the set-up holds is let go.
    disconnectDevice();
}

void FFProtoBLEConnection::disconnectDevice()
{
    if (!m_controller && !m_service) {
        m_timer->stop();
        return;
    }
    qDebug() << "disconnecting...";
    m_timer->stop();
    releaseService();
    m_serviceFound = false;
    m_notificationsOn = false;
    m_hasCharacteristic = false;
    m_hasDescriptor = false;
    m_chunkInFlight = false;
    qDebug() << "disconnecting from device";
    if (m_controller) {
        // The disconnected notice may arrive inside this call. onDeviceDisconnected() then
        // releases the controller and clears m_owesClosed, so the steps below find nothing left to
        // do and closed() is not sent twice.
        m_controller->disconnectFromDevice();
    }
    releaseController();
    qDebug() << "device disconnected";
    if (m_owesClosed) {
        // The link's own notice did not come (or cannot come any more).
        m_owesClosed = false;
        // The flag is cleared first, so a slot that calls back into this object from here cannot
        // cause a second closed() for the same link.
        emit closed();
    }
}

// Can run inside one of the service's own signals, so the connections are cut first and
// deleteLater() keeps the object alive until the handler has returned. The pointer is nulled by
// hand because a QPointer clears itself only at the actual deletion, while isOpen() and
// writeDataChunk() must see the loss at once.
void FFProtoBLEConnection::releaseService()
{
    if (m_service) {
        m_service->disconnect(this);
        m_service->deleteLater();
    }
    m_service = nullptr;
}

void FFProtoBLEConnection::releaseController()
{
    if (m_controller) {
        m_controller->disconnect(this);
        m_controller->deleteLater();
    }
    m_controller = nullptr;
}

void FFProtoBLEConnection::onDeviceConnected()
{
    if (m_controller) {
        m_controller->discoverServices();
    }
}

void FFProtoBLEConnection::onDeviceDisconnected()
{
    // Read before the state is reset: with no opened() to answer, the loss is reported as an
    // error, otherwise as closed().
    const bool settingUp = !m_owesClosed;
    m_timer->stop();
    releaseService();
    releaseController();
    m_serviceFound = false;
    m_notificationsOn = false;
    m_hasCharacteristic = false;
    m_hasDescriptor = false;
    m_chunkInFlight = false;
    qDebug() << "the device has been disconnected";
    if (settingUp) {
        emit errorOccurred(0, tr("Соединение с устройством закрыто"));
        return;
    }
    m_owesClosed = false;
    emit closed();
}

// Only reports. The link and the timer stay as they are, so a failed set-up is released later by
// the disconnection notice, the timer or close().
void FFProtoBLEConnection::onDeviceError(int error)
{
    emit errorOccurred(0, tr("Ошибка устройства: %1").arg(error));
}

void FFProtoBLEConnection::onServiceDiscovered(QBluetoothUuid svcId)
{
    if (m_controller && !m_service && svcId == m_serviceUuid) {
        m_serviceFound = true;
    }
}

// The error returns here and in onServiceDetails() also leave the controller held and the timer
// running; they do not end the set-up themselves.
void FFProtoBLEConnection::onServiceDiscoveryFinished()
{
    if (!m_controller) {
        emit errorOccurred(0, tr("Контроллер устройства не найден"));
        return;
    }
    if (!m_serviceFound) {
        emit errorOccurred(0, tr("Ошибка подключения: служба BLE не обнаружена"));
        return;
    }
    // A repeated finish notice would otherwise create a second service with its signals tied to
    // the same handlers.
    if (m_service) {
        return;
    }
    m_service = m_controller->createService(m_serviceUuid, this);
    if (!m_service) {
        emit errorOccurred(0, tr("Некорректно указана служба!"));
        return;
    }
    connect(m_service, &BleGattService::stateChanged, this, &FFProtoBLEConnection::onServiceDetails);
    connect(m_service, &BleGattService::characteristicRead, this,
        &FFProtoBLEConnection::onCharacteristicRead);
    connect(m_service, &BleGattService::characteristicWritten, this,
        &FFProtoBLEConnection::onCharacteristicWritten);
    connect(m_service, &BleGattService::characteristicChanged, this,
        &FFProtoBLEConnection::onCharacteristicChanged);
    connect(m_service, &BleGattService::descriptorWritten, this,
        &FFProtoBLEConnection::onDescriptorWritten);
    connect(m_service, &BleGattService::descriptorRead, this,
        &FFProtoBLEConnection::onDescriptorRead);
    connect(m_service, &BleGattService::errorOccurred, this, &FFProtoBLEConnection::onServiceError);
    connect(m_service, &QObject::destroyed, [] { qDebug() << "service destroyed"; });
    qDebug() << "service has been found!";
    m_service->discoverDetails();
    qDebug() << "service discovery finished...";
}

void FFProtoBLEConnection::onServiceDetails(BleGattService::State newState)
{
    if (newState == BleGattService::State::InvalidService || !m_service) {
        emit errorOccurred(0, tr("Некорректно указана служба!"));
        return;
    }
    // Intermediate states need no action; if the details do not arrive, the set-up timer ends the
    // wait.
    if (newState != BleGattService::State::DetailsDiscovered) {
        return;
    }
    if (!m_service->hasCharacteristic(m_characteristicUuid)) {
        emit errorOccurred(0, tr("Не найдена указанная характеристика"));
        return;
    }
    m_hasCharacteristic = true;
    if (!m_service->hasDescriptor(m_characteristicUuid, configurationDescriptor())) {
        emit errorOccurred(0, tr("Не найден дескриптор настройки указанной характеристики"));
        return;
    }
    m_hasDescriptor = true;
    qDebug().noquote() << "trying to write descriptor: " << configurationDescriptor().toString()
                       << " == "
                       << m_service->descriptorValue(m_characteristicUuid, configurationDescriptor())
                              .toHex();
    // The bytes are the value 0x0001, low byte first, which switches notifications on. The link
    // does not count as open until onDescriptorWritten() sees this write confirmed.
    m_service->writeDescriptor(
        m_characteristicUuid, configurationDescriptor(), QByteArray::fromHex("0100"));
}

void FFProtoBLEConnection::onDescriptorWritten(QBluetoothUuid descriptor, QByteArray data)
{
    qDebug().noquote() << "wrote descriptor " << descriptor.toString();
    if (descriptor != configurationDescriptor() || !m_hasDescriptor) {
        return;
    }
    // The written value tells the two uses of the descriptor apart: 0000 is the last step of
    // close(), and another value finishes the set-up.
    if (data == QByteArray::fromHex("0000")) {
        qDebug() << "looks like we want close the connection...";
        disconnectDevice();
        return;
    }
    if (m_notificationsOn) {
        // A repeated notice of the same write: the link is open already.
        qDebug() << "notification descriptor written again; already open";
        return;
    }
    qDebug() << "wrote notification descriptor! " << data.size();
    m_notificationsOn = true;
    m_timer->stop();
    m_owesClosed = true;
    // The state is complete before the signal, so a slot may write packets or disconnect straight
    // away. writeDataChunk() checks the state again afterwards and does nothing if the slot has
    // dropped the link.
    emit opened();
    // Frames written before the link was open go out now, in order.
    writeDataChunk();
}

void FFProtoBLEConnection::onDescriptorRead(QBluetoothUuid descriptor, QByteArray)
{
    qDebug().noquote() << "read descriptor " << descriptor.toString();
}

void FFProtoBLEConnection::onServiceError(int error)
{
    emit errorOccurred(0, tr("Ошибка службы: %1").arg(error));
}

void FFProtoBLEConnection::onTimeout()
{
    qDebug() << "BLE connection timeout!";
    // Taken before disconnectDevice(), which clears m_owesClosed. If close() was waiting for its
    // descriptor write, disconnectDevice() emits closed() and no error follows.
    const bool settingUp = !m_owesClosed;
    disconnectDevice();
    if (settingUp) {
        m_writeQueue.clear();
        emit errorOccurred(0, tr("Устройство не отвечает"));
    }
}

void FFProtoBLEConnection::writePacket(const QByteArray& arr)
{
    const QByteArray frame = FFprotocol::encode(arr);
    if (frame.isEmpty()) {
        return;
    }
    // The queue is a plain byte stream, so a piece can hold the end of one frame and the start of
    // the next. With an empty queue, a 30-byte payload makes a 35-byte frame that leaves as 16, 16
    // and 3 bytes.
    m_writeQueue.append(frame);
    writeDataChunk();
}

void FFProtoBLEConnection::writeDataChunk()
{
    // Nothing goes to the service before notifications are on, and one piece
    // is on its way at a time.
    if (!m_service || !m_notificationsOn || m_chunkInFlight || m_writeQueue.isEmpty()) {
        return;
    }
    const int n = qMin(ChunkSize, m_writeQueue.size());
    qDebug().noquote() << "writing " << n << "bytes to characteristic...";
    const QByteArray piece = m_writeQueue.left(n);
    m_writeQueue.remove(0, n);
    // Set before the write because the service may confirm from inside the call, and the handler
    // then clears it to send the next piece. Whether it confirms is also asked beforehand, since
    // m_service may be gone afterwards.
    m_chunkInFlight = true;
    const bool confirmed = m_service->confirmsWritesWithoutResponse();
    m_service->writeCharacteristicWithoutResponse(m_characteristicUuid, piece);
    // An empty queue means the last byte was handed to the service, not that the device has
    // received it. One signal can stand for several frames.
    if (m_writeQueue.isEmpty()) {
        emit packetSent();
    }
    if (!confirmed) {
        // No notice will come for this write: the next piece goes from the
        // event loop.
        QMetaObject::invokeMethod(this, "onChunkDone", Qt::QueuedConnection);
    }
}

void FFProtoBLEConnection::onChunkDone()
{
    m_chunkInFlight = false;
    writeDataChunk();
}

void FFProtoBLEConnection::onCharacteristicWritten(QBluetoothUuid characteristic, QByteArray data)
{
    if (characteristic != m_characteristicUuid) {
        return;
    }
    qDebug() << "characteristic data written : " << data.size();
    // For a service that does not confirm such writes, writeDataChunk() has already queued the
    // next step, so a notice must not advance the queue a second time.
    if (m_service && m_service->confirmsWritesWithoutResponse()) {
        onChunkDone();
    }
}

void FFProtoBLEConnection::onCharacteristicRead(QBluetoothUuid characteristic, QByteArray data)
{
    if (characteristic == m_characteristicUuid) {
        qDebug() << "characteristic data read : " << data.size();
    }
}

void FFProtoBLEConnection::onCharacteristicChanged(QBluetoothUuid characteristic, QByteArray data)
{
    if (characteristic != m_characteristicUuid) {
        return;
    }
    m_buffer.append(data);
    // The signal goes out again while unread packets are held, so a receiver should call
    // readPacket() until hasPackets() is false instead of counting signals.
    if (m_buffer.hasPackets()) {
        emit packetReceived();
    }
}
