#pragma once

#include "database/databasemetatypes.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/recordedsamplebuffer.h"
#include "model/devicerecord.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "support/fakecompounddevice.h"
#include "support/objectthread.h"
#include "support/postedevents.h"
#include "support/scripteddbstorage.h"
#include "viewmodels/batterychargevm.h"
#include "viewmodels/ecgnotificationvm.h"
#include "viewmodels/ecgwarningsvm.h"
#include "viewmodels/heartratevm.h"

#include <QVector>

#include <utility>

// The device indicator view models as the program runs them: a device
// manager of its own with a fake device in a device thread; the editor, the
// live buffer, the plot settings, the recorder and the view models here (the
// GUI thread). The announcing and scanning periods are the test's.
class DeviceIndicatorRig
{
public:
    DeviceIndicatorRig(UserSettingsManager* settings, int tickMs, int scanMs)
        : plot(&editor, devices.get(), settings)
        , recorder(&editor, devices.get(), settings, &buffer, &storage)
        , heartRate(nullptr, &editor, devices.get())
        , battery(nullptr, devices.get())
        , warnings(nullptr, &editor, &recorder, &buffer, &plot, scanMs)
        , notifications(nullptr, devices.get(), &recorder, tickMs)
    {
        device = new FakeCompoundDevice;
        device->moveToThread(devices.thread());
    }
    ~DeviceIndicatorRig() { deleteDevice(); }

    static void registerTypes()
    {
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        registerDatabaseMetaTypes();
    }

    // Lets the device thread and this thread hand each other their queued
    // work until both are idle.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            devices.run([] {});
            deliverPostedEvents();
        }
    }
    // Runs `work` in the device thread.
    template <typename Work> void inDeviceThread(Work&& work)
    {
        devices.run(std::forward<Work>(work));
    }
    void connectDevice()
    {
        devices->connectDevice(device);
        settle();
    }
    void disconnectDevice()
    {
        devices->disconnectDevice();
        settle();
    }
    void deleteDevice()
    {
        if (!device)
            return;
        FakeCompoundDevice* gone = device;
        device = nullptr;
        devices.run([gone] { delete gone; });
    }
    void reportHeartRate(int hr)
    {
        FakeCompoundDevice* d = device;
        inDeviceThread([d, hr] { emit d->heartRateReceived(hr); });
        settle();
    }
    void announceCharge()
    {
        FakeCompoundDevice* d = device;
        inDeviceThread([d] { emit d->batteryChargeChanged(); });
        settle();
    }
    void sendSample(const RecordedSample& sample)
    {
        FakeCompoundDevice* d = device;
        inDeviceThread([d, sample] { emit d->sampleReceived(sample); });
        settle();
    }
    // A record of `count` samples at 500 Hz; `mark(i, sample)` marks them.
    template <typename Mark> void showRecord(int count, Mark mark)
    {
        QVector<RecordedSample> samples(count);
        for (int i = 0; i < count; ++i)
            mark(i, samples[i]);
        editor.NewDocument(
            RecordedSampleArray(LeadSystemConversion(), samples, 500, 1), DeviceRecord());
    }

    ObjectThread<DefaultDeviceManager> devices { new DefaultDeviceManager };
    FakeCompoundDevice* device = nullptr;
    RecordedSampleBuffer buffer { 100000, nullptr };
    ECGDocumentEditor editor { &buffer, nullptr };
    ScriptedDBStorage storage;
    PlotVisualizationSettingsManager plot;
    SampleRecorder recorder;
    HeartRateVM heartRate;
    BatteryChargeVM battery;
    EcgWarningsVM warnings;
    ECGNotificationVM notifications;
};

// A sample whose wires in `off` are off, with the lead-break mark when
// `marked`.
inline RecordedSample wireSample(bool marked, std::initializer_list<int> off)
{
    RecordedSample sample;
    for (int wire = 0; wire < ECGCableFlags::WireCount; ++wire)
        sample.cableFlags.setAttached(wire, true);
    for (int wire : off)
        sample.cableFlags.setAttached(wire, false);
    if (marked)
        sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
    return sample;
}
