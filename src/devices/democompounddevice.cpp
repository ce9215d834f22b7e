/*
 * Replays a stored record through the interface of a physical device. Public actions post their
 * work to the device's thread, so opening, sampling and closing requested from one thread run in
 * that order. While a response is set, each timer tick copies the next samples, may mark them with
 * random events, hands them to the response and to signal receivers, then derives a heart rate and
 * moves the charge. User settings are read on opening and again after each change.
 */
#include "devices/democompounddevice.h"

#include "devices/devicelog.h"
#include "devices/devicesamplingresponse.h"
#include "settings/platformprivilegedprocesslauncher.h"
#include "settings/usersettingsmanager.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>

namespace {

constexpr int SamplesPerTick = 8;
// With 8 samples a tick this gives 160 samples a second, whatever the record's own sampling
// frequency is.
constexpr int DefaultTickMs = 50;

} // namespace

// The other members read from m_document, not from the parameter, which has been moved from by
// then; this relies on m_document being declared before them.
DemoCompoundDevice::DemoCompoundDevice(ECGDocument document, QObject* parent,
    PrivilegedProcessLauncher* launcher, UserSettingsManager* settings)
    : CompoundDevice(parent)
    , m_document(std::move(document))
    , m_samples(m_document.constSampleArray().samples())
    , m_samplingFrequency(m_document.samplingFrequency())
    , m_rheographyStep(m_document.rheographyStep())
    , m_deviceName(tr("Демо"))
    , m_deviceSerial(QStringLiteral("D00000001"))
    , m_deviceOrganization(tr("ФД Нелво"))
    , m_deviceInventory(QStringLiteral("00000000"))
    , m_launcher(launcher)
    , m_settings(settings)
{
    qDebug().noquote().nospace() << "the device has " << m_samples.size() << "samples\n";
    m_timer = new QTimer(this);
    m_timer->setInterval(DefaultTickMs);
    m_timer->setSingleShot(false);
    // Being queued, a timeout can still arrive after the timer was stopped; onDeviceTimer() copes
    // by checking the response.
    connect(m_timer, &QTimer::timeout, this, &DemoCompoundDevice::onDeviceTimer,
        Qt::QueuedConnection);
    // The parameter named settings hides the method, hence this->. The queued connection runs the
    // handler in the device's thread even when the settings change in another.
    connect(this->settings(), &UserSettingsManager::settingsChanged, this,
        &DemoCompoundDevice::onUserSettingsChanged, Qt::QueuedConnection);
}

PrivilegedProcessLauncher* DemoCompoundDevice::launcher() const
{
    return m_launcher ? m_launcher : PlatformPrivilegedProcessLauncher::instance();
}

UserSettingsManager* DemoCompoundDevice::settings() const
{
    return m_settings ? m_settings : UserSettingsManager::instance();
}

DeviceConnectionType DemoCompoundDevice::connectionType() const
{
    return DeviceConnectionType::UART;
}

// Changes only when the queued open or close runs, so right after openDevice() it can still be
// false.
bool DemoCompoundDevice::connected() const
{
    return m_connected.get();
}

// The demo flag stays false until the device is first opened or the settings change, so until then
// the device counts as configured.
bool DemoCompoundDevice::isConfigured() const
{
    if (!m_demoEvents.get())
        return true;
    return launcher()->isPrivileged();
}

bool DemoCompoundDevice::requiresPrivileges() const
{
    return true;
}

QString DemoCompoundDevice::modelName() const
{
    return tr("Демо-режим");
}

QString DemoCompoundDevice::deviceName() const
{
    return m_deviceName.get();
}

QString DemoCompoundDevice::deviceAddress() const
{
    return tr("неизв.");
}

QString DemoCompoundDevice::deviceSerial() const
{
    return m_deviceSerial.get();
}

QString DemoCompoundDevice::deviceOrganization() const
{
    return m_deviceOrganization.get();
}

QString DemoCompoundDevice::deviceInventory() const
{
    return m_deviceInventory.get();
}

DeviceFilterState DemoCompoundDevice::filterState() const
{
    return m_filterState.get();
}

QString DemoCompoundDevice::deviceVersionString() const
{
    return tr("1.0.0");
}

// Reads 100 before the first opening, 50 right after each opening, and 0 to 99 once ticks have
// moved it.
int DemoCompoundDevice::deviceChargePercent() const
{
    return m_charge.get();
}

// Zero means no rate has been measured since the last opening or sampling start. The last rate
// stays readable after sampling stops.
int DemoCompoundDevice::lastHeartRate() const
{
    return m_heartRate.get();
}

bool DemoCompoundDevice::hasFileAPI() const
{
    return false;
}

