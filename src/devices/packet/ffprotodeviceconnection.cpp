/*
 * Carries framed packets over a QIODevice, with extra handling when that device is a serial port.
 * Written payloads are framed and passed straight to the device; arriving bytes go to the capture
 * and into the receive buffer, from which readPacket() takes packets. Read, write and port errors
 * meet in queueFailure(), which defers the report and the closing to doFail() in the event loop. A
 * session number, raised by open(), ties a deferred failure to the session it arose in.
 */
#include "devices/packet/ffprotodeviceconnection.h"

#include "devices/packet/ffprotocol.h"

#include <QDebug>
#include <QIODevice>

const char* const FFProtoDeviceConnection::CaptureFileName = "quonconn.dat";

FFProtoDeviceConnection::FFProtoDeviceConnection(QIODevice* device, DeviceConnectionType type,
    const QString& address, QObject* parent, CaptureMode capture)
    : VrastPacketConnection(parent)
    , m_device(device)
    , m_address(address)
    , m_connectionType(type)
{
    // The capture starts with the object and ends at close(); open() does not start it again.
    if (capture == CaptureMode::Capture) {
        m_capture.open(QString::fromLatin1(CaptureFileName));
    }
    // A null device is accepted: isOpen() is then false and open() reports an error. The
    // connections are made once here and outlast closing and reopening.
    if (m_device) {
        connect(m_device, &QIODevice::readyRead, this, &FFProtoDeviceConnection::onDataAvailable);
        connect(m_device, &QIODevice::bytesWritten, this, &FFProtoDeviceConnection::onDataSent);
        if (auto* port = qobject_cast<QSerialPort*>(m_device)) {
            connect(port, &QSerialPort::errorOccurred, this, &FFProtoDeviceConnection::onPortError);
        }
    }
}

FFProtoDeviceConnection::~FFProtoDeviceConnection() = default;

bool FFProtoDeviceConnection::isOpen() const
{
    return m_device && m_device->isOpen();
}

bool FFProtoDeviceConnection::hasPackets() const
{
    return m_buffer.hasPackets();
}

bool FFProtoDeviceConnection::readPacket(QByteArray& out)
{
    return m_buffer.readPacket(out);
}

QString FFProtoDeviceConnection::address() const
{
    return m_address;
}

DeviceConnectionType FFProtoDeviceConnection::connectionType() const
{
    return m_connectionType;
}

QString FFProtoDeviceConnection::captureFilePath() const
{
    return m_capture.isOpen() ? m_capture.filePath() : QString();
}

void FFProtoDeviceConnection::writePacket(const QByteArray& arr)
{
    const QByteArray frame = FFprotocol::encode(arr);
    if (frame.isEmpty()) {
        return;
    }
    // A frame written while the device is closed is dropped, not kept for the next open().
    if (!isOpen()) {
        qDebug() << "FFProtoDeviceConnection::writePacket" << m_address << "is not open\n";
        return;
    }
    const qint64 written = m_device->write(frame);
    if (written < 0) {
        queueFailure(m_device->errorString());
    } else if (written < frame.size()) {
        qDebug() << "FFProtoDeviceConnection::writePacket short write" << written << "of"
                 << frame.size() << "bytes to" << m_address << "\n";
    }
}

void FFProtoDeviceConnection::open()
{
    if (!m_device) {
        emit errorOccurred(0, tr("Ошибка открытия устройства"));
        return;
    }
    // A partial frame from the previous session must not be joined to the first bytes of this one.
    m_buffer.clear();
    m_failurePending = false;
    // Makes a failure still queued from an earlier session stale: one queued in session 3 finds
    // session 4 after a reopen and is ignored by doFail().
    ++m_session;
    if (m_device->open(QIODevice::ReadWrite)) {
        emit opened();
        return;
    }
    // Copied before the signal, since a slot may use the device and change its error text.
    const QString reason = m_device->errorString();
    emit errorOccurred(0, tr("Ошибка открытия устройства") + reason);
    qDebug() << reason;
}

void FFProtoDeviceConnection::close()
{
    // Makes a repeated close() harmless: closed() is emitted only when the device was open.
    if (!isOpen()) {
        return;
    }
    // A command written just before (the stop of a stream) still goes out:
    // the port would drop what it holds unwritten.
    if (auto* port = qobject_cast<QSerialPort*>(m_device.data())) {
        port->flush();
    }
    m_device->close();
    m_capture.close();
    emit closed();
}

void FFProtoDeviceConnection::onDataAvailable()
{
    if (!isOpen()) {
        return;
    }
    while (m_device->bytesAvailable() > 0) {
        const qint64 available = m_device->bytesAvailable();
        // Reads at most 1 MiB at a time, which also keeps the size within int: 3000000 waiting
        // bytes are asked for as 1048576, 1048576 and 902848. The array starts uninitialized, so
        // it must be cut to the count read before it is used.
        QByteArray bytes(static_cast<int>(qMin<qint64>(available, 1 << 20)), Qt::Uninitialized);
        const qint64 count = m_device->read(bytes.data(), bytes.size());
        if (count < 0) {
            queueFailure(m_device->errorString());
            return;
        }
        // Without this exit, a device that reports bytes but delivers none would keep the loop
        // spinning.
        if (count == 0) {
            break;
        }
        bytes.resize(static_cast<int>(count));
        m_capture.write(bytes);
        m_buffer.append(bytes);
    }
    // One signal covers the whole batch, so a receiver should read until hasPackets() is false.
    if (m_buffer.hasPackets()) {
        emit packetReceived();
    }
}

void FFProtoDeviceConnection::onDataSent(qint64 numSent)
{
    Q_UNUSED(numSent);
    if (m_device && m_device->bytesToWrite() != 0) {
        emit packetSent();
    }
}

void FFProtoDeviceConnection::onPortError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // An error raised while the port is not open is left to open(). The text is taken now
        // because the device may hold another by the time doFail() runs.
        if (isOpen()) {
            queueFailure(m_device->errorString());
        }
        break;
    default:
        break; // open failures are reported by open(); the rest are not fatal
    }
}

void FFProtoDeviceConnection::queueFailure(const QString& reason)
{
    // A lost port can raise several errors in a row. The first is reported, and the flag holds
    // back the rest until open() resets it.
    if (m_failurePending) {
        return;
    }
    m_failurePending = true;
    // Closing is left to the event loop: the port may be inside its own
    // notification when it reports the failure.
    QMetaObject::invokeMethod(this, "doFail", Qt::QueuedConnection, Q_ARG(QString, reason),
        Q_ARG(int, m_session));
}

void FFProtoDeviceConnection::doFail(const QString& reason, int session)
{
    // The connection may have been closed, or closed and reopened, between queueing and this call;
    // the failure then no longer concerns it.
    if (session != m_session || !isOpen()) {
        return;
    }
    qDebug() << "FFProtoDeviceConnection:" << m_address << "failed:" << reason << "\n";
    // Listeners get the reason before closed(). If a slot closes the connection itself, the
    // close() below returns without a second signal.
    emit errorOccurred(0, tr("Ошибка устройства: ") + reason);
    close();
}
