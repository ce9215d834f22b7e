// The device search view models over a device manager in its own thread with
// a fake searcher and fake devices (and once the demo searcher).

#include "devices/defaultdevicemanager.h"
#include "devices/demodevicesearcher.h"
#include "devices/devicemetatypes.h"
#include "devices/landevicesearchoptions.h"
#include "devices/packet/udpsendguard.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "settings/linuxprivilegedprocesslauncher.h"
#include "settings/platformprivilegedprocesslauncher.h"
#include "support/fakecompounddevice.h"
#include "support/fakedevicesearcher.h"
#include "support/logcapture.h"
#include "support/objectthread.h"
#include "support/postedevents.h"
#include "support/qtprinters.h"
#include "support/usersettingsfixture.h"
#include "viewmodels/connectionbasedsearchvm.h"
#include "viewmodels/lanadvancedsearchvm.h"
#include "viewmodels/maindevicesearchvm.h"

#include <QHostAddress>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

// Outside any namespace, as the resource macro's declaration needs.
static void useDemoRecord()
{
    // A resource linked in from a static library is not registered by itself; without this call
    // its files can be absent at run time.
    Q_INIT_RESOURCE(demorecord);
    FSContainerProvider::Instance()->RegisterProvider(NelvoFileFormat::instance());
}

namespace {

using Type = DeviceConnectionType;

// Names the signals of a found-device list as they come, with the device's
// name where there is one.
class ListLog
{
public:
    // The connections have no context object, so Qt does not drop them together with this log: the
    // list must not emit any of these signals once the log is gone.
    explicit ListLog(FoundDevicesVM* vm)
    {
        // The inner lambda keeps only the pointer to the word, which is enough for string
        // literals. The device pointer serves purely as a key and is not dereferenced, so a device
        // that is already destroyed can still be named; a device nobody named leaves the name
        // empty.
        const auto named = [this](const char* what) {
            return [this, what](CompoundDevice* device) {
                m_lines << QStringLiteral("%1 %2").arg(QLatin1String(what), m_names.value(device));
            };
        };
        QObject::connect(vm, &FoundDevicesVM::deviceAdded, named("added"));
        QObject::connect(vm, &FoundDevicesVM::deviceRemoved, named("removed"));
        QObject::connect(vm, &FoundDevicesVM::deviceListChanged, [this] { m_lines << "list"; });
    }
    void name(CompoundDevice* device, const QString& name) { m_names.insert(device, name); }
    // Hands out the lines and forgets them, so each expectation sees just the signals since the
    // previous take().
    QString take()
    {
        const QString text = m_lines.join(QStringLiteral(", "));
        m_lines.clear();
        return text;
    }

private:
    QStringList m_lines;
    QHash<CompoundDevice*, QString> m_names;
};

// Options that report their destruction.
class TrackedOptions : public LANDeviceSearchOptions
{
public:
    explicit TrackedOptions(bool* destroyed)
        : m_destroyed(destroyed)
    { }
    // Runs in whichever thread deletes the options and writes through the pointer, so the flag
    // must outlive them. A test that gives them to the manager settles the rig before it reads the
    // flag.
    ~TrackedOptions() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// The searcher is added while the manager still belongs to the calling thread, before an
// ObjectThread gets hold of it.
DefaultDeviceManager* managerWith(AbstractDeviceSearcher* searcher)
{
    auto* manager = new DefaultDeviceManager;
    manager->addSearcher(searcher);
    return manager;
}

// The search dialog's view models as the device search handler builds them,
// over a manager in a device thread whose fake searcher reports the given
// devices (named by their transport and position) on every search.
class SearchRig
{
public:
    explicit SearchRig(const QList<Type>& deviceTypes, Type advanced = Type::None)
        : searcher(makeSearcher(deviceTypes, advanced))
        , devices(managerWith(searcher))
    {
        // Each search is a child of main and is deleted with it. Its transport is set before it is
        // registered, because main files the searches by transport and connectionSearch() looks
        // them up that way.
        for (Type type : { Type::UART, Type::LAN, Type::BLE }) {
            auto* search = new ConnectionBasedSearchVM(&main);
            search->setDeviceManager(devices.get());
            search->setSupportedType(type);
            main.addConnectionSearchVM(search);
        }
    }
    ~SearchRig()
    {
        // deleteDevice() takes entries out of fakes, so the loop walks a copy. The destructor's
        // body runs before the members go, so the device thread is still there to do the deleting.
        const QList<FakeCompoundDevice*> left = fakes;
        for (FakeCompoundDevice* device : left)
            deleteDevice(device);
    }

