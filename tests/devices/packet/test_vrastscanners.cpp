// The twelve-channel searcher, its serial scanner over pseudo-terminals and
// its UDP discovery on loopback.

#include "support/quonixptypeer.h"
#include "support/quonixudppeer.h"
#include "support/twelvechanneltesting.h"

#include "devices/defaultdevicemanager.h"
#include "devices/devicesamplingresponse.h"
#include "devices/landevicesearchoptions.h"
#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/draveldevice.h"
#include "devices/packet/draveluartscanner.h"
#include "devices/packet/draveludpscanner.h"
#include "devices/packet/ffprotocol.h"
#include "devices/packet/ffprotodeviceconnection.h"
#include "devices/packet/networkinterfacelist.h"
#include "devices/packet/quonixdevice.h"
#include "devices/packet/vrastcommandconverter.h"
#include "devices/packet/vrastdevicesearcher.h"
#include "devices/packet/vrastdummyscanner.h"
#include "devices/packet/vrastudpscannerentry.h"
#include "devices/serialportlist.h"
#include "support/logcapture.h"
#include "support/qtprinters.h"
#include "support/usersettingsfixture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

using namespace twelvechannel;

namespace {

// Takes its own copy of the entry, because dequeueing uses the targets up; the callers' const
// entries stay whole. Meant for small ranges: it makes a string for each address, so a /8 would
// give 16777216 of them.
QStringList targetsOf(VrastUDPScannerEntry entry)
{
    QStringList targets;
    while (!entry.empty()) {
        targets.append(entry.dequeueTargetAddress().toString());
    }
    return targets;
}

// The scan helpers add each reported device to m_found, in the order of discovery. A test that
// scans more than once has to clear m_found between scans, or its size and front() would still
// speak of the earlier scan.
class ScannerTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        // Qt carries custom argument types through queued connections only once they are
        // registered, so this has to come before a scanner or a device thread emits such a signal.
        registerDevicePacketMetaTypes();
    }

    // Deletes the devices a test left behind while the whole fixture, with the settings manager
    // the scanners were given, still exists.
    void TearDown() override { m_found.clear(); }

    // Runs a serial scan over the given ports to its end.
    void scanPorts(const QStringList& ports, int timeoutMs = 2000)
    {
        // Declared before the scanner and so destroyed after it: the scanner sees this port list,
        // not the machine's, for its whole life.
        SerialPortList::ScopedOverride list(ports);
        DravelUARTScanner scanner;
        scanner.setProbeTimeout(timeoutMs);
        scanner.setUserSettingsManager(m_manager.get());
        collect(scanner);
        // A counter rather than a flag, so that a second scanningFinished shows up as 2 in the
        // check below.
        int finished = 0;
        QObject::connect(&scanner, &AbstractDeviceScanner::scanningFinished, [&] { ++finished; });
        scanner.scanDevices();
        // A fatal assertion returns from this helper only. The calling test goes on, so a scan
        // that never ended must also show in the test's own checks.
        ASSERT_TRUE(pumpUntil([&] { return finished > 0; }, 20000));
        // Leaves the event loop running a little longer, giving a surplus scanningFinished the
        // chance to arrive before the count is checked.
        pumpFor(20);
        EXPECT_EQ(finished, 1);
    }

    // Runs a UDP scan (plain or over `options`) to its end.
    void scanLan(quint16 port, LANDeviceSearchOptions* options = nullptr, int entryMs = 300)
    {
        DravelUDPScanner scanner;
        scanner.setPort(port);
        scanner.setEntryTimeout(entryMs);
        scanner.setUserSettingsManager(m_manager.get());
        collect(scanner);
        int finished = 0;
        QObject::connect(&scanner, &AbstractDeviceScanner::scanningFinished, [&] { ++finished; });
        // The options stay the caller's and are passed by pointer. They may live on the test's
        // stack, because the scanner is gone before this helper returns.
        if (options) {
            scanner.scanDevices(options);
        } else {
            scanner.scanDevices();
        }
        ASSERT_TRUE(pumpUntil([&] { return finished > 0; }, 10000));
    }

    // Makes the fixture the owner of each device the signal hands over as a raw pointer. Connect
    // it once per scanner and before the scan starts: a second connection would put the same
    // pointer into two unique_ptrs and delete it twice.
    void collect(AbstractDeviceScanner& scanner)
    {
        QObject::connect(&scanner, &AbstractDeviceScanner::deviceFound,
            [this](CompoundDevice* device) { m_found.emplace_back(device); });
    }

    LoopbackOnly m_loopback;
    std::vector<std::unique_ptr<CompoundDevice>> m_found;
};

} // namespace

