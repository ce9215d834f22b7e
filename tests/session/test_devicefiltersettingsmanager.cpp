/*
 * Checks which filter state the settings manager reports and when its filters may be edited. A
 * shown record comes first, then a connected device, then the user's stored default. The fixture
 * wires an editor, a device manager and a recorder to the filters manager; the tests mostly change
 * those and then read the manager. Device news travels through queued events, so they have to be
 * delivered before the result is looked at.
 */
#include "session/devicefiltersettingsmanager.h"

#include "database/ecgfakedbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/recordedsamplebuffer.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "support/fakecompounddevice.h"
#include "support/postedevents.h"
#include "support/usersettingsfixture.h"

#include <QSignalSpy>
#include <QVector>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The three states differ from each other in all their fields, so one equality check tells whether
// the record, the device or the user was the source.
const DeviceFilterState RecordFilters(
    MainsFilterMode::M60Hz, AntiTremorFilterMode::AT25Hz, AntiDriftFilterMode::AD005);
const DeviceFilterState DeviceFilters(
    MainsFilterMode::M50Hz, AntiTremorFilterMode::AT45Hz, AntiDriftFilterMode::ADDisabled);
const DeviceFilterState UserFilters(
    MainsFilterMode::MDisabled, AntiTremorFilterMode::AT30Hz, AntiDriftFilterMode::AD050);

class DeviceFilterSettingsManagerTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because m_manager comes from it and is passed on below. Each object
        // is then built after those whose raw pointers it takes.
        UserSettingsFixture::SetUp();
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        m_buffer = std::make_unique<RecordedSampleBuffer>(1000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_devices = std::make_unique<DefaultDeviceManager>();
        m_recorder = std::make_unique<SampleRecorder>(
            m_editor.get(), m_devices.get(), m_manager.get(), m_buffer.get(), &m_storage);
        m_filters = std::make_unique<DeviceFilterSettingsManager>(
            m_editor.get(), m_devices.get(), m_recorder.get(), m_manager.get());
        m_device.setFilter(DeviceFilters);
        m_other.setFilter(RecordFilters);
    }

    void connectDevice(FakeCompoundDevice& device)
    {
        m_devices->connectDevice(&device);
        deliverPostedEvents();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(m_devices->connectedDevice(), &device);
    }
    void showRecord()
    {
        DeviceRecord deviceRecord;
        deviceRecord.setFilterState(RecordFilters);
        m_editor->NewDocument(
            RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
            deviceRecord);
    }

    // Members are destroyed in reverse order, so the filters manager and the recorder go before
    // the devices, editor and buffer they were given.
    ECGFakeDBStorage m_storage;
    FakeCompoundDevice m_device;
    FakeCompoundDevice m_other;
    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<DefaultDeviceManager> m_devices;
    std::unique_ptr<SampleRecorder> m_recorder;
    std::unique_ptr<DeviceFilterSettingsManager> m_filters;
};

TEST_F(DeviceFilterSettingsManagerTest, ShownRecordGivesItsFiltersAndLocksThem)
{
    QSignalSpy changed(m_filters.get(), &DeviceFilterSettingsManager::settingsChanged);
    showRecord();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m_filters->deviceFilterState(), RecordFilters);
    EXPECT_FALSE(m_filters->filterControlEnabled());

    // The device holds other filters than the record, so a manager that let the newcomer win would
    // fail here.
    connectDevice(m_device);
    EXPECT_EQ(m_filters->deviceFilterState(), RecordFilters);
    EXPECT_FALSE(m_filters->filterControlEnabled());
}

TEST_F(DeviceFilterSettingsManagerTest, WithoutRecordOrDeviceTheUsersDefaultIsEdited)
{
    EXPECT_EQ(m_filters->deviceFilterState(), DeviceFilterState());
    EXPECT_TRUE(m_filters->filterControlEnabled());

    QSignalSpy changed(m_filters.get(), &DeviceFilterSettingsManager::settingsChanged);
    m_filters->setDeviceFilterState(UserFilters);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_filters->deviceFilterState(), UserFilters);
    // The edit must also reach the settings file, not just the manager's own state.
    EXPECT_EQ(readFile().value(QStringLiteral("Filters")).toObject().isEmpty(), false);
}

TEST_F(DeviceFilterSettingsManagerTest, ConnectedDeviceGivesItsStateAndSamplerUntilItRecords)
{
    connectDevice(m_device);
    EXPECT_EQ(m_filters->deviceFilterState(), DeviceFilters);
    EXPECT_TRUE(m_filters->filterControlEnabled());
    // Editing needs a device with a sampler, so the control locks while the device is still
    // connected.
    m_device.setSampler(false);
    EXPECT_FALSE(m_filters->filterControlEnabled());
    m_device.setSampler(true);

    // A change of the device's filters is announced (queued).
    QSignalSpy changed(m_filters.get(), &DeviceFilterSettingsManager::settingsChanged);
    m_device.setFilter(UserFilters);
    EXPECT_EQ(changed.count(), 0);
    deliverPostedEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_filters->deviceFilterState(), UserFilters);

    m_recorder->startMonitoring();
    deliverPostedEvents();
    EXPECT_TRUE(m_filters->filterControlEnabled());
    m_recorder->startRecord();
    // The lock is in force as soon as recording starts, before its queued events run. The spy then
    // stands at 3: one from the filter change and two more from starting to monitor and record.
    EXPECT_FALSE(m_filters->filterControlEnabled());
    deliverPostedEvents();
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(DeviceFilterSettingsManagerTest, OnlyTheTrackedDevicesDisconnectionCounts)
{
    connectDevice(m_device);
    QSignalSpy changed(m_filters.get(), &DeviceFilterSettingsManager::settingsChanged);
    // Called directly, because a device that is not the tracked one, or a null one, must leave the
    // state alone.
    m_filters->onDeviceDisconnected(&m_other);
    m_filters->onDeviceDisconnected(nullptr);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_filters->deviceFilterState(), DeviceFilters);

    m_devices->disconnectDevice();
    deliverPostedEvents();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m_filters->deviceFilterState(), DeviceFilterState());
    EXPECT_TRUE(m_filters->filterControlEnabled());

    // The device that left is no longer heard.
    const int before = changed.count();
    // Compared with the count taken after the disconnection, since that may announce itself more
    // than once.
    m_device.setFilter(RecordFilters);
    deliverPostedEvents();
    EXPECT_EQ(changed.count(), before);
}

TEST_F(DeviceFilterSettingsManagerTest, DefaultSetWhileConnectedLeavesTheDevicesStateShown)
{
    connectDevice(m_device);
    m_filters->setDeviceFilterState(UserFilters);
    // The default is stored for later, while the connected device still decides what is shown.
    EXPECT_EQ(m_filters->deviceFilterState(), DeviceFilters);
    EXPECT_EQ(m_manager->userSettings().deviceFilterState(), UserFilters);
}

} // namespace
