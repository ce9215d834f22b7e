#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

// The computer's network interfaces as the UDP discovery sees them: type,
// name and the address entries (IP, netmask, broadcast). Tests replace the
// list through a scoped override, so that a "broadcast" goes to a loopback
// address where a simulated device listens.
class NetworkInterfaceList
{
public:
    enum class Type : quint8 { Other, Ethernet, Wifi };

    struct AddressEntry
    {
        QHostAddress ip;
        QHostAddress netmask;
        QHostAddress broadcast;
    };

    struct Interface
    {
        Type type = Type::Other;
        QString name;
        QList<AddressEntry> addressEntries;
    };

    // The system's interfaces in its own order, or the override's.
    static QList<Interface> interfaces();

    // While alive, interfaces() answers the given list. Overrides nest; the
    // innermost wins.
    class ScopedOverride
    {
    public:
        explicit ScopedOverride(const QList<Interface>& interfaces);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::function<QList<Interface>()> m_previous;
    };
};
