#pragma once

#include "devices/deviceconnectiontype.h"
#include "model/devicefilterstate.h"
#include "model/recordedsample.h"

#include <QMetaType>
#include <QObject>
#include <QString>

class DeviceFileListResponse;
class DeviceFileResponse;
class DeviceRemoveFileResponse;
class DeviceSamplingResponse;
class LANDeviceConnection;
class UARTDeviceConnection;

// An electrocardiograph as the rest of the program sees it: identity texts,
// capabilities, filter state, battery charge and heart rate, and four
// asynchronous operations (file list, file download, file removal,
// sampling). Every device family derives from it and overrides what it has;
// the base answers for a device that has nothing.
//
// A device lives in the device thread. Its getters are called from the GUI
// thread, so a subclass keeps the values behind them in GuardedValue
// (model/guardedvalue.h), writes them only in the device thread and emits the
// change signal after the write. The asynchronous operations create their
// response without a parent, move it to the device's thread, queue a private
// do… method there with the response and return it at once; openDevice(),
// stopSampling(), closeDevice() and the setters queue their own do… methods
// the same way and report through the signals.
//
// The base operations that need a device return a response that has already
// failed; a caller that listens through onResponseSettled() still hears it.
class CompoundDevice : public QObject
{
    Q_OBJECT
public:
    explicit CompoundDevice(QObject* parent = nullptr);
    ~CompoundDevice() override;

    // The transport of this device object (one flag); None in the base.
    virtual DeviceConnectionType connectionType() const;
    // Fill the descriptor and answer true when the device uses that kind of
    // transport; the base fills nothing.
    virtual bool getConnection(LANDeviceConnection* connection) const;
    virtual bool getConnection(UARTDeviceConnection* connection) const;
    virtual bool connected() const;
    // False when the system must first be configured for this device;
    // requiresPrivileges() tells whether that needs administrator rights.
    virtual bool isConfigured() const;
    virtual bool requiresPrivileges() const;
    virtual QString modelName() const;
    virtual QString deviceName() const;
    virtual QString deviceAddress() const;
    virtual QString deviceSerial() const;
    virtual QString deviceOrganization() const;
    virtual QString deviceInventory() const;
    virtual DeviceFilterState filterState() const;
    virtual QString deviceVersionString() const;
    virtual int deviceChargePercent() const;
    virtual int lastHeartRate() const;
    virtual bool hasFileAPI() const;
    virtual bool hasECGSampler() const;
    virtual bool hasRheography() const;
    virtual bool canControlFilters() const;
    virtual bool hasHeartRateMeter() const;
    virtual int baseSamplingFrequency() const;
    virtual int rheographyStep() const;
    virtual bool hasBatteryCharger() const;

    // The caller owns the returned response and deletes it (deleteLater)
    // after it has settled.
    virtual DeviceFileListResponse* fileList();
    virtual DeviceFileResponse* getFile(const QString& fileName);
    virtual DeviceRemoveFileResponse* removeFile(const QString& fileName);
    virtual DeviceSamplingResponse* startSampling();
    virtual void stopSampling();

public slots:
    virtual void openDevice(const UARTDeviceConnection& connection);
    virtual void openDevice(const LANDeviceConnection& connection);
    virtual void openDevice();
    virtual void closeDevice();
    virtual void setDeviceName(const QString& value);
    virtual void setDeviceSerial(const QString& value);
    virtual void setDeviceOrganization(const QString& value);
    virtual void setDeviceInventory(const QString& value);
    virtual void setFilterState(const DeviceFilterState& value);

signals:
    void deviceConnected();
    void deviceDisconnected();
    void errorOccurred(int errorCode, QString errorMessage);
    void deviceNameChanged();
    void deviceSerialChanged();
    void deviceOrganizationChanged();
    void deviceInventoryChanged();
    void deviceFilterStateChanged();
    void deviceVersionChanged();
    void batteryChargeChanged();
    void heartRateReceived(int hr);
    void sampleReceived(RecordedSample sample);
};
