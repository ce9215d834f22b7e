/*
 * Walks a list of serial ports, one probe at a time. scanDevices() fills m_ports; testPort() takes
 * the first, sends the state command and starts the timer. A reply, a time-out or the port's own
 * closing ends the probe, and each of these paths calls testPort() again until the list is empty
 * and scanningFinished() goes out. m_probe names the one probe whose signals count, so the
 * handlers compare against it before acting.
 */
#include "devices/packet/draveluartscanner.h"

#include "devices/packet/vrastcompounddevice.h"
#include "devices/packet/vrastdevicefactory.h"
#include "devices/packet/ffprotodeviceconnection.h"
#include "devices/packet/vrastcommandconverter.h"
#include "devices/serialportlist.h"
#include "devices/serialportsetup.h"

#include <QDebug>
#include <QSerialPort>
#include <QTimer>

DravelUARTScanner::DravelUARTScanner(QObject* parent)
    : AbstractDeviceScanner(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(ProbeTimeoutMs);
}

void DravelUARTScanner::setProbeTimeout(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

bool DravelUARTScanner::supports(DeviceConnectionType connectionType) const
{
    return hasConnectionFlag(connectionType, DeviceConnectionType::UART);
}

QSerialPort* DravelUARTScanner::makePort(const QString& portName, QObject* parent)
{
    return newSerialPort8N1(portName, BaudRate, parent);
}

void DravelUARTScanner::scanDevices()
{
    const QList<SerialPortList::Port> ports = SerialPortList::availablePorts();
    for (const SerialPortList::Port& port : ports) {
        // Appended, so a scan asked for during another one puts its ports behind those still
        // waiting; testPort() then returns at once and the running probe leads on to them.
        m_ports.append(port.portName);
    }
    emit scanningStarted();
    testPort();
}

void DravelUARTScanner::scanDevices(DeviceConnectionType connectionTypeFlags)
{
    if (connectionTypeFlags != DeviceConnectionType::None) {
        scanDevices();
    } else {
        AbstractDeviceScanner::scanDevices(connectionTypeFlags);
    }
}

void DravelUARTScanner::scanDevices(AdvancedDeviceSearchOptions* options)
{
    AbstractDeviceScanner::scanDevices(options);
}

void DravelUARTScanner::stopScan()
{
    m_ports.clear();
    // The probe in progress ends with the stop; nothing of it counts later.
    m_timer->stop();
    m_probe = nullptr;
    // The queued connection made in testPort() closes the probe on this signal; its closed() then
    // deletes it.
    emit scanningStopped();
}

void DravelUARTScanner::testPort()
{
    if (m_probe) {
        return; // a probe runs; it calls for the next port when it ends
    }
    if (m_ports.isEmpty()) {
        emit scanningFinished();
        return;
    }
    const QString portName = m_ports.takeFirst();
    // The port object is the probe's child and dies with it.
    QSerialPort* port = makePort(portName, nullptr);
    auto* probe = new FFProtoDeviceConnection(port, DeviceConnectionType::UART, portName, this,
        VrastPacketConnection::CaptureMode::NoCapture);
    port->setParent(probe);
    // Opened before its signals are connected, so a port that fails is dropped right here and does
    // not also reach onProbeClosed().
    probe->open();
    if (!probe->isOpen()) {
        qDebug().noquote() << "port" << portName << "cannot be opened, skipped\n";
        probe->deleteLater();
        // Queued instead of called, so a row of unusable ports does not nest one testPort() in the
        // next.
        QMetaObject::invokeMethod(this, "testPort", Qt::QueuedConnection);
        return;
    }
    m_probe = probe;
    connect(probe, &VrastPacketConnection::closed, probe, &QObject::deleteLater,
        Qt::QueuedConnection);
    connect(
        probe, &VrastPacketConnection::closed, this, [this, probe] { onProbeClosed(probe); },
        Qt::QueuedConnection);
    connect(
        probe, &VrastPacketConnection::packetReceived, this,
        [this, portName, probe] { onDeviceData(portName, probe); }, Qt::QueuedConnection);
    // The probe is the context, so the connection ends with it; a time-out already queued for an
    // earlier probe is turned away by endProbe().
    connect(
        m_timer, &QTimer::timeout, probe, [this, portName, probe] { onDeviceTimeout(portName, probe); },
        Qt::QueuedConnection);
    connect(this, &AbstractDeviceScanner::scanningStopped, probe, &VrastPacketConnection::close,
        Qt::QueuedConnection);
    probe->writePacket(VrastCommandConverter::createStateCommand());
    m_timer->start();
}

bool DravelUARTScanner::endProbe(FFProtoDeviceConnection* probe)
{
    if (!probe || probe != m_probe) {
        return false;
    }
    m_timer->stop();
    // Cleared before close(), so the queued onProbeClosed() no longer finds this probe current and
    // does not call testPort() a second time.
    m_probe = nullptr;
    if (probe->isOpen()) {
        probe->close(); // closed() deletes it
    } else {
        probe->deleteLater();
    }
    return true;
}

void DravelUARTScanner::onProbeClosed(FFProtoDeviceConnection* probe)
{
    // A probe that closed by itself (the port failed) ends like a time-out.
    if (probe == m_probe) {
        m_timer->stop();
        m_probe = nullptr;
        testPort();
    }
}

void DravelUARTScanner::onDeviceData(QString portName, FFProtoDeviceConnection* pConnection)
{
    if (!pConnection || pConnection != m_probe) {
        return;
    }
    VrastState state;
    QByteArray payload;
    while (pConnection->isOpen() && pConnection->readPacket(payload)) {
        state = VrastCommandConverter::parseStateCommandResponse(payload);
        if (state.isValid()) {
            break;
        }
    }
    if (!state.isValid()) {
        // Packets without a valid state give the port up at once, before the timer fires, unless
        // the open connection still reports packets.
        if (pConnection->isOpen() && pConnection->hasPackets()) {
            return;
        }
        endProbe(pConnection);
        testPort();
        return;
    }

    QSerialPort* port = makePort(portName, nullptr);
    auto* connection = new FFProtoDeviceConnection(port, DeviceConnectionType::UART, portName);
    port->setParent(connection);
    VrastCompoundDevice* device
        = VrastDeviceFactory::createDevice(state, connection, QuonixHWConfType::Uart, m_settings);
    // The probe is closed before deviceFound() goes out, because the new connection uses the same
    // port and a receiver may open it at once.
    endProbe(pConnection);
    emit deviceFound(device);
    testPort();
}

void DravelUARTScanner::onDeviceTimeout(QString portName, FFProtoDeviceConnection* pConnection)
{
    if (!endProbe(pConnection)) {
        return;
    }
    qDebug().noquote() << "no answer on" << portName << "\n";
    testPort();
}
