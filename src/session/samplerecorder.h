#pragma once

#include "model/devicerecord.h"
#include "model/ecgdocument.h"
#include "model/recordedsample.h"
#include "settings/recorddurationmode.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CompoundDevice;
class DefaultDeviceManager;
class DeviceSamplingResponse;
class ECGDBStorage;
class ECGDocument;
class ECGDocumentContainer;
class ECGDocumentEditor;
class RecordedSampleBuffer;
class UnsavedRecords;
class UserSettingsManager;

// Turns the connected device's sample stream into a stored record.
//
// Monitoring streams the samples of the device the device manager holds into
// the live buffer, which the graph draws. A recording keeps the read-ahead
// seconds already buffered, arms the stop of the user's record duration,
// asks the device to stop when it is reached, and once sampling has ended
// builds a record of the buffer and the device, saves it into the database
// and, when the database has stored it, loads it into the editor.
//
// The device's identity (name, serial, version, filter state) is taken from
// the device that samples when the recording starts: by the time a lost line
// or a disconnect has ended sampling, the device manager may already have let
// the device go.
//
// Monitoring ends when the device settles the sampling response: complete
// when it stopped, failed when sampling broke off; either way a recording in
// progress is saved as collected. A broken-off stream and a refused save are
// announced by recordingFailed() with the message. While recording, a full
// buffer stops the recording rather than giving up its oldest samples.
//
// Nothing recorded is lost to the database: a copy whose database is
// read-only at the record command refuses to record (recordingFailed() with
// the storage's reason; monitoring goes on), and a recording whose save is
// refused is kept in the unsaved records (unsavedRecords()) with its samples,
// patient and study until the editor takes it as an unsaved record of the
// database, for the user to save again or to a file. It is offered to the
// editor when no monitoring runs: at once, when monitoring ends, and again
// whenever the editor shows a new empty record; a loader that does not take
// it (the user keeps the open record, the program shuts down) leaves it kept.
//
// A recording started on a record without samples (the new empty record the
// user may have typed the patient into) takes that record's patient, doctor
// and conclusion, so nothing typed is lost to it.
//
// The stored recording is loaded only while no monitoring runs: one started
// before the database answered keeps the live picture, and the recording
// stays stored (with a log line).
//
// Lives in the GUI thread; samples and the end of sampling arrive queued from
// the device thread, the save's answer from the database thread.
class SampleRecorder : public QObject
{
    Q_OBJECT
public:
    // Created on first use as a child of the application object over the
    // program's editor, device manager, user settings, live buffer and
    // database storage.
    static SampleRecorder* instance();

    // A null collaborator stands for the program's one.
    explicit SampleRecorder(ECGDocumentEditor* editor = nullptr,
        DefaultDeviceManager* devices = nullptr, UserSettingsManager* userSettings = nullptr,
        RecordedSampleBuffer* buffer = nullptr, ECGDBStorage* storage = nullptr,
        QObject* parent = nullptr);
    ~SampleRecorder() override;

    // The editor holds no record and a device is connected.
    bool canMonitor() const;
    // A sampling response is held.
    bool isMonitoring() const { return m_monitoring; }
    bool canRecord() const { return isMonitoring(); }
    bool isRecording() const { return m_recording; }
    int numVisibleSamples() const { return m_visibleSamples; }

    // Hands a recording to the editor; true when the editor took the
    // container, which is deleted otherwise (by the loader). `keepsOpenRecord`
    // is true when the record the editor holds has no samples and all that
    // was typed into it is in the recording, so replacing it loses nothing.
    // `unsaved` is true for a recording the database refused: the loader
    // decides at once, and one it does not take stays in the unsaved records.
    // The window sets its own load here, with itself as the context: once
    // the context is gone, and by default, the editor loads it directly.
    using RecordLoader
        = std::function<bool(ECGDocumentContainer* container, bool keepsOpenRecord, bool unsaved)>;
    void setRecordLoader(RecordLoader loader, QObject* context = nullptr);

    // What is not stored: the editor's unsaved record, the refused
    // recordings kept beside it and the recordings whose save has not been
    // answered. Owned by the recorder.
    UnsavedRecords* unsavedRecords() const { return m_unsavedRecords; }
    // Recordings handed to the database whose answer has not arrived.
    int savesPending() const { return m_savesPending; }

public slots:
    void startMonitoring();
    void startRecord();
    // Asks the device that is sampling to stop; whether it was asked.
    // Monitoring ends when the device has stopped.
    bool stopMonitoring();
    // Ends monitoring without waiting for the device (one that answers no
    // more): a recording in progress is saved as collected.
    void abandonMonitoring();
    void setNumVisibleSamples(int value);

signals:
    void canMonitorChanged();
    void isMonitoringChanged();
    void canRecordChanged();
    void isRecordingChanged();
    void monitoringStarted();
    void monitoringFinished();
    void recordingStarted();
    void dataModified();
    // Sampling broke off, or the database refused the recording; the message
    // says why.
    void recordingFailed(QString message);

private slots:
    void onDocumentStateChanged();
    void onConnectionStateChanged();
    void onSampleReceived(RecordedSample sample);
    void onSamplingComplete();
    void updateRecordingSettings();

private:
    void onSamplingFailed(const QString& message);
    // Forgets the sampling response, saves a recording (or empties the
    // buffer) and announces the end.
    void finishMonitoring();
    void setRecordStopTrigger(RecordDurationMode mode);
    // The stop of the recording, once.
    void requestStop();
    void saveRecording();
    // Loads the stored recording unless monitoring runs again; `recorded` is
    // what was stored.
    void loadStoredRecording(
        std::unique_ptr<ECGDocumentContainer> stored, const ECGDocument& recorded);
    // A recording the database refused: kept in the unsaved records (under
    // the key it was pending with, when not 0), put into the editor once no
    // monitoring runs, and announced with `reason` and where it is.
    void keepUnsaved(const ECGDocument& recorded, const QString& reason, quint64 pending = 0);
    // Offers the kept recording to the loader as an unsaved record of the
    // database; true when the editor took it (it is then no longer kept).
    bool placeUnsaved(quint64 key);
    // Offers the kept recordings, oldest first, when no monitoring runs; a
    // recording not taken is announced as set aside when `announce`.
    void offerKept(bool announce);
    // Gives the container to the loader (or the editor); true when taken.
    bool handOver(std::unique_ptr<ECGDocumentContainer> container, const ECGDocument& recorded,
        bool unsaved);

    QPointer<ECGDocumentEditor> m_editor;
    QPointer<DefaultDeviceManager> m_devices;
    QPointer<UserSettingsManager> m_userSettings;
    QPointer<RecordedSampleBuffer> m_buffer;
    QPointer<ECGDBStorage> m_storage;

    bool m_recording = false;
    int m_visibleSamples = 1024;
    bool m_monitoring = false;
    QPointer<DeviceSamplingResponse> m_response;
    QPointer<CompoundDevice> m_samplingDevice;
    QMetaObject::Connection m_sampleConnection;
    // The identity of the device that samples the running recording.
    DeviceRecord m_recordingDevice;
    std::function<bool()> m_stopTrigger { [] { return true; } };
    bool m_triggerFired = false;
    RecordLoader m_loader;
    bool m_loaderHasContext = false;
    QPointer<QObject> m_loaderContext;
    UnsavedRecords* m_unsavedRecords = nullptr;
    int m_savesPending = 0;
    // Set while a kept recording is offered: the loader may ask the user,
    // and nothing else is offered meanwhile.
    bool m_offering = false;
};