    ConnectionBasedSearchVM* search(Type type) const { return main.connectionSearch(type); }
    // Each round lets the device thread work off what this thread has posted and then delivers
    // here what came back. An answer may cause another request, so one round would not do; four
    // cover the few hops of a search. It is a fixed number, not a wait for idleness: a longer
    // chain of messages needs more rounds.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            devices.run([] {});
            deliverPostedEvents();
        }
    }
    // Taking the device off the list first makes a second call for it harmless, and the destructor
    // skips what a test has already deleted. The delete runs in the device thread, where the
    // devices live after moveDevices(), and run() returns when it is done.
    void deleteDevice(FakeCompoundDevice* device)
    {
        if (fakes.removeAll(device) > 0)
            devices.run([device] { delete device; });
    }

    // The order of these members matters. makeSearcher() fills fakes while searcher is being
    // initialized, and devices needs that searcher. main comes last and so is destroyed first,
    // while the manager its searches point to still exists.
    QList<FakeCompoundDevice*> fakes;
    FakeDeviceSearcher* searcher;
    ObjectThread<DefaultDeviceManager> devices;
    MainDeviceSearchVM main;

private:
    // Runs inside the initializer list, before the device thread exists, so the devices it creates
    // belong to the test's thread at first.
    FakeDeviceSearcher* makeSearcher(const QList<Type>& deviceTypes, Type advanced)
    {
        auto* fake = new FakeDeviceSearcher;
        fake->setSupported(Type::UART | Type::LAN | Type::BLE);
        fake->setAdvanced(advanced);
        // A list of FakeCompoundDevice pointers does not convert to a list of CompoundDevice
        // pointers, so the same devices are collected a second time for the searcher.
        QList<CompoundDevice*> reported;
        for (Type type : deviceTypes) {
            auto* device = new FakeCompoundDevice;
            device->setConnectionType(type);
            fakes.append(device);
            reported.append(device);
        }
        fake->setDevices(reported);
        return fake;
    }

public:
    // The devices move along once the thread runs.
    void moveDevices()
    {
        // Qt lets an object be pushed to another thread only from the thread it lives in, so this
        // has to be called from the test's thread, and before the first search.
        for (FakeCompoundDevice* device : std::as_const(fakes))
            device->moveToThread(devices.thread());
    }
};

class DeviceSearchVMTest : public ::testing::Test
{
protected:
    // Queued signals between threads can carry only argument types that Qt's meta-type system
    // knows, so the registration precedes every rig.
    void SetUp() override { registerDeviceMetaTypes(); }

    // Tests get their rig from here rather than building one themselves, so that no search can
    // start with devices that still belong to the test's thread.
    std::unique_ptr<SearchRig> makeRig(const QList<Type>& deviceTypes, Type advanced = Type::None)
    {
        auto rig = std::make_unique<SearchRig>(deviceTypes, advanced);
        rig->moveDevices();
        return rig;
    }

    // Every datagram a search might send stays on this host.
    UdpSendGuard::ScopedOverride m_loopbackOnly { [](const QHostAddress& target, quint16) {
        // The address alone decides; the port is ignored.
        return target.isLoopback();
    } };
};

TEST_F(DeviceSearchVMTest, EachSearchListsTheDevicesOfItsTransportOnce)
{
    // The same LAN device reported twice, a UART and a BLE device.
    auto rig = makeRig({ Type::LAN, Type::UART, Type::BLE });
    FakeCompoundDevice* lan = rig->fakes.at(0);
    // fakes keeps the order of makeRig()'s list: 0 is LAN, 1 UART, 2 BLE. The new report names lan
    // at positions 0 and 2 with another device between, so comparing with the previous find alone
    // would not catch the repeat.
    rig->searcher->setDevices({ lan, rig->fakes.at(1), lan, rig->fakes.at(2) });
    ListLog lanLog(rig->search(Type::LAN));
    lanLog.name(lan, QStringLiteral("lan"));
    QSignalSpy started(&rig->main, &MainDeviceSearchVM::searchStarted);
    QSignalSpy finished(&rig->main, &MainDeviceSearchVM::searchFinished);

    LogCapture log;
    rig->search(Type::LAN)->activate();
    EXPECT_EQ(rig->main.currentConnectionType(), Type::LAN);
    rig->main.startSearch();
    // Read before settle(), so the clear has to be announced within startSearch() itself and not
    // with the first find.
    EXPECT_TRUE(lanLog.take().startsWith(QStringLiteral("list"))); // the clear
    rig->settle();

    EXPECT_EQ(lanLog.take(), QStringLiteral("added lan, list"));
    EXPECT_EQ(log.count(QStringLiteral("founddevicesVM activated\n")), 1);
    // Four reports make three lines: one each for LAN, UART and BLE, and none for the repeated
    // lan. The capture takes in the lines of all three searches.
    EXPECT_EQ(log.count(QStringLiteral("device has been added!\n")), 3);
    EXPECT_EQ(rig->search(Type::LAN)->allDevices(), QList<CompoundDevice*> { lan });
    // The other searches hear the same finds and keep those of their own
    // transport.
    EXPECT_EQ(rig->search(Type::UART)->allDevices(), QList<CompoundDevice*> { rig->fakes.at(1) });
    EXPECT_EQ(rig->search(Type::BLE)->allDevices(), QList<CompoundDevice*> { rig->fakes.at(2) });
    // The fake notes each call by its kind and the number of the transport, 2 for LAN here and 1
    // for UART in the registry test. A single entry shows that three connected view models still
    // cause one search.
    EXPECT_EQ(rig->searcher->calls(), QStringList { QStringLiteral("type 2") });
    // Every registered search relays the manager's one search.
    EXPECT_EQ(started.count(), 3);
    EXPECT_EQ(finished.count(), 3);
    EXPECT_FALSE(rig->main.searchActive());
}

