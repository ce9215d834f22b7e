/*
 * Checks how user settings, the open record and the connected device together decide which leads
 * are visible, how their rows are laid out and how many samples fit the graph's width. The fixture
 * builds a real sample buffer, editor and device manager around the object under test, and its
 * helpers push changes in from those three sides. Results are read back through getters and signal
 * spies. Connecting or disconnecting a device is followed by a delivery of posted events before
 * anything is checked, while settings and editor changes are read back at once.
 */
#include "session/plotvisualizationsettingsmanager.h"

#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"
#include "devices/recordedsamplebuffer.h"
#include "model/devicerecord.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "session/sessionmetatypes.h"
#include "support/fakecompounddevice.h"
#include "support/postedevents.h"
#include "support/usersettingsfixture.h"

#include <QSignalSpy>
#include <QVector>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using C = ECGChannelNames;

// The order matters as well as the content: the list is compared with the order in which visible
// leads are reported, and its size gives the room for twelve rows in the layout test.
const QList<C> StandardLeads { C::I, C::II, C::III, C::aVR, C::aVL, C::aVF, C::V1, C::V2, C::V3,
    C::V4, C::V5, C::V6 };

// Keeps the order of currentVisibility(), so comparing the result with a list checks the order of
// the leads along with their flags.
QList<C> visibleOf(const PlotVisualizationSettingsManager& manager)
{
    QList<C> visible;
    for (const auto& entry : manager.currentVisibility()) {
        if (entry.second)
            visible.append(entry.first);
    }
    return visible;
}

// The members are declared in the order they depend on each other. Destruction runs backwards, so
// the object under test goes before the editor and the device manager whose raw pointers it was
// given.
class PlotVisualizationSettingsManagerTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the settings manager passed to the constructor below
        // belongs to the base fixture.
        UserSettingsFixture::SetUp();
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
        m_buffer = std::make_unique<RecordedSampleBuffer>(1000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        m_devices = std::make_unique<DefaultDeviceManager>();
        m_plot = std::make_unique<PlotVisualizationSettingsManager>(
            m_editor.get(), m_devices.get(), m_manager.get());
    }

    // Edits a copy and hands it back in a single call, so however many fields the callback
    // changes, the settings are replaced once. The Cabrera test relies on this when it expects
    // exactly one signal.
    void changeSettings(const std::function<void(UserSettings&)>& change)
    {
        UserSettings settings = m_manager->userSettings();
        change(settings);
        m_manager->setUserSettings(settings);
    }
    void setPreferences(ECGLeadSystems system, bool resp, const QList<C>& custom = {})
    {
        changeSettings([&](UserSettings& settings) {
            ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
            preferences.setLeadSystem(system);
            preferences.setEnableResp(resp);
            preferences.setCustomLeads(custom);
            settings.setECGPreferenceSettings(preferences);
        });
    }
    // The speed is in mm/s and the distance is the gap between rows in mm. The sensitivity shows
    // up as the unit size of the ECG rows, and respCoeff as that of the respiration row.
    void setPaper(double speed, double sensitivity, double respCoeff, double distance)
    {
        changeSettings([&](UserSettings& settings) {
            settings.setECGThermalPrinterSettings(
                ECGThermalPrinterSettings(speed, sensitivity, respCoeff, distance));
        });
    }
    // The twenty samples are blank because their values play no part. What the tests read back
    // comes from the conversion (order of leads), the frequency (visible samples) and the step
    // (respiration row).
    void showRecord(const LeadSystemConversion& conversion, int frequency, int step)
    {
        m_editor->NewDocument(
            RecordedSampleArray(conversion, QVector<RecordedSample>(20), frequency, step),
            DeviceRecord());
    }
    void connectDevice(FakeCompoundDevice& device)
    {
        m_devices->connectDevice(&device);
        deliverPostedEvents();
        ASSERT_EQ(m_devices->connectedDevice(), &device);
    }
    // Walks just the leads of the current lead system, so a requested lead outside it is skipped
    // without notice. The order of the argument has no influence on the order of the rows.
    void showOnly(const QList<C>& leads)
    {
        for (const auto& entry : m_plot->currentVisibility())
            m_plot->setVisibility(entry.first, leads.contains(entry.first));
    }

    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<DefaultDeviceManager> m_devices;
    std::unique_ptr<PlotVisualizationSettingsManager> m_plot;
};

