/*
 * Checks a simulated ECG device that plays back a stored record, together with the code that makes
 * the record and the searcher that hands the device out. The record is read from a resource
 * through the container provider, given to the device by the fixture, and compared with the
 * samples that the device's sampling response emits. Opening, searching and closing take effect
 * through the event loop, so the tests run processEvents() between such a call and the checks on
 * it. The fixtures share one settings manager and one user id, and by changing these a test
 * switches demo events and administrator rights.
 */
#include "demorecord/demorecord.h"
#include "devices/defaultdevicemanager.h"
#include "devices/democompounddevice.h"
#include "devices/demodevicesearcher.h"
#include "devices/devicefilelistresponse.h"
#include "devices/devicemetatypes.h"
#include "devices/devicesamplingresponse.h"
#include "devices/landevicesearchoptions.h"
#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "settings/linuxprivilegedprocesslauncher.h"
#include "settings/platformprivilegedprocesslauncher.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/usersettingsfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// Outside any namespace, as the resource macro's declaration needs.
static ECGDocument loadDemoRecord()
{
    // Resources linked in from a static library may stay unregistered until this macro names them.
    // Running it again on later calls does no harm.
    Q_INIT_RESOURCE(demorecord);
    // The format has to be registered before the next statement asks the provider for a container
    // for the record's path.
    FSContainerProvider::Instance()->RegisterProvider(NelvoFileFormat::instance());
    std::unique_ptr<ECGDocumentContainer> container(
        FSContainerProvider::Instance()->GetDocumentContainer(DemoDeviceSearcher::demoRecordPath()));
    // A record that can't be opened gives an empty document, not a failure. Callers notice it by
    // the sample count, as SetUp() of the device fixture does.
    if (!container)
        return ECGDocument();
    return container->LoadDocument();
}

namespace {

// One flag for each of the nine wires R, L, F and C1 to C6, all attached. This is the cable state
// expected on a played sample when no demo events are on.
ECGCableFlags allWires()
{
    return ECGCableFlags(true, true, true, true, true, true, true, true, true);
}

} // namespace

// The resource is made at build time and the tests make the record again at
// run time, perhaps on another day: the record holds no date of the day it
// is made.
TEST(DemoRecordTest, EveryRunMakesTheSameBytesAsTheResource)
{
    LogCapture quiet;
    const QByteArray first = demorecord::makeFileBytes();
    const QByteArray second = demorecord::makeFileBytes();
    // Two empty arrays would also be equal, so emptiness is ruled out before the comparison means
    // anything.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);

    const ECGDocument made = NelvoFileFormat().DeserializeDocument(first);
    // Both dates are fixed values and not the current day. That is what lets the bytes made here
    // equal those made at build time.
    EXPECT_EQ(made.study().acquired(), QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0)));
    EXPECT_EQ(made.patientRecord().birthDate(), made.study().acquired().date());

    // Called only for its side effect: it registers the resource, without which QFile could not
    // open the path below. The document it returns is dropped.
    loadDemoRecord();
    QFile resource(DemoDeviceSearcher::demoRecordPath());
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.readAll(), first);
}

