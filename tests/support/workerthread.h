#pragma once

#include <QThread>

#include <functional>
#include <memory>

// Runs `work` in a new thread of its own and waits until it has finished.
// Objects that belong to one thread (an SQL connection, for one) are made,
// used and removed inside `work`.
inline void runInWorkerThread(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}
