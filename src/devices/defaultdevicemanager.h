#pragma once

#include "devices/compounddevice.h"
#include "devices/deviceconnectiontype.h"
#include "model/guardedvalue.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class AbstractDeviceSearcher;
class AdvancedDeviceSearchOptions;

// Runs device discovery and holds the one connected device. Lives in the
// device thread: the public slots may be called from any thread, write their
// log line and queue the real work (the private do… slots) there; results
// come back as signals, which reach GUI-thread receivers queued.
//
// A search works off a queue of the registered searchers, one at a time in
// registration order, each started when the previous one reports
// searchFinished(). A start while a search runs is ignored (two searchers
// probing the same ports would spoil each other's answers); a stop ends the
// search at the next searcher boundary.
//
// The held device is written in the device thread and read from the GUI
// thread under a lock; callers keep the pointer as QPointer. Every
// connection and every disconnection of the held device is announced once.
// The manager never deletes a device and does not close the held one when it
// ends.
class DefaultDeviceManager : public QObject
{
    Q_OBJECT
public:
    // Public so that tests can run managers of their own; the program uses
    // instance().
    explicit DefaultDeviceManager(QObject* parent = nullptr);
    ~DefaultDeviceManager() override;

    // The process-wide manager, created without a parent on the first call
    // (in the GUI thread during start-up) and never destroyed.
    static DefaultDeviceManager* instance();

    bool isDeviceConnected() const;
    CompoundDevice* connectedDevice() const;
    bool supports(DeviceConnectionType connectionType) const;
    bool supportsAdvancedSearch(DeviceConnectionType connectionType) const;

public slots:
    // Makes the manager the searcher's parent and appends it. Called before
    // the manager moves to the device thread.
    void addSearcher(AbstractDeviceSearcher* pSearcher);
    void startSearch();
    void startSearch(DeviceConnectionType supportedTypeFlags);
    // The manager takes the options object and deletes it when the search
    // ends (or at once when the start is ignored).
    void startSearch(AdvancedDeviceSearchOptions* options);
    void stopSearch();
    // Searches all transports and connects the last device reported before
    // the search ends; nothing when none is found.
    void connectDevice();
    // Closes the held device, if connected, then opens this one.
    void connectDevice(CompoundDevice* pDev);
    void disconnectDevice();

signals:
    void searchStarted();
    void searchComplete();
    void deviceFound(CompoundDevice* pDevice);
    void connectionStateChanged();
    void deviceConnected(CompoundDevice* pDevice);
    void deviceDisconnected(CompoundDevice* pDevice);

private slots:
    void doStartSearch();
    void doStartSearch(DeviceConnectionType supportedTypeFlags);
    void doStartSearch(AdvancedDeviceSearchOptions* options);
    void doStopSearch();
    void doConnectDevice();
    void doConnectDevice(CompoundDevice* pDev);
    void doDisconnectDevice();

    void onSearcherDeviceFound(CompoundDevice* pDevice);
    void onSearcherSearchComplete(AbstractDeviceSearcher* pSearcher);
    void onDeviceConnected();
    void onDeviceDisconnected();

private:
    using Starter = std::function<void(AbstractDeviceSearcher*)>;

    // False (with a debug line) when a search is already running.
    bool beginSearch(const Starter& starter);
    void launchNextSearcher();
    void hookDevice(CompoundDevice* device);
    void holdDevice(CompoundDevice* device);
    QList<AbstractDeviceSearcher*> searchers() const;

    GuardedValue<QList<AbstractDeviceSearcher*>> m_searchers;
    QList<AbstractDeviceSearcher*> m_queue;
    Starter m_starter;
    AdvancedDeviceSearchOptions* m_advancedOptions = nullptr;
    GuardedValue<QPointer<CompoundDevice>> m_connectedDevice;
    bool m_searching = false;
    bool m_stopRequested = false;
};