// The numbers fit together: 6000 samples at 500 Hz last 12 seconds, and 15 beats in 12 seconds
// make 75 a minute, the rate that the playing test expects.
TEST(DemoRecordTest, TheResourceHoldsFifteenBeatsOfTwelveLeadsAndRespiration)
{
    LogCapture quiet;
    const ECGDocument record = loadDemoRecord();
    const RecordedSampleArray& samples = record.constSampleArray();
    EXPECT_EQ(record.samplingFrequency(), 500);
    EXPECT_EQ(record.rheographyStep(), 8);
    EXPECT_EQ(samples.numECGSamples(), 6000);
    EXPECT_EQ(record.leadSystem().leadSystemType(), ECGLeadSystems::Standard);
    EXPECT_TRUE(record.leadSystem().hasResp());
    EXPECT_EQ(record.deviceRecord().serial(), QStringLiteral("D00000001"));

    std::vector<int> beats;
    // Gives 200, 600 and so on up to 5800. From the last beat to the end are 200 samples and from
    // the start to the first beat another 200, so a looped record keeps the spacing of 400 across
    // the seam.
    for (int k = 0; k < 15; ++k)
        beats.push_back(200 + 400 * k);
    EXPECT_EQ(samples.getHWMarkedSamples(ECGGlobalMarks::HWBeat), beats);

    // The limb leads keep Einthoven's and Goldberger's relations, the R wave
    // grows from V1 to V5, and respiration comes every 8th sample.
    int rises = 0;
    // Starting from 0 makes V1 count as a rise only if its R wave is positive. Five rises
    // therefore mean five strictly growing positive values.
    int previousR = 0;
    for (ECGChannelNames lead : { ECGChannelNames::V1, ECGChannelNames::V2, ECGChannelNames::V3,
             ECGChannelNames::V4, ECGChannelNames::V5 }) {
        // Sample 1000 carries the third beat mark, 200 + 400 * 2.
        const int r = samples.samples().at(1000).ecgSample[lead];
        rises += r > previousR ? 1 : 0;
        previousR = r;
    }
    EXPECT_EQ(rises, 5);
    int respirationValues = 0;
    for (int i = 0; i < samples.numECGSamples(); ++i) {
        const ECGSample& ecg = samples.samples().at(i).ecgSample;
        const int one = ecg[ECGChannelNames::I];
        const int two = ecg[ECGChannelNames::II];
        // The relations are checked in integer arithmetic, where division drops the fraction
        // towards zero. With I = 3 and II = 4, III is 1, aVR is -7 / 2 = -3, aVL is 3 - 2 = 1 and
        // aVF is 4 - 1 = 3. Rounding in another way would break the equality on odd values.
        ASSERT_EQ(ecg[ECGChannelNames::III], two - one) << i;
        ASSERT_EQ(ecg[ECGChannelNames::aVR], -(one + two) / 2) << i;
        ASSERT_EQ(ecg[ECGChannelNames::aVL], one - two / 2) << i;
        ASSERT_EQ(ecg[ECGChannelNames::aVF], two - one / 2) << i;
        respirationValues += samples.samples().at(i).rheoSample.isValid() ? 1 : 0;
    }
    // One valid value in every 8 samples: 6000 / 8 = 750.
    EXPECT_EQ(respirationValues, 750);
    // A record of nothing but zeros would satisfy the four lead relations too, so a real height is
    // asked of lead II at a beat.
    EXPECT_GT(samples.samples().at(1000).ecgSample[ECGChannelNames::II], 900);

    // Written and read again, nothing changes.
    NelvoFileFormat format;
    // The samples are also compared directly, so the round trip doesn't rest on how much
    // checkCompare() looks at.
    const ECGDocument again = format.DeserializeDocument(format.SerializeDocument(record));
    EXPECT_TRUE(record.checkCompare(again).isOK());
    EXPECT_TRUE(again.constSampleArray().samples() == samples.samples());
}

