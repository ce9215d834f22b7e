/*
 * Answers which filter state applies and whether the user may change it, reading the editor, the
 * tracked device, the recorder and the user settings afresh at each query. Nothing is cached but
 * the pointer to the connected device. The slots end in settingsChanged(), which carries no data,
 * so listeners call deviceFilterState() and filterControlEnabled() again. Only the two slots for
 * connection and disconnection change what is tracked, and they move the link to the device's own
 * signal along with it.
 */
#include "session/devicefiltersettingsmanager.h"

#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "settings/usersettingsmanager.h"

DeviceFilterSettingsManager* DeviceFilterSettingsManager::instance()
{
    static DeviceFilterSettingsManager* manager = new DeviceFilterSettingsManager();
    return manager;
}

DeviceFilterSettingsManager::DeviceFilterSettingsManager(ECGDocumentEditor* editor,
    DefaultDeviceManager* devices, SampleRecorder* recorder, UserSettingsManager* userSettings,
    QObject* parent)
    : QObject(parent)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
    , m_devices(devices ? devices : DefaultDeviceManager::instance())
    , m_recorder(recorder ? recorder : SampleRecorder::instance())
    , m_userSettings(userSettings ? userSettings : UserSettingsManager::instance())
{
    // Qt copies the arguments of a queued signal by their registered meta type, so this comes
    // before the connections.
    registerDeviceMetaTypes();

    connect(m_userSettings, &UserSettingsManager::settingsChanged, this,
        &DeviceFilterSettingsManager::OnUserSettingsChanged);
    for (const auto documentSignal : { &ECGDocumentEditor::documentCreated,
             &ECGDocumentEditor::documentLoaded, &ECGDocumentEditor::documentClosed }) {
        connect(m_editor, documentSignal, this, &DeviceFilterSettingsManager::OnDocumentChanges);
    }
    // Queued, so the slot runs from the event loop after the emitting code has returned, and the
    // answers read then reflect the state at that moment.
    connect(m_recorder, &SampleRecorder::isMonitoringChanged, this,
        &DeviceFilterSettingsManager::onRecorderStateChanges, Qt::QueuedConnection);
    connect(m_recorder, &SampleRecorder::isRecordingChanged, this,
        &DeviceFilterSettingsManager::onRecorderStateChanges, Qt::QueuedConnection);
    connect(m_devices, &DefaultDeviceManager::deviceConnected, this,
        &DeviceFilterSettingsManager::onDeviceConnected, Qt::QueuedConnection);
    connect(m_devices, &DefaultDeviceManager::deviceDisconnected, this,
        &DeviceFilterSettingsManager::onDeviceDisconnected, Qt::QueuedConnection);
}

bool DeviceFilterSettingsManager::hasRecord() const
{
    return m_editor && !m_editor->isEmpty();
}

DeviceFilterState DeviceFilterSettingsManager::deviceFilterState() const
{
    if (hasRecord())
        return m_editor->currentDocument()->deviceRecord().filterState();
    if (const QPointer<CompoundDevice> device = m_device)
        return device->filterState();
    return m_userSettings ? m_userSettings->userSettings().deviceFilterState()
                          : DeviceFilterState();
}

void DeviceFilterSettingsManager::setDeviceFilterState(const DeviceFilterState& state)
{
    if (!m_userSettings)
        return;
    // The whole settings are read, changed in one part and stored, so the other settings keep
    // their values. A shown record or a connected device still takes precedence in
    // deviceFilterState().
    UserSettings settings = m_userSettings->userSettings();
    settings.setDeviceFilterState(state);
    m_userSettings->setUserSettings(settings);
}

bool DeviceFilterSettingsManager::filterControlEnabled() const
{
    if (hasRecord())
        return false;
    const QPointer<CompoundDevice> device = m_device;
    if (!device)
        return true;
    if (m_recorder && m_recorder->isRecording())
        return false;
    return device->hasECGSampler();
}

void DeviceFilterSettingsManager::OnUserSettingsChanged()
{
    emit settingsChanged();
}

void DeviceFilterSettingsManager::OnDocumentChanges(
    ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    emit settingsChanged();
}

void DeviceFilterSettingsManager::onRecorderStateChanges()
{
    emit settingsChanged();
}

void DeviceFilterSettingsManager::onDeviceConnected(CompoundDevice* pDevice)
{
    // A second device can arrive before the first has been reported gone; the old one's changes
    // must then no longer be announced.
    if (m_device && m_device != pDevice) {
        disconnect(m_device, &CompoundDevice::deviceFilterStateChanged, this,
            &DeviceFilterSettingsManager::onDeviceFilterStateChanged);
    }
    m_device = pDevice;
    if (pDevice) {
        // UniqueConnection keeps a device that is reported twice from announcing each change
        // twice.
        connect(pDevice, &CompoundDevice::deviceFilterStateChanged, this,
            &DeviceFilterSettingsManager::onDeviceFilterStateChanged,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    emit settingsChanged();
}

void DeviceFilterSettingsManager::onDeviceDisconnected(CompoundDevice* pDevice)
{
    // After device B has replaced device A, a late disconnection of A stops here and B stays
    // tracked. A match also means the object still exists, since a QPointer turns null when its
    // object is destroyed.
    if (!pDevice || pDevice != m_device.data())
        return;
    disconnect(pDevice, &CompoundDevice::deviceFilterStateChanged, this,
        &DeviceFilterSettingsManager::onDeviceFilterStateChanged);
    m_device = nullptr;
    emit settingsChanged();
}

void DeviceFilterSettingsManager::onDeviceFilterStateChanged()
{
    emit settingsChanged();
}