// Runs each way of starting a search and compares the scanners that started, by their index in
// searcher.scanners(), with the expected ones. Scanner 0 is the placeholder and starts only when
// no connection type is named; 1 answers to UART, 2 to LAN and 3 to BLE. UART | LAN, for example,
// has to give 1 and then 2.
TEST_F(ScannerTest, TheSearcherRunsTheScannersThatFitInRegistrationOrder)
{
    // With no ports and no interfaces the real scanners have nothing to probe, so the outcome
    // doesn't depend on the machine's hardware.
    SerialPortList::ScopedOverride noPorts(QStringList {});
    NetworkInterfaceList::ScopedOverride noInterfaces({});
    struct Case
    {
        const char* name;
        std::function<void(VrastDeviceSearcher&)> start;
        QList<int> scanners;
    };
    // Start and end are the same address, which makes a range of one target.
    LANDeviceSearchOptions lan(QHostAddress(QStringLiteral("127.0.0.2")),
        QHostAddress(QStringLiteral("127.0.0.2")));
    // Options of the base type, for a connection type without an advanced search. No scanner may
    // start on them, yet the search still has to report its end.
    AdvancedDeviceSearchOptions serialOptions(DeviceConnectionType::UART);
    const QList<Case> cases = {
        { "UART", [](VrastDeviceSearcher& s) { s.startSearch(DeviceConnectionType::UART); }, { 1 } },
        { "LAN", [](VrastDeviceSearcher& s) { s.startSearch(DeviceConnectionType::LAN); }, { 2 } },
        { "UART and LAN",
            [](VrastDeviceSearcher& s) {
                s.startSearch(DeviceConnectionType::UART | DeviceConnectionType::LAN);
            },
            { 1, 2 } },
        { "all", [](VrastDeviceSearcher& s) { s.startSearch(); }, { 0, 1, 2, 3 } },
        { "BLE", [](VrastDeviceSearcher& s) { s.startSearch(DeviceConnectionType::BLE); }, { 3 } },
        { "UART and BLE",
            [](VrastDeviceSearcher& s) {
                s.startSearch(DeviceConnectionType::UART | DeviceConnectionType::BLE);
            },
            { 1, 3 } },
        { "LAN options", [&](VrastDeviceSearcher& s) { s.startSearch(&lan); }, { 2 } },
        { "other options", [&](VrastDeviceSearcher& s) { s.startSearch(&serialOptions); }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VrastDeviceSearcher searcher(nullptr, m_manager.get());
        const QList<AbstractDeviceScanner*> scanners = searcher.scanners();
        ASSERT_EQ(scanners.size(), 4);
        // Shortens the placeholder and the UDP wait, so that the unrestricted search ends in
        // milliseconds. The casts depend on the registration order, with the dummy at 0 and UDP at
        // 2.
        qobject_cast<VrastDummyScanner*>(scanners.at(0))->setDuration(10);
        qobject_cast<DravelUDPScanner*>(scanners.at(2))->setEntryTimeout(10);
        // Filled in the order of the scanningStarted signals, so the comparison below fails on a
        // wrong order as well as on a wrong set.
        QList<int> started;
        for (int i = 0; i < scanners.size(); ++i) {
            QObject::connect(scanners.at(i), &AbstractDeviceScanner::scanningStarted,
                [&started, i] { started.append(i); });
        }
        // Attached before the start, so that a finish emitted inside the start call itself is
        // counted too.
        QSignalSpy finished(&searcher, &AbstractDeviceSearcher::searchFinished);
        c.start(searcher);
        ASSERT_TRUE(pumpUntil([&] { return finished.count() == 1; }));
        pumpFor(20);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(started, c.scanners);
        // The end of scanning does not end the search: it counts as in progress until stopSearch()
        // is called.
        EXPECT_TRUE(searcher.searchInProgress());
        searcher.stopSearch();
        EXPECT_FALSE(searcher.searchInProgress());
    }
    // A searcher that never searched answers these questions too. All three connection types are
    // supported, but of LAN and UART only LAN has an advanced search.
    VrastDeviceSearcher searcher;
    EXPECT_TRUE(searcher.supports(DeviceConnectionType::UART));
    EXPECT_TRUE(searcher.supports(DeviceConnectionType::LAN));
    EXPECT_TRUE(searcher.supports(DeviceConnectionType::BLE));
    EXPECT_TRUE(searcher.hasAdvancedSearch(DeviceConnectionType::LAN));
    EXPECT_FALSE(searcher.hasAdvancedSearch(DeviceConnectionType::UART));
}

// Pins down that one stop during scanner 0 gives two searchFinished signals, the first from within
// stopSearch() and the second later from the event loop. Code that listens to the signal must cope
// with both.
TEST_F(ScannerTest, AStopDuringThePlaceholderSecondFinishesTwice)
{
    VrastDeviceSearcher searcher(nullptr, m_manager.get());
    // A minute is long enough for the placeholder to be still running when the stop comes 10 ms
    // later.
    qobject_cast<VrastDummyScanner*>(searcher.scanners().at(0))->setDuration(60000);
    QSignalSpy finished(&searcher, &AbstractDeviceSearcher::searchFinished);
    searcher.startSearch();
    pumpFor(10);
    searcher.stopSearch();
    // Nothing is pumped between the stop and this check, so the first signal must have been
    // emitted directly.
    EXPECT_EQ(finished.count(), 1);
    ASSERT_TRUE(pumpUntil([&] { return finished.count() == 2; }));
    pumpFor(20);
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(ScannerTest, TheSerialNumberChoosesTheDevice)
{
    struct Case
    {
        QString serial;
        bool quonix;
    };
    // E and C2 at the start select the Quonix device; anything else falls to the Dravel one. C1001
    // shows that C alone is not enough, e0001 that case matters, and the null string that a device
    // without a serial is still reported.
    const QList<Case> cases = {
        { QStringLiteral("E0001"), true },
        { QStringLiteral("C2001"), true },
        { QStringLiteral("C1001"), false },
        { QStringLiteral("e0001"), false },
        { QString(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial.toStdString());
        QuonixPtyPeer peer;
        ASSERT_TRUE(peer.isValid());
        peer.model().setSerial(c.serial);
        LogCapture log;
        scanPorts({ peer.portName() });
        ASSERT_EQ(m_found.size(), 1U);
        auto* quonix = qobject_cast<QuonixDevice*>(m_found.front().get());
        // Together the two checks demand exactly one of the two types, so a device that is neither
        // fails as well.
        EXPECT_EQ(quonix != nullptr, c.quonix);
        EXPECT_EQ(qobject_cast<DravelDevice*>(m_found.front().get()) != nullptr, !c.quonix);
        if (quonix) {
            EXPECT_EQ(quonix->hardwareConfiguration(), QuonixHWConfType::Uart);
        }
        EXPECT_EQ(m_found.front()->deviceAddress(), peer.portName());
        EXPECT_TRUE(log.contains(QStringLiteral("device serial is: [") + c.serial));
        // Deletes the device before its peer goes out of scope at the end of the pass, and lets
        // the next pass expect a size of 1 again.
        m_found.clear();
    }
}

// Five ports yield two devices: the missing one, the silent one and the garbled one are each
// passed over without ending the scan, and the two good ones are reported in port order.
TEST_F(ScannerTest, ProbesPortsInOrderSkippingDeadAndSilentOnes)
{
    QuonixPtyPeer first;
    QuonixPtyPeer silent;
    QuonixPtyPeer garbled;
    QuonixPtyPeer last;
    first.model().setSerial(QStringLiteral("E0001"));
    silent.model().setSilent(true);
    garbled.model().corruptNextChecksum();
    last.model().setSerial(QStringLiteral("D0002"));
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    scanPorts({ first.portName(), QStringLiteral("/dev/pts/no-such-port"), silent.portName(),
                  garbled.portName(), last.portName() },
        300);
    // One time-out (the silent port); the garbled reply moves on at once.
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_EQ(m_found.size(), 2U);
    EXPECT_TRUE(m_found.at(0)->deviceSerial().startsWith(QStringLiteral("E0001")));
    EXPECT_TRUE(m_found.at(1)->deviceSerial().startsWith(QStringLiteral("D0002")));
    EXPECT_TRUE(log.contains(QStringLiteral("no-such-port cannot be opened")));
    EXPECT_TRUE(log.contains(QStringLiteral("no answer on ") + silent.portName()));
    // Each peer, the silent and the garbled one included, must have seen a single 03. A retry
    // would add a second entry, and a scan that gave up early would leave the last list empty.
    for (QuonixPtyPeer* peer : { &first, &silent, &garbled, &last }) {
        EXPECT_EQ(peer->model().commands(), QList<QByteArray> { QByteArray::fromHex("03") });
    }
}

TEST_F(ScannerTest, AReplyRacingItsTimeOutProbesNoPortTwice)
{
    // Time-outs this short expire at about the moment the reply arrives, so either may win. For
    // that reason the number of devices found is not checked, only what was sent to the ports.
    for (int timeoutMs : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(timeoutMs);
        std::vector<std::unique_ptr<QuonixPtyPeer>> peers;
        QStringList ports;
        for (int i = 0; i < 4; ++i) {
            peers.emplace_back(new QuonixPtyPeer);
            ports.append(peers.back()->portName());
        }
        scanPorts(ports, timeoutMs);
        for (const auto& peer : peers) {
            // If the reply and the time-out both moved the scan on, a port would be skipped,
            // giving an empty list, or probed again, giving two 03 entries. Both differ from the
            // single 03 expected.
            EXPECT_EQ(peer->model().commands(), QList<QByteArray> { QByteArray::fromHex("03") });
        }
        m_found.clear();
    }
}

// A device already streams over the port when a scan is pointed at that same port. The scan has to
// find nothing, send nothing and cost the stream no sample.
TEST_F(ScannerTest, ASearchLeavesAStreamOnAnotherConnectionWhole)
{
    QuonixPtyPeer peer;
    // The port is made without a parent because the connection that is to own it takes the port in
    // its constructor. Once it exists, setParent() ties the port's lifetime to it.
    QSerialPort* port = DravelUARTScanner::makePort(peer.portName(), nullptr);
    auto* connection = new FFProtoDeviceConnection(port, DeviceConnectionType::UART,
        peer.portName(), nullptr, VrastPacketConnection::CaptureMode::NoCapture);
    port->setParent(connection);
    QuonixDevice device(VrastState(), connection, QuonixHWConfType::Uart, nullptr, m_manager.get());
    // A long interval keeps pings out of this short exchange.
    device.setPingInterval(60000);
    device.openDevice();
    ASSERT_TRUE(pumpUntil([&] { return device.connected(); }));
    std::unique_ptr<DeviceSamplingResponse> response(device.startSampling());
    int samples = 0;
    QObject::connect(response.get(), &DeviceSamplingResponse::sampleReceived,
        [&](RecordedSample) { ++samples; });
    ASSERT_TRUE(pumpUntil([&] { return peer.model().isStreaming(); }));
    peer.tick(10);
    // One tick of the peer carries 8 samples, so 10 ticks make 80, and the 10 after the scan bring
    // the total to 160. A packet lost to the scanner would leave the count short and the wait
    // would fail.
    ASSERT_TRUE(pumpUntil([&] { return samples == 80; }));

    scanPorts({ peer.portName() }, 200);
    EXPECT_TRUE(m_found.empty());
    peer.tick(10);
    ASSERT_TRUE(pumpUntil([&] { return samples == 160; }));
    // The list covers the peer's whole life, so opening the device and starting the stream must
    // not send 03 either.
    EXPECT_FALSE(peer.model().commands().contains(QByteArray::fromHex("03")));
    EXPECT_TRUE(device.connected());
    EXPECT_FALSE(response->isError());
    EXPECT_EQ(device.reorderBufferSize(), 0);
}

TEST_F(ScannerTest, EntriesComeFromTheInterfaceList)
{
    NetworkInterfaceList::ScopedOverride interfaces({
        interfaceOf(QStringLiteral("eth0"), QStringLiteral("192.168.1.10"),
            QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.255")),
        interfaceOf(QStringLiteral("tun0"), QStringLiteral("10.8.0.1"),
            QStringLiteral("255.0.0.0"), QStringLiteral("10.255.255.255"),
            NetworkInterfaceList::Type::Other),
    });
    const VrastUDPScannerEntry broadcast(QHostAddress(QStringLiteral("192.168.1.10")), true);
    EXPECT_EQ(broadcast.bindAddress().toString(), QStringLiteral("192.168.1.10"));
    // A broadcast entry has a single target, the broadcast address listed for the interface with
    // that bind address.
    EXPECT_EQ(targetsOf(broadcast), QStringList { "192.168.1.255" });

    struct Case
    {
        const char* start;
        const char* end;
        const char* bind;
        int targets;
        const char* first;
    };
    const QList<Case> cases = {
        { "192.168.1.1", "192.168.1.20", "192.168.1.10", 20, "192.168.1.1" },
        { "192.168.1.250", "192.168.2.5", "127.0.0.1", 1, "192.168.1.250" },
        { "10.0.0.1", "10.0.0.9", "192.168.1.10", 9, "10.0.0.1" },
        { "192.168.1.20", "192.168.1.1", "192.168.1.10", 0, "" },
        { "192.168.1.1", "fe80::1", "127.0.0.1", 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const VrastUDPScannerEntry entry(
            QHostAddress(QString::fromLatin1(c.start)), QHostAddress(QString::fromLatin1(c.end)));
        EXPECT_EQ(entry.bindAddress().toString(), QString::fromLatin1(c.bind));
        const QStringList targets = targetsOf(entry);
        EXPECT_EQ(targets.size(), c.targets);
        // first() must not be called on an empty list, and two of the cases have no targets.
        if (c.targets > 0) {
            EXPECT_EQ(targets.first(), QString::fromLatin1(c.first));
        }
    }
}

TEST_F(ScannerTest, RangeTargetsAreMadeAsTheyAreTaken)
{
    NetworkInterfaceList::ScopedOverride anyNetwork({ interfaceOf(QStringLiteral("eth0"),
        QStringLiteral("10.1.2.3"), QStringLiteral("0.0.0.0"), QStringLiteral("10.255.255.255")) });
    // The range ends at the largest 32-bit value. Adding one to it wraps to 0, so a loop that runs
    // while the address is not above the end would never stop; exactly six targets must come out.
    const VrastUDPScannerEntry top(QHostAddress(QStringLiteral("255.255.255.250")),
        QHostAddress(QStringLiteral("255.255.255.255")));
    EXPECT_EQ(targetsOf(top),
        (QStringList { "255.255.255.250", "255.255.255.251", "255.255.255.252",
            "255.255.255.253", "255.255.255.254", "255.255.255.255" }));

    // Takes over from the override above, which is still in scope; the two are undone in reverse
    // order.
    NetworkInterfaceList::ScopedOverride slashEight({ interfaceOf(QStringLiteral("eth0"),
        QStringLiteral("10.1.2.3"), QStringLiteral("255.0.0.0"),
        QStringLiteral("10.255.255.255")) });
    VrastUDPScannerEntry wide(
        QHostAddress(QStringLiteral("10.0.0.0")), QHostAddress(QStringLiteral("10.255.255.255")));
    EXPECT_EQ(wide.targetCount(), 16777216U);
    EXPECT_EQ(wide.listedTargetCount(), 0);
    EXPECT_EQ(wide.dequeueTargetAddress().toString(), QStringLiteral("10.0.0.0"));
    EXPECT_EQ(wide.dequeueTargetAddress().toString(), QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(wide.accepts(QHostAddress(QStringLiteral("10.200.0.1"))));
    EXPECT_FALSE(wide.accepts(QHostAddress(QStringLiteral("11.0.0.1"))));
}

TEST_F(ScannerTest, DiscoveryOverLoopbackFindsDevicesByTheirSerial)
{
    NetworkInterfaceList::ScopedOverride loopback({ interfaceOf(QStringLiteral("lo-test"),
        QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.252"),
        QStringLiteral("127.0.0.2")) });
    for (const QString& serial : { QStringLiteral("C2000001"), QStringLiteral("D0000001") }) {
        SCOPED_TRACE(serial.toStdString());
        // A new port for each pass keeps datagrams of the previous pass away from this peer.
        const quint16 port = freshPort();
        QuonixUdpPeer peer(deviceAddress(), port);
        ASSERT_TRUE(peer.isBound());
        peer.model().setSerial(serial);
        LogCapture log;
        scanLan(port);
        ASSERT_EQ(m_found.size(), 1U);
        auto* quonix = qobject_cast<QuonixDevice*>(m_found.front().get());
        EXPECT_EQ(quonix != nullptr, serial.startsWith(QStringLiteral("C2")));
        if (quonix) {
            EXPECT_EQ(quonix->hardwareConfiguration(), QuonixHWConfType::Lan);
        } else {
            EXPECT_NE(qobject_cast<DravelDevice*>(m_found.front().get()), nullptr);
        }
        EXPECT_EQ(m_found.front()->deviceAddress(), QStringLiteral("127.0.0.2"));
        EXPECT_EQ(m_found.front()->connectionType(), DeviceConnectionType::LAN);
        EXPECT_TRUE(log.contains(QStringLiteral("a device is found at 127.0.0.2")));
        // One probe and nothing after it: discovery builds the device from the first reply without
        // contacting it again.
        EXPECT_EQ(peer.datagramsReceived(), 1);
        m_found.clear();
    }
}

TEST_F(ScannerTest, DiscoveryTakesNoEchoNoLoneStateByteAndNoStranger)
{
    // Shared by all four blocks. Each block's peers are destroyed at its end, which frees their
    // address and port for the next one.
    const quint16 port = freshPort();
    {
        // The probe comes back to the socket that sent it.
        NetworkInterfaceList::ScopedOverride echo({ interfaceOf(QStringLiteral("lo-test"),
            QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.252"),
            QStringLiteral("127.0.0.1")) });
        LogCapture log;
        scanLan(port);
        EXPECT_TRUE(m_found.empty());
        // The log line proves that the echo did arrive and was turned away; an empty m_found alone
        // would also fit a probe that got lost.
        EXPECT_TRUE(log.contains(QStringLiteral("received packet from self...")));
    }
    {
        // A device that answers with a lone 03.
        NetworkInterfaceList::ScopedOverride loopback({ interfaceOf(QStringLiteral("lo-test"),
            QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.252"),
            QStringLiteral("127.0.0.2")) });
        QuonixUdpPeer peer(deviceAddress(), port);
        // Silences the peer's own reply, so that the bare 03 sent by the timer is the only answer.
        peer.model().setSilent(true);
        QTimer poll;
        // Waits for the probe before answering, so that the reply falls within the scan. The
        // packet is correctly framed but holds only the command code and no state, which must not
        // be taken for a device.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (peer.datagramsReceived() == 1) {
                peer.sendRaw(FFprotocol::encode(QByteArray::fromHex("03")));
                poll.stop();
            }
        });
        poll.start(1);
        scanLan(port);
        EXPECT_EQ(peer.datagramsReceived(), 1);
        EXPECT_TRUE(m_found.empty());
    }
    {
        // A device outside the interface's subnet (127.0.0.0/31).
        NetworkInterfaceList::ScopedOverride narrow({ interfaceOf(QStringLiteral("lo-test"),
            QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.254"),
            QStringLiteral("127.0.0.2")) });
        QuonixUdpPeer peer(deviceAddress(), port);
        LogCapture log;
        scanLan(port);
        EXPECT_EQ(peer.datagramsReceived(), 1);
        EXPECT_TRUE(m_found.empty());
        EXPECT_TRUE(log.contains(QStringLiteral("outside the scanned addresses")));
    }
    {
        // A range of one address; a stranger answers too.
        NetworkInterfaceList::ScopedOverride loopback({ interfaceOf(QStringLiteral("lo-test"),
            QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0"),
            QStringLiteral("127.255.255.255")) });
        QuonixUdpPeer device(deviceAddress(), port);
        device.model().setSerial(QStringLiteral("E0000009"));
        QuonixUdpPeer stranger(strangerAddress(), port);
        // The stranger is never probed, so it has to be told where to send its reply.
        stranger.setHost(hostAddress(), port);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (device.datagramsReceived() == 1) {
                stranger.sendRaw(FFprotocol::encode(stranger.model().stateReply()));
                poll.stop();
            }
        });
        poll.start(1);
        LANDeviceSearchOptions options(deviceAddress(), deviceAddress());
        scanLan(port, &options);
        ASSERT_EQ(m_found.size(), 1U);
        EXPECT_EQ(m_found.front()->deviceAddress(), QStringLiteral("127.0.0.2"));
        // The range held only the device's address, so no probe may have gone to the stranger.
        EXPECT_EQ(stranger.datagramsReceived(), 0);
    }
}

// As the program runs it: the manager in a device thread with only this
// searcher connects the first device found, which streams.
TEST_F(ScannerTest, TheManagerConnectsTheFirstDeviceFoundOverUdpAndItStreams)
{
    SerialPortList::ScopedOverride noPorts(QStringList {});
    NetworkInterfaceList::ScopedOverride loopback({ interfaceOf(QStringLiteral("lo-test"),
        QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.252"),
        QStringLiteral("127.0.0.2")) });
    const quint16 port = freshPort();
    QuonixUdpPeer peer(deviceAddress(), port);
    ASSERT_TRUE(peer.isBound());
    peer.model().setSerial(QStringLiteral("E0000777"));

    QThread deviceThread;
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    auto* manager = new DefaultDeviceManager;
    auto* searcher = new VrastDeviceSearcher(nullptr, m_manager.get());
    qobject_cast<VrastDummyScanner*>(searcher->scanners().at(0))->setDuration(10);
    auto* udp = qobject_cast<DravelUDPScanner*>(searcher->scanners().at(2));
    // The scanners are set up before the move; once the thread runs, they belong to it.
    udp->setPort(port);
    udp->setEntryTimeout(2000);
    manager->addSearcher(searcher);
    manager->moveToThread(&deviceThread);
    deviceThread.start();

    // Becomes null by itself if the device is destroyed, so the waits and the clean-up don't hold
    // a dangling pointer.
    QPointer<CompoundDevice> connected;
    QObject receiver;
    // The receiver lives in the test's thread, so Qt queues the call there. The lambdas then write
    // to the test's locals from the same thread that reads them.
    QObject::connect(manager, &DefaultDeviceManager::deviceConnected, &receiver,
        [&](CompoundDevice* device) { connected = device; });
    manager->connectDevice();
    ASSERT_TRUE(pumpUntil([&] { return !connected.isNull(); }, 15000));
    EXPECT_TRUE(connected->deviceSerial().startsWith(QStringLiteral("E0000777")));
    EXPECT_TRUE(connected->connected());

    DeviceSamplingResponse* response = connected->startSampling();
    QList<RecordedSample> samples;
    QObject::connect(response, &DeviceSamplingResponse::sampleReceived, &receiver,
        [&](RecordedSample sample) { samples.append(sample); });
    ASSERT_TRUE(pumpUntil([&] { return peer.model().isStreaming(); }));
    // Two seconds of signal, sent at four times the device's pace.
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] { peer.tick(1); });
    pace.start(4);
    // At 8 samples a tick, 1000 samples take 125 ticks, about half a second at one tick every 4
    // ms.
    ASSERT_TRUE(pumpUntil([&] { return samples.size() >= 1000; }, 15000));
    pace.stop();
    connected->stopSampling();
    // The two waits check both ends of the stop: the response is closed on this side, and the
    // device has really ceased to send.
    ASSERT_TRUE(pumpUntil([&] { return response->isComplete(); }));
    ASSERT_TRUE(pumpUntil([&] { return !peer.model().isStreaming(); }));
    EXPECT_GE(samples.size(), 1000);
    for (int i = 0; i < 1000; ++i) {
        // Only the first sample of each group of 8 carries a rheo value, at indices 0, 8, 16 and
        // so on. A sample lost or doubled within a group would shift the pattern.
        EXPECT_EQ(samples.at(i).rheoSample.value() != 0, i % 8 == 0);
    }

    // These objects live in the device thread and have to be deleted there. The blocking call
    // keeps the captured locals valid until the lambda is done; it would deadlock if made from the
    // device thread itself.
    QMetaObject::invokeMethod(
        manager,
        [&] {
            delete response;
            delete connected.data();
            delete manager;
        },
        Qt::BlockingQueuedConnection);
    deviceThread.quit();
    // Destroying a QThread that still runs aborts the program, so its end is awaited before it
    // leaves scope.
    deviceThread.wait();
}