TEST_F(DeviceSearchVMTest, ADestroyedDeviceLeavesTheListOnceHoweverOftenItWasAdded)
{
    auto rig = makeRig({ Type::UART, Type::UART });
    FakeCompoundDevice* first = rig->fakes.at(0);
    FakeCompoundDevice* second = rig->fakes.at(1);
    ConnectionBasedSearchVM* uart = rig->search(Type::UART);
    ListLog log(uart);
    log.name(first, QStringLiteral("first"));
    log.name(second, QStringLiteral("second"));
    uart->activate();
    rig->main.startSearch();
    rig->settle();
    log.take();

    // Clearing names every listed device in list order and then announces the list once. On an
    // empty list only that last signal remains, as the second clear shows.
    uart->clear();
    EXPECT_EQ(log.take(), QStringLiteral("removed first, removed second, list"));
    uart->clear();
    EXPECT_EQ(log.take(), QStringLiteral("list"));

    // Found again by the next search, then deleted in the device thread.
    rig->main.startSearch();
    rig->settle();
    // Clearing only emptied the list; the devices lived on in their thread and can be listed
    // again.
    EXPECT_EQ(uart->allDevices(), (QList<CompoundDevice*> { first, second }));
    log.take();
    rig->deleteDevice(first);
    // Checked before any posted event is delivered: a deleted device is missing from allDevices()
    // at once, while the signals follow with the notification. By now first has been added by two
    // searches, yet it is removed once.
    EXPECT_EQ(uart->allDevices(), QList<CompoundDevice*> { second });
    deliverPostedEvents();
    EXPECT_EQ(log.take(), QStringLiteral("removed first, list"));

    // Cleared, then deleted: the one notification finds nothing.
    uart->clear();
    log.take();
    rig->deleteDevice(second);
    deliverPostedEvents();
    // The clear has not cut the tie to the device, so its destruction is still notified. No
    // removal is named since the device is not listed, and two additions still give one "list".
    EXPECT_EQ(log.take(), QStringLiteral("list"));
}

