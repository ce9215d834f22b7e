#pragma once

#include "devices/compounddevice.h"
#include "model/guardedvalue.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <atomic>

class DeviceResponseBase;

// A device for tests: answers that a test sets, an open and a close that
// report through the signals from the device's thread (queued, as the real
// devices do), and responses that stay open until the test settles them.
class FakeCompoundDevice : public CompoundDevice
{
    Q_OBJECT
public:
    explicit FakeCompoundDevice(QObject* parent = nullptr);

    // Answers.
    void setConnectionType(DeviceConnectionType type) { m_connectionType.set(type); }
    void setName(const QString& name) { m_name.set(name); }
    void setModelName(const QString& model) { m_model.set(model); }
    void setAddress(const QString& address) { m_address.set(address); }
    void setSampler(bool hasSampler) { m_hasSampler.set(hasSampler); }
    void setFileApi(bool hasFiles) { m_hasFiles.set(hasFiles); }
    void setSamplingFrequency(int hz) { m_frequency.set(hz); }
    void setRheography(bool has, int step)
    {
        m_hasRheography.set(has);
        m_rheographyStep.set(step);
    }
    void setSerial(const QString& serial) { m_serial.set(serial); }
    // Whether the system is set up for the device, and whether setting it up
    // needs administrator rights.
    void setConfigured(bool configured) { m_configured.set(configured); }
    void setRequiresPrivileges(bool requires) { m_requiresPrivileges.set(requires); }
    void setVersion(const QString& version) { m_version.set(version); }
    // Sets the filter state and announces it, as a device does when its
    // filters change.
    void setFilter(const DeviceFilterState& state)
    {
        m_filterState.set(state);
        emit deviceFilterStateChanged();
    }
    // Sets the battery charge and announces it, as a device does when its
    // charge changes.
    void setChargePercent(int percent)
    {
        m_charge.set(percent);
        emit batteryChargeChanged();
    }
    // When set, startSampling() hands out a response that has already failed
    // with this message.
    void setSamplingRefusal(const QString& message) { m_samplingRefusal.set(message); }
    // Samples startSampling() writes into its response before handing it out,
    // as a device thread that answers before the caller has connected does.
    void setSamplesBeforeReturn(const QVector<RecordedSample>& samples) { m_samplesBeforeReturn.set(samples); }
    // When false, openDevice() reports an error instead of connecting.
    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }

    DeviceConnectionType connectionType() const override { return m_connectionType.get(); }
    bool connected() const override { return m_connected.get(); }
    bool isConfigured() const override { return m_configured.get(); }
    bool requiresPrivileges() const override { return m_requiresPrivileges.get(); }
    QString deviceName() const override { return m_name.get(); }
    QString modelName() const override { return m_model.get(); }
    QString deviceAddress() const override { return m_address.get(); }
    QString deviceSerial() const override { return m_serial.get(); }
    QString deviceVersionString() const override { return m_version.get(); }
    DeviceFilterState filterState() const override { return m_filterState.get(); }
    int deviceChargePercent() const override { return m_charge.get(); }
    bool hasECGSampler() const override { return m_hasSampler.get(); }
    bool hasFileAPI() const override { return m_hasFiles.get(); }
    bool hasRheography() const override { return m_hasRheography.get(); }
    int baseSamplingFrequency() const override { return m_frequency.get(); }
    int rheographyStep() const override { return m_rheographyStep.get(); }

    // Responses that stay open; the test settles them (in the device's thread).
    DeviceFileListResponse* fileList() override;
    DeviceFileResponse* getFile(const QString& fileName) override;
    DeviceRemoveFileResponse* removeFile(const QString& fileName) override;
    DeviceSamplingResponse* startSampling() override;
    // Completes the open sampling responses.
    void stopSampling() override;
    QList<QPointer<DeviceResponseBase>> responses() const { return m_responses.get(); }
    // The names given to getFile(), in order.
    QStringList fileRequests() const { return m_fileRequests.get(); }

    int openCalls() const { return m_openCalls; }
    int stopSamplingCalls() const { return m_stopSamplingCalls; }
    int closeCalls() const { return m_closeCalls; }
    // The organisation and inventory texts handed in, in order, as
    // "organization:<text>" and "inventory:<text>".
    QStringList deviceSettingCalls() const { return m_deviceSettingCalls.get(); }

public slots:
    void openDevice() override;
    void closeDevice() override;
    void setDeviceOrganization(const QString& value) override;
    void setDeviceInventory(const QString& value) override;

private slots:
    void doOpenDevice();
    void doCloseDevice();
    void doStopSampling();

private:
    template <typename Response>
    Response* keep(Response* response);

    GuardedValue<DeviceConnectionType> m_connectionType { DeviceConnectionType::UART };
    GuardedValue<bool> m_connected { false };
    GuardedValue<bool> m_configured { true };
    GuardedValue<bool> m_requiresPrivileges { false };
    GuardedValue<QString> m_name { QStringLiteral("Fake") };
    GuardedValue<QString> m_model;
    GuardedValue<QString> m_address;
    GuardedValue<QString> m_serial;
    GuardedValue<QString> m_version;
    GuardedValue<DeviceFilterState> m_filterState;
    GuardedValue<int> m_charge { 100 };
    GuardedValue<QString> m_samplingRefusal;
    GuardedValue<QVector<RecordedSample>> m_samplesBeforeReturn;
    GuardedValue<bool> m_hasSampler { true };
    GuardedValue<bool> m_hasFiles { true };
    GuardedValue<bool> m_hasRheography { false };
    GuardedValue<int> m_frequency { 500 };
    GuardedValue<int> m_rheographyStep { 1 };
    GuardedValue<QList<QPointer<DeviceResponseBase>>> m_responses;
    GuardedValue<QStringList> m_deviceSettingCalls;
    GuardedValue<QStringList> m_fileRequests;
    std::atomic_bool m_openSucceeds { true };
    std::atomic_int m_openCalls { 0 };
    std::atomic_int m_closeCalls { 0 };
    std::atomic_int m_stopSamplingCalls { 0 };
};