TEST_F(PlotVisualizationSettingsManagerTest, FreshManagerShowsTheStandardLeadsAndRespiration)
{
    for (const C lead : StandardLeads)
        EXPECT_TRUE(m_plot->visibility(lead)) << static_cast<int>(lead);
    EXPECT_TRUE(m_plot->visibility(C::Resp));
    EXPECT_FALSE(m_plot->visibility(C::invAVR));
    EXPECT_FALSE(m_plot->visibility(C::Ant));
    EXPECT_EQ(m_plot->globalScale(), 1.0);
    // No graph bounds have been set yet, so there is no width to count samples for.
    EXPECT_EQ(m_plot->numVisibleSamples(), 0);
    EXPECT_EQ(visibleOf(*m_plot), StandardLeads + QList<C> { C::Resp });
}

TEST_F(PlotVisualizationSettingsManagerTest, SwitchingToCabreraKeepsTheSharedLeadsFlags)
{
    m_plot->setVisibility(C::V2, false);
    // Hides the lead that Cabrera replaces. The check on invAVR below then shows that the
    // replacement starts visible and does not inherit the hidden flag.
    m_plot->setVisibility(C::aVR, false);
    QSignalSpy changed(m_plot.get(), &PlotVisualizationSettingsManager::settingsChanged);

    setPreferences(ECGLeadSystems::Cabrera, true);

    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(m_plot->visibility(C::V2));
    EXPECT_FALSE(m_plot->visibility(C::aVR));
    EXPECT_TRUE(m_plot->visibility(C::invAVR));
    for (const C lead : { C::I, C::II, C::III, C::aVL, C::aVF, C::V1, C::V3, C::V6, C::Resp })
        EXPECT_TRUE(m_plot->visibility(lead)) << static_cast<int>(lead);

    // aVR has left the system: showing it changes nothing.
    m_plot->setVisibility(C::aVR, true);
    EXPECT_FALSE(m_plot->visibility(C::aVR));
    // Index 3 is the place behind I, II and III, so the replacement lead stands where aVR stood in
    // the standard order.
    EXPECT_EQ(m_plot->currentVisibility().at(3), qMakePair(C::invAVR, true));
}

