#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class CompoundDevice;

// The devices one search has found, in the order found, each once. The
// devices belong to the device layer and live in the device thread; the list
// holds them as QPointers (a device the device thread deleted is never
// handed out) and drops a device when its queued destroyed() arrives.
// deviceConnected() is the request to connect a device, not a report.
// GUI thread only.
class FoundDevicesVM : public QObject
{
    Q_OBJECT
public:
    explicit FoundDevicesVM(QObject* parent = nullptr);

    // The listed devices that still exist, in the order found.
    QList<CompoundDevice*> allDevices() const;

signals:
    void searchStarted();
    void searchFinished();
    void deviceAdded(CompoundDevice* pDev);
    // The device may be gone already: receivers use it as an identity only.
    void deviceRemoved(CompoundDevice* pDev);
    void deviceConnected(CompoundDevice* pDev);
    void deviceListChanged();
    void activated();
    void deactivated();

public slots:
    // Empties the list, announcing each device removed, first one first,
    // then the list once.
    void clear();
    void activate();
    void deactivate();
    void connectDevice(CompoundDevice* pDev);

protected slots:
    void addDevice(CompoundDevice* pDev);
    void removeDevice(CompoundDevice* pDev);

private:
    struct Entry
    {
        // The identity, never dereferenced; `device` is the access.
        CompoundDevice* id = nullptr;
        QPointer<CompoundDevice> device;
    };

    QList<Entry> m_devices;
    // One destroyed() connection per device however often it is re-added.
    QHash<CompoundDevice*, QMetaObject::Connection> m_destroyedConnections;
};
