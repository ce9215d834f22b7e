// The older devices' scanners and searcher against simulated devices on
// pseudo-terminals, listed through the port-list seam.
#include "devices/legacydevicesearcher.h"
#include "devices/paskdevice.h"
#include "devices/paskuartscanner.h"
#include "devices/serialportlist.h"
#include "devices/zelkdevice.h"
#include "devices/zelkuartecgscanner.h"
#include "devices/zelkuartscanner.h"
#include "devices/devicemetatypes.h"
#include "devices/devicesamplingresponse.h"
#include "devices/landevicesearchoptions.h"
#include "devices/namedcommandrouterstate.h"
#include "files/devicecontainerprovider.h"

#include "support/legacydevicesimulator.h"
#include "support/logcapture.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

namespace {

using Variant = LegacyDeviceSimulator::Variant;

// A test first adds its peers, then calls listPeers() so the scanner sees them as the ports of the
// machine, and then scan(), which gathers the devices in found. Changing the peers does not change
// the list: listPeers() has to be called again.
class LegacyScannerTest : public ::testing::Test
{
protected:
    void SetUp() override { registerDeviceMetaTypes(); }
    void TearDown() override
    {
        // The scanners hand out plain pointers, so the devices are deleted here. This runs before
        // the members are destroyed, while the registry given to the scanners and the peers left
        // at the end still exist.
        portList.reset();
        for (CompoundDevice* device : found)
            delete device;
    }

    LegacyDeviceSimulator* addPeer(Variant variant)
    {
        // Each peer sits in its own allocation, so the returned pointer stays good when the vector
        // grows. It ends with peers.clear(), after which a test has to take a new one.
        peers.push_back(std::make_unique<LegacyDeviceSimulator>(variant));
        EXPECT_TRUE(peers.back()->start());
        return peers.back().get();
    }

    // Ports are listed in the order the peers were added, which is what lets a test compare
    // found[i] with peers[i]. Without peers the list is empty, whatever ports the machine has.
    void listPeers()
    {
        QList<SerialPortList::Port> ports;
        for (const auto& peer : peers) {
            SerialPortList::Port port;
            port.portName = peer->portName();
            port.manufacturer = QStringLiteral("sim");
            // Only the vendor number is filled in; the product number is left unset so the log
            // test can see an empty field.
            port.vendorIdentifier = 0x1a2b;
            port.hasVendorIdentifier = true;
            ports.append(port);
        }
        // The previous list goes before the new one takes its place.
        portList.reset();
        // The list is captured by value because the function is called long after this local one
        // is gone.
        portList.emplace([ports] { return ports; });
    }

    // Runs a full scan and collects what it finds.
    bool scan(LegacyUARTScanner& scanner, int timeout = 10000)
    {
        scanner.setContainerProvider(&registry);
        // The spy exists before scanDevices() is called, so a scan that ends inside that call is
        // counted too. It is new for each scan, hence the wait for exactly 1.
        QSignalSpy finished(&scanner, &AbstractDeviceScanner::scanningFinished);
        // Drops the connection left by an earlier scan() with the same scanner. Without this a
        // second scan would append each device twice.
        QObject::disconnect(&scanner, &AbstractDeviceScanner::deviceFound, nullptr, nullptr);
        QObject::connect(&scanner, &AbstractDeviceScanner::deviceFound,
            [this](CompoundDevice* device) { found.append(device); });
        scanner.scanDevices();
        // False means the time ran out before the scan finished, so callers assert the result
        // before they look at found.
        return QTest::qWaitFor([&] { return finished.count() == 1; }, timeout);
    }

