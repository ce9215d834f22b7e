#pragma once

#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <functional>

class CompoundDevice;
class DefaultDeviceManager;

// A view model's connections to the signals of the devices the device
// manager reports connected, one per device, kept as connection handles.
//
// The manager's reports arrive queued: by the time one is handled, the device
// thread may have replaced the device or deleted it. A device is therefore
// only touched while the manager still holds it (read once into a QPointer);
// removal goes through the handle alone and never touches the device, and a
// handle of a device that is gone is dead, so a new device at the same
// address gets a connection of its own. A repeated report for a device whose
// connection is alive adds none (a second one would double every signal).
// GUI thread only.
class DeviceConnectionSet
{
public:
    using Connect = std::function<QMetaObject::Connection(CompoundDevice*)>;

    explicit DeviceConnectionSet(DefaultDeviceManager* manager);
    ~DeviceConnectionSet();
    DeviceConnectionSet(const DeviceConnectionSet&) = delete;
    DeviceConnectionSet& operator=(const DeviceConnectionSet&) = delete;

    // The device the manager holds now, or null.
    QPointer<CompoundDevice> heldDevice() const;
    // Makes `connect(device)` the device's connection when the manager still
    // holds that device and it has no live connection yet; whether it did.
    bool add(CompoundDevice* device, const Connect& connect);
    // Breaks the device's connection, if any; whether there was a live one.
    bool remove(CompoundDevice* device);
    // Whether the device has a live connection.
    bool contains(CompoundDevice* device) const;

private:
    QPointer<DefaultDeviceManager> m_manager;
    // Keys are used as identities only, never dereferenced.
    QHash<CompoundDevice*, QMetaObject::Connection> m_connections;
};