TEST_F(PlotVisualizationSettingsManagerTest, ChangingAnAbsentLeadOnlySignals)
{
    const auto before = m_plot->currentVisibility();
    QSignalSpy changed(m_plot.get(), &PlotVisualizationSettingsManager::settingsChanged);

    // Neither lead belongs to the standard system. Both calls still emit settingsChanged, hence a
    // count of 2 with unchanged flags, so a listener can't take the signal as proof that something
    // differs.
    m_plot->setVisibility(C::Dor, true);
    m_plot->toggleVisibility(C::S1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(m_plot->currentVisibility(), before);
    EXPECT_FALSE(m_plot->visibility(C::Dor));

    m_plot->toggleVisibility(C::V1);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(m_plot->visibility(C::V1));
}

TEST_F(PlotVisualizationSettingsManagerTest, GlobalScaleTakesOnlyPositiveValues)
{
    QSignalSpy changed(m_plot.get(), &PlotVisualizationSettingsManager::settingsChanged);
    // NaN is in the list because every ordered comparison with it is false: a test written as
    // "reject if value <= 0" would let it through, while "accept if value > 0" keeps it out.
    for (const double ignored : { 0.0, -1.0, std::nan("") }) {
        m_plot->setGlobalScale(ignored);
        EXPECT_EQ(m_plot->globalScale(), 1.0) << ignored;
    }
    EXPECT_EQ(changed.count(), 0);

    m_plot->setGlobalScale(1.5);
    EXPECT_EQ(m_plot->globalScale(), 1.5);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PlotVisualizationSettingsManagerTest, VisibleSamplesFollowTheRecordThenTheDeviceThenOne)
{
    setPaper(25.0, 10.0, 100.0, 15.0);
    QSignalSpy bounds(m_plot.get(), &PlotVisualizationSettingsManager::graphBoundsChanged);

    // With neither a record nor a device the frequency counts as one: 250 mm at 25 mm/s is 10 s,
    // which makes 10 samples.
    m_plot->setGraphBounds(QRectF(0, 0, 250, 100));
    EXPECT_EQ(m_plot->numVisibleSamples(), 10);

    FakeCompoundDevice device;
    device.setSamplingFrequency(800);
    connectDevice(device);
    // The same rectangle is set again so that the count is taken with the device's frequency: 10 s
    // at 800 Hz is 8000.
    m_plot->setGraphBounds(QRectF(0, 0, 250, 100));
    EXPECT_EQ(m_plot->numVisibleSamples(), 8000);

    // The device stays connected here, so the 5000 below (10 s at 500 Hz) shows that the record's
    // frequency takes precedence over the device's 800 Hz.
    showRecord(LeadSystemConversion(), 500, 1);
    m_plot->setGraphBounds(QRectF(10, 0, 250, 100));
    EXPECT_EQ(m_plot->numVisibleSamples(), 5000);
    // Truncated toward zero: 0.99 mm at 25 mm/s and 500 Hz is 19.8 samples.
    m_plot->setGraphBounds(QRectF(0, 0, 0.99, 100));
    EXPECT_EQ(m_plot->numVisibleSamples(), 19);

    // No width: the number stays, the bounds are stored and announced.
    m_plot->setGraphBounds(QRectF(5, 6, 250, 100));
    m_plot->setGraphBounds(QRectF(1, 2, 0, 100));
    EXPECT_EQ(m_plot->numVisibleSamples(), 5000);
    EXPECT_EQ(m_plot->graphBounds(), QRectF(1, 2, 0, 100));
    // One signal for each of the six setGraphBounds() calls, including the repeated rectangle and
    // the one without width. Connecting the device and opening the record added none.
    ASSERT_EQ(bounds.count(), 6);
    EXPECT_EQ(bounds.last().at(0).toRectF(), QRectF(1, 2, 0, 100));
}

TEST_F(PlotVisualizationSettingsManagerTest, SpeedThatIsNotAPositiveNumberLeavesTheSampleCount)
{
    showRecord(LeadSystemConversion(), 500, 1);
    setPaper(25.0, 10.0, 100.0, 15.0);
    m_plot->setGraphBounds(QRectF(0, 0, 250, 100));
    ASSERT_EQ(m_plot->numVisibleSamples(), 5000);

    // Each value would spoil the division in its own way. Infinity would give 0 samples. The tiny
    // speed is positive, but 250 / 1e-300 * 500 is about 1.25e305, a finite double far outside the
    // range of int. The earlier 5000 has to survive them all.
    for (const double speed :
        { 0.0, -25.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e-300 }) {
        setPaper(speed, 10.0, 100.0, 15.0);
        // Created after setPaper() and anew in each pass, so it counts just the one
        // setGraphBounds() call that follows.
        QSignalSpy bounds(m_plot.get(), &PlotVisualizationSettingsManager::graphBoundsChanged);
        m_plot->setGraphBounds(QRectF(0, 0, 250, 100));
        EXPECT_EQ(m_plot->numVisibleSamples(), 5000) << speed;
        EXPECT_EQ(bounds.count(), 1);
    }
}

TEST_F(PlotVisualizationSettingsManagerTest, RowsStackDownwardFromATopThatFitsTheCandidates)
{
    // Respiration is switched off to leave exactly twelve candidate leads; with it there would be
    // thirteen and a higher top row.
    setPreferences(ECGLeadSystems::Standard, false);
    setPaper(25.0, 20.0, 50.0, 15.0);
    changeSettings([](UserSettings& settings) {
        ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
        preferences.setECGPlotSettings(
            C::V6, PlotLineSettings(ColorSettings(200, 10, 20, 255), 0.8));
        settings.setECGPreferenceSettings(preferences);
    });
    showOnly({ C::II, C::aVF, C::V6 });

    struct Case
    {
        bool all;
        std::vector<double> offsets;
    };
    // The flag decides which leads count for the height of the top row: all twelve give 12 * 15 =
    // 180, the three visible ones 3 * 15 = 45. Rows then follow 15 mm apart without gaps for
    // hidden leads, so the second is at 165 or 30.
    for (const Case& c : { Case { true, { 180, 165, 150 } }, Case { false, { 45, 30, 15 } } }) {
        const QList<LeadPlotSettings> rows = m_plot->currentPlotSettings(c.all);
        ASSERT_EQ(rows.size(), 3) << c.all;
        const QList<C> leads { C::II, C::aVF, C::V6 };
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i].lsChannel(), leads[i]);
            EXPECT_EQ(rows[i].deviceChannel(), leads[i]);
            EXPECT_EQ(rows[i].yOffset(), c.offsets[i]) << c.all << " row " << i;
            EXPECT_EQ(rows[i].unitSize(), 20.0);
            EXPECT_EQ(rows[i].step(), 1);
        }
        // A line style set for one channel reaches that channel's row alone; the first row keeps
        // the default style.
        EXPECT_EQ(rows[2].lineSettings(), PlotLineSettings(ColorSettings(200, 10, 20, 255), 0.8));
        EXPECT_EQ(rows[0].lineSettings(), PlotLineSettings());
    }

    // Twelve leads 12 mm apart: 144 mm rounds up to 145.
    setPaper(25.0, 20.0, 50.0, 12.0);
    showOnly(StandardLeads);
    const QList<LeadPlotSettings> rows = m_plot->currentPlotSettings(false);
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.first().yOffset(), 145.0);
    // The last of twelve rows is eleven steps below the first: 145 - 11 * 12 = 13. The extra
    // millimetre from the rounding ends up below the last row.
    EXPECT_EQ(rows.last().yOffset(), 13.0);
}

