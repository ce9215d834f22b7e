/*
 * Lists the serial ports, from an installed lister if there is one and otherwise from Qt's own
 * enumeration. The lister is one slot for the whole process, guarded by a mutex.
 */
#include "devices/legacyserialportlist.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSerialPortInfo>

namespace {

QMutex& listerMutex()
{
    static QMutex mutex;
    return mutex;
}

LegacySerialPortList::Lister& testLister()
{
    static LegacySerialPortList::Lister lister;
    return lister;
}

QString hexId(bool has, quint16 id)
{
    // Lower-case hex without prefix or padding: 0x0403 gives "403", and a port that reports no id
    // gives an empty string.
    return has ? QString::number(id, 16) : QString();
}

} // namespace

QList<LegacySerialPortList::Port> LegacySerialPortList::available()
{
    Lister lister;
    {
        // The lister is copied under the lock and called after its release, so a lister that
        // itself calls setListerForTesting does not deadlock.
        QMutexLocker lock(&listerMutex());
        lister = testLister();
    }
    if (lister)
        return lister();
    QList<Port> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({ info.portName(), info.manufacturer(),
            hexId(info.hasVendorIdentifier(), info.vendorIdentifier()),
            hexId(info.hasProductIdentifier(), info.productIdentifier()) });
    }
    return ports;
}

void LegacySerialPortList::setListerForTesting(Lister lister)
{
    QMutexLocker lock(&listerMutex());
    testLister() = std::move(lister);
}
