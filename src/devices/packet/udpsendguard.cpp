/*
 * Holds one process-wide check on outgoing datagrams behind a mutex; scoped overrides save the
 * previous check and put it back, so they must end in reverse order of creation.
 */
#include "devices/packet/udpsendguard.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& guardMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<bool(const QHostAddress&, quint16)>& currentCheck()
{
    static std::function<bool(const QHostAddress&, quint16)> check;
    return check;
}

} // namespace

bool UdpSendGuard::allows(const QHostAddress& target, quint16 port)
{
    // The check runs as a copy after the lock is released, so it may itself call allows() without
    // a deadlock.
    std::function<bool(const QHostAddress&, quint16)> check;
    {
        QMutexLocker lock(&guardMutex());
        check = currentCheck();
    }
    return !check || check(target, port);
}

UdpSendGuard::ScopedOverride::ScopedOverride(
    std::function<bool(const QHostAddress&, quint16)> check)
{
    QMutexLocker lock(&guardMutex());
    m_previous = currentCheck();
    currentCheck() = std::move(check);
}

UdpSendGuard::ScopedOverride::~ScopedOverride()
{
    QMutexLocker lock(&guardMutex());
    currentCheck() = std::move(m_previous);
}
