/*
 * Runs a DefaultDeviceManager in a separate thread and checks the signals, searcher calls and log
 * lines that searches, stops and connections cause. A test first sets up fake searchers and
 * devices in its own thread; start() then moves them over with the manager. After that, requests
 * go in from the test's thread and signals come back through queued connections into m_events.
 * Both directions need running event loops, so settle() or waitFor() must come before results are
 * compared. The last test leaves the fixture aside and takes the manager and thread singletons
 * through one start and exit.
 */
#include "devices/defaultdevicemanager.h"
#include "devices/devicelog.h"
#include "devices/devicemanagerthread.h"
#include "devices/devicemetatypes.h"
#include "devices/landevicesearchoptions.h"
#include "support/fakecompounddevice.h"
#include "support/fakedevicesearcher.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Ending = FakeDeviceSearcher::Ending;

// A manager of its own in a real device thread, as in the program. The
// manager's signals are written down, in order, by a receiver in the test's
// thread.
class DeviceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Device pointers cross threads as arguments of queued signals, which Qt delivers only for
        // registered types.
        registerDeviceMetaTypes();
        m_guiThreadId = currentThreadIdText();
        // Has no parent, because moveToThread() refuses an object that has one. TearDown() deletes
        // it.
        m_manager = new DefaultDeviceManager;
        record();
        // Drops the line that the manager's constructor logs, so tests can compare the complete
        // log with what their own requests produce.
        m_log.clear();
    }

    // QObjects living in a running thread have to be destroyed in that thread, so the deletion is
    // sent there first and the thread is stopped afterwards. Tests that never call start() take
    // the other branch and delete everything directly.
    void TearDown() override
    {
        if (m_thread.isRunning()) {
            inDeviceThread([this] {
                // The manager goes before the devices, so it never holds a pointer to a destroyed
                // device. It is also the object inDeviceThread() posts to, so that helper cannot
                // be used after this.
                delete m_manager;
                m_devices.clear();
            });
            m_thread.quit();
            // Destroying a QThread that still runs aborts the program, so the fixture may not end
            // before the thread has.
            m_thread.wait();
        } else {
            delete m_manager;
            m_devices.clear();
        }
    }

    // Call this before start(): the new searcher belongs to the test's thread, and a child must
    // live in the same thread as its parent. The manager becomes the parent, so it deletes the
    // searcher and takes it along when it moves. The devices stay owned by the fixture.
    FakeDeviceSearcher* addSearcher(DeviceConnectionType supported, Ending ending,
        const QList<CompoundDevice*>& devices = {})
    {
        auto* searcher = new FakeDeviceSearcher;
        searcher->setSupported(supported);
        searcher->setEnding(ending);
        searcher->setDevices(devices);
        m_manager->addSearcher(searcher);
        return searcher;
    }

    // Call this before start(), which moves only the devices that exist by then. The returned
    // pointer stays valid when the vector grows, since only the unique_ptrs are moved, and the
    // fixture remains the owner.
    FakeCompoundDevice* makeDevice(const QString& name)
    {
        auto device = std::make_unique<FakeCompoundDevice>();
        device->setName(name);
        m_devices.push_back(std::move(device));
        return m_devices.back().get();
    }

    // Moves the manager (with its searchers) and the devices into the
    // device thread and starts it.
    void start()
    {
        // An object can be pushed to another thread only from the one it lives in, so this happens
        // here in the test's thread. Children move with it, which covers the searchers.
        m_manager->moveToThread(&m_thread);
        for (const auto& device : m_devices)
            device->moveToThread(&m_thread);
        m_thread.start();
        // Also serves as a barrier: the blocking call returns only once the new thread's event
        // loop is serving requests, so m_deviceThreadId is set before any test reads it.
        inDeviceThread([this] { m_deviceThreadId = currentThreadIdText(); });
    }

    // Runs work in the manager's thread and returns when it is done. It needs a started thread and
    // must be called from the test's thread: a blocking queued call to one's own thread deadlocks.
    void inDeviceThread(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(m_manager, work, Qt::BlockingQueuedConnection);
    }

    // Lets every queued step in both threads run out.
    void settle()
    {
        // One step may queue another in the other thread, so a single pass is not enough. In each
        // round the empty call returns after what was queued before it in the device thread has
        // run, then this thread handles what came back. The 25 rounds are a fixed bound, so a
        // longer chain of steps would need more.
        for (int round = 0; round < 25; ++round) {
            inDeviceThread([] { });
            QCoreApplication::processEvents();
        }
    }

    // Gives up after ten seconds without reporting anything. The expectations after the call have
    // to reveal that the condition was never met.
    void waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000) {
            inDeviceThread([] { });
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    // Captured lines keep their line break, so the expected text needs one too.
    QString withThread(const char* text, const QString& threadId) const
    {
        return QLatin1String(text) + threadId + QLatin1Char('\n');
    }

    QStringList m_events;
    LogCapture m_log;
    QString m_guiThreadId;
    // Stays empty until start() has run, so only tests with a running thread can compare log lines
    // against it.
    QString m_deviceThreadId;
    QThread m_thread;
    DefaultDeviceManager* m_manager = nullptr;
    std::vector<std::unique_ptr<FakeCompoundDevice>> m_devices;

private:
    void record()
    {
        // Runs when the queued signal is handled in the test's thread, not when it was emitted.
        // The device must therefore still exist at that time, and a null pointer is written as
        // "null".
        auto name = [](CompoundDevice* device) {
            return device ? device->deviceName() : QStringLiteral("null");
        };
        // With m_receiver as context, the lambda runs in that object's thread. Once the manager
        // has moved, its signals are queued to the test's thread, so m_events is touched there
        // alone and needs no lock. Events keep the order of emission.
        QObject::connect(m_manager, &DefaultDeviceManager::searchStarted, &m_receiver,
            [this] { m_events.append(QStringLiteral("searchStarted")); });
        QObject::connect(m_manager, &DefaultDeviceManager::searchComplete, &m_receiver,
            [this] { m_events.append(QStringLiteral("searchComplete")); });
        QObject::connect(m_manager, &DefaultDeviceManager::deviceFound, &m_receiver,
            [this, name](CompoundDevice* d) { m_events.append("deviceFound " + name(d)); });
        QObject::connect(m_manager, &DefaultDeviceManager::connectionStateChanged, &m_receiver,
            [this] { m_events.append(QStringLiteral("connectionStateChanged")); });
        QObject::connect(m_manager, &DefaultDeviceManager::deviceConnected, &m_receiver,
            [this, name](CompoundDevice* d) { m_events.append("deviceConnected " + name(d)); });
        QObject::connect(m_manager, &DefaultDeviceManager::deviceDisconnected, &m_receiver,
            [this, name](CompoundDevice* d) { m_events.append("deviceDisconnected " + name(d)); });
    }

    // Must not be moved with the manager: its staying behind is what brings the recorded signals
    // back to the test's thread.
    QObject m_receiver;
};