TEST_F(PlotVisualizationSettingsManagerTest, RecordRowsUseTheRecordsOrderAndRespirationScale)
{
    setPaper(25.0, 10.0, 40.0, 10.0);
    FakeCompoundDevice device;
    // The device's respiration step of 4 differs from the record's 8, so the steps checked below
    // tell which of the two was used.
    device.setRheography(true, 4);
    connectDevice(device);
    showRecord(LeadSystemConversion(ECGLeadSystems::Cabrera, true), 500, 8);
    showOnly({ C::invAVR, C::I, C::Resp });

    // All leads: the record's order (I, ..., -aVR at the fourth place, ...,
    // Resp last), 13 leads of room; visible leads: channel order.
    const QList<LeadPlotSettings> all = m_plot->currentPlotSettings(true);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].lsChannel(), C::I);
    EXPECT_EQ(all[0].yOffset(), 130.0);
    EXPECT_EQ(all[1].lsChannel(), C::invAVR);
    // The row is labelled with the inverted lead but takes its data from the device's aVR channel,
    // so the two channel fields must not be treated as interchangeable.
    EXPECT_EQ(all[1].deviceChannel(), C::aVR);
    EXPECT_EQ(all[2].lsChannel(), C::Resp);
    EXPECT_EQ(all[2].unitSize(), 40.0);
    EXPECT_EQ(all[2].step(), 8);
    EXPECT_EQ(all[1].step(), 1);

    const QList<LeadPlotSettings> visible = m_plot->currentPlotSettings(false);
    ASSERT_EQ(visible.size(), 3);
    EXPECT_EQ(visible[0].lsChannel(), C::I);
    EXPECT_EQ(visible[1].lsChannel(), C::invAVR);
    // Three visible rows 10 mm apart start at 30, which puts the third, respiration, at 10.
    EXPECT_EQ(visible[2].yOffset(), 10.0);

    // Without a record the connected device gives the respiration step.
    m_editor->CloseDocument();
    showOnly({ C::Resp });
    const QList<LeadPlotSettings> live = m_plot->currentPlotSettings(false);
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live[0].step(), 4);
}