namespace {

// A demo device in the test's thread over the demo record, with the user
// settings and the launcher of the test.
class DemoDeviceTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        // Signal arguments of the program's own types must be registered before they can pass
        // through queued connections.
        registerDeviceMetaTypes();
        m_record = loadDemoRecord();
        // loadDemoRecord() reports a failure only by an empty document. A fatal failure in SetUp()
        // keeps the test body from running, so the tests can index the 6000 samples without
        // checking again.
        ASSERT_EQ(m_record.constSampleArray().numECGSamples(), 6000);
        // The lambda reads m_userId anew at each query, so a test changes the user simply by
        // assigning to the field: 0 is root, 1000 an ordinary user.
        m_userIdLauncher.setUserIdSource([this] { return m_userId; });
    }

    // The launcher and the manager go in as raw pointers and stay the fixture's, so a device has
    // to be gone before the fixture is torn down. The tests hold it in a local variable for that.
    std::unique_ptr<DemoCompoundDevice> makeDevice()
    {
        return std::make_unique<DemoCompoundDevice>(
            m_record, nullptr, &m_launcher, m_manager.get());
    }

    // Reads the current settings, changes the demo switch, the lead system and the filters, and
    // stores the whole again, so the other settings stay as they were. Leaving out `filters`
    // resets them to the default state; it doesn't keep the earlier ones.
    void setPreferences(bool demoEvents, ECGLeadSystems system,
        const DeviceFilterState& filters = DeviceFilterState())
    {
        UserSettings settings = m_manager->userSettings();
        ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
        preferences.setEnableDemoMode(demoEvents);
        preferences.setLeadSystem(system);
        settings.setECGPreferenceSettings(preferences);
        settings.setDeviceFilterState(filters);
        m_manager->setUserSettings(settings);
        // Lets queued reactions to the change run before the caller goes on, which matters when a
        // device already exists.
        QCoreApplication::processEvents();
    }

    // Opens the device, starts sampling and collects what the response
    // sends over `ticks` timer periods.
    std::vector<RecordedSample> play(DemoCompoundDevice& device, int ticks,
        DeviceSamplingResponse** kept = nullptr)
    {
        // The device has to be open before sampling starts, and opening takes effect only in the
        // event loop.
        device.openDevice();
        QCoreApplication::processEvents();
        DeviceSamplingResponse* response = device.startSampling();
        std::vector<RecordedSample> samples;
        samples.reserve(static_cast<std::size_t>(ticks) * 8);
        QObject::connect(response, &DeviceSamplingResponse::sampleReceived,
            [&samples](const RecordedSample& sample) { samples.push_back(sample); });
        QCoreApplication::processEvents();
        // Calls the timer's slot directly instead of waiting for real time, so the number of
        // samples depends on `ticks` alone. Each call sends 8 samples: 751 ticks give 6008. The
        // slot is looked up by name, so renaming it would not fail at compile time.
        for (int tick = 0; tick < ticks; ++tick)
            QMetaObject::invokeMethod(&device, "onDeviceTimer", Qt::DirectConnection);
        // With `kept` the caller takes over the response and has to delete it; otherwise it ends
        // here.
        if (kept)
            *kept = response;
        else
            delete response;
        return samples;
    }

    ECGDocument m_record;
    unsigned int m_userId = 1000;
    LinuxPrivilegedProcessLauncher m_userIdLauncher;
    // Holds a pointer to m_userIdLauncher, which therefore has to be declared earlier: members are
    // constructed in order of declaration and destroyed in reverse.
    PlatformPrivilegedProcessLauncher m_launcher { &m_userIdLauncher };
    // Captures from the construction of the fixture on, so lines logged while a device is being
    // made are already caught.
    LogCapture m_log;
};

} // namespace

// All values are read before openDevice(). The charge of 100 belongs to that state only, since
// opening sets it to 50, as the next test shows.
TEST_F(DemoDeviceTest, AnswersLikeADemoDevice)
{
    auto device = makeDevice();
    EXPECT_EQ(m_log.count(QStringLiteral("the device has 6000samples\n")), 1);
    EXPECT_EQ(device->connectionType(), DeviceConnectionType::UART);
    EXPECT_FALSE(device->connected());
    EXPECT_EQ(device->deviceName(), QStringLiteral("Демо"));
    EXPECT_EQ(device->deviceSerial(), QStringLiteral("D00000001"));
    EXPECT_EQ(device->deviceOrganization(), QStringLiteral("ФД Нелво"));
    EXPECT_EQ(device->deviceInventory(), QStringLiteral("00000000"));
    EXPECT_EQ(device->modelName(), QStringLiteral("Демо-режим"));
    EXPECT_EQ(device->deviceAddress(), QStringLiteral("неизв."));
    EXPECT_EQ(device->deviceVersionString(), QStringLiteral("1.0.0"));
    EXPECT_EQ(device->deviceChargePercent(), 100);
    EXPECT_EQ(device->lastHeartRate(), 0);
    EXPECT_TRUE(device->requiresPrivileges());
    EXPECT_TRUE(device->hasECGSampler());
    EXPECT_TRUE(device->hasRheography());
    EXPECT_TRUE(device->canControlFilters());
    EXPECT_TRUE(device->hasHeartRateMeter());
    EXPECT_TRUE(device->hasBatteryCharger());
    EXPECT_FALSE(device->hasFileAPI());
    EXPECT_EQ(device->baseSamplingFrequency(), 500);
    EXPECT_EQ(device->rheographyStep(), 8);
    EXPECT_TRUE(device->isConfigured());

    // A device without a file API still returns a response object, one that has already failed, so
    // callers need no null check here. The caller owns it.
    std::unique_ptr<DeviceFileListResponse> files(device->fileList());
    EXPECT_TRUE(files->isError());
}

