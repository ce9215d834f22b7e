/*
 * Probes the listed serial ports one after another and emits a device for each probe that
 * succeeds. fullScan fills the queue, startPortScan opens the next port under a time-out and calls
 * beginProbe, and from there the port's signals drive the subclass through onSent and onData until
 * it calls succeed or fail. Either way ends in onScanPortFinish, which releases the port and
 * queues startPortScan again; an empty queue ends the scan. A null m_port means no probe is
 * active, and m_closing means the port only waits for its last byte to go out.
 */
#include "devices/legacyuartscanner.h"

#include "devices/compounddevice.h"
#include "devices/legacyserialprotocol.h"
#include "devices/serialportsetup.h"
#include "files/devicecontainerprovider.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>

LegacyUARTScanner::LegacyUARTScanner(int normalSpeed, int memorySpeed, QObject* parent)
    : AbstractDeviceScanner(parent)
    , m_normalSpeed(normalSpeed)
    , m_memorySpeed(memorySpeed)
{ }

bool LegacyUARTScanner::supports(DeviceConnectionType connectionType) const
{
    // The types are bit flags, so a combination that includes UART is accepted too.
    return (static_cast<int>(connectionType) & static_cast<int>(DeviceConnectionType::UART)) != 0;
}

void LegacyUARTScanner::scanDevices()
{
    if (m_scanning) {
        qDebug().noquote().nospace() << "a scan is already running, the new one is ignored\n";
        return;
    }
    fullScan();
}

void LegacyUARTScanner::scanDevices(DeviceConnectionType connectionTypeFlags)
{
    if ((static_cast<int>(connectionTypeFlags) & 0xFF) == 0) {
        AbstractDeviceScanner::scanDevices(connectionTypeFlags);
        return;
    }
    scanDevices();
}

void LegacyUARTScanner::scanDevices(AdvancedDeviceSearchOptions* options)
{
    AbstractDeviceScanner::scanDevices(options);
}

void LegacyUARTScanner::stopScan()
{
    closeMemoryBeforeFinish();
}

void LegacyUARTScanner::fullScan()
{
    m_scanning = true;
    const QList<SerialPortList::Port> ports = SerialPortList::availablePorts();
    logScanStart(ports);
    emit scanningStarted();
    m_ports.clear();
    for (const SerialPortList::Port& port : ports)
        m_ports.append(LegacyPortConfigOptions(port.portName, m_normalSpeed, m_memorySpeed));
    startPortScan();
}

bool LegacyUARTScanner::openProbe()
{
    return m_port->open(QIODevice::ReadWrite);
}

void LegacyUARTScanner::startPortScan()
{
    if (m_ports.isEmpty()) {
        // Cleared before the signal, so a slot connected to scanningFinished can start a new scan
        // at once.
        m_scanning = false;
        emit scanningFinished();
        return;
    }
    const LegacyPortConfigOptions options = m_ports.takeFirst();
    m_portName = options.portName();
    m_normalSpeed = options.normalSpeed();
    m_memorySpeed = options.memorySpeed();
    m_stage = FailedStage;
    m_closing = false;
    m_awaitingWrite = false;
    m_early.clear();
    m_accumulator.clear();
    m_port = newSerialPort8N1(m_portName, m_normalSpeed, this);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &LegacyUARTScanner::onFail);
    m_timer->start(m_portTimeoutMs);
    // The port's signals are connected only after a successful open, so a failed open reaches
    // onFail once, from here.
    if (!openProbe()) {
        onFail();
        return;
    }
    connect(m_port, &QSerialPort::readyRead, this, &LegacyUARTScanner::onDataReady);
    connect(m_port, &QSerialPort::bytesWritten, this, &LegacyUARTScanner::onDataSent);
    // Any error on the probe port ends it.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError && m_port != nullptr && m_port->isOpen())
            onFail();
    });
    beginProbe();
}

void LegacyUARTScanner::write(const QByteArray& bytes)
{
    if (m_port != nullptr) {
        // Set before the bytes leave, so a reply read ahead of the write report goes to m_early
        // and is not judged in the old stage.
        m_awaitingWrite = true;
        m_port->write(bytes);
    }
}

