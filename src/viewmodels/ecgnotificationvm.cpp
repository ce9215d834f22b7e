/*
 * Turns device samples and recorder events into a map of slot number to text, which the main
 * window reads back. A connected device's samples go to onSampleReceived(), which fills or empties
 * the broken-wire slot through insert() and remove(). A disconnect or the end of monitoring
 * empties the whole map, other slots included. The shared m_dirty flag carries removals from where
 * they happen to onTimer(), which announces them.
 */
#include "viewmodels/ecgnotificationvm.h"

#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "model/ecgcableflags.h"
#include "session/samplerecorder.h"

#include <QMetaType>

ECGNotificationVM::ECGNotificationVM(
    QObject* parent, DefaultDeviceManager* devices, SampleRecorder* recorder, int tickMs)
    : QObject(parent)
    , m_deviceConnections(devices ? devices : DefaultDeviceManager::instance())
{
    if (!devices)
        devices = DefaultDeviceManager::instance();
    if (!recorder)
        recorder = SampleRecorder::instance();
    // The manager's and the device's signals reach this view model queued;
    // the samples under the name "RecordedSample".
    registerDeviceMetaTypes();
    qRegisterMetaType<RecordedSample>("RecordedSample");

    connect(&m_timer, &QTimer::timeout, this, &ECGNotificationVM::onTimer, Qt::DirectConnection);
    connect(devices, &DefaultDeviceManager::deviceConnected, this,
        &ECGNotificationVM::onDeviceConnected, Qt::QueuedConnection);
    connect(devices, &DefaultDeviceManager::deviceDisconnected, this,
        &ECGNotificationVM::onDeviceDisconnected, Qt::QueuedConnection);
    connect(recorder, &SampleRecorder::monitoringFinished, this,
        &ECGNotificationVM::onSamplingStopped, Qt::QueuedConnection);
    // The period is kept at 1 ms or more, because a zero-interval QTimer fires on every pass of
    // the event loop.
    m_timer.start(qMax(1, tickMs));
}

void ECGNotificationVM::insert(int notificationSlotId, const QString& notificationText)
{
    m_notifications.insert(notificationSlotId, notificationText);
    // The signal below also covers removals still waiting for the timer, so the next tick need not
    // announce them again.
    m_dirty = false;
    emit notificationsChanged();
}

void ECGNotificationVM::remove(int notificationSlotId)
{
    // An empty slot leaves the flag alone. Samples without a break call this each time, and would
    // otherwise cause an announcement on every tick.
    if (m_notifications.remove(notificationSlotId) > 0)
        m_dirty = true;
}

void ECGNotificationVM::clear()
{
    m_notifications.clear();
    m_dirty = true;
}

void ECGNotificationVM::onTimer()
{
    if (!m_dirty)
        return;
    // Cleared before the signal, so that a removal made by a receiver is kept for the next tick.
    m_dirty = false;
    emit notificationsChanged();
}

void ECGNotificationVM::onDeviceConnected(CompoundDevice* pDevice)
{
    m_deviceConnections.add(pDevice, [this](CompoundDevice* device) {
        return connect(device, &CompoundDevice::sampleReceived, this,
            &ECGNotificationVM::onSampleReceived, Qt::QueuedConnection);
    });
}

void ECGNotificationVM::onDeviceDisconnected(CompoundDevice* pDevice)
{
    m_deviceConnections.remove(pDevice);
    clear();
}

void ECGNotificationVM::onSampleReceived(RecordedSample sample)
{
    static const char* const WireNames[ECGCableFlags::WireCount]
        = { "R", "L", "F", "C1", "C2", "C3", "C4", "C5", "C6" };
    QStringList broken;
    // Without the mark the cable flags are not looked at and the slot is emptied. With it, wires 1
    // and 3 detached give "Обрыв L, C1", so the name table must follow the wire numbering of
    // ECGCableFlags.
    if (sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWLeadBreak)) {
        for (int wire = 0; wire < ECGCableFlags::WireCount; ++wire) {
            if (!sample.cableFlags.isAttached(wire))
                broken.append(QString::fromLatin1(WireNames[wire]));
        }
    }
    if (broken.isEmpty())
        remove(LeadBreakSlot);
    else
        insert(LeadBreakSlot, tr("Обрыв ") + broken.join(QStringLiteral(", ")));
}

void ECGNotificationVM::onSamplingStopped()
{
    clear();
}