TEST_F(PlotVisualizationSettingsManagerTest, RespirationFollowsTheConnectedDevice)
{
    FakeCompoundDevice device;
    // A device without rheography takes respiration away although the user settings were not
    // touched. Once it is disconnected the lead is visible again.
    device.setRheography(false, 1);
    connectDevice(device);
    EXPECT_FALSE(m_plot->visibility(C::Resp));
    EXPECT_TRUE(m_plot->visibility(C::V6));

    m_devices->disconnectDevice();
    deliverPostedEvents();
    ASSERT_EQ(m_devices->connectedDevice(), nullptr);
    EXPECT_TRUE(m_plot->visibility(C::Resp));
}

TEST_F(PlotVisualizationSettingsManagerTest, LoadSettingsShowsTheDefaultLeadsOfTheUsersSystem)
{
    const QList<C> standard = StandardLeads;
    struct Case
    {
        ECGLeadSystems system;
        QList<C> custom;
        QList<C> visible;
    };
    const std::vector<Case> cases {
        { ECGLeadSystems::Standard, {}, standard },
        { ECGLeadSystems::Cabrera, {}, { C::I, C::II, C::III, C::invAVR, C::aVL, C::aVF } },
        { ECGLeadSystems::Nab, {}, { C::Dor, C::Ant, C::Inf } },
        // A custom list is shown as the user listed it, respiration too.
        { ECGLeadSystems::Custom, { C::V5, C::I, C::Resp }, { C::V5, C::I, C::Resp } },
        { ECGLeadSystems::Custom, { C::V5, C::I }, { C::V5, C::I } },
        // No conversion of their own: Standard stands in, and its leads show.
        { ECGLeadSystems::Frank, {}, standard },
        { ECGLeadSystems::Slopak, {}, standard },
        { ECGLeadSystems::Unknown, {}, standard },
    };
    // One manager serves all cases, so loadSettings() also has to clear the flags left by the
    // previous case. Respiration is enabled in each of them, yet it shows only where a custom list
    // names it.
    for (const Case& c : cases) {
        setPreferences(c.system, true, c.custom);
        // Made after setPreferences() so that the signals of the settings change are not credited
        // to loadSettings().
        QSignalSpy changed(m_plot.get(), &PlotVisualizationSettingsManager::settingsChanged);
        m_plot->loadSettings();
        EXPECT_EQ(visibleOf(*m_plot), c.visible) << static_cast<int>(c.system);
        EXPECT_EQ(m_plot->visibility(C::Resp), c.visible.contains(C::Resp));
        EXPECT_GT(changed.count(), 0);
    }
}

TEST_F(PlotVisualizationSettingsManagerTest, ViewEventsArePassedOn)
{
    QSignalSpy range(m_plot.get(), &PlotVisualizationSettingsManager::yRangeChanged);
    QSignalSpy scroll(m_plot.get(), &PlotVisualizationSettingsManager::viewScroll);
    QSignalSpy offset(m_plot.get(), &PlotVisualizationSettingsManager::offsetChanged);
    // The arguments differ from one another, so a swapped pair in the checked positions would be
    // noticed.
    m_plot->setYRange(-5, 7, QRectF(1, 2, 3, 4), QSize(640, 480));
    m_plot->scrollGraph(3, -4);
    m_plot->setOffset(1.5, 2.5);
    ASSERT_EQ(range.count(), 1);
    EXPECT_EQ(range.first().at(1).toDouble(), 7.0);
    EXPECT_EQ(range.first().at(3).toSize(), QSize(640, 480));
    ASSERT_EQ(scroll.count(), 1);
    EXPECT_EQ(scroll.first().at(1).toDouble(), -4.0);
    ASSERT_EQ(offset.count(), 1);
    EXPECT_EQ(offset.first().at(0).toDouble(), 1.5);
}

} // namespace