void LegacyUARTScanner::onDataSent(qint64 numBytes)
{
    qDebug().noquote().nospace() << "****data sent " << numBytes << " bytes";
    if (m_port == nullptr) {
        onFail();
        return;
    }
    // The port may report a write in parts; the command counts as sent only when nothing is left
    // in the buffer.
    if (m_port->bytesToWrite() > 0)
        return;
    if (m_closing) {
        onScanPortFinish();
        return;
    }
    // Cleared before onSent, which may write the next command and set it again; the early bytes
    // then wait for that command's report.
    m_awaitingWrite = false;
    onSent();
    // Bytes that came before the write was reported are judged now, in the
    // stage the write led to.
    if (m_port != nullptr && !m_awaitingWrite && !m_early.isEmpty()) {
        // Copied and cleared first, because onData may write again or finish the port.
        const QByteArray early = m_early;
        m_early.clear();
        onData(early);
    }
}

void LegacyUARTScanner::onDataReady()
{
    qDebug().noquote().nospace() << "****com port data ready\n";
    if (m_port == nullptr) {
        onFail();
        return;
    }
    if (m_port->bytesAvailable() == 0)
        return;
    const QByteArray bytes = m_port->readAll();
    // While closing, late bytes are read off the port and dropped, so they cannot restart the
    // exchange.
    if (m_closing)
        return;
    if (m_awaitingWrite) {
        m_early.append(bytes);
        return;
    }
    onData(bytes);
}

// Returns true when the finish has to wait: bytesWritten or the timer then reaches
// onScanPortFinish through m_closing. False means nothing was sent and the caller finishes the
// port itself. This class only clears m_memoryMode, so a probe that opens the memory must set it
// for 0x61 to go out.
bool LegacyUARTScanner::closeMemoryBeforeFinish()
{
    if (m_port == nullptr || !m_memoryMode || !m_port->isOpen())
        return false;
    qDebug().noquote().nospace() << "sending close command\n";
    m_memoryMode = false;
    m_closing = true;
    m_port->write("\x61", 1);
    // The port's own time-out bounds the wait for that byte too.
    if (m_timer != nullptr)
        m_timer->start(qMin(m_portTimeoutMs, 1000));
    return true;
}

void LegacyUARTScanner::switchToMemorySpeed()
{
    // The three-channel device's memory speed is its normal one.
    const bool set = LegacySerialProtocol::hasLineSpeed(*m_port, m_memorySpeed)
        || m_port->setBaudRate(m_memorySpeed);
    qDebug().noquote().nospace() << "set serial port baud to " << m_memorySpeed << " : "
                                 << (set ? "true" : "false");
}

void LegacyUARTScanner::onFail()
{
    if (m_port == nullptr)
        return;
    // A time-out or port error during the close ends the port directly, without logging a second
    // failure or sending 0x61 again.
    if (m_closing) {
        onScanPortFinish();
        return;
    }
    logFailure();
    m_stage = FailedStage;
    if (closeMemoryBeforeFinish())
        return;
    onScanPortFinish();
}

void LegacyUARTScanner::succeed()
{
    // The device gets a port object of its own, because onScanPortFinish closes and deletes the
    // probe port.
    QSerialPort* port = newSerialPort8N1(m_portName, foundSpeed(), nullptr);
    DeviceContainerProvider* provider
        = m_provider != nullptr ? m_provider : DeviceContainerProvider::Instance();
    CompoundDevice* device = createDevice(port, provider);
    emit deviceFound(device);
    onScanPortFinish();
}

void LegacyUARTScanner::onScanPortFinish()
{
    if (m_port == nullptr)
        return;
    // Runs while m_port and m_timer are still set, so an override can use them.
    beforeFinish();
    QSerialPort* port = m_port;
    // Set to null before the close, so a handler called during the teardown finds no active port.
    // The deletion is deferred because this method can run inside one of the port's own signals.
    m_port = nullptr;
    port->disconnect(this);
    port->close();
    port->deleteLater();
    if (m_timer != nullptr) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_memoryMode = false;
    m_closing = false;
    // The next port starts from the event loop, not inside this one's events.
    QMetaObject::invokeMethod(this, "startPortScan", Qt::QueuedConnection);
}
