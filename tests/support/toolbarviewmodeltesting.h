#pragma once

// What the suites of the toolbar's view models share: user settings in a
// temporary directory, a device manager in a device thread of its own with a
// fake device there, and the real recorder and filter settings manager over
// them, an editor and a small live buffer.

#include "database/ecgfakedbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/recordedsamplebuffer.h"
#include "session/devicefiltersettingsmanager.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "support/fakecompounddevice.h"
#include "support/objectthread.h"
#include "support/usersettingsfixture.h"

#include <QTest>

#include <memory>

class ToolbarViewModelTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        m_devices = std::make_unique<ObjectThread<DefaultDeviceManager>>(new DefaultDeviceManager);
        m_device = new FakeCompoundDevice;
        m_device->moveToThread(m_devices->thread());
        m_buffer = std::make_unique<RecordedSampleBuffer>(1000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_recorder = std::make_unique<SampleRecorder>(
            m_editor.get(), m_devices->get(), m_manager.get(), m_buffer.get(), &m_storage);
        m_filters = std::make_unique<DeviceFilterSettingsManager>(
            m_editor.get(), m_devices->get(), m_recorder.get(), m_manager.get());
    }

    void TearDown() override
    {
        m_filters.reset();
        m_recorder.reset();
        m_editor.reset();
        FakeCompoundDevice* device = m_device;
        m_devices->run([device] { delete device; });
        m_devices.reset();
    }

    // Connects the fake device through the manager and waits until the
    // recorder may monitor it.
    void connectDevice()
    {
        m_devices->get()->connectDevice(m_device);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_recorder->canMonitor(); }, 10000));
    }

    void storeFilters(const DeviceFilterState& state)
    {
        UserSettings settings = m_manager->userSettings();
        settings.setDeviceFilterState(state);
        m_manager->setUserSettings(settings);
    }

    ECGFakeDBStorage m_storage;
    std::unique_ptr<ObjectThread<DefaultDeviceManager>> m_devices;
    // Lives in the device thread.
    FakeCompoundDevice* m_device = nullptr;
    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<SampleRecorder> m_recorder;
    std::unique_ptr<DeviceFilterSettingsManager> m_filters;
};