    // Declared first and therefore destroyed last, after the peers and the registry.
    LogCapture log;
    std::optional<SerialPortList::ScopedOverride> portList;
    DeviceContainerProvider registry;
    std::vector<std::unique_ptr<LegacyDeviceSimulator>> peers;
    // Owned by the fixture and kept over several scans in one test, so the expected sizes add up
    // from scan to scan.
    QList<CompoundDevice*> found;
};

TEST_F(LegacyScannerTest, NoPortsStartAndFinishAtOnce)
{
    listPeers();
    ZelkUARTECGScanner scanner;
    QSignalSpy started(&scanner, &AbstractDeviceScanner::scanningStarted);
    // 100 ms is enough because there is no port to wait for.
    ASSERT_TRUE(scan(scanner, 100));
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(found.isEmpty());
}

// The stream probe opens each port in turn, starts the stream, looks at what comes and stops it
// again. What it hands over must be a device on a closed port with the speed already set, so that
// the owner can open it.
TEST_F(LegacyScannerTest, StreamProbeFindsTwoDevicesInPortOrderOnFreshClosedPorts)
{
    addPeer(Variant::SingleChannel);
    addPeer(Variant::SingleChannel);
    addPeer(Variant::ThreeChannel); // hears nothing at 230400
    listPeers();
    ZelkUARTECGScanner scanner;
    scanner.setPortTimeout(1000);
    ASSERT_TRUE(scan(scanner));
    ASSERT_EQ(found.size(), 2) << log.lines().join("|").toStdString();
    for (int i = 0; i < 2; ++i) {
        auto* device = qobject_cast<ZelkDevice*>(found[i]);
        ASSERT_NE(device, nullptr);
        // The peer's name goes through a QSerialPort as well, because that class may shorten the
        // path it is given; comparing the raw path could fail for the same port.
        EXPECT_EQ(device->serialPort()->portName(), QSerialPort(peers[i]->portName()).portName());
        EXPECT_FALSE(device->serialPort()->isOpen());
        EXPECT_EQ(device->serialPort()->baudRate(), 230400);
        // One start byte and one stop byte, and nothing else, may reach a probed device.
        EXPECT_EQ(peers[i]->receivedBytes(), QByteArray("\x5A\xA5"));
    }
    EXPECT_TRUE(peers[2]->receivedBytes().isEmpty());
    // USB identifiers are logged in hex; a missing one stays empty.
    EXPECT_TRUE(log.contains(
        QStringLiteral("found com port [%1] [sim] [1a2b] []").arg(peers[2]->portName())));
}

TEST_F(LegacyScannerTest, StreamProbesStopAlwaysReachesTheDevice)
{
    // The stop goes out just before the probe port is emptied of what came
    // in. Emptying the output as well drops the stop while the system still
    // holds it (often, with the scanner in a thread of its own, as in the
    // program), and the device streams on. It is a matter of timing, so the
    // probe runs a number of times.
    LegacyDeviceSimulator* peer = addPeer(Variant::SingleChannel);
    listPeers();
    // Keeps a scanner that lives in another thread and takes both down in a fixed order. The
    // thread must be running when the destructor is entered, since the deletion is executed by its
    // event loop and this thread blocks until it is done.
    struct ScannerThread
    {
        QThread thread;
        ZelkUARTECGScanner* scanner = new ZelkUARTECGScanner;
        ~ScannerThread()
        {
            // The scanner is deleted in the thread it belongs to, and only then is that thread
            // told to quit. The other way round the blocking call would have no event loop left to
            // serve it.
            QMetaObject::invokeMethod(
                scanner, [this] { delete scanner; }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
    } worker;
    // Set up and connected while the scanner still belongs to this thread; after the move below,
    // calls go through its event loop.
    worker.scanner->setPortTimeout(2000);
    worker.scanner->setContainerProvider(&registry);
    // The handlers have no receiver object, so they run in the scanner's thread while this one
    // reads the counters. That is why they are atomic.
    std::atomic_int finished { 0 };
    std::atomic_int devices { 0 };
    QObject::connect(worker.scanner, &AbstractDeviceScanner::scanningFinished, [&] { ++finished; });
    QObject::connect(worker.scanner, &AbstractDeviceScanner::deviceFound, [&](CompoundDevice* device) {
        ++devices;
        // Deletion waits for the event loop, as the device is still in use by the code that is
        // emitting the signal. These devices do not go into found.
        device->deleteLater();
    });
    worker.scanner->moveToThread(&worker.thread);
    worker.thread.start();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        peer->clearReceived();
        // With the scanner as context the call is queued to its thread and returns at once.
        QMetaObject::invokeMethod(worker.scanner, [&worker] { worker.scanner->scanDevices(); });
        // The counters are not reset between rounds: round 0 waits for 1, round 9 for 10.
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished == round + 1; }, 5000));
        ASSERT_EQ(devices, round + 1);
        // The received bytes were cleared at the start of the round, so they must be exactly this
        // round's pair. That the peer has ceased to stream shows that the stop took effect and was
        // not merely written.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return peer->receivedBytes() == QByteArray("\x5A\xA5") && !peer->isStreaming(); },
            2000))
            << peer->receivedBytes().toHex().constData();
    }
}

// The probe has to gather two bytes before it judges, however they are chunked, and does not
// search further on for a sync pair.
TEST_F(LegacyScannerTest, StreamProbeJudgesTheFirstTwoBytes)
{
    LegacyDeviceSimulator* split = addPeer(Variant::SingleChannel);
    split->setSplitWrites(1, 30); // 0xF0 and 0x0F in two chunks
    LegacyDeviceSimulator* garbled = addPeer(Variant::SingleChannel);
    // A good frame follows the two wrong bytes, yet the device is refused, because only the first
    // two count.
    garbled->setFrames({ QByteArray("\x01\x02") + LegacyDeviceSimulator::makeFrame({}) });
    listPeers();
    ZelkUARTECGScanner scanner;
    scanner.setPortTimeout(1000);
    ASSERT_TRUE(scan(scanner));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(qobject_cast<ZelkDevice*>(found[0])->serialPort()->portName(),
        QSerialPort(split->portName()).portName());
    EXPECT_TRUE(log.contains(QStringLiteral("unknown byte sequence received: 0102")));
}