bool DemoCompoundDevice::hasECGSampler() const
{
    return true;
}

bool DemoCompoundDevice::hasRheography() const
{
    return true;
}

bool DemoCompoundDevice::canControlFilters() const
{
    return true;
}

bool DemoCompoundDevice::hasHeartRateMeter() const
{
    return true;
}

int DemoCompoundDevice::baseSamplingFrequency() const
{
    return m_samplingFrequency;
}

int DemoCompoundDevice::rheographyStep() const
{
    return m_rheographyStep;
}

bool DemoCompoundDevice::hasBatteryCharger() const
{
    return true;
}

void DemoCompoundDevice::setTickInterval(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

// The product needs 64 bits, as 5 * draw can exceed 32. From charge 50, draw 0 gives 45, draw 2^31
// gives 50 and the largest draw gives 54. Charge 2 with draw 0 would be -3 and becomes 0; charge
// 96 with the largest draw reaches 100 and wraps to 0.
int DemoCompoundDevice::nextCharge(int charge, quint32 draw)
{
    const int change = static_cast<int>((quint64(5) * draw) >> 31);
    const int result = charge + change - 5;
    return result < 0 ? 0 : result % 100;
}

// Returns the response before sampling has begun, so the caller can connect to it first. It is
// moved to the device's thread, where samples are written; if it is deleted before the queued
// start runs, no sampling starts.
DeviceSamplingResponse* DemoCompoundDevice::startSampling()
{
    auto* response = new DeviceSamplingResponse;
    response->moveToThread(thread());
    const QPointer<DeviceSamplingResponse> guarded(response);
    QMetaObject::invokeMethod(
        this,
        [this, guarded] {
            if (guarded)
                doStartSampling(guarded);
        },
        Qt::QueuedConnection);
    return response;
}

void DemoCompoundDevice::stopSampling()
{
    QMetaObject::invokeMethod(this, &DemoCompoundDevice::doStopSampling, Qt::QueuedConnection);
}

void DemoCompoundDevice::openDevice()
{
    QMetaObject::invokeMethod(this, &DemoCompoundDevice::doOpenDevice, Qt::QueuedConnection);
}

void DemoCompoundDevice::closeDevice()
{
    QMetaObject::invokeMethod(this, &DemoCompoundDevice::doCloseDevice, Qt::QueuedConnection);
}

void DemoCompoundDevice::setDeviceName(const QString& value)
{
    // The value is captured by copy because the caller's reference may be gone when the call runs.
    // Until then the getter returns the old name.
    QMetaObject::invokeMethod(
        this, [this, value] { doSetDeviceName(value); }, Qt::QueuedConnection);
}

void DemoCompoundDevice::setDeviceSerial(const QString& value)
{
    QMetaObject::invokeMethod(
        this, [this, value] { doSetDeviceSerial(value); }, Qt::QueuedConnection);
}

void DemoCompoundDevice::setDeviceOrganization(const QString& value)
{
    QMetaObject::invokeMethod(
        this, [this, value] { doSetDeviceOrganization(value); }, Qt::QueuedConnection);
}

void DemoCompoundDevice::setDeviceInventory(const QString& value)
{
    QMetaObject::invokeMethod(
        this, [this, value] { doSetDeviceInventory(value); }, Qt::QueuedConnection);
}

// A state set here is not written to the user settings, so the next opening or settings change
// replaces it with the user's.
void DemoCompoundDevice::setFilterState(const DeviceFilterState& value)
{
    QMetaObject::invokeMethod(
        this, [this, value] { doSetFilterState(value); }, Qt::QueuedConnection);
}

void DemoCompoundDevice::doOpenDevice()
{
    // Set before the signal, so receivers that ask connected() already get true.
    m_connected.set(true);
    emit deviceConnected();
    const UserSettings user = settings()->userSettings();
    m_filterState.set(user.deviceFilterState());
    m_leadSystem.set(user.ecgPreferenceSettings().leadSystem());
    m_heartRate.set(0);
    m_charge.set(50);
    emit deviceFilterStateChanged();
    emit batteryChargeChanged();
    onUserSettingsChanged();
}

void DemoCompoundDevice::doCloseDevice()
{
    // The recorder waits for the sampling response to complete when the
    // device goes away, so sampling stops before the disconnection.
    doStopSampling();
    // Cleared before the signal for the same reason as on opening: a receiver must not find the
    // device still connected.
    m_connected.set(false);
    emit deviceDisconnected();
}

// Forgetting the last beat keeps the gap between two samplings out of the heart rate. m_position
// is left alone, so playback resumes where it stopped.
void DemoCompoundDevice::doStartSampling(DeviceSamplingResponse* response)
{
    m_response = response;
    m_lastBeat = -1;
    m_heartRate.set(0);
    m_timer->start();
}

void DemoCompoundDevice::doStopSampling()
{
    m_timer->stop();
    // The response may already have been deleted by its user, in which case the QPointer is null
    // and there is nothing to complete.
    if (m_response) {
        m_response->setComplete();
        m_response = nullptr;
    }
}

void DemoCompoundDevice::doSetDeviceName(const QString& value)
{
    m_deviceName.set(value);
    emit deviceNameChanged();
}

void DemoCompoundDevice::doSetDeviceSerial(const QString& value)
{
    m_deviceSerial.set(value);
    emit deviceSerialChanged();
}

void DemoCompoundDevice::doSetDeviceOrganization(const QString& value)
{
    m_deviceOrganization.set(value);
    emit deviceOrganizationChanged();
}

void DemoCompoundDevice::doSetDeviceInventory(const QString& value)
{
    m_deviceInventory.set(value);
    emit deviceInventoryChanged();
}

void DemoCompoundDevice::doSetFilterState(const DeviceFilterState& value)
{
    m_filterState.set(value);
    emit deviceFilterStateChanged();
}

// Also called directly at the end of doOpenDevice(), which is how the demo flag gets its value on
// opening.
void DemoCompoundDevice::onUserSettingsChanged()
{
    qDebug().noquote().nospace() << "userSettingsChanged for device in " << currentThreadIdText()
                                 << "\n";
    const UserSettings user = settings()->userSettings();
    if (m_filterState.update(user.deviceFilterState()))
        emit deviceFilterStateChanged();
    m_demoEvents.set(user.ecgPreferenceSettings().enableDemoMode());
    m_leadSystem.set(user.ecgPreferenceSettings().leadSystem());
}

void DemoCompoundDevice::onDeviceTimer()
{
    // Catches a timeout delivered after sampling stopped, and an empty record, for which the
    // modulo below would divide by zero.
    if (!m_response || m_samples.isEmpty())
        return;
    const bool demoEvents = m_demoEvents.get();
    const ECGLeadSystems leadSystem = m_leadSystem.get();
    const ECGCableFlags allAttached(true, true, true, true, true, true, true, true, true);

    int beat = -1;
    for (int i = 0; i < SamplesPerTick; ++i) {
        // Both numbers are drawn for each sample, used or not, so turning demo events on or off
        // does not shift the random sequence.
        const quint32 r1 = m_random.generate();
        const quint32 r2 = m_random.generate();
        // A copy, so the marks and cable flags added below never reach the record and do not pile
        // up as it repeats.
        RecordedSample sample = m_samples.at(m_position);
        sample.cableFlags = allAttached;
        if (demoEvents) {
            // The top seven bits of r1 choose the event: 0 pacemaker, 1 beat, 2 lead break, and 3
            // to 127 none.
            if (r1 < (1U << 25)) {
                sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
            } else if ((r1 >> 25) == 1) {
                sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
            } else if ((r1 >> 25) == 2) {
                ECGCableFlags wires;
                // Each wire takes its own bit of r2, from bit 23 upwards; a set bit means
                // attached. The result can come out without breaks, and then no lead-break mark is
                // set.
                for (int wire = 0; wire < ECGCableFlags::WireCount; ++wire)
                    wires.setAttached(wire, ((r2 >> (23 + wire)) & 1U) != 0);
                wires = wires.corrected(leadSystem);
                sample.cableFlags = wires;
                if (wires.hasBreaks())
                    sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
            }
        }
        m_response->writeSample(sample);
        emit sampleReceived(sample);
        // Beats from the record and those added above both count; with several in one tick, the
        // last one is kept.
        if (sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat))
            beat = m_position;
        m_position = (m_position + 1) % m_samples.size();
        // The response may have been completed by a receiver of the samples.
        if (!m_response)
            return;
    }

    if (beat >= 0) {
        // Positions 100 and 400 at 250 Hz are 1.2 seconds apart, giving 50 beats a minute;
        // fractions are cut off. After the record wraps, the new beat lies before the old one, so
        // no rate is reported and the new beat just becomes the next starting point.
        if (m_lastBeat >= 0 && m_lastBeat < beat && m_samplingFrequency > 0) {
            const double seconds = static_cast<double>(beat - m_lastBeat) / m_samplingFrequency;
            const int rate = static_cast<int>(60.0 / seconds);
            m_heartRate.set(rate);
            emit heartRateReceived(rate);
        }
        m_lastBeat = beat;
    }

    // Drawn once per completed tick; a tick cut short by the loss of the response leaves the
    // charge as it was.
    const int charge = nextCharge(m_charge.get(), m_random.generate());
    m_charge.set(charge);
    emit batteryChargeChanged();
}
