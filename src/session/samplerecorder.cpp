/*
 * Carries device samples from a sampling response through the live buffer into a database save and
 * then into the editor. startMonitoring() opens the stream, startRecord() trims the buffer and
 * arms a stop condition, and onSampleReceived() tests that condition after it stores a sample.
 * Completion, failure and abandonment all meet in finishMonitoring(), which clears the monitoring
 * state before it saves, because the later steps use isMonitoring() to decide whether the editor
 * may be changed. A refused save goes through keepUnsaved() and placeUnsaved(), a successful one
 * through loadStoredRecording(), and both end in handOver(). The save's answer arrives later, so
 * monitoring may be running again by then.
 */
#include "session/samplerecorder.h"

#include "database/ecgdbdocumentcontainer.h"
#include "database/ecglocaldbstorage.h"
#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/devicesamplingresponse.h"
#include "devices/recordedsamplebuffer.h"
#include "model/autoglobalecgparameters.h"
#include "model/autoglobalrheoparameters.h"
#include "model/devicerecord.h"
#include "model/doctorrecord.h"
#include "model/ecgcomplexparameters.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"
#include "model/ecgstudy.h"
#include "model/patientrecord.h"
#include "model/responsesettle.h"
#include "session/ecgdocumenteditor.h"
#include "session/sessionmetatypes.h"
#include "session/unsavedrecords.h"
#include "settings/usersettingsmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QScopedValueRollback>

#include <exception>
#include <memory>
#include <utility>

namespace {

// The storage recordings are saved into: the program's local database.
ECGDBStorage* defaultStorage()
{
    return ECGLocalDBStorage::instance();
}

} // namespace

SampleRecorder* SampleRecorder::instance()
{
    // The QPointer becomes null when the application object deletes its child, so this never
    // returns a dangling recorder; a call after that would build a new one.
    static QPointer<SampleRecorder> recorder;
    if (!recorder)
        recorder = new SampleRecorder(
            nullptr, nullptr, nullptr, nullptr, nullptr, QCoreApplication::instance());
    return recorder;
}

SampleRecorder::SampleRecorder(ECGDocumentEditor* editor, DefaultDeviceManager* devices,
    UserSettingsManager* userSettings, RecordedSampleBuffer* buffer, ECGDBStorage* storage,
    QObject* parent)
    : QObject(parent)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
    , m_devices(devices ? devices : DefaultDeviceManager::instance())
    , m_userSettings(userSettings ? userSettings : UserSettingsManager::instance())
    , m_buffer(buffer ? buffer : RecordedSampleBuffer::instance())
    , m_storage(storage ? storage : defaultStorage())
    , m_unsavedRecords(new UnsavedRecords(m_editor, this))
{
    // Queued connections carry their arguments as registered metatypes, so the registration comes
    // before any connection is made.
    registerDeviceMetaTypes();
    registerSessionMetaTypes();

    // Queued, so the handlers here and below run from the event loop after the emitting object has
    // finished its own change, not in the middle of it.
    connect(m_userSettings, &UserSettingsManager::settingsChanged, this,
        &SampleRecorder::updateRecordingSettings, Qt::QueuedConnection);
    connect(m_devices, &DefaultDeviceManager::connectionStateChanged, this,
        &SampleRecorder::onConnectionStateChanged, Qt::QueuedConnection);
    // The braced list needs one common pointer type: only signals with the same signature can be
    // added here, others need a connect of their own.
    for (const auto documentSignal :
        { &ECGDocumentEditor::documentClosed, &ECGDocumentEditor::documentCreated,
            &ECGDocumentEditor::documentLoaded, &ECGDocumentEditor::documentModified,
            &ECGDocumentEditor::identityChanged }) {
        connect(m_editor, documentSignal, this, &SampleRecorder::onDocumentStateChanged,
            Qt::QueuedConnection);
    }
}

SampleRecorder::~SampleRecorder()
{
    // The stream is cut before the members go. The response is released with deleteLater(), which
    // leaves the deletion to the event loop of the thread it lives in; the QPointer is null if it
    // has already gone.
    QObject::disconnect(m_sampleConnection);
    if (m_response)
        m_response->deleteLater();
}

