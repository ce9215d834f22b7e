#pragma once

#include "model/recordedsample.h"
#include "viewmodels/deviceconnectionset.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class CompoundDevice;
class DefaultDeviceManager;
class SampleRecorder;

// Numbered notification texts for the main window's notification line. Slot
// 0 holds the broken electrode wires of the connected device's live samples.
//
// insert() announces at once, on every call; removals and clearing only mark
// the list as changed, and a repeating timer (500 ms by default) announces
// them once per tick. The wire texts are cleared when the device disconnects
// and when monitoring ends. GUI thread only; the device manager's and the
// device's signals arrive queued.
class ECGNotificationVM : public QObject
{
    Q_OBJECT
public:
    // Slot of the broken-wire text.
    static constexpr int LeadBreakSlot = 0;

    // Null collaborators stand for the program's ones; `tickMs` is the
    // period of the announcing timer.
    explicit ECGNotificationVM(QObject* parent = nullptr, DefaultDeviceManager* devices = nullptr,
        SampleRecorder* recorder = nullptr, int tickMs = 500);

    bool isEmpty() const { return m_notifications.isEmpty(); }
    // The texts in ascending slot order.
    QStringList notifications() const { return m_notifications.values(); }

signals:
    void notificationsChanged();

public slots:
    void insert(int notificationSlotId, const QString& notificationText);
    void remove(int notificationSlotId);
    void clear();

private slots:
    void onTimer();
    void onDeviceConnected(CompoundDevice* pDevice);
    void onDeviceDisconnected(CompoundDevice* pDevice);
    void onSampleReceived(RecordedSample sample);
    void onSamplingStopped();

private:
    QMap<int, QString> m_notifications;
    bool m_dirty = false;
    QTimer m_timer;
    DeviceConnectionSet m_deviceConnections;
};
