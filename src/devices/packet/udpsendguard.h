#pragma once

#include <QHostAddress>

#include <functional>

// Asked before every datagram the twelve-channel transports and the UDP
// discovery send. The program allows every address; a test installs a check
// that fails on any address outside 127.0.0.0/8 and holds the datagram back.
class UdpSendGuard
{
public:
    static bool allows(const QHostAddress& target, quint16 port);

    // While alive, allows() answers `check`. Overrides nest.
    class ScopedOverride
    {
    public:
        explicit ScopedOverride(std::function<bool(const QHostAddress&, quint16)> check);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::function<bool(const QHostAddress&, quint16)> m_previous;
    };
};