TEST_F(DemoDeviceTest, OpeningTakesTheUsersFiltersAndHalfACharge)
{
    // Filters other than the default state, so that the check below can tell settings taken over
    // on opening from a freshly made state.
    const DeviceFilterState filters(
        MainsFilterMode::M50Hz, AntiTremorFilterMode::AT35Hz, AntiDriftFilterMode::AD005);
    setPreferences(false, ECGLeadSystems::Standard, filters);
    auto device = makeDevice();
    // The spies are in place before openDevice(), so signals sent inside the call would be counted
    // as well.
    QSignalSpy connected(device.get(), &CompoundDevice::deviceConnected);
    QSignalSpy filterChanged(device.get(), &CompoundDevice::deviceFilterStateChanged);
    QSignalSpy charge(device.get(), &CompoundDevice::batteryChargeChanged);
    device->openDevice();
    // openDevice() only starts the opening. The device reports itself connected once the event
    // loop has run.
    EXPECT_FALSE(device->connected());
    QCoreApplication::processEvents();
    EXPECT_TRUE(device->connected());
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(charge.count(), 1);
    EXPECT_EQ(filterChanged.count(), 1);
    EXPECT_EQ(device->deviceChargePercent(), 50);
    EXPECT_TRUE(device->filterState() == filters);

    device->setDeviceName(QStringLiteral("Стенд"));
    device->setFilterState(DeviceFilterState());
    QCoreApplication::processEvents();
    EXPECT_EQ(device->deviceName(), QStringLiteral("Стенд"));
    EXPECT_TRUE(device->filterState() == DeviceFilterState());
}

TEST_F(DemoDeviceTest, DemoEventsWithoutAdministratorRightsNeedConfiguration)
{
    setPreferences(true, ECGLeadSystems::Standard);
    auto device = makeDevice();
    device->openDevice();
    QCoreApplication::processEvents();
    m_userId = 1000;
    // isConfigured() judges the user id at the moment of the call: the same open device answers
    // false for user 1000 and true for user 0. With demo events off, as further below, user 1000
    // is enough.
    EXPECT_FALSE(device->isConfigured());
    EXPECT_TRUE(device->requiresPrivileges());
    m_userId = 0;
    EXPECT_TRUE(device->isConfigured());

    // The setting follows the user's change while the device exists.
    m_userId = 1000;
    setPreferences(false, ECGLeadSystems::Standard);
    QCoreApplication::processEvents();
    EXPECT_TRUE(device->isConfigured());
}

TEST_F(DemoDeviceTest, WithoutDemoEventsTheRecordIsPlayedAsItIsAndLoops)
{
    setPreferences(false, ECGLeadSystems::Standard);
    auto device = makeDevice();
    QSignalSpy rates(device.get(), &CompoundDevice::heartRateReceived);
    // 751 ticks are 6008 samples, 8 more than the record has, so the last tick shows the return to
    // the start.
    const std::vector<RecordedSample> played = play(*device, 751);
    ASSERT_EQ(played.size(), 751U * 8);
    const QVector<RecordedSample>& record = m_record.constSampleArray().samples();
    for (std::size_t i = 0; i < played.size(); ++i) {
        // Sample 5999 is compared with the record's last, 6000 with its first and 6007 with its
        // eighth. Only the cable flags are replaced, everything else has to come through
        // unchanged.
        RecordedSample expected = record.at(static_cast<int>(i % 6000));
        expected.cableFlags = allWires();
        ASSERT_EQ(played[i], expected) << "sample " << i;
    }
    // Beats 400 samples apart at 500 Hz are 0.8 seconds apart, and 60 / 0.8 = 75. The 15 beats
    // played have 14 gaps between them; asking for 10 rates leaves the meter some beats to start
    // with.
    ASSERT_GE(rates.count(), 10);
    for (const QList<QVariant>& rate : rates)
        EXPECT_EQ(rate.at(0).toInt(), 75);
    EXPECT_EQ(device->lastHeartRate(), 75);
}

