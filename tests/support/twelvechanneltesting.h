#pragma once

#include "devices/packet/networkinterfacelist.h"
#include "devices/packet/udpsendguard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <gtest/gtest.h>

#include <functional>

// Helpers of the twelve-channel device tests.
namespace twelvechannel {

// Runs the event loop until `done` or the time is up; returns `done()`.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

// Runs the event loop for a while (for "nothing more happens" checks).
inline void pumpFor(int milliseconds)
{
    pumpUntil([] { return false; }, milliseconds);
}

// The loopback addresses of the UDP tests.
inline QHostAddress hostAddress() { return QHostAddress(QStringLiteral("127.0.0.1")); }
inline QHostAddress deviceAddress() { return QHostAddress(QStringLiteral("127.0.0.2")); }
inline QHostAddress strangerAddress() { return QHostAddress(QStringLiteral("127.0.0.3")); }

// One interface of the interface-list seam with one address entry.
inline NetworkInterfaceList::Interface interfaceOf(const QString& name, const QString& ip,
    const QString& netmask, const QString& broadcast,
    NetworkInterfaceList::Type type = NetworkInterfaceList::Type::Ethernet)
{
    NetworkInterfaceList::Interface result;
    result.type = type;
    result.name = name;
    result.addressEntries.append(
        { QHostAddress(ip), QHostAddress(netmask), QHostAddress(broadcast) });
    return result;
}

// While alive, any datagram of the code under test to an address outside
// 127.0.0.0/8 fails the test and is not sent.
class LoopbackOnly
{
public:
    LoopbackOnly()
        : m_guard([](const QHostAddress& target, quint16 port) {
            bool ok = false;
            const quint32 address = target.toIPv4Address(&ok);
            if (!ok || (address >> 24) != 127) {
                ADD_FAILURE() << "datagram to " << target.toString().toStdString() << ":" << port
                              << " outside 127.0.0.0/8";
                return false;
            }
            return true;
        })
    { }

private:
    UdpSendGuard::ScopedOverride m_guard;
};

// A UDP port of each test's own, so suites running side by side never meet.
inline quint16 freshPort()
{
    static quint16 next = static_cast<quint16>(40000 + (QCoreApplication::applicationPid() % 2000) * 10);
    return next++;
}

} // namespace twelvechannel