TEST_F(DeviceSearchVMTest, RegistryActivationAndConnectRequests)
{
    auto rig = makeRig({ Type::UART });
    // Nothing is active yet: starts and stops do nothing.
    EXPECT_EQ(rig->main.currentConnectionType(), Type::None);
    EXPECT_FALSE(rig->main.supportsAdvancedSearch());
    rig->main.startSearch();
    rig->main.startAdvancedSearch();
    rig->main.stopSearch();
    rig->settle();
    // Settled first, so that a call wrongly passed on would have reached the searcher by now.
    EXPECT_TRUE(rig->searcher->calls().isEmpty());

    // A second search for a transport is not registered.
    ConnectionBasedSearchVM* first = rig->search(Type::LAN);
    ConnectionBasedSearchVM second;
    second.setSupportedType(Type::LAN);
    rig->main.addConnectionSearchVM(&second);
    // The earlier search keeps its place, and main does not listen to the refused one: activating
    // it changes nothing.
    EXPECT_EQ(rig->search(Type::LAN), first);
    QSignalSpy changed(&rig->main, &MainDeviceSearchVM::activeSearchChanged);
    second.activate();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(rig->main.supports(Type::BLE));
    // LAN and BLE are each registered, but a combination of transports does not count as
    // supported.
    EXPECT_FALSE(rig->main.supports(Type::LAN | Type::BLE));

    // A connect request of a listed device becomes the requested device.
    QSignalSpy requested(&rig->main, &MainDeviceSearchVM::deviceConnectRequested);
    ConnectionBasedSearchVM* uart = rig->search(Type::UART);
    uart->activate();
    EXPECT_EQ(changed.count(), 1);
    rig->main.startSearch();
    rig->settle();
    // An assertion, because first() on an empty list is not allowed.
    ASSERT_EQ(uart->allDevices().size(), 1);
    CompoundDevice* device = uart->allDevices().first();
    uart->connectDevice(device);
    EXPECT_EQ(rig->main.requestedDevice(), device);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).value<CompoundDevice*>(), device);

    // The UART transport has no advanced search: the request only forgets
    // the requested device.
    QSignalSpy optionsRequest(&rig->main, &MainDeviceSearchVM::advancedSeachDataRequest);
    rig->main.startAdvancedSearch();
    rig->settle();
    EXPECT_EQ(rig->main.requestedDevice(), nullptr);
    EXPECT_EQ(optionsRequest.count(), 0);
    // The list is still filled and the searcher has a single call, so the refused advanced search
    // neither cleared anything nor reached the manager.
    EXPECT_EQ(uart->allDevices().size(), 1);
    EXPECT_EQ(rig->searcher->calls(), QStringList { QStringLiteral("type 1") });

    // A device the device thread deleted is no longer handed out.
    uart->connectDevice(device);
    // fakes.first() is the object behind device, the rig's only one, in the type that
    // deleteDevice() needs. No events are delivered before the check, so requestedDevice() must
    // notice the deletion without help from a notification.
    rig->deleteDevice(rig->fakes.first());
    EXPECT_EQ(rig->main.requestedDevice(), nullptr);
}

// startAdvancedSearch() takes over the options it is given whatever comes of the search. In the
// three refused cases they are gone when the call returns, as no events are delivered before the
// flag is read.
TEST_F(DeviceSearchVMTest, AdvancedSearchAsksForOptionsLaterAndOptionsNobodyTakesAreDeleted)
{
    auto rig = makeRig({}, Type::LAN);
    bool destroyed = false;
    // No active search.
    rig->main.startAdvancedSearch(new TrackedOptions(&destroyed));
    EXPECT_TRUE(destroyed);
    // An active transport without an advanced search.
    rig->search(Type::UART)->activate();
    destroyed = false;
    rig->main.startAdvancedSearch(new TrackedOptions(&destroyed));
    EXPECT_TRUE(destroyed);
    // A search without a manager.
    ConnectionBasedSearchVM alone;
    destroyed = false;
    alone.startAdvancedSearch(new TrackedOptions(&destroyed));
    EXPECT_TRUE(destroyed);

    // The LAN search asks for its options once the call has returned; the
    // options it is then given go to the manager, which deletes them when
    // the search ends.
    rig->search(Type::LAN)->activate();
    ASSERT_TRUE(rig->main.supportsAdvancedSearch());
    QSignalSpy optionsRequest(&rig->main, &MainDeviceSearchVM::advancedSeachDataRequest);
    rig->main.startAdvancedSearch();
    // The request is posted, not emitted inside the call, so the caller is out of
    // startAdvancedSearch() before anyone answers by calling it again with options.
    EXPECT_EQ(optionsRequest.count(), 0);
    deliverPostedEvents();
    EXPECT_EQ(optionsRequest.count(), 1);
    destroyed = false;
    rig->main.startAdvancedSearch(new TrackedOptions(&destroyed));
    rig->settle();
    EXPECT_EQ(rig->searcher->calls(), QStringList { QStringLiteral("advanced 2") });
    EXPECT_TRUE(destroyed);
}

class DemoSearchVMTest : public UserSettingsFixture
{
};

