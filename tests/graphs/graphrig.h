#pragma once

// What the graph suites share: every settings path in a temporary directory;
// the real settings managers, live buffer, editor, device manager (in a
// device thread of its own, with a fake device there) and recorder of the
// test's own; the offscreen look; and the paper arithmetic the tests compute
// pixels with themselves.

#include "database/ecgfakedbstorage.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/recordedsamplebuffer.h"
#include "graphs/graphsources.h"
#include "graphs/plotsynchronizationrequest.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "settings/globalsettingsmanager.h"
#include "settings/plotobjectsettingsmanager.h"
#include "support/fakecompounddevice.h"
#include "support/objectthread.h"
#include "support/offscreenwidgetfixture.h"
#include "support/usersettingsfixture.h"

#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class GraphRig : public UserSettingsFixture
{
protected:
    static ColorSettings traceColour() { return ColorSettings(0, 0, 255, 255); }
    static bool isTrace(QRgb p) { return qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110; }

    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        OffscreenWidgetFixture::applyTestLook();
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        registerGraphMetaTypes();
        m_global = std::make_unique<GlobalSettingsManager>();
        m_objects = std::make_unique<PlotObjectSettingsManager>();
        m_devices = std::make_unique<ObjectThread<DefaultDeviceManager>>(new DefaultDeviceManager);
        m_device = new FakeCompoundDevice;
        m_device->moveToThread(m_devices->thread());
        m_buffer = std::make_unique<RecordedSampleBuffer>(400000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_recorder = std::make_unique<SampleRecorder>(
            m_editor.get(), m_devices->get(), m_manager.get(), m_buffer.get(), &m_storage);
        m_visual = std::make_unique<PlotVisualizationSettingsManager>(
            m_editor.get(), m_devices->get(), m_manager.get());
        // Twelve leads without respiration, all visible; 4 px/mm, 25 mm/s,
        // 10 mm/mV, rows 15 mm apart (lead I at 180, V6 at 15).
        setPaper(4.0, 25.0, 10.0, false);
        m_visual->loadSettings();
        setFrequency(500);
    }

    void TearDown() override
    {
        for (QPointer<QWidget>& widget : m_widgets)
            delete widget.data();
        m_widgets.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_visual.reset();
        m_recorder.reset();
        m_editor.reset();
        FakeCompoundDevice* device = m_device;
        m_devices->run([device] { delete device; });
        m_devices.reset();
    }

    GraphSources sources()
    {
        GraphSources s;
        s.buffer = m_buffer.get();
        s.recorder = m_recorder.get();
        s.editor = m_editor.get();
        s.globalSettings = m_global.get();
        s.userSettings = m_manager.get();
        s.visualSettings = m_visual.get();
        s.plotObjectSettings = m_objects.get();
        return s;
    }

    // Stores the screen density (both ways), the paper speed, the gain and
    // whether respiration is part of the lead system.
    void setPaper(double pxPerMM, double speed, double sensitivity, bool respiration,
                  double respCoeff = 100.0)
    {
        setDensity(pxPerMM, pxPerMM);
        UserSettings settings = m_manager->userSettings();
        settings.setECGThermalPrinterSettings(
            ECGThermalPrinterSettings(speed, sensitivity, respCoeff, 15.0));
        ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
        preferences.setEnableResp(respiration);
        // Blue traces of one pixel, told apart from the orange grid and the
        // black texts.
        for (int c = 1; c <= 21; ++c)
            preferences.setECGPlotSettings(static_cast<ECGChannelNames>(c),
                                           PlotLineSettings(traceColour(), 1.0));
        settings.setECGPreferenceSettings(preferences);
        m_manager->setUserSettings(settings);
        deliverPostedEvents();
    }

    void setDensity(double pxPerMMX, double pxPerMMY)
    {
        GlobalSettings global = m_global->globalSettings();
        global.setScreenResolutionSettings(ScreenResolutionSettings(pxPerMMX, pxPerMMY, true));
        m_global->setGlobalSettings(global);
    }

    // The sampling frequency of the live buffer (the recorder resets it when
    // the settings change, so tests set it after them).
    void setFrequency(int hz)
    {
        m_buffer->setSamplingFrequency(hz);
        m_buffer->setRheographyStep(1);
    }

    void showOnly(const QList<ECGChannelNames>& leads)
    {
        for (const auto& entry : m_visual->currentVisibility())
            m_visual->setVisibility(entry.first, leads.contains(entry.first));
    }

    // Writes n samples; `value(i)` gives every raw channel's value of sample i.
    void writeSamples(int n, const std::function<short(int)>& value)
    {
        writeChannels(n, [&value](ECGChannelNames, int i) { return value(i); });
    }
    // `value(channel, i)` gives raw channel c's value of sample i (Resp for
    // the respiration value).
    void writeChannels(int n, const std::function<short(ECGChannelNames, int)>& value)
    {
        for (int i = 0; i < n; ++i) {
            RecordedSample sample;
            for (int c = 1; c <= 12; ++c) {
                const auto channel = static_cast<ECGChannelNames>(c);
                sample.ecgSample.setValue(channel, value(channel, i));
            }
            sample.rheoSample = RheoSample(value(ECGChannelNames::Resp, i));
            m_buffer->writeRawSample(sample);
        }
    }

    // Connects the fake device (500 Hz, no respiration) and starts monitoring.
    void startMonitoring(int hz = 500)
    {
        m_device->setSampler(true);
        m_device->setSamplingFrequency(hz);
        m_device->setRheography(false, 1);
        m_devices->get()->connectDevice(m_device);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_recorder->canMonitor(); }, 10000));
        m_recorder->startMonitoring();
        ASSERT_TRUE(m_recorder->isMonitoring());
        deliverPostedEvents();
    }

    static void deliverPostedEvents()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Fixes the widget's size, shows it and waits until it is exposed; the
    // rig deletes it after the test.
    template <typename W> W* show(W* widget, QSize size)
    {
        m_widgets.emplace_back(widget);
        widget->setFixedSize(size);
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
        deliverPostedEvents();
        return widget;
    }

    // Canvas pixel of plot x (mm), computed from the map's paint bounds, the
    // offset and the scale, not by the plot.
    static double columnOf(const QwtPlot* plot, double x, double xOffset, double pxPerMM,
                           double scale)
    {
        return plot->canvasMap(QwtPlot::xTop).p1() + (x - xOffset) * pxPerMM * scale;
    }
    static double rowOf(const QwtPlot* plot, double y, double yOffset, double pxPerMM,
                        double scale)
    {
        return plot->canvasMap(QwtPlot::yLeft).p1() - (y - yOffset) * pxPerMM * scale;
    }

    ECGFakeDBStorage m_storage;
    std::unique_ptr<GlobalSettingsManager> m_global;
    std::unique_ptr<PlotObjectSettingsManager> m_objects;
    std::unique_ptr<ObjectThread<DefaultDeviceManager>> m_devices;
    // Lives in the device thread.
    FakeCompoundDevice* m_device = nullptr;
    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<SampleRecorder> m_recorder;
    std::unique_ptr<PlotVisualizationSettingsManager> m_visual;
    std::vector<QPointer<QWidget>> m_widgets;
};
