#pragma once

#include <QHostAddress>
#include <QList>
#include <QMetaType>

// One pass of the UDP discovery: the local address its socket binds to, the
// addresses to probe in order, and the senders whose replies count.
//
// A broadcast entry probes the broadcast address of the interface entry that
// owns the bind address and takes replies from that entry's subnet. A range
// entry probes every address from start to end within one subnet; its targets
// are made one at a time as they are taken (a /8 would be 16.7 million
// addresses), with a 64-bit counter, so a range ending at 255.255.255.255
// ends. It takes replies only from the addresses it probes.
class VrastUDPScannerEntry
{
public:
    // Binds 127.0.0.1, no targets.
    VrastUDPScannerEntry();
    VrastUDPScannerEntry(const QHostAddress& address, bool broadcast);
    VrastUDPScannerEntry(const QHostAddress& start, const QHostAddress& end);

    QHostAddress bindAddress() const { return m_bindAddress; }
    bool empty() const;
    // Drops all targets; the bind address stays.
    void clear();
    void enqueueTargetAddress(const QHostAddress& address);
    // Only when empty() is false.
    QHostAddress dequeueTargetAddress();

    // Targets still to come, and how many of them are held in a list (the
    // rest of a range is made as it is taken).
    quint64 targetCount() const;
    int listedTargetCount() const { return m_targets.size(); }

    // Whether a reply from `sender` belongs to this entry.
    bool accepts(const QHostAddress& sender) const;

private:
    struct Subnet
    {
        quint32 network;
        quint32 mask;
    };

    QHostAddress m_bindAddress;
    QList<QHostAddress> m_targets;
    QList<QHostAddress> m_explicitTargets; // every address enqueued, for accepts()
    QList<Subnet> m_subnets;

    quint64 rangeLast() const;

    bool m_hasRange = false; // targets of the range are left
    bool m_acceptsRange = false;
    quint32 m_rangeStart = 0;
    quint64 m_rangeNext = 0;
    quint64 m_rangeEnd = 0; // last address of the range, inclusive
    quint32 m_rangeMask = 0xFFFFFFFFu;
};

Q_DECLARE_METATYPE(VrastUDPScannerEntry)
