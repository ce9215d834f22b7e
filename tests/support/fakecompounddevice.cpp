/*
 * Plays a device whose requests hand back responses that stay open, each one listed so that a test
 * can settle it later. Opening, closing and stopping only count the call and queue the work, so
 * the resulting signals and completions come from the event loop of the device's thread. That
 * thread must therefore be running its loop before any of them shows an effect.
 */
#include "support/fakecompounddevice.h"

#include "devices/devicefilelistresponse.h"
#include "devices/devicefileresponse.h"
#include "devices/deviceremovefileresponse.h"
#include "devices/devicesamplingresponse.h"

#include <QMetaObject>

FakeCompoundDevice::FakeCompoundDevice(QObject* parent)
    : CompoundDevice(parent)
{ }

// Moves the response before listing it, so whoever finds it through responses() sees it already in
// the device's thread. moveToThread() has to be called from the thread the object lives in, which
// holds because the callers have just created it.
template <typename Response>
Response* FakeCompoundDevice::keep(Response* response)
{
    response->moveToThread(thread());
    m_responses.modify(
        [&](QList<QPointer<DeviceResponseBase>>& list) { list.append(response); });
    return response;
}

DeviceFileListResponse* FakeCompoundDevice::fileList()
{
    return keep(new DeviceFileListResponse);
}

DeviceFileResponse* FakeCompoundDevice::getFile(const QString& fileName)
{
    m_fileRequests.modify([&](QStringList& names) { names.append(fileName); });
    auto* response = new DeviceFileResponse;
    response->setFileName(fileName);
    return keep(response);
}

DeviceRemoveFileResponse* FakeCompoundDevice::removeFile(const QString& fileName)
{
    auto* response = new DeviceRemoveFileResponse;
    response->setFileName(fileName);
    return keep(response);
}

DeviceSamplingResponse* FakeCompoundDevice::startSampling()
{
    auto* response = keep(new DeviceSamplingResponse);
    const QString refusal = m_samplingRefusal.get();
    if (!refusal.isEmpty())
        response->setError(refusal);
    for (const RecordedSample& sample : m_samplesBeforeReturn.get())
        response->writeSample(sample);
    return response;
}

void FakeCompoundDevice::stopSampling()
{
    ++m_stopSamplingCalls;
    QMetaObject::invokeMethod(this, &FakeCompoundDevice::doStopSampling, Qt::QueuedConnection);
}

void FakeCompoundDevice::doStopSampling()
{
    // Entries are never taken off the list, so it can hold responses of other kinds and pointers
    // cleared by deletion; qobject_cast gives null for both and they are skipped.
    for (const QPointer<DeviceResponseBase>& response : responses()) {
        if (auto* sampling = qobject_cast<DeviceSamplingResponse*>(response.data()))
            sampling->setComplete();
    }
}

void FakeCompoundDevice::openDevice()
{
    ++m_openCalls;
    QMetaObject::invokeMethod(this, &FakeCompoundDevice::doOpenDevice, Qt::QueuedConnection);
}

void FakeCompoundDevice::closeDevice()
{
    ++m_closeCalls;
    QMetaObject::invokeMethod(this, &FakeCompoundDevice::doCloseDevice, Qt::QueuedConnection);
}

void FakeCompoundDevice::setDeviceOrganization(const QString& value)
{
    m_deviceSettingCalls.set(m_deviceSettingCalls.get() << QStringLiteral("organization:") + value);
}

void FakeCompoundDevice::setDeviceInventory(const QString& value)
{
    m_deviceSettingCalls.set(m_deviceSettingCalls.get() << QStringLiteral("inventory:") + value);
}

void FakeCompoundDevice::doOpenDevice()
{
    // A failed open leaves m_connected as it was and emits only the error, though openDevice() has
    // already counted the call.
    if (!m_openSucceeds) {
        emit errorOccurred(1, QStringLiteral("open failed"));
        return;
    }
    if (m_connected.update(true))
        emit deviceConnected();
}

void FakeCompoundDevice::doCloseDevice()
{
    if (m_connected.update(false))
        emit deviceDisconnected();
}
