/*
 * Works out which addresses a discovery pass probes and whose replies it takes, using the
 * machine's Ethernet and Wi-Fi interfaces. The constructors fill either a list of targets with
 * their subnets or a numeric range with a mask; dequeueTargetAddress empties the list first and
 * then counts through the range. accepts() relies on separate state that taking or clearing
 * targets leaves alone, so a late reply still matches after the last probe has gone out.
 */
#include "devices/packet/vrastudpscannerentry.h"

#include "devices/packet/networkinterfacelist.h"

#include <QDebug>

namespace {

bool isScannedInterface(const NetworkInterfaceList::Interface& interface)
{
    return interface.type == NetworkInterfaceList::Type::Ethernet
        || interface.type == NetworkInterfaceList::Type::Wifi;
}

bool isIPv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

VrastUDPScannerEntry::VrastUDPScannerEntry()
    : m_bindAddress(QStringLiteral("127.0.0.1"))
{ }

VrastUDPScannerEntry::VrastUDPScannerEntry(const QHostAddress& address, bool broadcast)
    : m_bindAddress(address)
{
    if (!broadcast) {
        return;
    }
    const QList<NetworkInterfaceList::Interface> interfaces = NetworkInterfaceList::interfaces();
    for (const NetworkInterfaceList::Interface& interface : interfaces) {
        if (!isScannedInterface(interface)) {
            continue;
        }
        for (const NetworkInterfaceList::AddressEntry& entry : interface.addressEntries) {
            qDebug().noquote().nospace() << "checking " << address.toString() << " in "
                                         << entry.ip.toString() << "@" << interface.name;
            if (entry.ip.isEqual(address, QHostAddress::TolerantConversion)) {
                m_targets.append(entry.broadcast);
                if (isIPv4(entry.ip)) {
                    const quint32 mask = isIPv4(entry.netmask) ? entry.netmask.toIPv4Address() : 0;
                    m_subnets.append({ entry.ip.toIPv4Address() & mask, mask });
                }
            }
        }
    }
}

VrastUDPScannerEntry::VrastUDPScannerEntry(const QHostAddress& start, const QHostAddress& end)
    : m_bindAddress(QStringLiteral("127.0.0.1"))
{
    if (!isIPv4(start) || !isIPv4(end)) {
        return;
    }
    const quint32 s = start.toIPv4Address();
    const quint32 e = end.toIPv4Address();
    // Stays all ones when no interface entry fits. rangeLast() then equals the start, and the
    // range shrinks to that single address.
    quint32 mask = 0xFFFFFFFFu;
    bool chosen = false;
    const QList<NetworkInterfaceList::Interface> interfaces = NetworkInterfaceList::interfaces();
    for (const NetworkInterfaceList::Interface& interface : interfaces) {
        if (!isScannedInterface(interface) || chosen) {
            continue;
        }
        for (const NetworkInterfaceList::AddressEntry& entry : interface.addressEntries) {
            if (!isIPv4(entry.ip)) {
                continue;
            }
            const quint32 entryMask =
                isIPv4(entry.netmask) ? entry.netmask.toIPv4Address() : 0;
            qDebug().noquote().nospace()
                << "checking: " << entry.netmask.toString() << "("
                << QString::number(entryMask, 16) << ")"
                << " for " << entry.ip.toString() << "@" << interface.name;
            if (((s ^ e) & entryMask) == 0) {
                m_bindAddress = entry.ip;
                mask = entryMask;
                // The break below leaves only the inner loop; this flag makes the outer one skip
                // the remaining interfaces, so the first fit wins.
                chosen = true;
                qDebug().noquote().nospace() << "got address: " << entry.ip.toString()
                                             << " with mask " << entry.netmask.toString();
                break;
            }
        }
    }
    // A reversed range sets neither flag, so the entry starts with no targets and accepts no
    // sender.
    if (s <= e) {
        m_hasRange = true;
        m_acceptsRange = true;
        m_rangeStart = s;
        m_rangeNext = s;
        m_rangeEnd = e;
        m_rangeMask = mask;
    }
    qDebug().noquote().nospace() << "selected: " << m_bindAddress.toString() << "/"
                                 << QHostAddress(mask).toString() << " for " << start.toString()
                                 << " - " << end.toString();
}

bool VrastUDPScannerEntry::empty() const
{
    return targetCount() == 0;
}

void VrastUDPScannerEntry::clear()
{
    m_targets.clear();
    // m_acceptsRange and the bounds stay, so replies from addresses already probed still count.
    m_hasRange = false;
}

void VrastUDPScannerEntry::enqueueTargetAddress(const QHostAddress& address)
{
    m_targets.append(address);
    m_explicitTargets.append(address);
}

QHostAddress VrastUDPScannerEntry::dequeueTargetAddress()
{
    if (!m_targets.isEmpty()) {
        return m_targets.takeFirst();
    }
    if (targetCount() == 0) {
        return QHostAddress();
    }
    const QHostAddress next(static_cast<quint32>(m_rangeNext));
    ++m_rangeNext;
    return next;
}

quint64 VrastUDPScannerEntry::targetCount() const
{
    quint64 count = static_cast<quint64>(m_targets.size());
    // For .10 to .200 in one subnet this adds 191 at the start. After 191 takes m_rangeNext is
    // .201 and the range adds nothing.
    if (m_hasRange && m_rangeNext <= rangeLast()) {
        count += rangeLast() - m_rangeNext + 1;
    }
    return count;
}

quint64 VrastUDPScannerEntry::rangeLast() const
{
    // The range stops at the first address outside the start's subnet.
    const quint64 subnetEnd = static_cast<quint64>(m_rangeStart | ~m_rangeMask);
    // With a mask taken from an interface both ends lie in one subnet, so the requested end is the
    // smaller value: .200 against .255. With the all-ones mask the start itself is.
    return qMin(m_rangeEnd, subnetEnd);
}

bool VrastUDPScannerEntry::accepts(const QHostAddress& sender) const
{
    for (const QHostAddress& target : m_explicitTargets) {
        // The tolerant comparison also matches an IPv4 target with a sender given as an
        // IPv4-mapped IPv6 address.
        if (target.isEqual(sender, QHostAddress::TolerantConversion)) {
            return true;
        }
    }
    bool ok = false;
    // A sender with no IPv4 form can match only an enqueued address, since subnets and ranges are
    // kept as 32-bit numbers.
    const quint32 address = sender.toIPv4Address(&ok);
    if (!ok) {
        return false;
    }
    for (const Subnet& subnet : m_subnets) {
        if ((address & subnet.mask) == subnet.network) {
            return true;
        }
    }
    return m_acceptsRange && address >= m_rangeStart && address <= rangeLast();
}
