#pragma once

#include "viewmodels/deviceconnectionset.h"

#include <QObject>
#include <QPointer>

class CompoundDevice;
class DefaultDeviceManager;
class ECGDocument;
class ECGDocumentEditor;

// The heart rate of the toolbar indicator: the open record's hardware rate
// while a record with samples is open (the device's reports are then
// dropped), else the last rate the connected device reported; 0 after a
// change to no record or an empty one. GUI thread only; the device manager's
// and the device's reports arrive queued.
class HeartRateVM : public QObject
{
    Q_OBJECT
public:
    // Null collaborators stand for the program's ones.
    explicit HeartRateVM(QObject* parent = nullptr, ECGDocumentEditor* editor = nullptr,
        DefaultDeviceManager* devices = nullptr);

    int heartRate() const { return m_heartRate; }

signals:
    void heartRateChanged();

private slots:
    void OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onDeviceConnected(CompoundDevice* pDevice);
    void onDeviceDisconnected(CompoundDevice* pDevice);
    void onDeviceHeartRate(int hr);

private:
    int m_heartRate = 0;
    bool m_fromRecord = false;
    DeviceConnectionSet m_deviceConnections;
};