void SampleRecorder::setRecordLoader(RecordLoader loader, QObject* context)
{
    m_loader = std::move(loader);
    // A null m_loaderContext alone can't tell "no context was given" from "the context was
    // destroyed"; this flag keeps the two apart for handOver(), which drops the loader only in the
    // second case.
    m_loaderHasContext = context != nullptr;
    m_loaderContext = context;
}

bool SampleRecorder::canMonitor() const
{
    return m_editor && m_editor->isEmpty() && m_devices && m_devices->isDeviceConnected();
}

void SampleRecorder::setNumVisibleSamples(int value)
{
    m_visibleSamples = value;
}

// Kept recordings are offered only to an empty record without unsaved changes, so text typed into
// a new record isn't replaced by one. They are offered without a message, as the user was told
// when each was set aside.
void SampleRecorder::onDocumentStateChanged()
{
    emit canMonitorChanged();
    updateRecordingSettings();
    // A new empty record shows the recording set aside before it.
    if (m_editor && m_editor->isEmpty() && !m_editor->hasUnsavedChanged())
        offerKept(false);
}

void SampleRecorder::onConnectionStateChanged()
{
    emit canMonitorChanged();
    emit canRecordChanged();
    updateRecordingSettings();
}

// Sets the buffer's format from the first source that applies: the open record, else the connected
// device, else the user settings. Without any of them the frequency and step stay 1 and the
// conversion is the default one. The open record comes first because its own samples fix the
// format, whatever device is connected.
void SampleRecorder::updateRecordingSettings()
{
    if (!m_buffer)
        return;
    int frequency = 1;
    int step = 1;
    LeadSystemConversion conversion;
    const QPointer<CompoundDevice> device = m_devices ? m_devices->connectedDevice() : nullptr;
    if (m_editor && !m_editor->isEmpty()) {
        frequency = m_editor->documentSamplingFrequency();
        step = m_editor->documentRheographyStep();
        conversion = m_editor->documentLeadSystem();
    } else if (device) {
        frequency = device->baseSamplingFrequency();
        step = device->rheographyStep();
        if (m_userSettings)
            conversion = m_userSettings->getLeadSystemConversion(device->hasRheography());
    } else if (m_userSettings) {
        // With no device to ask, the conversion is requested as if the device had rheography.
        conversion = m_userSettings->getLeadSystemConversion(true);
    }
    m_buffer->setSamplingFrequency(frequency);
    m_buffer->setRheographyStep(step);
    m_buffer->setLeadSystemConversion(conversion);
}

void SampleRecorder::startMonitoring()
{
    if (isMonitoring() || !canMonitor())
        return;
    const QPointer<CompoundDevice> device = m_devices->connectedDevice();
    if (!device)
        return;

    // Called directly because the queued updates may still be waiting in the event loop; the
    // buffer must have the device's frequency and leads before the first sample is written.
    updateRecordingSettings();
    DeviceSamplingResponse* response = device->startSampling();
    if (!response) {
        qDebug() << "SampleRecorder::startMonitoring: the device gave no sampling response";
        return;
    }
    // This state is set before the connections below: onSampleReceived() drops samples while
    // m_monitoring is false, and the settle handlers compare their response with m_response.
    m_response = response;
    m_samplingDevice = device;
    m_monitoring = true;
    // The device may have sent its first samples already: they come first.
    m_sampleConnection
        = response->connectSamples(this, [this](const RecordedSample& sample) { onSampleReceived(sample); });
    onResponseSettled(
        response, this,
        [this, response]() {
            // A response that settles after its monitoring was abandoned no longer matches
            // m_response, so its late answer can't end a monitoring started since.
            if (response == m_response.data())
                onSamplingComplete();
        },
        [this, response](const QString& message) {
            if (response == m_response.data())
                onSamplingFailed(message);
        });

    emit monitoringStarted();
    emit isMonitoringChanged();
    emit canRecordChanged();
}

