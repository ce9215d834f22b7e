/*
 * Lists the network interfaces, either from Qt or from a replacement source held in one
 * process-wide function object. A ScopedOverride swaps that object in its constructor and puts the
 * former one back in its destructor, with a mutex guarding each access.
 */
#include "devices/packet/networkinterfacelist.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>

namespace {

QMutex& overrideMutex()
{
    // Function-local statics are built on first use, so an override made during static
    // initialisation finds them ready.
    static QMutex mutex;
    return mutex;
}

std::function<QList<NetworkInterfaceList::Interface>()>& currentOverride()
{
    static std::function<QList<NetworkInterfaceList::Interface>()> source;
    return source;
}

} // namespace

QList<NetworkInterfaceList::Interface> NetworkInterfaceList::interfaces()
{
    // The source is copied under the lock and called after it is released, so a source that uses
    // this class itself does not block on the non-recursive mutex.
    std::function<QList<Interface>()> source;
    {
        QMutexLocker lock(&overrideMutex());
        source = currentOverride();
    }
    if (source) {
        return source();
    }
    QList<Interface> result;
    // Nothing is filtered: interfaces that are down or have no broadcast address are listed too.
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& system : all) {
        Interface entry;
        entry.name = system.name();
        switch (system.type()) {
        case QNetworkInterface::Ethernet:
            entry.type = Type::Ethernet;
            break;
        case QNetworkInterface::Wifi:
            entry.type = Type::Wifi;
            break;
        default:
            entry.type = Type::Other;
            break;
        }
        const QList<QNetworkAddressEntry> addresses = system.addressEntries();
        for (const QNetworkAddressEntry& address : addresses) {
            entry.addressEntries.append({ address.ip(), address.netmask(), address.broadcast() });
        }
        result.append(entry);
    }
    return result;
}

NetworkInterfaceList::ScopedOverride::ScopedOverride(const QList<Interface>& interfaces)
{
    QMutexLocker lock(&overrideMutex());
    m_previous = currentOverride();
    currentOverride() = [interfaces] { return interfaces; };
}

NetworkInterfaceList::ScopedOverride::~ScopedOverride()
{
    QMutexLocker lock(&overrideMutex());
    // Overrides have to end in the reverse order of their creation; otherwise an outer one would
    // put back the wrong source.
    currentOverride() = std::move(m_previous);
}
