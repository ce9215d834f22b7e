/*
 * Provides one heart rate from two sources, the open record and the connected device. A record
 * with samples has priority: OnDocumentChanges() takes its rate and sets m_fromRecord, which makes
 * onDeviceHeartRate() ignore the device. Once the record is closed or empty, the device's next
 * rate is shown again.
 */
#include "viewmodels/heartratevm.h"

#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"

#include <cmath>
#include <limits>

namespace {

// Truncated toward zero; 0 for a rate no int holds.
int truncatedRate(double rate)
{
    // Tested before the cast, because converting a double outside the int range is undefined in
    // C++. A rate of 72.9 gives 72, while NaN or infinity gives 0.
    if (!std::isfinite(rate) || std::fabs(rate) >= std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(rate);
}

} // namespace

HeartRateVM::HeartRateVM(QObject* parent, ECGDocumentEditor* editor, DefaultDeviceManager* devices)
    : QObject(parent)
    , m_deviceConnections(devices ? devices : DefaultDeviceManager::instance())
{
    // The manager's and the device's signals reach this view model queued.
    registerDeviceMetaTypes();
    if (!editor)
        editor = ECGDocumentEditor::Instance();
    if (!devices)
        devices = DefaultDeviceManager::instance();
    for (auto signal : { &ECGDocumentEditor::documentClosed, &ECGDocumentEditor::documentLoaded,
             &ECGDocumentEditor::documentCreated, &ECGDocumentEditor::documentModified })
        connect(editor, signal, this, &HeartRateVM::OnDocumentChanges, Qt::DirectConnection);
    connect(devices, &DefaultDeviceManager::deviceConnected, this, &HeartRateVM::onDeviceConnected,
        Qt::QueuedConnection);
    connect(devices, &DefaultDeviceManager::deviceDisconnected, this,
        &HeartRateVM::onDeviceDisconnected, Qt::QueuedConnection);
}

void HeartRateVM::OnDocumentChanges(ECGDocumentEditor*, ECGDocument* pDocument)
{
    if (pDocument && !pDocument->isEmpty()) {
        m_heartRate = truncatedRate(pDocument->hardwareHR());
        // Set even when the record's rate comes out as 0, so a device rate never stands in for the
        // record's.
        m_fromRecord = true;
    } else {
        m_heartRate = 0;
        m_fromRecord = false;
    }
    emit heartRateChanged();
}

void HeartRateVM::onDeviceHeartRate(int hr)
{
    // The rate is dropped, not kept for later, so after the record closes 0 stays until the device
    // sends again.
    if (m_fromRecord)
        return;
    m_heartRate = hr;
    emit heartRateChanged();
}

void HeartRateVM::onDeviceConnected(CompoundDevice* pDevice)
{
    // Queued delivery runs onDeviceHeartRate() in this object's thread, where m_fromRecord and
    // m_heartRate are also changed by the editor's signals.
    m_deviceConnections.add(pDevice, [this](CompoundDevice* device) {
        return connect(device, &CompoundDevice::heartRateReceived, this,
            &HeartRateVM::onDeviceHeartRate, Qt::QueuedConnection);
    });
}

void HeartRateVM::onDeviceDisconnected(CompoundDevice* pDevice)
{
    m_deviceConnections.remove(pDevice);
}