// Only passes the request on: m_monitoring stays true and samples are still accepted until the
// response settles. When the sampling device object is gone nothing can be asked, and
// abandonMonitoring() is the way to end.
bool SampleRecorder::stopMonitoring()
{
    if (!isMonitoring())
        return false;
    if (!m_samplingDevice) {
        qDebug() << "SampleRecorder::stopMonitoring: the sampling device is gone";
        return false;
    }
    m_samplingDevice->stopSampling();
    return true;
}

void SampleRecorder::startRecord()
{
    if (isRecording() || !canRecord() || !m_buffer)
        return;
    // Taken at the command when it is free: a database this copy may not
    // write would refuse the recording at its end. Monitoring goes on.
    if (m_storage && !m_storage->takeWriteLock()) {
        const QString reason = m_storage->readOnlyReason();
        qDebug().noquote() << "SampleRecorder: no recording, the database is read-only:" << reason;
        emit recordingFailed(reason);
        return;
    }

    const ECGRecordSettings settings
        = m_userSettings ? m_userSettings->userSettings().ecgRecordSettings() : ECGRecordSettings();
    // In 64 bits: a read-ahead from a settings file may be any int.
    const qint64 held = m_buffer->numECGSamples();
    // Read-ahead seconds turned into samples: 2 s at 500 Hz keeps 1000, so with 3500 held the
    // oldest 2500 are removed. With fewer held than that, nothing is removed and the recording
    // starts with what there is.
    const qint64 kept = qint64(settings.readAhead()) * m_buffer->samplingFrequency();
    const qint64 surplus = held - kept;
    // The cap matters for a negative read-ahead: -1 s at 500 Hz with 300 held gives a surplus of
    // 800, but only 300 can go. It also keeps the value within int for the cast.
    if (surplus > 0)
        m_buffer->removeFirst(static_cast<int>(qMin(surplus, held)));

    // Cleared first, so that the identity from an earlier recording can't stay behind when the
    // sampling device is already gone.
    m_recordingDevice = DeviceRecord();
    if (m_samplingDevice) {
        m_recordingDevice.setFilterState(m_samplingDevice->filterState());
        m_recordingDevice.setName(m_samplingDevice->deviceName());
        m_recordingDevice.setSerial(m_samplingDevice->deviceSerial());
        m_recordingDevice.setVersion(m_samplingDevice->deviceVersionString());
    }

    setRecordStopTrigger(settings.recordDurationMode());
    m_recording = true;
    m_triggerFired = false;
    emit isRecordingChanged();
}

// Chooses the condition that onSampleReceived() tests after each stored sample until it has fired.
// The conditions look at the whole buffer, so the read-ahead counts towards the duration: a 10 s
// recording at 500 Hz ends at 5000 samples, and with 1000 of them read ahead it needs only 4000
// new ones.
void SampleRecorder::setRecordStopTrigger(RecordDurationMode mode)
{
    const auto seconds = [this](int count) {
        return [this, count]() {
            return qint64(m_buffer->numECGSamples())
                >= qint64(count) * m_buffer->samplingFrequency();
        };
    };
    switch (mode) {
    case RecordDurationMode::Duration3Sec:
        m_stopTrigger = seconds(3);
        break;
    case RecordDurationMode::Duration8Sec:
        m_stopTrigger = seconds(8);
        break;
    case RecordDurationMode::Duration10Sec:
        m_stopTrigger = seconds(10);
        break;
    case RecordDurationMode::Duration16Sec:
        m_stopTrigger = seconds(16);
        break;
    case RecordDurationMode::Duration24Sec:
        m_stopTrigger = seconds(24);
        break;
    case RecordDurationMode::Duration4RR:
        // Fires once the buffer holds a fourth RR interval; intervals within the read-ahead count
        // as well.
        m_stopTrigger = [this]() { return m_buffer->numRRIntervals() > 3; };
        break;
    case RecordDurationMode::DurationUnrestricted:
        m_stopTrigger = []() { return false; };
        break;
    default:
        // A mode without a case of its own stops the recording at its first stored sample.
        m_stopTrigger = []() { return true; };
        break;
    }
}