TEST_F(LegacyScannerTest, MemoryProbes)
{
    // The three-channel probe takes 0x00 for the memory-open reply; the
    // single-channel one does not.
    LegacyDeviceSimulator* pask = addPeer(Variant::ThreeChannel);
    // The peer answers 0x00 where it would send 0x88.
    pask->garbleReply(0x88, 0x00);
    listPeers();
    PaskUARTScanner paskScanner;
    paskScanner.setPortTimeout(1000);
    ASSERT_TRUE(scan(paskScanner));
    ASSERT_EQ(found.size(), 1);
    EXPECT_NE(qobject_cast<PaskDevice*>(found[0]), nullptr);
    EXPECT_EQ(qobject_cast<PaskDevice*>(found[0])->serialPort()->baudRate(), 921600);
    // The whole probe: 0x60 opens memory mode, 0x62 and 0x63 fetch the file list, 0x61 leaves
    // memory mode.
    EXPECT_EQ(pask->receivedBytes(), QByteArray("\x60\x62\x63\x61"));

    // Destroys the old simulators, so pask is no longer usable, but the device found on it stays
    // in found.
    peers.clear();
    LegacyDeviceSimulator* zelk = addPeer(Variant::SingleChannel);
    zelk->garbleReply(0x88, 0x00);
    listPeers();
    ZelkUARTScanner zelkScanner;
    zelkScanner.setPortTimeout(1000);
    zelkScanner.setDelay(50);
    ASSERT_TRUE(scan(zelkScanner));
    // Still the one three-channel device from the first scan: the single-channel peer was refused
    // and added nothing.
    EXPECT_EQ(found.size(), 1);

    // A device that answers properly is found (a fresh one: the refused
    // one still sits in memory mode, as a real one would).
    peers.clear();
    zelk = addPeer(Variant::SingleChannel);
    listPeers();
    ASSERT_TRUE(scan(zelkScanner));
    ASSERT_EQ(found.size(), 2);
    EXPECT_NE(qobject_cast<ZelkDevice*>(found[1]), nullptr);
    // The single-channel device gets a 0x64 before the 0x61, which the three-channel one above did
    // not.
    EXPECT_TRUE(zelk->receivedBytes().endsWith(QByteArray("\x60\x62\x63\x64\x61")));
}

// A device that opens memory mode but never fills the list block is not reported. It must not be
// left in memory mode either, so the probe sends 0x61 even after a failure.
TEST_F(LegacyScannerTest, ShortListBlockFailsAtThePortTimeOutAndLeavesMemoryMode)
{
    LegacyDeviceSimulator* pask = addPeer(Variant::ThreeChannel);
    pask->setShortBlock(1);
    listPeers();
    PaskUARTScanner scanner;
    scanner.setPortTimeout(1000);
    ASSERT_TRUE(scan(scanner));
    EXPECT_TRUE(found.isEmpty());
    // The scan can end before the peer has read the last byte, so this is waited for and not
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pask->receivedBytes().endsWith('\x61'); }, 2000));
    EXPECT_FALSE(pask->isInMemoryMode());
}

// A port that an open device holds is passed over without a byte being written to it, and the scan
// goes on with the next port.
TEST_F(LegacyScannerTest, HeldDevicesPortIsSkippedAndItsStreamGoesOn)
{
    LegacyDeviceSimulator* held = addPeer(Variant::SingleChannel);
    LegacyDeviceSimulator* free = addPeer(Variant::SingleChannel);
    listPeers();
    auto* port = new QSerialPort(held->portName());
    port->setBaudRate(230400);
    ZelkDevice device(port, &registry);
    QSignalSpy connected(&device, &CompoundDevice::deviceConnected);
    device.openDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 1; }, 2000));
    int samples = 0;
    QObject::connect(&device, &CompoundDevice::sampleReceived, [&] { ++samples; });
    std::unique_ptr<DeviceSamplingResponse> sampling(device.startSampling());
    // Makes sure that the stream really runs before the scan starts; otherwise an undisturbed
    // stream would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples > 10; }, 2000));

    ZelkUARTECGScanner scanner;
    scanner.setPortTimeout(1000);
    ASSERT_TRUE(scan(scanner));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(qobject_cast<ZelkDevice*>(found[0])->serialPort()->portName(),
        QSerialPort(free->portName()).portName());
    // Taken after the scan: 20 more samples from here on cannot be ones that were already
    // delivered during it.
    const int before = samples;
    EXPECT_TRUE(QTest::qWaitFor([&] { return samples > before + 20; }, 2000));
    // Only the start byte from the device itself. A second 0x5A or a 0xA5 would come from the
    // probe.
    EXPECT_EQ(held->receivedBytes(), QByteArray("\x5A"));
    // Closed by hand while the counter and the response still exist; both are destroyed before the
    // device, and the sample handler writes to the counter.
    device.closeDevice();
}

