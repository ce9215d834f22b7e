/*
 * Runs an event loop for the device manager singleton in a thread of its own. instance() moves the
 * manager over before it starts the thread; run() checks that it arrived, publishes it through an
 * atomic pointer and gives it back when the loop ends.
 */
#include "devices/devicemanagerthread.h"

#include "devices/defaultdevicemanager.h"
#include "devices/devicelog.h"

#include <QCoreApplication>
#include <QDebug>

DeviceManagerThread::DeviceManagerThread(QObject* parent)
    : QThread(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &DeviceManagerThread::onExit);
    }
}

DeviceManagerThread* DeviceManagerThread::instance()
{
    static DeviceManagerThread* thread = [] {
        auto* created = new DeviceManagerThread;
        // An object can only be pushed into another thread from its own.
        DefaultDeviceManager* manager = DefaultDeviceManager::instance();
        if (manager->thread() == QThread::currentThread())
            manager->moveToThread(created);
        created->start(QThread::InheritPriority);
        return created;
    }();
    return thread;
}

DefaultDeviceManager* DeviceManagerThread::currentManager() const
{
    return m_manager.loadAcquire();
}

void DeviceManagerThread::run()
{
    qDebug().noquote().nospace() << "running devicemanagerthread in " << currentThreadIdText()
                                 << "\n";
    DefaultDeviceManager* manager = DefaultDeviceManager::instance();
    if (manager->thread() != this) {
        qDebug().noquote().nospace() << "the device manager lives in another thread\n";
        return;
    }
    // Stored before the signal goes out, so a slot that asks currentManager() already gets the
    // manager; the release store pairs with the acquire load there.
    m_manager.storeRelease(manager);
    emit deviceManagerStarted(manager);
    exec();
    m_manager.storeRelease(nullptr);
    // The singleton outlives the thread: it goes back to the application's
    // thread instead of being deleted under its users.
    if (QCoreApplication* application = QCoreApplication::instance())
        manager->moveToThread(application->thread());
}

void DeviceManagerThread::onExit()
{
    qDebug().noquote().nospace() << "the thread is now exiting\n";
    // This slot runs in the thread the QThread object belongs to, not in run(); exit() makes
    // exec() return there.
    exit(0);
}
