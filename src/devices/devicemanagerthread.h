#pragma once

#include <QAtomicPointer>
#include <QThread>

class DefaultDeviceManager;

// A thread that hosts the device manager singleton. (The program's start-up
// uses a plain QThread instead and moves the manager into it.)
class DeviceManagerThread : public QThread
{
    Q_OBJECT
public:
    // Created without a parent and started on the first call. The manager
    // singleton moves into it when it lives in the calling thread.
    static DeviceManagerThread* instance();

    // The hosted manager while the thread runs, otherwise null.
    DefaultDeviceManager* currentManager() const;

signals:
    void deviceManagerStarted(DefaultDeviceManager* pMgr);

protected:
    void run() override;

private slots:
    // Ends the event loop when the application is about to quit.
    void onExit();

private:
    explicit DeviceManagerThread(QObject* parent = nullptr);

    QAtomicPointer<DefaultDeviceManager> m_manager;
};