// Samples that arrive between the stop request and the device's answer are still stored while
// there is room, so a recording can be somewhat longer than its set duration. A sample delivered
// after monitoring has ended is dropped by the first check.
void SampleRecorder::onSampleReceived(RecordedSample sample)
{
    if (!isMonitoring() || !m_buffer)
        return;
    if (!isRecording()) {
        // Monitoring alone: a full buffer gives up its oldest samples.
        m_buffer->writeRawSample(sample);
        return;
    }

    // A recording never loses a sample to a full buffer: the recording ends
    // there and the samples that still arrive are left out.
    const bool full = m_buffer->numECGSamples() >= m_buffer->maxECGSamples();
    if (!full) {
        m_buffer->writeRawSample(sample);
        if (m_triggerFired)
            return;
        if (m_stopTrigger())
            requestStop();
    }
    // Tested again after the write: the sample that takes the last free place asks for the stop at
    // once, not the next one. A stop already requested by the duration isn't repeated.
    if (!m_triggerFired && m_buffer->numECGSamples() >= m_buffer->maxECGSamples()) {
        qDebug() << "SampleRecorder: the live buffer is full; the recording stops at"
                 << m_buffer->numECGSamples() << "samples";
        requestStop();
    }
}

void SampleRecorder::requestStop()
{
    if (m_triggerFired)
        return;
    // Set before the request so that later samples don't ask the device again. The recording
    // itself goes on until finishMonitoring() runs.
    m_triggerFired = true;
    stopMonitoring();
}

void SampleRecorder::onSamplingComplete()
{
    finishMonitoring();
}

void SampleRecorder::onSamplingFailed(const QString& message)
{
    qDebug().noquote() << "SampleRecorder: sampling broke off:" << message;
    // Read first because finishMonitoring() clears it. The message follows the end signals, when
    // the collected samples have already been passed on for saving.
    const bool wasMonitoring = isMonitoring();
    finishMonitoring();
    if (wasMonitoring)
        emit recordingFailed(message);
}

// The one place where monitoring ends. The guard makes a second call harmless, for example when
// two causes of the end follow each other.
void SampleRecorder::finishMonitoring()
{
    if (!isMonitoring())
        return;
    QObject::disconnect(m_sampleConnection);
    if (m_response)
        m_response->deleteLater();
    // The response, device and flag are cleared before saving: keepUnsaved(), reached directly
    // when there is no storage, puts the recording into the editor only if isMonitoring() is
    // already false. m_recording stays set until the branch below has used it.
    m_response = nullptr;
    m_samplingDevice = nullptr;
    m_monitoring = false;

    if (isRecording())
        saveRecording();
    else if (m_buffer)
        m_buffer->reset();

    // Cleared before the signals, so that a listener asking isRecording() or canRecord() gets the
    // final state.
    m_recording = false;
    m_triggerFired = false;
    emit monitoringFinished();
    emit canMonitorChanged();
    emit canRecordChanged();
    emit isMonitoringChanged();
    emit isRecordingChanged();

    // Recordings the database refused while this monitoring ran.
    offerKept(true);
}

