/*
 * Sends the state command to the addresses of one entry after another and makes a device from each
 * valid answer. scanDevices() fills m_entries; scanNextEntry() binds a socket for the first and
 * starts m_entryTimer; scanNextAddress() sends to at most one target per call and queues itself
 * until the entry is empty. Replies arrive in onSocketData() meanwhile. The timer, not the last
 * send or a reply, moves a bound entry on to the next, and an empty list ends the scan.
 */
#include "devices/packet/draveludpscanner.h"

#include "devices/landevicesearchoptions.h"
#include "devices/packet/vrastcompounddevice.h"
#include "devices/packet/vrastdevicefactory.h"
#include "devices/packet/ffprotocol.h"
#include "devices/packet/ffprotoudpconnection.h"
#include "devices/packet/networkinterfacelist.h"
#include "devices/packet/udpsendguard.h"
#include "devices/packet/vrastcommandconverter.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

DravelUDPScanner::DravelUDPScanner(QObject* parent)
    : AbstractDeviceScanner(parent)
{
    m_entryTimer = new QTimer(this);
    m_entryTimer->setSingleShot(true);
    m_entryTimer->setInterval(EntryTimeoutMs);
    connect(m_entryTimer, &QTimer::timeout, this, &DravelUDPScanner::onTimeout);
}

void DravelUDPScanner::setEntryTimeout(int milliseconds)
{
    m_entryTimer->setInterval(milliseconds);
}

bool DravelUDPScanner::supports(DeviceConnectionType connectionType) const
{
    return hasConnectionFlag(connectionType, DeviceConnectionType::LAN);
}

bool DravelUDPScanner::supports(AdvancedDeviceSearchOptions* options) const
{
    return options && options->supportedConnectionType() == DeviceConnectionType::LAN;
}

void DravelUDPScanner::queue(const char* slot)
{
    // Posts the slot by name and returns, so socket events and stop requests get their turn
    // between steps; a misspelt name compiles and fails only at run time.
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);
}

void DravelUDPScanner::scanDevices()
{
    emit scanningStarted();
    const QList<NetworkInterfaceList::Interface> interfaces = NetworkInterfaceList::interfaces();
    for (const NetworkInterfaceList::Interface& interface : interfaces) {
        if (interface.type != NetworkInterfaceList::Type::Ethernet
            && interface.type != NetworkInterfaceList::Type::Wifi) {
            continue;
        }
        for (const NetworkInterfaceList::AddressEntry& entry : interface.addressEntries) {
            if (entry.ip.protocol() == QAbstractSocket::IPv4Protocol) {
                m_entries.append(VrastUDPScannerEntry(entry.ip, true));
            }
        }
    }
    queue("scanNextEntry");
}

void DravelUDPScanner::scanDevices(DeviceConnectionType connectionTypeFlags)
{
    if (connectionTypeFlags != DeviceConnectionType::None) {
        scanDevices();
    } else {
        AbstractDeviceScanner::scanDevices(connectionTypeFlags);
    }
}

void DravelUDPScanner::scanDevices(AdvancedDeviceSearchOptions* options)
{
    emit scanningStarted();
    // This also covers null options and has to come before the unchecked cast below. The caller
    // still gets a started and finished pair.
    if (!supports(options)) {
        emit scanningFinished();
        return;
    }
    const auto* lan = static_cast<LANDeviceSearchOptions*>(options);
    qDebug().noquote().nospace() << "starting advanced lan search: "
                                 << lan->startAddress().toString() << " - "
                                 << lan->endAddress().toString();
    m_entries.append(VrastUDPScannerEntry(lan->startAddress(), lan->endAddress()));
    queue("scanNextEntry");
}

void DravelUDPScanner::stopScan()
{
    m_entryTimer->stop();
    releaseSocket();
    // With socket and entry gone, a scanNextAddress() still in the event queue returns without
    // sending.
    m_currentEntry.clear();
    m_entries.clear();
    emit scanningStopped();
    emit scanningFinished();
}

void DravelUDPScanner::releaseSocket()
{
    if (m_socket) {
        // Cut off first so that close() cannot call back; deletion is deferred because this may
        // run inside onSocketData(), through a receiver of deviceFound() that stops the scan.
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
    }
    m_socket = nullptr;
}

void DravelUDPScanner::scanNextEntry()
{
    m_entryTimer->stop();
    // The former socket has to be closed first, as successive entries bind the same m_port.
    releaseSocket();
    if (m_entries.isEmpty()) {
        emit scanningFinished();
        return;
    }
    m_currentEntry = m_entries.takeFirst();
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(m_currentEntry.bindAddress(), m_port)) {
        // Nothing could reach this entry's socket; go on with the next one.
        qDebug().noquote() << "cannot bind" << m_currentEntry.bindAddress().toString() << ":"
                           << m_port << ":" << socket->errorString() << "\n";
        socket->deleteLater();
        m_currentEntry.clear();
        queue("scanNextEntry");
        return;
    }
    m_socket = socket;
    connect(socket, &QUdpSocket::readyRead, this, &DravelUDPScanner::onSocketData);
    // Runs once for the whole entry, sending included; it is not restarted per address or reply.
    m_entryTimer->start();
    queue("scanNextAddress");
}

void DravelUDPScanner::scanNextAddress()
{
    if (!m_socket || m_currentEntry.empty()) {
        return;
    }
    const QHostAddress target = m_currentEntry.dequeueTargetAddress();
    // A target that is null or refused by the guard is skipped without ending the chain.
    if (!target.isNull() && UdpSendGuard::allows(target, m_port)) {
        m_socket->writeDatagram(
            FFprotocol::encode(VrastCommandConverter::createStateCommand()), target, m_port);
    }
    queue("scanNextAddress");
}

void DravelUDPScanner::onTimeout()
{
    queue("scanNextEntry");
}

void DravelUDPScanner::onSocketData()
{
    QUdpSocket* socket = m_socket;
    // A receiver of deviceFound() may stop the scan from within the loop; m_socket then differs
    // and the loop ends before the old socket is read again.
    while (socket && socket == m_socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) {
            break;
        }
        const QByteArray data = datagram.data();
        // A frame needs at least six bytes, a leading 0xFF and a third byte no greater than the
        // datagram's size: 6 bytes with a 7 there are dropped before decode().
        if (data.size() <= 5 || static_cast<quint8>(data.at(0)) != 0xFF
            || static_cast<quint8>(data.at(2)) > data.size()) {
            continue;
        }
        const QByteArray payload = FFprotocol::decode(data);
        const QHostAddress sender = datagram.senderAddress();
        // The tolerant comparison also matches an IPv4 address given in its IPv6-mapped form.
        if (sender.isEqual(m_currentEntry.bindAddress(), QHostAddress::TolerantConversion)) {
            qDebug().noquote() << "received packet from self...";
            continue;
        }
        if (!m_currentEntry.accepts(sender)) {
            qDebug().noquote() << "a reply from" << sender.toString()
                               << "outside the scanned addresses is ignored\n";
            continue;
        }
        qDebug().noquote().nospace() << "a device is found at " << sender.toString();
        const VrastState state = VrastCommandConverter::parseStateCommandResponse(payload);
        if (!state.isValid()) {
            continue;
        }
        // The device gets its own connection, so the scan's socket can be released while the
        // device lives on.
        auto* connection = new FFProtoUDPConnection(socket->localAddress(), sender, m_port);
        VrastCompoundDevice* device
            = VrastDeviceFactory::createDevice(state, connection, QuonixHWConfType::Lan, m_settings);
        emit deviceFound(device);
    }
}