TEST_F(DemoDeviceTest, TheTimerSendsEightSamplesATickToTheResponseAndTheDevice)
{
    setPreferences(false, ECGLeadSystems::Standard);
    auto device = makeDevice();
    // A short interval keeps the test quick. Unlike play(), this test lets the real timer run.
    device->setTickInterval(1);
    device->openDevice();
    // Opening also announces a charge. It has to be delivered before the connections below are
    // made, or it would add a tick with 0 samples.
    QCoreApplication::processEvents();
    std::unique_ptr<DeviceSamplingResponse> response(device->startSampling());
    std::vector<int> perTick;
    int received = 0;
    int repeated = 0;
    QObject::connect(response.get(), &DeviceSamplingResponse::sampleReceived,
        [&] { ++received; });
    QObject::connect(device.get(), &CompoundDevice::sampleReceived, [&] { ++repeated; });
    // The charge signal serves as the end mark of a tick: the samples counted since the last mark
    // are stored and the count starts again. This relies on the device sending the charge once a
    // tick, after the samples.
    QObject::connect(device.get(), &CompoundDevice::batteryChargeChanged, [&] {
        perTick.push_back(received);
        received = 0;
    });
    QElapsedTimer timer;
    timer.start();
    // The time limit turns a timer that doesn't fire into a failed check below instead of a test
    // that hangs.
    while (perTick.size() < 5 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    device->stopSampling();
    QCoreApplication::processEvents();
    ASSERT_GE(perTick.size(), 5U);
    for (int count : perTick)
        EXPECT_EQ(count, 8);
    // Compared with the ticks really seen and not with 5, because further ticks can arrive before
    // the sampling stops. The device has to repeat just as many samples as the response sent.
    EXPECT_EQ(repeated, static_cast<int>(perTick.size()) * 8);
    EXPECT_TRUE(response->isComplete());
}

// Each kind of event hits about one sample in 128; the lead system decides
// which wires can break.
TEST_F(DemoDeviceTest, DemoEventsComeAtTheirRateAndFollowTheLeadSystem)
{
    struct Case
    {
        ECGLeadSystems system;
        std::vector<int> wiresThatCanBreak;
    };
    using W = ECGCableFlags;
    // Nab leaves the chest wires alone, and Frank leaves out R and L. A wire missing from the list
    // has to stay attached in all samples.
    const std::vector<Case> cases = {
        { ECGLeadSystems::Standard, { W::R, W::L, W::F, W::C1, W::C2, W::C3, W::C4, W::C5, W::C6 } },
        { ECGLeadSystems::Nab, { W::R, W::L, W::F } },
        { ECGLeadSystems::Frank, { W::F, W::C1, W::C2, W::C3, W::C4, W::C5, W::C6 } },
    };
    const QVector<RecordedSample>& record = m_record.constSampleArray().samples();
    for (const Case& c : cases) {
        setPreferences(true, c.system);
        auto device = makeDevice();
        // 12500 ticks of 8 samples are 100000 samples, enough for a rate of 1 in 128 to show
        // within narrow bounds.
        const std::vector<RecordedSample> played = play(*device, 12500);
        ASSERT_EQ(played.size(), 100000U);
        int pacemakers = 0;
        int breaks = 0;
        int addedBeats = 0;
        for (std::size_t i = 0; i < played.size(); ++i) {
            const RecordedSample& sample = played[i];
            // The record's own beats would spoil the count of added ones, so a beat mark counts
            // only where the record has none. An event that falls on an own beat can't be told
            // apart and is left out.
            const bool ownBeat
                = record.at(static_cast<int>(i % 6000)).ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat);
            pacemakers += sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWPacemaker) ? 1 : 0;
            addedBeats += !ownBeat && sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat) ? 1 : 0;
            const bool lead = sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
            breaks += lead ? 1 : 0;
            // Checked in both directions: a lead break mark without a loose wire fails, and so
            // does a loose wire without the mark.
            ASSERT_EQ(lead, sample.cableFlags.hasBreaks()) << i;
            for (int wire = 0; wire < W::WireCount; ++wire) {
                const bool canBreak = std::find(c.wiresThatCanBreak.begin(),
                                          c.wiresThatCanBreak.end(), wire)
                    != c.wiresThatCanBreak.end();
                if (!canBreak) {
                    ASSERT_TRUE(sample.cableFlags.isAttached(wire)) << i << " wire " << wire;
                }
            }
        }
        // 1 in 128 makes about 781 of 100000. The bounds are 625 and 1000, wide enough for chance
        // and for the added beats hidden by own ones.
        for (int count : { pacemakers, breaks, addedBeats }) {
            EXPECT_GE(count, 100000 / 160) << static_cast<int>(c.system);
            EXPECT_LE(count, 100000 / 100) << static_cast<int>(c.system);
        }
    }
}

