/*
 * Turns Bluetooth LE discovery results into devices by probing the candidates.
 * onDeviceDiscovered() collects probes without opening them, onDiscoveryComplete() opens them,
 * onConnectionOpened() asks for the state and onConnectionData() builds a device from the reply.
 * Probes leave m_activeConnections only through removeConnection(), and the removal that empties
 * it calls finishScan(). A stop, a cancel and the time-out cut this short through
 * removeAllActiveConnections().
 */
#include "devices/packet/dravelblescanner.h"

#include "devices/packet/blediscoveryagent.h"
#include "devices/packet/blegattfactory.h"
#include "devices/packet/draveldevice.h"
#include "devices/packet/ffprotobleconnection.h"
#include "devices/packet/vrastcommandconverter.h"

#include <QDebug>
#include <QTimer>

DravelBLEScanner::DravelBLEScanner(QObject* parent)
    : AbstractDeviceScanner(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(ScanTimeoutMs);
    m_agent = BleGattFactory::createDiscoveryAgent(this);
    connect(m_agent, &BleDiscoveryAgent::deviceDiscovered, this,
        &DravelBLEScanner::onDeviceDiscovered);
    connect(m_agent, &BleDiscoveryAgent::deviceUpdated, this, &DravelBLEScanner::onDeviceUpdated);
    connect(m_agent, &BleDiscoveryAgent::errorOccurred, this, &DravelBLEScanner::onDiscoveryError);
    connect(m_agent, &BleDiscoveryAgent::finished, this, &DravelBLEScanner::onDiscoveryComplete);
    connect(m_agent, &BleDiscoveryAgent::canceled, this, &DravelBLEScanner::onDiscoveryCancel);
    connect(m_timer, &QTimer::timeout, this, &DravelBLEScanner::onTimeout);
}