void SampleRecorder::saveRecording()
{
    if (!m_buffer)
        return;

    // The identity taken when the recording started: the manager may have
    // let the device go before its end of sampling reached this thread.
    const DeviceRecord deviceRecord = m_recordingDevice;
    ECGDocument document(m_buffer->sampleArray(), DoctorRecord(), PatientRecord(), deviceRecord,
        ECGStudy(), AutoGlobalEcgParameters(), AutoGlobalRheoParameters(), ECGComplexParameters(),
        ECGIndex(), QString(), QList<unsigned short>(), QString());
    // What the user typed into the record without samples the recording was
    // made on; the recording keeps its own acquisition time.
    if (m_editor && m_editor->isEmpty()) {
        const ECGDocument* typed = m_editor->currentDocument();
        document.setPatientRecord(typed->patientRecord());
        document.setDoctorRecord(typed->doctorRecord());
        ECGStudy study = document.study();
        study.setConclusion(typed->study().conclusion());
        document.setStudy(study);
    }

    if (!m_storage) {
        qDebug() << "SampleRecorder: no database storage; the recording is not saved";
        keepUnsaved(document, tr("Невозможно сохранить файл!"));
        return;
    }

    // The context stands for this save: the answer runs in this thread
    // through it, and it holds the container until the editor takes it. A
    // refused save deletes both.
    QObject* context = new QObject(this);
    // The shared pointer lets the answer's handler and the destroyed handler reach the same single
    // owner; a unique_ptr alone could be held by just one of them.
    auto container = std::make_shared<std::unique_ptr<ECGDocumentContainer>>(
        std::make_unique<ECGDBDocumentContainer>(m_storage));
    // Deletes the container when the context goes without a success, also when the recorder's own
    // destruction takes its child context along. After a successful save the pointer has been
    // moved out, and the reset does nothing.
    connect(context, &QObject::destroyed, [container]() { container->reset(); });
    // Counted until the database answers (or the recorder goes).
    ++m_savesPending;
    // The context is deleted with deleteLater(), so the save still counts as pending while its
    // answer is being handled.
    connect(context, &QObject::destroyed, this, [this] { --m_savesPending; });
    // Held until the answer, so that a shut-down that stops waiting for it
    // still finds the recording.
    const quint64 pending = m_unsavedRecords->holdPending(document);

    (*container)
        ->SaveDocument(
            document, context,
            [this, context, container, document, pending](ECGIndex) {
                m_unsavedRecords->dropPending(pending);
                // Moved out before the context is scheduled for deletion, so that the destroyed
                // handler finds nothing to delete. From here the local pointer owns the container
                // and deletes it if nobody takes it.
                std::unique_ptr<ECGDocumentContainer> saved = std::move(*container);
                context->deleteLater();
                if (saved)
                    loadStoredRecording(std::move(saved), document);
            },
            [this, context, document, pending](const QString& message) {
                context->deleteLater();
                qDebug().noquote() << "SampleRecorder: the recording was not saved:" << message;
                keepUnsaved(document, message, pending);
            });
}

// The recording is stored under a key before anything else is tried, so every branch below leaves
// it kept unless the editor takes it.
void SampleRecorder::keepUnsaved(const ECGDocument& recorded, const QString& reason, quint64 pending)
{
    // A pending entry is turned into a kept one under the same key, so the recording isn't listed
    // twice. Without a pending entry, or if it can't be turned, a new one is made from `recorded`.
    const quint64 key = pending != 0 && m_unsavedRecords->keepPending(pending)
        ? pending
        : m_unsavedRecords->keep(recorded);
    const QString why = reason.trimmed();
    if (isMonitoring()) {
        // Monitoring started again before the database answered: the
        // recording waits for its end, so that the live picture stays.
        qDebug() << "SampleRecorder: the unsaved recording waits for the end of monitoring";
        emit recordingFailed(tr("Запись не сохранена в базе данных: %1\nОна откроется "
                                "несохранённой, когда мониторинг закончится.")
                                 .arg(why));
        return;
    }
    // While another offer is open, m_offering keeps this one from being tried: the loader may be
    // waiting for the user, and a second offer would come in on top of the first.
    if (m_offering || !placeUnsaved(key)) {
        emit recordingFailed(tr("Запись не сохранена в базе данных: %1\nОткрытая запись "
                                "не заменена: новая запись отложена. Она откроется вместо "
                                "нового обследования, а при закрытии окна программа спросит о ней.")
                                 .arg(why));
        return;
    }
    emit recordingFailed(
        tr("Запись не сохранена в базе данных: %1\nОна остаётся открытой несохранённой: "
           "сохраните её ещё раз или в файл.")
            .arg(why));
}

