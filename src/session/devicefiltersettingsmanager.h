#pragma once

#include "model/devicefilterstate.h"

#include <QObject>
#include <QPointer>

class CompoundDevice;
class DefaultDeviceManager;
class ECGDocument;
class ECGDocumentEditor;
class SampleRecorder;
class UserSettingsManager;

// Which filter state the recording toolbar shows and whether the user may
// change it. The state comes from the record shown in the editor, else from
// the connected device, else from the user's default; only the default is
// changed here. Every event that may change either answer is announced by
// settingsChanged(). GUI thread only; device and recorder events arrive
// queued.
class DeviceFilterSettingsManager : public QObject
{
    Q_OBJECT
public:
    // Created on first use without a parent over the program's editor,
    // device manager, recorder and user settings; never destroyed.
    static DeviceFilterSettingsManager* instance();

    // A null collaborator stands for the program's one.
    explicit DeviceFilterSettingsManager(ECGDocumentEditor* editor = nullptr,
        DefaultDeviceManager* devices = nullptr, SampleRecorder* recorder = nullptr,
        UserSettingsManager* userSettings = nullptr, QObject* parent = nullptr);

    DeviceFilterState deviceFilterState() const;
    // Stores `state` as the user's default (written to the account's file);
    // the device is not told.
    void setDeviceFilterState(const DeviceFilterState& state);
    // False for a shown record and while the device records; with no device
    // true; else whether the device samples.
    bool filterControlEnabled() const;

public slots:
    void OnUserSettingsChanged();
    void OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onRecorderStateChanges();
    void onDeviceConnected(CompoundDevice* pDevice);
    // Only the tracked device's disconnection counts.
    void onDeviceDisconnected(CompoundDevice* pDevice);
    void onDeviceFilterStateChanged();

signals:
    void settingsChanged();

private:
    bool hasRecord() const;

    QPointer<ECGDocumentEditor> m_editor;
    QPointer<DefaultDeviceManager> m_devices;
    QPointer<SampleRecorder> m_recorder;
    QPointer<UserSettingsManager> m_userSettings;
    QPointer<CompoundDevice> m_device;
};