void DravelBLEScanner::setScanTimeout(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

bool DravelBLEScanner::supports(DeviceConnectionType connectionType) const
{
    return hasConnectionFlag(connectionType, DeviceConnectionType::BLE);
}

void DravelBLEScanner::scanDevices()
{
    // Clearing the flag first lets this scan report its own finish; without it a second scan would
    // end silently.
    m_finishReported = false;
    emit scanningStarted();
    finishScan();
}

void DravelBLEScanner::scanDevices(DeviceConnectionType)
{
    scanDevices();
}

void DravelBLEScanner::scanDevices(AdvancedDeviceSearchOptions*)
{
    scanDevices();
}

void DravelBLEScanner::stopScan()
{
    if (m_agent->isActive()) {
        removeAllActiveConnections();
        m_agent->stop();
    }
}

void DravelBLEScanner::finishScan()
{
    // The flag keeps the signal to one per round: it is set below and cleared by scanDevices() and
    // by each new probe.
    if (m_finishReported) {
        return;
    }
    m_finishReported = true;
    emit scanningFinished();
}

void DravelBLEScanner::onDeviceDiscovered(QBluetoothDeviceInfo device)
{
    qDebug().noquote().nospace() << "found device: " << device.deviceUuid().toString() << "/"
                                 << device.name() << " : " << device.rssi() << " / "
                                 << (device.isValid() ? "true" : "false");
    // Only devices that offer the device service are connected.
    if (!device.serviceUuids().contains(FFProtoBLEConnection::ServiceUuid)) {
        return;
    }
    // A new probe reopens the round: scanDevices() has already set the flag, and without this
    // reset the removal of the last probe would report nothing.
    m_finishReported = false;
    auto* probe = new FFProtoBLEConnection(
        device, FFProtoBLEConnection::ServiceUuid, FFProtoBLEConnection::CharacteristicUuid, this);
    // The scanner is the context object of these lambdas, so disconnect(this) in
    // removeConnection() cuts them all before the probe is deleted.
    connect(probe, &VrastPacketConnection::opened, this, [this, probe] { onConnectionOpened(probe); });
    connect(probe, &VrastPacketConnection::closed, this, [this, probe] { onConnectionClosed(probe); });
    connect(probe, &VrastPacketConnection::packetReceived, this,
        [this, probe] { onConnectionData(probe); });
    connect(probe, &VrastPacketConnection::errorOccurred, this,
        [this, probe](int code, QString text) { onConnectionError(probe, code, text); });
    qDebug() << "-1-";
    m_activeConnections.append(probe);
    qDebug() << "-2-";
}

void DravelBLEScanner::onDeviceUpdated(QBluetoothDeviceInfo device, QBluetoothDeviceInfo::Fields)
{
    qDebug().noquote().nospace() << "updated device: " << device.deviceUuid().toString() << "/"
                                 << device.name();
}

void DravelBLEScanner::onDiscoveryError(QString errorName)
{
    qDebug().noquote() << "error have occurred: " << errorName;
}

void DravelBLEScanner::onDiscoveryComplete()
{
    if (m_activeConnections.isEmpty()) {
        finishScan();
        return;
    }
    // A copy is walked because an error signalled from within open() would shorten
    // m_activeConnections through onConnectionError().
    const QList<FFProtoBLEConnection*> probes = m_activeConnections;
    for (FFProtoBLEConnection* probe : probes) {
        probe->open();
    }
}

void DravelBLEScanner::onDiscoveryCancel()
{
    qDebug() << "bluetooth scanning cancelled";
    m_timer->stop();
    emit scanningStopped();
    removeAllActiveConnections();
}

void DravelBLEScanner::onTimeout()
{
    qDebug() << "scanner timeout";
    removeAllActiveConnections();
}

void DravelBLEScanner::onConnectionOpened(FFProtoBLEConnection* pConn)
{
    pConn->writePacket(VrastCommandConverter::createStateCommand());
}

void DravelBLEScanner::onConnectionData(FFProtoBLEConnection* pConn)
{
    QByteArray payload;
    QList<VrastStateEntry> entries;
    if (pConn->readPacket(payload)
        && VrastCommandConverter::parseStateCommandResponse(payload, entries)) {
        // The device gets its own connection, not yet opened, as the probe is closed below and
        // deleted later. The device has no parent, so a receiver of deviceFound() has to take it
        // over.
        auto* connection = new FFProtoBLEConnection(pConn->deviceInfo(),
            FFProtoBLEConnection::ServiceUuid, FFProtoBLEConnection::CharacteristicUuid);
        auto* device = new DravelDevice(VrastState(entries), connection, nullptr, m_settings);
        emit deviceFound(device);
    }
    // One packet decides: the probe is closed whether or not it held a valid state, and closed()
    // then leads to removeConnection().
    pConn->close();
}

void DravelBLEScanner::onConnectionClosed(FFProtoBLEConnection* pConn)
{
    qDebug() << "connection is now closed";
    removeConnection(pConn);
}

void DravelBLEScanner::onConnectionError(FFProtoBLEConnection* pConn, int errorCode, QString errorText)
{
    qDebug().noquote() << "CONNECTION ERROR: " << errorCode << " " << errorText;
    // An open probe is removed by way of its closed() signal; one that is not open is not relied
    // on to send it and is removed directly.
    if (pConn->isOpen()) {
        pConn->close();
    } else {
        qDebug() << "connection is removed without closing";
        removeConnection(pConn);
    }
}

void DravelBLEScanner::removeConnection(FFProtoBLEConnection* pConn)
{
    // Closing and an error can both lead here for one probe; the second call finds nothing, so
    // deletion and finish are not repeated.
    if (!m_activeConnections.contains(pConn)) {
        return;
    }
    m_activeConnections.removeAll(pConn);
    pConn->disconnect(this);
    // Deferred, since this can run inside a signal of the probe itself.
    pConn->deleteLater();
    if (m_activeConnections.isEmpty()) {
        qDebug() << "all active connections removed...";
        finishScan();
    }
}

void DravelBLEScanner::removeAllActiveConnections()
{
    // A copy again, since removeConnection() shortens the list during the walk.
    const QList<FFProtoBLEConnection*> probes = m_activeConnections;
    for (FFProtoBLEConnection* probe : probes) {
        if (probe->isOpen()) {
            probe->close();
        } else {
            removeConnection(probe);
        }
    }
}