bool SampleRecorder::placeUnsaved(quint64 key)
{
    // A copy: the loader may change the kept recordings.
    const std::optional<ECGDocument> kept = m_unsavedRecords->record(key);
    if (!kept)
        return false;
    const ECGDocument& recorded = *kept;
    // Restored on every way out of this method, exceptions included, so a failed offer can't block
    // the later ones.
    const QScopedValueRollback<bool> offering(m_offering, true);
    // A record of the database that is not stored yet: "save" tries the
    // database again, and a save to a file stays open to the user.
    // The editor holds a record of the database without an identity as
    // changed, so nothing closes it without a question.
    ECGDocument unsaved = recorded;
    unsaved.setECGIndex(ECGIndex());
    const bool taken = handOver(
        std::make_unique<ECGDBDocumentContainer>(unsaved, ECGIndex(), m_storage), recorded, true);
    if (taken) {
        // Let go only after the editor has taken the recording; a refusal leaves the kept entry as
        // it was, ready for the next offer.
        m_unsavedRecords->release(key);
        return true;
    }
    qDebug().noquote().nospace() << "SampleRecorder: the unsaved recording ["
                                 << ECGDocumentEditor::listedName(recorded) << "] is kept aside";
    return false;
}

// Does nothing during monitoring, since loading a record would replace the live picture, or while
// another offer is open.
void SampleRecorder::offerKept(bool announce)
{
    if (m_offering || isMonitoring() || m_unsavedRecords->kept().isEmpty())
        return;
    // One at a time: the oldest goes into the editor, the rest waits for
    // the next new record.
    const QList<UnsavedRecords::Kept> kept = m_unsavedRecords->kept();
    const bool taken = placeUnsaved(kept.first().key);
    if (!announce)
        return;
    // With three kept and the first taken, the messages start at index 1 and name two; if the
    // first was refused, all three are named.
    for (int i = taken ? 1 : 0; i < kept.size(); ++i) {
        // The list is a snapshot from before the offer. The loader may have let the kept set
        // change meanwhile, so a recording no longer held isn't announced.
        if (!m_unsavedRecords->holds(kept.at(i).key))
            continue;
        emit recordingFailed(tr("Запись %1 не сохранена в базе данных и отложена. Она откроется "
                                "вместо нового обследования, а при закрытии окна программа "
                                "спросит о ней.")
                                 .arg(ECGDocumentEditor::listedName(kept.at(i).record)));
    }
}

void SampleRecorder::loadStoredRecording(
    std::unique_ptr<ECGDocumentContainer> stored, const ECGDocument& recorded)
{
    // Returning here deletes only the container object; the recording stays in the database and
    // can be opened from there.
    if (isMonitoring()) {
        qDebug() << "SampleRecorder: monitoring runs again; the stored recording is not loaded";
        return;
    }
    handOver(std::move(stored), recorded, false);
}

bool SampleRecorder::handOver(
    std::unique_ptr<ECGDocumentContainer> container, const ECGDocument& recorded, bool unsaved)
{
    // A loader whose context was destroyed must not be called, as it may refer to that object. It
    // is dropped for good, and the editor loads directly from then on.
    if (m_loaderHasContext && !m_loaderContext) {
        m_loader = nullptr;
        m_loaderHasContext = false;
    }
    if (m_loader) {
        bool keepsOpenRecord = false;
        if (m_editor && m_editor->isEmpty()) {
            const ECGDocument* open = m_editor->currentDocument();
            // Compares what is in the open record now with what went into the recording. If the
            // user changed the patient, doctor or conclusion after the recording was built, they
            // differ and the loader learns that replacing the record would lose text.
            keepsOpenRecord = open->patientRecord() == recorded.patientRecord()
                && open->doctorRecord() == recorded.doctorRecord()
                && open->study().conclusion() == recorded.study().conclusion();
        }
        // Ownership passes to the loader with the call, whatever it returns; a loader that refuses
        // has to delete the container itself.
        return m_loader(container.release(), keepsOpenRecord, unsaved);
    }
    if (!m_editor)
        return false;
    try {
        m_editor->LoadDocument(container.get());
        // Given up only after LoadDocument() has returned: if it throws, the unique_ptr still owns
        // the container and deletes it.
        container.release();
        return true;
    } catch (const std::exception& e) {
        qDebug() << "SampleRecorder: the recording could not be loaded:" << e.what();
        emit recordingFailed(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// Sends the device no stop request; it only ends the recorder's side, through the same path as a
// normal end, so a recording in progress is still saved.
void SampleRecorder::abandonMonitoring()
{
    if (!isMonitoring())
        return;
    qDebug() << "SampleRecorder: monitoring ends without the device's answer";
    finishMonitoring();
}