TEST_F(DemoSearchVMTest, TheDemoSearchListsOneSerialDeviceThatCanBeRequested)
{
    // This fixture does not derive from DeviceSearchVMTest, so the types are registered by hand.
    registerDeviceMetaTypes();
    useDemoRecord();
    // Both launchers are declared before the device thread and so outlive the searcher, which
    // keeps working with a pointer to one of them.
    LinuxPrivilegedProcessLauncher userIdLauncher;
    PlatformPrivilegedProcessLauncher launcher(&userIdLauncher);
    ObjectThread<DefaultDeviceManager> devices(
        managerWith(new DemoDeviceSearcher(nullptr, &launcher, m_manager.get())));
    MainDeviceSearchVM main;
    for (Type type : { Type::UART, Type::LAN, Type::BLE }) {
        auto* search = new ConnectionBasedSearchVM(&main);
        search->setDeviceManager(devices.get());
        search->setSupportedType(type);
        main.addConnectionSearchVM(search);
    }
    ConnectionBasedSearchVM* uart = main.connectionSearch(Type::UART);
    uart->activate();
    QSignalSpy finished(&main, &MainDeviceSearchVM::searchFinished);
    main.startSearch();
    // The demo searcher works at its own pace, so the fixed rounds of settle() would not fit.
    // wait() runs the event loop that delivers the signals of the device thread. Three finishes
    // are due, one for each registered search, within about 50 times 100 ms, or 5 seconds.
    for (int i = 0; i < 50 && finished.count() < 3; ++i)
        finished.wait(100);
    ASSERT_EQ(finished.count(), 3);

    ASSERT_EQ(uart->allDevices().size(), 1);
    CompoundDevice* demo = uart->allDevices().first();
    EXPECT_EQ(demo->connectionType(), Type::UART);
    EXPECT_TRUE(main.connectionSearch(Type::LAN)->allDevices().isEmpty());
    EXPECT_TRUE(main.connectionSearch(Type::BLE)->allDevices().isEmpty());
    uart->connectDevice(demo);
    EXPECT_EQ(main.requestedDevice(), demo);
    // The searcher leaves its devices to the program.
    devices.run([demo] { delete demo; });
}

TEST(LANAdvancedSearchVMTest, StartsAtThisHostAndReportsTextsThatAreNoAddress)
{
    LANAdvancedSearchVM vm;
    EXPECT_EQ(vm.startIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(vm.endIP(), QStringLiteral("127.0.0.1"));
    // The caller owns the options, a new object for each call.
    const std::unique_ptr<AdvancedDeviceSearchOptions> fresh(vm.getSearchOptions());
    // The type is checked once here; the static_cast in the loop below relies on it.
    const auto* lan = dynamic_cast<const LANDeviceSearchOptions*>(fresh.get());
    ASSERT_NE(lan, nullptr);
    EXPECT_EQ(lan->supportedConnectionType(), Type::LAN);
    EXPECT_EQ(lan->startAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(lan->endAddress(), QHostAddress(QStringLiteral("127.0.0.1")));

    QStringList events;
    QObject::connect(
        &vm, &AdvancedDeviceSearchVMBase::optionsChanged, [&] { events << "changed"; });
    QObject::connect(&vm, &AdvancedDeviceSearchVMBase::errorOccurred,
        [&](const QString& text) { events << text; });
    // start chooses the setter that gets text. start_ and end are the addresses the options must
    // then hold, which differ from the text when that is no address. events lists the signals in
    // order.
    const struct
    {
        bool start;
        const char* text;
        const char* start_;
        const char* end;
        QStringList events;
    } steps[] = {
        { true, "127.0.0.1", "127.0.0.1", "127.0.0.1", {} },
        { true, "127.0.0.5", "127.0.0.5", "127.0.0.1", { "changed" } },
        { true, "10.0.0.300", "127.0.0.5", "127.0.0.1",
            { "changed", QStringLiteral("Неправильный начальный адрес") } },
        { false, "127.0.0.9", "127.0.0.5", "127.0.0.9", { "changed" } },
        { false, "", "127.0.0.5", "127.0.0.9",
            { "changed", QStringLiteral("Неправильный конечный адрес") } },
        { false, "::1", "127.0.0.5", "::1", { "changed" } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        events.clear();
        if (step.start)
            vm.setStartIP(QString::fromLatin1(step.text));
        else
            vm.setEndIP(QString::fromLatin1(step.text));
        EXPECT_EQ(events.join(QStringLiteral(", ")), step.events.join(QStringLiteral(", ")));
        // The editor returns the text as typed, even when the options could not take it over.
        EXPECT_EQ(step.start ? vm.startIP() : vm.endIP(), QString::fromLatin1(step.text));
        const std::unique_ptr<AdvancedDeviceSearchOptions> options(vm.getSearchOptions());
        const auto* range = static_cast<const LANDeviceSearchOptions*>(options.get());
        EXPECT_EQ(range->startAddress(), QHostAddress(QString::fromLatin1(step.start_)));
        EXPECT_EQ(range->endAddress(), QHostAddress(QString::fromLatin1(step.end)));
    }

    // The base editor's options have no transport.
    AdvancedDeviceSearchVMBase base;
    const std::unique_ptr<AdvancedDeviceSearchOptions> plain(base.getSearchOptions());
    EXPECT_EQ(plain->supportedConnectionType(), Type::None);
}

} // namespace