// The random events have to repeat from device to device. The devices play one after the other, so
// a generator shared between them would give the second one other events.
TEST_F(DemoDeviceTest, TwoDevicesPlayTheSameEvents)
{
    setPreferences(true, ECGLeadSystems::Standard);
    auto first = makeDevice();
    auto second = makeDevice();
    QList<int> firstCharges;
    QList<int> secondCharges;
    QObject::connect(first.get(), &CompoundDevice::batteryChargeChanged,
        [&] { firstCharges.append(first->deviceChargePercent()); });
    QObject::connect(second.get(), &CompoundDevice::batteryChargeChanged,
        [&] { secondCharges.append(second->deviceChargePercent()); });
    EXPECT_EQ(play(*first, 300), play(*second, 300));
    EXPECT_EQ(firstCharges, secondCharges);
    for (int charge : firstCharges) {
        EXPECT_GE(charge, 0);
        EXPECT_LT(charge, 100);
    }
}

TEST(DemoDeviceChargeTest, ChargeWandersBetweenZeroAndNinetyNine)
{
    // The change lies between -5 and +4. Below zero the charge stops at 0, as 2 - 5 does; above 99
    // it starts again from 0, as 98 + 4 = 102 gives 2. The product needs more than 32 bits: 5 *
    // 0x80000000 shifted by 31 is 5, so the change is 0 and 50 stays 50.
    struct Case
    {
        int charge;
        quint32 draw;
        int expected;
    };
    // The draw's change is (5 * draw) >> 31 - 5: 0 gives -5, 0xF0000000 gives +4.
    for (const Case& c : { Case { 2, 0U, 0 }, Case { 98, 0xF0000000U, 2 }, Case { 50, 0U, 45 },
             Case { 50, 0x80000000U, 50 }, Case { 0, 0xFFFFFFFFU, 4 }, Case { 5, 0U, 0 } }) {
        EXPECT_EQ(DemoCompoundDevice::nextCharge(c.charge, c.draw), c.expected)
            << c.charge << " " << c.draw;
    }
}

TEST_F(DemoDeviceTest, ClosingASamplingDeviceCompletesItsResponseFirst)
{
    setPreferences(false, ECGLeadSystems::Standard);
    auto device = makeDevice();
    DeviceSamplingResponse* response = nullptr;
    play(*device, 3, &response);
    std::unique_ptr<DeviceSamplingResponse> owned(response);
    // Both handlers append to one list, which shows the order across the two objects; two spies
    // would only give counts. Whoever reads the response has to learn of its end before the device
    // is reported gone.
    QStringList order;
    QObject::connect(response, &DeviceSamplingResponse::complete,
        [&] { order.append(QStringLiteral("complete")); });
    QObject::connect(device.get(), &CompoundDevice::deviceDisconnected,
        [&] { order.append(QStringLiteral("disconnected")); });
    device->closeDevice();
    QCoreApplication::processEvents();
    EXPECT_TRUE(response->isComplete());
    EXPECT_FALSE(device->connected());
    EXPECT_EQ(order, (QStringList { QStringLiteral("complete"), QStringLiteral("disconnected") }));
}

namespace {

class DemoSearcherTest : public DemoDeviceTest
{
protected:
    // Runs one search form and returns the devices it reported and the
    // number of searchFinished().
    std::pair<std::vector<std::unique_ptr<CompoundDevice>>, int> search(
        const std::function<void(DemoDeviceSearcher&)>& start, bool stopAtOnce = false)
    {
        DemoDeviceSearcher searcher(nullptr, &m_launcher, m_manager.get());
        // Whoever receives deviceFound() has to own the device. The devices outlive the local
        // searcher and pass to the caller.
        std::vector<std::unique_ptr<CompoundDevice>> found;
        int finished = 0;
        QObject::connect(&searcher, &AbstractDeviceSearcher::deviceFound,
            [&](CompoundDevice* device) { found.emplace_back(device); });
        QObject::connect(&searcher, &AbstractDeviceSearcher::searchFinished, [&] { ++finished; });
        start(searcher);
        // No event has been processed since start(), so a queued search has not run yet when the
        // stop arrives.
        if (stopAtOnce)
            searcher.stopSearch();
        // Handling one event may post another, so several rounds are run to let the follow-ups
        // arrive.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The move is needed because a vector of unique_ptr can't be copied into the pair.
        return { std::move(found), finished };
    }
};

} // namespace

