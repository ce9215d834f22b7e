#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <utility>

// A value that one thread writes while others read it. Every read returns a
// copy taken under the lock and every write replaces the value under it, so a
// reader never sees half of a change. The owner emits its change signal after
// set() or update() has returned, with the lock released:
//
//     if (m_charge.update(percent))
//         emit batteryChargeChanged();
//
// Not copyable: it belongs to one object and guards that object's value.
template <typename T>
class GuardedValue
{
public:
    GuardedValue() = default;
    explicit GuardedValue(T value)
        : m_value(std::move(value))
    { }
    GuardedValue(const GuardedValue&) = delete;
    GuardedValue& operator=(const GuardedValue&) = delete;

    T get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }

    void set(T value)
    {
        QMutexLocker lock(&m_mutex);
        m_value = std::move(value);
    }

    // Replaces the value and tells whether it differed from the one held.
    bool update(const T& value)
    {
        QMutexLocker lock(&m_mutex);
        if (m_value == value)
            return false;
        m_value = value;
        return true;
    }

    // Runs `look` on the held value under the lock and returns its result;
    // for a part of a large value without copying the whole.
    template <typename Look>
    auto read(Look&& look) const
    {
        QMutexLocker lock(&m_mutex);
        return look(static_cast<const T&>(m_value));
    }

    // Runs `change` on the held value under the lock and returns its result;
    // for changes that read and write at once (append, count up). `change`
    // must not call back into this object.
    template <typename Change>
    auto modify(Change&& change)
    {
        QMutexLocker lock(&m_mutex);
        return change(m_value);
    }

private:
    mutable QMutex m_mutex;
    T m_value {};
};
