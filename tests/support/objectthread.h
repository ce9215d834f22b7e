#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

// Runs one QObject (a storage, a service) in a worker thread of its own with
// an event loop, as the program runs its database and device objects. The
// object is moved there at construction and deleted there at the end, before
// the thread stops; objects the thread deleted later go with it.
template <typename T>
class ObjectThread
{
public:
    explicit ObjectThread(T* object)
        : m_object(object)
    {
        m_thread.start();
        m_object->moveToThread(&m_thread);
    }
    ~ObjectThread()
    {
        QMetaObject::invokeMethod(
            m_object, [object = m_object]() { delete object; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ObjectThread(const ObjectThread&) = delete;
    ObjectThread& operator=(const ObjectThread&) = delete;

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    QThread* thread() { return &m_thread; }

    // Runs `work` in the object's thread and waits until it has run.
    template <typename Work>
    void run(Work&& work)
    {
        QMetaObject::invokeMethod(m_object, std::forward<Work>(work), Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    T* m_object;
};