QStringList listOf(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace

// The manager answers for its searchers: a type is supported as soon as one of them takes it, and
// advanced search is a separate mask. LAN is true in both columns through packet alone, UART is
// true only in the first, and None is never supported. Without start(), the calls run directly in
// the test's thread.
TEST_F(DeviceManagerTest, SearchersAreAskedWhatTheySupport)
{
    FakeDeviceSearcher* serial = addSearcher(DeviceConnectionType::UART, Ending::BaseStop);
    FakeDeviceSearcher* packet = addSearcher(
        DeviceConnectionType::UART | DeviceConnectionType::LAN, Ending::BaseStop);
    packet->setAdvanced(DeviceConnectionType::LAN);
    EXPECT_EQ(serial->parent(), m_manager);
    EXPECT_EQ(packet->parent(), m_manager);

    struct Case
    {
        DeviceConnectionType type;
        bool supported;
        bool advanced;
    };
    for (const Case& c : { Case { DeviceConnectionType::None, false, false },
             Case { DeviceConnectionType::UART, true, false },
             Case { DeviceConnectionType::LAN, true, true },
             Case { DeviceConnectionType::BLE, false, false } }) {
        EXPECT_EQ(m_manager->supports(c.type), c.supported) << static_cast<int>(c.type);
        EXPECT_EQ(m_manager->supportsAdvancedSearch(c.type), c.advanced)
            << static_cast<int>(c.type);
    }
}

// Each kind of search starts, in registration order, the searchers that can
// take it, with the request's own form of startSearch.
TEST_F(DeviceManagerTest, SearchesRunTheirSearchersOneAfterAnother)
{
    FakeCompoundDevice* a = makeDevice(QStringLiteral("A"));
    FakeCompoundDevice* b = makeDevice(QStringLiteral("B"));
    FakeDeviceSearcher* serial = addSearcher(DeviceConnectionType::UART, Ending::BaseStop, { a });
    // This searcher ends by its own signal and the other through the base stop, so the manager has
    // to recognise both endings to move on. The own signal leaves the searcher flagged as in
    // progress, yet the later cases start it again.
    FakeDeviceSearcher* packet = addSearcher(
        DeviceConnectionType::UART | DeviceConnectionType::LAN, Ending::OwnSignal, { b });
    packet->setAdvanced(DeviceConnectionType::LAN);
    start();

    struct Case
    {
        const char* name;
        std::function<void()> request;
        QStringList serialCalls;
        QStringList packetCalls;
        QStringList events;
        QString logLine;
    };
    // The calls show who was asked and how: "type 1" is the UART request and "type 2" the LAN
    // request. UART reaches both searchers, while LAN skips serial, so its call list stays empty
    // and device A is not found.
    const std::vector<Case> cases = {
        { "all transports", [&] { m_manager->startSearch(); }, listOf({ "all" }),
            listOf({ "all" }),
            listOf({ "searchStarted", "deviceFound A", "deviceFound B", "searchComplete" }),
            QStringLiteral("default device manager started ordinary search in ") },
        { "UART", [&] { m_manager->startSearch(DeviceConnectionType::UART); },
            listOf({ "type 1" }), listOf({ "type 1" }),
            listOf({ "searchStarted", "deviceFound A", "deviceFound B", "searchComplete" }),
            QStringLiteral("default device manager started connection-specific search in ") },
        { "LAN", [&] { m_manager->startSearch(DeviceConnectionType::LAN); }, QStringList(),
            listOf({ "type 2" }), listOf({ "searchStarted", "deviceFound B", "searchComplete" }),
            QStringLiteral("default device manager started connection-specific search in ") },
        { "advanced LAN",
            [&] {
                m_manager->startSearch(new LANDeviceSearchOptions(
                    QHostAddress(QStringLiteral("127.0.0.1")),
                    QHostAddress(QStringLiteral("127.0.0.9"))));
            },
            QStringList(), listOf({ "advanced 2" }),
            listOf({ "searchStarted", "deviceFound B", "searchComplete" }),
            QStringLiteral("default device manager started advanced search in ") },
    };

    // The fakes' call lists grow over all cases, so each case looks only at what was added. After
    // the first two cases serial holds "all" and "type 1"; for LAN, mid(2) is then empty, as
    // expected.
    int serialCallsBefore = 0;
    int packetCallsBefore = 0;
    for (const Case& c : cases) {
        m_events.clear();
        m_log.clear();
        c.request();
        waitFor([&] { return m_events.contains(QStringLiteral("searchComplete")); });
        // The wait ends at the first searchComplete. Settling afterwards lets a surplus signal or
        // call arrive, so the exact comparisons below can catch it.
        settle();
        EXPECT_EQ(m_events, c.events) << c.name;
        EXPECT_EQ(serial->calls().mid(serialCallsBefore), c.serialCalls) << c.name;
        EXPECT_EQ(packet->calls().mid(packetCallsBefore), c.packetCalls) << c.name;
        serialCallsBefore = serial->calls().size();
        packetCallsBefore = packet->calls().size();
        // The start line appears twice: first with the id of the thread that made the request,
        // then with that of the device thread, where the search really begins.
        EXPECT_EQ(m_log.lines(),
            (QStringList { c.logLine + m_guiThreadId + "\n", c.logLine + m_deviceThreadId + "\n",
                QStringLiteral("search is complete\n") }))
            << c.name;
    }
}

TEST_F(DeviceManagerTest, ASearchOfATypeNoSearcherSupportsCompletesAtOnce)
{
    FakeDeviceSearcher* serial = addSearcher(DeviceConnectionType::UART, Ending::BaseStop);
    start();
    // No searcher takes BLE, but the caller still gets a matching start and end, so a caller
    // waiting for searchComplete does not hang.
    m_manager->startSearch(DeviceConnectionType::BLE);
    settle();
    EXPECT_EQ(m_events, listOf({ "searchStarted", "searchComplete" }));
    EXPECT_TRUE(serial->calls().isEmpty());

    // An advanced search nobody offers: the options are dropped with it.
    m_events.clear();
    m_manager->startSearch(new LANDeviceSearchOptions);
    settle();
    EXPECT_EQ(m_events, listOf({ "searchStarted", "searchComplete" }));
    EXPECT_TRUE(serial->calls().isEmpty());
}

TEST_F(DeviceManagerTest, AStopEndsTheSearchAfterTheRunningSearcherAndStartsNoOther)
{
    FakeDeviceSearcher* first = addSearcher(DeviceConnectionType::UART, Ending::WaitForStop);
    // Supports the same transport as the first, so it would be next in line. Its empty call list
    // shows that the stop ended the whole search and not just the running searcher.
    FakeDeviceSearcher* second = addSearcher(DeviceConnectionType::UART, Ending::BaseStop);
    start();
    m_manager->startSearch();
    // The stop must meet a searcher that has already begun; without this wait the test could slip
    // into the case that the next test covers.
    waitFor([&] { return !first->calls().isEmpty(); });
    settle();
    EXPECT_EQ(m_events, listOf({ "searchStarted" }));

    m_manager->stopSearch();
    settle();
    EXPECT_EQ(m_events, listOf({ "searchStarted", "searchComplete" }));
    EXPECT_EQ(first->calls(), listOf({ "all", "stop" }));
    EXPECT_TRUE(second->calls().isEmpty());
    EXPECT_EQ(m_log.count(QStringLiteral("search is complete\n")), 1);
}

// A stop queued right behind the start reaches the manager before the
// searcher has begun: the searcher is stopped once it has, and the next
// search runs.
TEST_F(DeviceManagerTest, AStopRightBehindTheStartStopsTheSearcherOnceItHasBegun)
{
    FakeDeviceSearcher* searcher = addSearcher(DeviceConnectionType::LAN, Ending::WaitForStop);
    start();
    // The device thread waits until both requests are queued, so the stop
    // comes before the searcher's queued start.
    QSemaphore queued;
    // Has to be a queued call: a blocking one would wait here for a semaphore that this same
    // thread releases only further down.
    QMetaObject::invokeMethod(m_manager, [&queued] { queued.acquire(); }, Qt::QueuedConnection);
    m_manager->startSearch(DeviceConnectionType::LAN);
    m_manager->stopSearch();
    queued.release();
    settle();
    // The order matters: "stop" comes after "type 2", so the early request was neither lost nor
    // passed to a searcher that had not begun.
    EXPECT_EQ(searcher->calls(), listOf({ "type 2", "stop" }));
    EXPECT_EQ(m_events, listOf({ "searchStarted", "searchComplete" }));
    EXPECT_FALSE(searcher->searchInProgress());

    m_events.clear();
    m_manager->startSearch(DeviceConnectionType::LAN);
    settle();
    EXPECT_EQ(searcher->calls(), listOf({ "type 2", "stop", "type 2" }));
    // No searchComplete yet: the second search is still waiting for its own stop, so the first
    // stop has not been carried over into it.
    EXPECT_EQ(m_events, listOf({ "searchStarted" }));
    m_manager->stopSearch();
    settle();
    EXPECT_EQ(searcher->stopCalls(), 2);
    EXPECT_EQ(m_events, listOf({ "searchStarted", "searchComplete" }));
}

// A start while a search runs is ignored; the running search ends as usual.
TEST_F(DeviceManagerTest, AStartDuringASearchIsIgnored)
{
    FakeDeviceSearcher* searcher = addSearcher(
        DeviceConnectionType::UART | DeviceConnectionType::LAN, Ending::WaitForStop);
    searcher->setAdvanced(DeviceConnectionType::LAN);
    start();
    m_manager->startSearch();
    waitFor([&] { return !searcher->calls().isEmpty(); });

    // The log is emptied after the first search has begun, so the count of three covers just the
    // three refused requests, one for each form of startSearch().
    m_log.clear();
    m_manager->startSearch(DeviceConnectionType::UART);
    m_manager->startSearch(new LANDeviceSearchOptions);
    m_manager->startSearch();
    settle();
    EXPECT_EQ(searcher->calls(), listOf({ "all" }));
    EXPECT_EQ(m_events, listOf({ "searchStarted" }));
    EXPECT_EQ(m_log.count(QStringLiteral("a search is already running, the new one is ignored\n")), 3);

    m_manager->stopSearch();
    settle();
    EXPECT_EQ(m_events, listOf({ "searchStarted", "searchComplete" }));
}

// Searchers that end their searches by their own signal stay flagged, so a
// later stop reaches them and brings one more searchComplete(). A stop
// between searches does not empty the next search.
TEST_F(DeviceManagerTest, AStopBetweenSearchesReachesFlaggedSearchersOnly)
{
    FakeDeviceSearcher* flagged = addSearcher(DeviceConnectionType::UART, Ending::OwnSignal);
    FakeDeviceSearcher* plain = addSearcher(DeviceConnectionType::LAN, Ending::BaseStop);
    start();
    m_manager->startSearch();
    settle();
    // The search is over for the manager, yet this searcher still reports one in progress. The
    // stop below goes by that flag, not by whether the manager is searching.
    EXPECT_TRUE(flagged->searchInProgress());
    EXPECT_FALSE(plain->searchInProgress());

    m_events.clear();
    m_log.clear();
    m_manager->stopSearch();
    settle();
    EXPECT_EQ(flagged->stopCalls(), 1);
    EXPECT_EQ(plain->stopCalls(), 0);
    // An end without a start before it: listeners have to cope with a searchComplete that belongs
    // to no search of theirs.
    EXPECT_EQ(m_events, listOf({ "searchComplete" }));
    EXPECT_EQ(m_log.lines(), listOf({ "search is complete\n" }));

    // Nobody flagged now: the stop has nothing to end, and the next search
    // of one transport still runs its searcher.
    m_manager->stopSearch();
    settle();
    m_events.clear();
    m_manager->startSearch(DeviceConnectionType::LAN);
    settle();
    // No "stop" stands in this list, so neither stop reached the idle searcher, and the pending
    // one did not cancel the search that followed.
    EXPECT_EQ(plain->calls(), listOf({ "all", "type 2" }));
    EXPECT_EQ(m_events, listOf({ "searchStarted", "searchComplete" }));
}

TEST_F(DeviceManagerTest, DisconnectingWithNothingHeldDoesNothing)
{
    addSearcher(DeviceConnectionType::UART, Ending::BaseStop);
    start();
    m_manager->disconnectDevice();
    settle();
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(m_manager->connectedDevice(), nullptr);
    EXPECT_FALSE(m_manager->isDeviceConnected());
    // The request itself is logged, with the caller's thread id, even though there is nothing to
    // disconnect.
    EXPECT_EQ(m_log.lines(), QStringList { withThread("disconnectDevice: ", m_guiThreadId) });
}

TEST_F(DeviceManagerTest, ConnectingAnotherDeviceClosesTheHeldOneFirst)
{
    FakeCompoundDevice* a = makeDevice(QStringLiteral("A"));
    FakeCompoundDevice* b = makeDevice(QStringLiteral("B"));
    start();

    m_manager->connectDevice(a);
    settle();
    EXPECT_EQ(m_events, listOf({ "deviceConnected A", "connectionStateChanged" }));
    EXPECT_EQ(m_manager->connectedDevice(), a);
    EXPECT_TRUE(m_manager->isDeviceConnected());

    m_events.clear();
    m_manager->connectDevice(b);
    settle();
    EXPECT_EQ(a->closeCalls(), 1);
    EXPECT_FALSE(a->connected());
    // The old device is fully announced as gone before the new one appears, so a listener never
    // sees two devices connected. connectionStateChanged follows each half, which makes it fire
    // twice for one request.
    EXPECT_EQ(m_events,
        listOf({ "deviceDisconnected A", "connectionStateChanged", "deviceConnected B",
            "connectionStateChanged" }));
    EXPECT_EQ(m_manager->connectedDevice(), b);
    EXPECT_TRUE(m_manager->isDeviceConnected());
    EXPECT_EQ(m_log.count(withThread("connectDevice specific: ", m_guiThreadId)), 2);
}

// Each connection and each disconnection of the held device is announced
// once, also when the same device object comes back, whether the manager or
// someone else opens it again.
TEST_F(DeviceManagerTest, EveryConnectionAndDisconnectionIsAnnouncedOnce)
{
    FakeCompoundDevice* a = makeDevice(QStringLiteral("A"));
    addSearcher(DeviceConnectionType::UART, Ending::BaseStop, { a });
    start();
    m_manager->startSearch();
    settle();
    m_events.clear();

    m_manager->connectDevice(a);
    settle();
    m_manager->disconnectDevice();
    settle();
    EXPECT_EQ(m_manager->connectedDevice(), nullptr);
    m_manager->connectDevice(a);
    settle();
    m_manager->disconnectDevice();
    settle();
    // One full cycle is four events. Two cycles must give exactly eight; if a second
    // connectDevice() hooked up the same device again without releasing the first hook, extra
    // entries would appear here.
    const QStringList once = listOf({ "deviceConnected A", "connectionStateChanged",
        "deviceDisconnected A", "connectionStateChanged" });
    EXPECT_EQ(m_events, once + once);

    // The device opened and closed by another caller (the search dialog
    // opens the chosen device itself).
    m_events.clear();
    // Neither this call nor closeDevice() below goes through the manager, yet it must end up
    // holding the device and then nothing, with the same four events as for its own requests.
    a->openDevice();
    settle();
    EXPECT_EQ(m_manager->connectedDevice(), a);
    a->closeDevice();
    settle();
    EXPECT_EQ(m_events, once);
    EXPECT_EQ(m_manager->connectedDevice(), nullptr);
    EXPECT_FALSE(m_manager->isDeviceConnected());
}

TEST_F(DeviceManagerTest, ConnectFirstFoundConnectsTheLastDeviceReportedBeforeTheEnd)
{
    FakeCompoundDevice* a = makeDevice(QStringLiteral("A"));
    FakeCompoundDevice* b = makeDevice(QStringLiteral("B"));
    FakeCompoundDevice* c = makeDevice(QStringLiteral("C"));
    // The serial searcher stays flagged, like the real one: the stop that the
    // first find requests reaches it once more.
    addSearcher(DeviceConnectionType::UART, Ending::OwnSignal, { a, b });
    addSearcher(DeviceConnectionType::LAN, Ending::BaseStop, { c });
    start();

    // The first find requests a stop, but the running searcher still reports B after A, and the
    // device reported last before the end is the one connected. The stop keeps the LAN searcher
    // from being started, so C is never found.
    m_manager->connectDevice();
    waitFor([&] { return m_events.contains(QStringLiteral("deviceConnected B")); });
    settle();
    EXPECT_EQ(a->openCalls(), 0);
    EXPECT_EQ(b->openCalls(), 1);
    EXPECT_EQ(c->openCalls(), 0);
    EXPECT_EQ(m_manager->connectedDevice(), b);
    // Only the first four events have fixed places. The stop that reaches the flagged searcher
    // brings a further searchComplete, whose position among the connection events is left open.
    EXPECT_EQ(m_events.mid(0, 4),
        listOf({ "searchStarted", "deviceFound A", "deviceFound B", "searchComplete" }));
    EXPECT_EQ(m_events.count(QStringLiteral("deviceConnected B")), 1);

    const QStringList lines = m_log.lines();
    // Both start lines carry the device thread's id, unlike those of a search requested by a test:
    // here the manager starts the search from its own thread, after doConnectDevice has been
    // logged there.
    const QStringList expected = {
        withThread("connectDevice firstdev: ", m_guiThreadId),
        withThread("doConnectDevice: ", m_deviceThreadId),
        withThread("default device manager started ordinary search in ", m_deviceThreadId),
        withThread("default device manager started ordinary search in ", m_deviceThreadId),
        QStringLiteral("search first device started\n"),
        // The handler runs on searchComplete(), before the manager's own line.
        QStringLiteral("device search complete\n"),
        QStringLiteral("a device has been found, connecting...\n"),
        withThread("connectDevice specific: ", m_deviceThreadId),
        QStringLiteral("search is complete\n"),
    };
    // The further searchComplete() of the flagged searcher comes after and
    // connects nothing more.
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_EQ(lines.count(QStringLiteral("device search complete\n")), 1);
}

TEST_F(DeviceManagerTest, ConnectFirstFoundWithNothingFoundConnectsNothing)
{
    addSearcher(DeviceConnectionType::UART, Ending::BaseStop);
    start();
    m_manager->connectDevice();
    waitFor([&] { return m_events.contains(QStringLiteral("searchComplete")); });
    settle();
    EXPECT_EQ(m_events, listOf({ "searchStarted", "searchComplete" }));
    EXPECT_EQ(m_manager->connectedDevice(), nullptr);
    // The handler for the end of the search did run, so the missing "found" line means it had no
    // device to connect, not that it was never called.
    EXPECT_TRUE(m_log.lines().contains(QStringLiteral("device search complete\n")));
    EXPECT_FALSE(m_log.contains(QStringLiteral("a device has been found")));
}

TEST_F(DeviceManagerTest, CreationIsLoggedWithTheThread)
{
    // Opened after SetUp() has built the fixture's own manager, so the only creation line expected
    // here is that of the local one.
    LogCapture log;
    DefaultDeviceManager manager;
    EXPECT_EQ(log.lines(), QStringList { withThread("manager has been created in ", m_guiThreadId) });
}

TEST(DeviceManagerThreadTest, HostsTheManagerUntilTheApplicationQuits)
{
    registerDeviceMetaTypes();
    LogCapture log;
    // Fetched before the thread is started, so the test already has the pointer that the thread
    // should later report as its current manager.
    DefaultDeviceManager* manager = DefaultDeviceManager::instance();
    DeviceManagerThread* thread = DeviceManagerThread::instance();
    EXPECT_EQ(DeviceManagerThread::instance(), thread);
    // The singleton's thread runs once per process. When the tests are repeated in one process, it
    // has already finished, and waiting for a manager would only use up the ten seconds.
    if (thread->isFinished())
        GTEST_SKIP() << "the thread singleton ended in an earlier repetition of this test";

    QElapsedTimer timer;
    timer.start();
    // Polls with short sleeps, because currentManager() is set from the other thread and nothing
    // in this test is notified of it. The time limit lets a thread that never gets ready fail the
    // check below instead of hanging.
    while (!thread->currentManager() && timer.elapsed() < 10000)
        QThread::msleep(1);
    EXPECT_EQ(thread->currentManager(), manager);
    EXPECT_EQ(manager->thread(), thread);

    // What the application's aboutToQuit() does.
    QMetaObject::invokeMethod(thread, "onExit");
    // An assertion rather than an expectation, because the checks after it describe the state once
    // the thread has ended.
    ASSERT_TRUE(thread->wait(10000));
    EXPECT_EQ(thread->currentManager(), nullptr);
    // The singleton stays usable.
    EXPECT_EQ(manager->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(DefaultDeviceManager::instance(), manager);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("the thread is now exiting\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("running devicemanagerthread in 0x")));
}
