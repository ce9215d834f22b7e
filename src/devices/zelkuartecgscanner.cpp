/*
 * Probes a port by starting the device's sample stream, checking its first two bytes and stopping
 * it again. m_stage ties the callbacks together: 8 while the start byte goes out, 9 while the
 * reply is awaited, 10 while the stop byte goes out, then success. A send or data report in a
 * stage that does not expect it goes to fail().
 */
#include "devices/zelkuartecgscanner.h"

#include "devices/legacyserialprotocol.h"
#include "devices/zelkdevice.h"

#include <QDebug>
#include <QThread>

namespace P = LegacySerialProtocol;

namespace {

// A USB identifier as the scan log shows it: lower-case hex, empty if the
// port has none.
QString hexId(bool has, quint16 id)
{
    // Without padding: 0x0403 shows as 403.
    return has ? QString::number(id, 16) : QString();
}

} // namespace

ZelkUARTECGScanner::ZelkUARTECGScanner(QObject* parent)
    : LegacyUARTScanner(P::SingleChannelNormalSpeed, P::SingleChannelMemorySpeed, parent)
{ }

void ZelkUARTECGScanner::logScanStart(const QList<SerialPortList::Port>& ports)
{
    qDebug().noquote().nospace() << "started zelk search in "
                                 << reinterpret_cast<quintptr>(QThread::currentThreadId());
    for (const SerialPortList::Port& port : ports) {
        qDebug().noquote().nospace()
            << "found com port [" << port.portName << "] [" << port.manufacturer << "] ["
            << hexId(port.hasVendorIdentifier, port.vendorIdentifier) << "] ["
            << hexId(port.hasProductIdentifier, port.productIdentifier) << "]\n";
    }
}

// Empties the receive buffer and logs how much was there, if anything. The first letter of `what`
// picks the ending: "the port has data: " gives "5 bytes", "port has " gives "5 bytes left".
// Rewording a label can change the ending.
void ZelkUARTECGScanner::readAway(const char* what)
{
    const qint64 count = m_port->readAll().size();
    if (count > 0) {
        qDebug().noquote().nospace()
            << what << count << (what[0] == 't' ? " bytes\n" : " bytes left\n");
    }
}

bool ZelkUARTECGScanner::openProbe()
{
    qDebug().noquote().nospace() << "opening port: " << m_portName;
    if (!m_port->open(QIODevice::ReadWrite)) {
        qDebug().noquote().nospace() << "failed to open port " << m_portName;
        return false;
    }
    qDebug().noquote().nospace() << "opened port: " << m_portName;
    // Needs the open port. Old bytes have to go before the probe, or onData() would take them for
    // the device's reply.
    m_port->clear(QSerialPort::AllDirections);
    readAway("the port has data: ");
    return true;
}

void ZelkUARTECGScanner::beginProbe()
{
    // Set before the write, so that stopScan() sends nothing until onSent() has confirmed the
    // start byte.
    m_startSent = false;
    m_stage = 8;
    write(QByteArray(1, static_cast<char>(P::StartEcgCommand)));
}

void ZelkUARTECGScanner::onSent()
{
    switch (m_stage) {
    case 8:
        m_stage = 9;
        m_startSent = true;
        qDebug().noquote().nospace() << "sent ECG START command\n";
        return;
    case 10:
        qDebug().noquote().nospace() << "====== Zelk port scan success! ========\n";
        readAway("port has ");
        // Only what came in: the stop command may still wait in the
        // system's output queue, and the device would stream on without it.
        m_port->clear(QSerialPort::Input);
        succeed();
        return;
    case FailedStage:
        onScanPortFinish();
        return;
    default:
        fail();
        return;
    }
}

void ZelkUARTECGScanner::onData(const QByteArray& received)
{
    switch (m_stage) {
    case 9: {
        // Two bytes are needed to judge; a first chunk of one waits.
        m_accumulator.append(received);
        if (m_accumulator.size() < 2)
            return;
        // The casts matter where char is signed: 0xF0 would then compare as -16. If F0 and 0F come
        // in separate chunks, the first call returns with one byte and the second finds both.
        if (static_cast<quint8>(m_accumulator.at(0)) == 0xF0
            && static_cast<quint8>(m_accumulator.at(1)) == 0x0F) {
            qDebug().noquote().nospace() << "correct ECG PACKET sequence received\n";
            m_stage = 10;
            write(QByteArray(1, static_cast<char>(P::StopEcgCommand)));
        } else {
            qDebug().noquote().nospace() << "unknown byte sequence received: " << m_accumulator.toHex();
            m_stage = FailedStage;
            fail();
        }
        return;
    }
    case 10:
        // The device streams until the stop byte reaches it, so further samples are expected here
        // and dropped.
        qDebug().noquote().nospace() << "received rest " << received.size()
                                     << " bytes while sending STOP ECG command\n";
        return;
    default:
        fail();
        return;
    }
}

void ZelkUARTECGScanner::stopScan()
{
    // There is nothing to stop before the start byte is out, and in stage 10 the stop byte is
    // already on its way.
    if (m_port == nullptr || !m_startSent || m_stage == 10)
        return;
    m_port->write(QByteArray(1, static_cast<char>(P::StopEcgCommand)));
    // Gives the stop byte up to 100 ms to leave before the port is ended.
    m_port->waitForBytesWritten(100);
    onScanPortFinish();
}

void ZelkUARTECGScanner::logFailure()
{
    qDebug().noquote().nospace() << "port scan failed for " << m_portName << "\n";
}

CompoundDevice* ZelkUARTECGScanner::createDevice(QSerialPort* port, DeviceContainerProvider* provider)
{
    return new ZelkDevice(port, provider);
}

void ZelkUARTECGScanner::beforeFinish()
{
    qDebug().noquote().nospace() << "scan finished, closing port\n";
}