// Adds nothing to the fixture. These tests drive a searcher and not a single scanner, so they do
// not use scan() and connect to the signals themselves.
class LegacySearcherTest : public LegacyScannerTest
{
};

TEST_F(LegacySearcherTest, TypesOptionsAndNoPorts)
{
    listPeers();
    LegacyDeviceSearcher searcher;
    EXPECT_TRUE(searcher.supports(DeviceConnectionType::UART));
    EXPECT_FALSE(searcher.supports(DeviceConnectionType::LAN));
    EXPECT_FALSE(searcher.hasAdvancedSearch(DeviceConnectionType::UART));
    QStringList events;
    QObject::connect(&searcher, &AbstractDeviceSearcher::searchStarted, [&] { events << "started"; });
    QObject::connect(&searcher, &AbstractDeviceSearcher::searchFinished, [&] { events << "finished"; });
    // All signals go into one list, so the order between the searcher and its scanners can be
    // checked and not just their counts.
    for (AbstractDeviceScanner* scanner : searcher.scanners()) {
        QObject::connect(scanner, &AbstractDeviceScanner::scanningStarted, [&] { events << "scanner started"; });
        QObject::connect(scanner, &AbstractDeviceScanner::scanningFinished, [&] { events << "scanner finished"; });
    }

    // An unsupported type still gives a started and a finished signal, both before the call
    // returns, so a caller waiting for the end is not left hanging. No scanner is started.
    searcher.startSearch(DeviceConnectionType::LAN);
    EXPECT_EQ(events, (QStringList { "started", "finished" }));
    EXPECT_FALSE(searcher.searchInProgress());

    events.clear();
    LANDeviceSearchOptions options;
    searcher.startSearch(&options);
    EXPECT_EQ(events, (QStringList { "started", "finished" }));

    events.clear();
    searcher.startSearch(DeviceConnectionType::UART);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("finished"); }, 2000));
    // The scanners run one after the other: the second starts only when the first has finished,
    // and the search ends after the last.
    EXPECT_EQ(events, (QStringList { "started", "scanner started", "scanner finished",
                          "scanner started", "scanner finished", "finished" }));
}

TEST_F(LegacySearcherTest, FindsBothKindsAndHonoursStopAndBusy)
{
    addPeer(Variant::SingleChannel);
    addPeer(Variant::ThreeChannel);
    listPeers();
    LegacyDeviceSearcher searcher;
    for (AbstractDeviceScanner* scanner : searcher.scanners()) {
        // The list holds base class pointers; the cast relies on both scanners being
        // LegacyUARTScanner objects.
        static_cast<LegacyUARTScanner*>(scanner)->setPortTimeout(1000);
        static_cast<LegacyUARTScanner*>(scanner)->setContainerProvider(&registry);
    }
    QObject::connect(&searcher, &AbstractDeviceSearcher::deviceFound,
        [this](CompoundDevice* device) { found.append(device); });
    QSignalSpy finished(&searcher, &AbstractDeviceSearcher::searchFinished);
    QSignalSpy started(&searcher, &AbstractDeviceSearcher::searchStarted);

    // Without an argument the search covers the serial ports as well.
    searcher.startSearch();
    searcher.startSearch(DeviceConnectionType::UART); // ignored while running
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 15000));
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(found.size(), 2);
    // The order follows the scanners and not the ports: the stream probe runs first and finds the
    // single-channel device, then the memory probe finds the three-channel one.
    EXPECT_NE(qobject_cast<ZelkDevice*>(found[0]), nullptr);
    EXPECT_NE(qobject_cast<PaskDevice*>(found[1]), nullptr);

    // A stop while the stream probe runs: it finishes its ports, the memory
    // probe never runs.
    peers[1]->clearReceived();
    searcher.startSearch(DeviceConnectionType::UART);
    searcher.stopSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 15000));
    // Two from the first search and one from the stream probe, which was allowed to finish.
    EXPECT_EQ(found.size(), 3);
    EXPECT_TRUE(peers[1]->receivedBytes().isEmpty());

    // After a stop, a new search runs both again.
    searcher.startSearch(DeviceConnectionType::UART);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 3; }, 15000));
    // Three so far and two more: the stop held only for the search it was called on.
    EXPECT_EQ(found.size(), 5);
}

} // namespace
