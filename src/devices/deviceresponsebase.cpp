/*
 * Settles a response once: the setters change the state under a mutex and emit after letting it
 * go, while the state queries read an atomic without locking.
 */
#include "devices/deviceresponsebase.h"

#include <QMutexLocker>

#include <atomic>
#include <memory>

DeviceResponseBase::DeviceResponseBase(QObject* parent)
    : QObject(parent)
    , m_errorText(QStringLiteral("OK"))
{ }

bool DeviceResponseBase::isComplete() const
{
    return m_state.load(std::memory_order_acquire) == State::Complete;
}

bool DeviceResponseBase::isError() const
{
    return m_state.load(std::memory_order_acquire) == State::Failed;
}

bool DeviceResponseBase::isSettled() const
{
    return m_state.load(std::memory_order_acquire) != State::Open;
}

QString DeviceResponseBase::errorText() const
{
    QMutexLocker lock(&m_settleMutex);
    return m_errorText;
}

void DeviceResponseBase::setComplete()
{
    {
        QMutexLocker lock(&m_settleMutex);
        if (m_state.load(std::memory_order_acquire) != State::Open)
            return;
        m_state.store(State::Complete, std::memory_order_release);
    }
    // Emitted outside the lock, as a directly connected slot may call errorText(), which takes the
    // same non-recursive mutex.
    emit complete();
}

void DeviceResponseBase::setError(QString errorMessage)
{
    {
        QMutexLocker lock(&m_settleMutex);
        if (m_state.load(std::memory_order_acquire) != State::Open)
            return;
        // Written before the state, so whoever sees isError() reads this message and not "OK".
        m_errorText = errorMessage;
        m_state.store(State::Failed, std::memory_order_release);
    }
    emit error(errorMessage);
}

void DeviceResponseBase::releaseWhenSettled()
{
    // Connecting before testing isSettled() leaves no gap, but a response that settles in between
    // can reach the release twice; the shared flag lets just the first one through.
    auto claimed = std::make_shared<std::atomic_bool>(false);
    auto release = [this, claimed] {
        if (claimed->exchange(true))
            return;
        releaseCarried();
        deleteLater();
    };
    connect(this, &DeviceResponseBase::complete, this, release);
    connect(this, &DeviceResponseBase::error, this, release);
    if (isSettled())
        release();
}

void DeviceResponseBase::releaseCarried() { }