TEST_F(DemoSearcherTest, OnlySerialAndAllTransportSearchesFindTheDemoDevice)
{
    struct Case
    {
        const char* name;
        std::function<void(DemoDeviceSearcher&)> start;
        std::size_t devices;
    };
    // Captured by reference in the table, so it has to live as long as the cases do.
    LANDeviceSearchOptions options;
    const std::vector<Case> cases = {
        { "all", [](DemoDeviceSearcher& s) { s.startSearch(); }, 1 },
        { "UART", [](DemoDeviceSearcher& s) { s.startSearch(DeviceConnectionType::UART); }, 1 },
        { "LAN", [](DemoDeviceSearcher& s) { s.startSearch(DeviceConnectionType::LAN); }, 0 },
        { "BLE", [](DemoDeviceSearcher& s) { s.startSearch(DeviceConnectionType::BLE); }, 0 },
        { "advanced", [&](DemoDeviceSearcher& s) { s.startSearch(&options); }, 0 },
    };
    for (const Case& c : cases) {
        auto result = search(c.start);
        EXPECT_EQ(result.first.size(), c.devices) << c.name;
        // A search that finds nothing still has to finish exactly once, or a caller waiting for
        // the end would wait on.
        EXPECT_EQ(result.second, 1) << c.name;
        if (!result.first.empty()) {
            EXPECT_EQ(result.first.front()->deviceSerial(), QStringLiteral("D00000001"));
        }
    }

    DemoDeviceSearcher searcher(nullptr, &m_launcher, m_manager.get());
    EXPECT_TRUE(searcher.supports(DeviceConnectionType::UART));
    EXPECT_FALSE(searcher.supports(DeviceConnectionType::LAN));
    EXPECT_FALSE(searcher.supports(DeviceConnectionType::BLE));
    EXPECT_FALSE(searcher.hasAdvancedSearch(DeviceConnectionType::LAN));
}

// A stop that comes before the queued search ran lets the search report its
// device and finish, then finishes once more.
TEST_F(DemoSearcherTest, AStopBeforeTheSearchRanFinishesTwice)
{
    auto result = search([](DemoDeviceSearcher& s) { s.startSearch(); }, true);
    EXPECT_EQ(result.first.size(), 1U);
    // A receiver therefore can't take the number of searchFinished() signals for the number of
    // searches.
    EXPECT_EQ(result.second, 2);
}

// Through the manager in a real device thread, as the program runs it.
TEST_F(DemoSearcherTest, TheManagerConnectsTheDemoDeviceWhenNothingElseIsThere)
{
    QThread deviceThread;
    auto* manager = new DefaultDeviceManager;
    manager->addSearcher(new DemoDeviceSearcher(nullptr, &m_launcher, m_manager.get()));
    manager->moveToThread(&deviceThread);
    deviceThread.start();

    QPointer<CompoundDevice> connected;
    // Lives in the test's thread, so the lambda below is queued to this thread and `connected` is
    // written and read in one thread only.
    QObject receiver;
    QObject::connect(manager, &DefaultDeviceManager::deviceConnected, &receiver,
        [&](CompoundDevice* device) { connected = device; });
    manager->connectDevice();
    QElapsedTimer timer;
    timer.start();
    while (!connected && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->modelName(), QStringLiteral("Демо-режим"));
    EXPECT_TRUE(manager->isDeviceConnected());

    // The manager lives in the device thread, so it and the device are deleted there while its
    // event loop still runs. The blocking call returns only when both are gone; only then may the
    // thread be ended.
    QMetaObject::invokeMethod(
        manager,
        [&] {
            delete connected.data();
            delete manager;
        },
        Qt::BlockingQueuedConnection);
    deviceThread.quit();
    // A QThread must not be destroyed while it is running, so the end of the thread is waited for.
    deviceThread.wait();
}
