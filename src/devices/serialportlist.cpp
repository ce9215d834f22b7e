/*
 * Lists serial ports, from the system unless a process-wide override is installed. Each
 * ScopedOverride keeps the source it replaced and puts it back on destruction, so nested overrides
 * have to end in the reverse order of their creation. One mutex guards the shared source.
 */
#include "devices/serialportlist.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSerialPortInfo>

namespace {

QMutex& overrideMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<QList<SerialPortList::Port>()>& currentOverride()
{
    static std::function<QList<SerialPortList::Port>()> source;
    return source;
}

} // namespace

QList<SerialPortList::Port> SerialPortList::availablePorts()
{
    // The source is copied under the lock and called outside it: a slow source holds up nobody,
    // one that itself creates an override does not deadlock, and the copy stays callable if the
    // override ends meanwhile.
    std::function<QList<Port>()> source;
    {
        QMutexLocker lock(&overrideMutex());
        source = currentOverride();
    }
    if (source) {
        return source();
    }
    QList<Port> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        Port port;
        port.portName = info.portName();
        port.manufacturer = info.manufacturer();
        port.hasVendorIdentifier = info.hasVendorIdentifier();
        port.vendorIdentifier = info.vendorIdentifier();
        port.hasProductIdentifier = info.hasProductIdentifier();
        port.productIdentifier = info.productIdentifier();
        ports.append(port);
    }
    return ports;
}

SerialPortList::ScopedOverride::ScopedOverride(std::function<QList<Port>()> source)
{
    QMutexLocker lock(&overrideMutex());
    m_previous = currentOverride();
    currentOverride() = std::move(source);
}

SerialPortList::ScopedOverride::ScopedOverride(const QList<QString>& portNames)
    : ScopedOverride([portNames] {
        // The names are captured by value, so the caller's list may go. Ports made here have no
        // manufacturer or USB identifiers.
        QList<Port> ports;
        for (const QString& name : portNames) {
            Port port;
            port.portName = name;
            ports.append(port);
        }
        return ports;
    })
{ }

SerialPortList::ScopedOverride::~ScopedOverride()
{
    QMutexLocker lock(&overrideMutex());
    currentOverride() = std::move(m_previous);
}
