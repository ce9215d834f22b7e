#pragma once

#include "devices/compounddevice.h"
#include "model/ecgdocument.h"
#include "model/ecgenumerations.h"
#include "model/guardedvalue.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QVector>

class DeviceSamplingResponse;
class PrivilegedProcessLauncher;
class QTimer;
class UserSettingsManager;

// A device that plays a record (the demo record) as a live stream, so the
// program can be shown and tried without hardware. Every 50 ms it sends the
// next 8 samples of the record, cycling through them, reports the heart rate
// from the record's beat marks and a wandering battery charge. With the
// user's demo mode on it adds random pacemaker, beat and lead-break events
// (about one sample in 128 each) and asks for administrator rights like a
// device that needs a system change.
//
// Lives in the device thread; the getters may be called from any thread.
// The random generator starts from seed 1, so every demo device plays the
// same events.
class DemoCompoundDevice : public CompoundDevice
{
    Q_OBJECT
public:
    // `launcher` = nullptr uses PlatformPrivilegedProcessLauncher::instance(),
    // `settings` = nullptr UserSettingsManager::instance(); tests pass their
    // own.
    explicit DemoCompoundDevice(ECGDocument document, QObject* parent = nullptr,
        PrivilegedProcessLauncher* launcher = nullptr, UserSettingsManager* settings = nullptr);

    DeviceConnectionType connectionType() const override;
    bool connected() const override;
    bool isConfigured() const override;
    bool requiresPrivileges() const override;
    QString modelName() const override;
    QString deviceName() const override;
    QString deviceAddress() const override;
    QString deviceSerial() const override;
    QString deviceOrganization() const override;
    QString deviceInventory() const override;
    DeviceFilterState filterState() const override;
    QString deviceVersionString() const override;
    int deviceChargePercent() const override;
    int lastHeartRate() const override;
    bool hasFileAPI() const override;
    bool hasECGSampler() const override;
    bool hasRheography() const override;
    bool canControlFilters() const override;
    bool hasHeartRateMeter() const override;
    int baseSamplingFrequency() const override;
    int rheographyStep() const override;
    bool hasBatteryCharger() const override;

    DeviceSamplingResponse* startSampling() override;
    void stopSampling() override;

    // The period of the sample timer (50 ms); tests make it shorter. Call it
    // in the device's thread or before the device moves there.
    void setTickInterval(int milliseconds);

    // The battery charge after one draw: charge + (5 * draw / 2^31, 0 to 9)
    // - 5, then 0 when negative, otherwise modulo 100.
    static int nextCharge(int charge, quint32 draw);

public slots:
    void openDevice() override;
    // Stops sampling first (the sampling response completes), then
    // disconnects.
    void closeDevice() override;
    void setDeviceName(const QString& value) override;
    void setDeviceSerial(const QString& value) override;
    void setDeviceOrganization(const QString& value) override;
    void setDeviceInventory(const QString& value) override;
    void setFilterState(const DeviceFilterState& value) override;

private slots:
    void doOpenDevice();
    void doCloseDevice();
    void doStartSampling(DeviceSamplingResponse* response);
    void doStopSampling();
    void doSetDeviceName(const QString& value);
    void doSetDeviceSerial(const QString& value);
    void doSetDeviceOrganization(const QString& value);
    void doSetDeviceInventory(const QString& value);
    void doSetFilterState(const DeviceFilterState& value);
    void onDeviceTimer();
    void onUserSettingsChanged();

private:
    PrivilegedProcessLauncher* launcher() const;
    UserSettingsManager* settings() const;

    ECGDocument m_document;
    // The record's own samples, shared with it, never copied.
    QVector<RecordedSample> m_samples;
    int m_samplingFrequency = 1;
    int m_rheographyStep = 1;

    GuardedValue<bool> m_connected { false };
    GuardedValue<QString> m_deviceName;
    GuardedValue<QString> m_deviceSerial;
    GuardedValue<QString> m_deviceOrganization;
    GuardedValue<QString> m_deviceInventory;
    GuardedValue<DeviceFilterState> m_filterState;
    GuardedValue<ECGLeadSystems> m_leadSystem { ECGLeadSystems::Standard };
    GuardedValue<int> m_heartRate { 0 };
    GuardedValue<int> m_charge { 100 };
    GuardedValue<bool> m_demoEvents { false };

    // Device thread only.
    QPointer<DeviceSamplingResponse> m_response;
    QTimer* m_timer = nullptr;
    QRandomGenerator m_random { 1 };
    int m_position = 0;
    int m_lastBeat = -1;

    PrivilegedProcessLauncher* m_launcher = nullptr;
    UserSettingsManager* m_settings = nullptr;
};
