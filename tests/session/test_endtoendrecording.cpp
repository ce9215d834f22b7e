// Recordings end to end, as the program runs them: the device manager with
// its searchers and the devices they find in a device thread, the sample
// recorder, the editor and the live buffer in this (the GUI) thread, the
// storage (the in-memory one, or the local storage over a database and a
// record tree in a temporary folder) in a database thread. The devices are
// our simulated peers on pseudo-terminals and on loopback UDP, and the demo
// device.

#include "database/databasemetatypes.h"
#include "database/dblistresult.h"
#include "database/defaultdbaccountsource.h"
#include "database/ecgdbdefaultfilestorage.h"
#include "database/ecgdbmetadata.h"
#include "database/ecgfakedbstorage.h"
#include "database/ecgfullsearchcriteria.h"
#include "database/ecglocaldbstorage.h"
#include "database/sqliteecgdatabaseservice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/democompounddevice.h"
#include "devices/demodevicesearcher.h"
#include "devices/devicemetatypes.h"
#include "devices/legacydevicesearcher.h"
#include "devices/legacyuartscanner.h"
#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/draveludpscanner.h"
#include "devices/packet/quonixdevice.h"
#include "devices/packet/vrastpacketconnection.h"
#include "devices/packet/vrastdevicesearcher.h"
#include "devices/packet/vrastdummyscanner.h"
#include "devices/paskdevice.h"
#include "devices/recordedsamplebuffer.h"
#include "devices/serialportlist.h"
#include "devices/zelkdevice.h"
#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"
#include "session/samplerecorder.h"
#include "session/sessionmetatypes.h"
#include "settings/globalsettingsmanager.h"
#include "settings/linuxprivilegedprocesslauncher.h"
#include "settings/platformprivilegedprocesslauncher.h"
#include "support/legacydevicesimulator.h"
#include "support/logcapture.h"
#include "support/objectthread.h"
#include "support/quonixudppeer.h"
#include "support/storageoutcome.h"
#include "support/testdata.h"
#include "support/twelvechanneltesting.h"
#include "support/usersettingsfixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

// The demo record the demo device plays is a resource of a static library,
// read through the main record format. Outside any namespace, as the
// resource macro's declaration needs.
static void useDemoRecord()
{
    Q_INIT_RESOURCE(demorecord);
    FSContainerProvider::Instance()->RegisterProvider(NelvoFileFormat::instance());
}

namespace {

// The in-memory storage, keeping a copy of every record it is asked to save.
class KeepingFakeStorage : public ECGFakeDBStorage
{
public:
    QList<ECGDocument> saved() const
    {
        QMutexLocker lock(&m_mutex);
        return m_saved;
    }

protected:
    void doSaveDocumentAsync(ECGDocument document, ECGDBStorageResponse* pResponse) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_saved.append(document);
        }
        ECGFakeDBStorage::doSaveDocumentAsync(document, pResponse);
    }

private:
    mutable QMutex m_mutex;
    QList<ECGDocument> m_saved;
};

// The program's local storage over a database and a record tree below
// `folder`, with the record format and the built-in accounts, in a database
// thread of its own.
class LocalStorageThread
{
public:
    explicit LocalStorageThread(const QString& folder)
    {
        GlobalSettings settings = m_settings.globalSettings();
        settings.setDBStorageSettings(LocalDBStorageSettings(folder));
        m_settings.setGlobalSettings(settings);
        m_service = new SQLiteECGDatabaseService(&m_settings);
        m_files = new ECGDBDefaultFileStorage(&m_settings, NelvoFileFormat::instance());
        m_accounts = new DefaultDBAccountSource;
        m_storage = new ECGLocalDBStorage(m_service, m_files, m_accounts);
        for (QObject* object :
            std::initializer_list<QObject*> { &m_context, m_service, m_files, m_accounts, m_storage })
            object->moveToThread(&m_thread);
        m_thread.start();
    }
    ~LocalStorageThread()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                delete m_storage;
                delete m_files;
                delete m_accounts;
                m_service->close();
                delete m_service;
                QSqlDatabase::removeDatabase(SQLiteECGDatabaseService::connectionName());
                m_context.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    LocalStorageThread(const LocalStorageThread&) = delete;
    LocalStorageThread& operator=(const LocalStorageThread&) = delete;

    ECGLocalDBStorage* storage() const { return m_storage; }
    // Sets the record tree's fault hook in the database thread.
    void setFileFault(ECGDBDefaultFileStorage::FaultHook hook)
    {
        ECGDBDefaultFileStorage* files = m_files;
        QMetaObject::invokeMethod(
            &m_context, [files, hook] { files->setFaultHookForTesting(hook); },
            Qt::BlockingQueuedConnection);
    }

    bool open()
    {
        bool opened = false;
        QObject context;
        QObject::connect(m_storage, &ECGDBStorage::opened, &context, [&] { opened = true; });
        m_storage->openAsync();
        return QTest::qWaitFor([&] { return opened; }, 15000);
    }

private:
    GlobalSettingsManager m_settings;
    QThread m_thread;
    QObject m_context;
    SQLiteECGDatabaseService* m_service = nullptr;
    ECGDBDefaultFileStorage* m_files = nullptr;
    DefaultDBAccountSource* m_accounts = nullptr;
    ECGLocalDBStorage* m_storage = nullptr;
};

class EndToEndRecordingTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        registerDeviceMetaTypes();
        registerDevicePacketMetaTypes();
        registerDatabaseMetaTypes();
        registerSessionMetaTypes();
        m_devices = new DefaultDeviceManager;
        QObject::connect(m_devices, &DefaultDeviceManager::deviceFound, &m_receiver,
            [this](CompoundDevice* device) { m_found.append(device); });
        QObject::connect(m_devices, &DefaultDeviceManager::searchComplete, &m_receiver,
            [this] { ++m_searchesComplete; });
        m_storage = std::make_unique<ObjectThread<KeepingFakeStorage>>(new KeepingFakeStorage);
        m_buffer = std::make_unique<RecordedSampleBuffer>(100000, nullptr);
        m_editor = std::make_unique<ECGDocumentEditor>(m_buffer.get(), nullptr);
        QObject::connect(m_editor.get(), &ECGDocumentEditor::documentLoaded, &m_receiver,
            [this] { ++m_loaded; });
    }

    // The manager, with the searchers added, goes to its thread; the
    // recorder is made over it and saves into `storage` (the in-memory one
    // when null).
    void startDeviceThread(ECGDBStorage* storage = nullptr)
    {
        m_devices->moveToThread(&m_deviceThread);
        m_deviceThread.start();
        m_recorder = std::make_unique<SampleRecorder>(m_editor.get(), m_devices, m_manager.get(),
            m_buffer.get(), storage ? storage : m_storage->get());
        QObject::connect(m_recorder.get(), &SampleRecorder::recordingFailed, &m_receiver,
            [this](const QString& message) { m_failures << message; });
    }

    void TearDown() override
    {
        m_recorder.reset();
        m_editor.reset();
        const auto removeDevices = [this] {
            for (const QPointer<CompoundDevice>& device : qAsConst(m_found)) {
                if (device) {
                    device->closeDevice();
                    delete device.data();
                }
            }
            delete m_devices;
        };
        if (m_deviceThread.isRunning()) {
            QMetaObject::invokeMethod(m_devices, removeDevices, Qt::BlockingQueuedConnection);
            m_deviceThread.quit();
            m_deviceThread.wait();
        } else {
            removeDevices();
        }
        m_storage.reset();
        m_localStorage.reset();
    }

    void setRecordSettings(int readAhead, RecordDurationMode mode)
    {
        UserSettings settings = m_manager->userSettings();
        settings.setECGRecordSettings(ECGRecordSettings(readAhead, mode));
        m_manager->setUserSettings(settings);
    }

    // Connects the device through the manager and waits until the recorder
    // may monitor it.
    void connectThroughManager(CompoundDevice* device)
    {
        m_devices->connectDevice(device);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder->canMonitor(); }, 15000));
    }

    // Monitors until `monitored` samples are in the live buffer, then starts
    // the recording. The number of the first recorded sample in the stream
    // (the read-ahead keeps the newest seconds held) goes to `firstSample`.
    void monitorThenRecord(int monitored, qint64* firstSample)
    {
        m_recorder->startMonitoring();
        ASSERT_TRUE(m_recorder->isMonitoring());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_buffer->numECGSamples() >= monitored || !m_failures.isEmpty(); },
            15000));
        ASSERT_TRUE(m_failures.isEmpty()) << m_failures.join("; ").toStdString();
        // Samples arrive queued, so nothing changes the buffer from here to
        // startRecord().
        const qint64 held = m_buffer->numECGSamples();
        const qint64 kept = qint64(m_manager->userSettings().ecgRecordSettings().readAhead())
            * m_buffer->samplingFrequency();
        m_recorder->startRecord();
        ASSERT_TRUE(m_recorder->isRecording());
        *firstSample = qMax<qint64>(0, held - kept);
        ASSERT_EQ(m_buffer->numECGSamples(), held - *firstSample);
    }

    // The manager with only the twelve-channel searcher (its UDP scanner on
    // `port`) connects the first device it finds; the recorder saves into
    // `storage` (the in-memory one when null).
    void connectTwelveChannelOverUdp(quint16 port, ECGDBStorage* storage, QPointer<CompoundDevice>* device)
    {
        auto* searcher = new VrastDeviceSearcher(nullptr, m_manager.get());
        qobject_cast<VrastDummyScanner*>(searcher->scanners().at(0))->setDuration(10);
        auto* udp = qobject_cast<DravelUDPScanner*>(searcher->scanners().at(2));
        ASSERT_NE(udp, nullptr);
        udp->setPort(port);
        udp->setEntryTimeout(2000);
        m_devices->addSearcher(searcher);
        startDeviceThread(storage);

        m_devices->connectDevice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder->canMonitor(); }, 30000));
        *device = m_devices->connectedDevice();
        ASSERT_NE(qobject_cast<QuonixDevice*>(device->data()), nullptr);
        // Heard queued, and the device may have connected first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_found.isEmpty(); }, 5000));
        EXPECT_EQ(m_found.first(), *device);
    }

    // Waits for the saved recording to be loaded into the editor; the record
    // the storage was given.
    ECGDocument awaitStoredRecord()
    {
        const bool loaded = QTest::qWaitFor(
            [&] { return m_loaded > 0 || !m_failures.isEmpty(); }, 30000);
        EXPECT_TRUE(loaded) << "no record loaded";
        EXPECT_TRUE(m_failures.isEmpty()) << m_failures.join("; ").toStdString();
        EXPECT_EQ(m_loaded, 1);
        EXPECT_FALSE(m_recorder->isMonitoring());
        const QList<ECGDocument> saved = (*m_storage)->saved();
        EXPECT_EQ(saved.size(), 1);
        if (saved.isEmpty())
            return ECGDocument();
        // The editor shows the stored record under the index it got.
        EXPECT_FALSE(m_editor->currentDocument()->ecgIndex().isEmpty());
        EXPECT_EQ(m_editor->currentDocument()->sampleArray().numECGSamples(),
            saved.first().sampleArray().numECGSamples());
        return saved.first();
    }

    LogCapture m_log;
    QObject m_receiver;
    QThread m_deviceThread;
    DefaultDeviceManager* m_devices = nullptr;
    QList<QPointer<CompoundDevice>> m_found;
    int m_searchesComplete = 0;
    std::unique_ptr<ObjectThread<KeepingFakeStorage>> m_storage;
    std::unique_ptr<LocalStorageThread> m_localStorage;
    // The demo device's, never asked while demo mode is off.
    LinuxPrivilegedProcessLauncher m_userIdLauncher;
    PlatformPrivilegedProcessLauncher m_launcher { &m_userIdLauncher };
    std::unique_ptr<RecordedSampleBuffer> m_buffer;
    std::unique_ptr<ECGDocumentEditor> m_editor;
    std::unique_ptr<SampleRecorder> m_recorder;
    int m_loaded = 0;
    QStringList m_failures;
};

// A search over two ports finds the single- and the three-channel device;
// three seconds of a real recording played by the single-channel one are
// stored with its lead II scaled by the device's factor.
TEST_F(EndToEndRecordingTest, SerialSearchFindsBothKindsAndTheSingleChannelOneRecordsARecording)
{
    const QString dir = testdata::recordingsDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "ECG recordings folder not found";
    constexpr int Frames = 4000; // five seconds, played in a loop
    const auto values = LegacyDeviceSimulator::recordingValues(dir, Frames);
    ASSERT_EQ(values.size(), size_t(Frames));

    LegacyDeviceSimulator single(LegacyDeviceSimulator::Variant::SingleChannel);
    LegacyDeviceSimulator triple(LegacyDeviceSimulator::Variant::ThreeChannel);
    ASSERT_TRUE(single.start()) << single.errorString().toStdString();
    ASSERT_TRUE(triple.start()) << triple.errorString().toStdString();
    single.setFrames(LegacyDeviceSimulator::recordingFrames(dir, Frames));
    SerialPortList::ScopedOverride ports(QStringList { single.portName(), triple.portName() });

    auto* searcher = new LegacyDeviceSearcher;
    for (AbstractDeviceScanner* scanner : searcher->scanners())
        static_cast<LegacyUARTScanner*>(scanner)->setPortTimeout(2000);
    m_devices->addSearcher(searcher);
    startDeviceThread();

    m_devices->startSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_searchesComplete > 0; }, 30000));
    ASSERT_EQ(m_found.size(), 2) << m_log.lines().join("|").toStdString();
    QPointer<CompoundDevice> zelk = qobject_cast<ZelkDevice*>(m_found[0].data());
    ASSERT_NE(zelk, nullptr);
    EXPECT_NE(qobject_cast<PaskDevice*>(m_found[1].data()), nullptr);

    setRecordSettings(1, RecordDurationMode::Duration3Sec);
    ASSERT_NO_FATAL_FAILURE(connectThroughManager(zelk));
    // The peer plays its frames on from where the stream probe left them.
    const qint64 played = single.framesSent();
    qint64 first = 0;
    ASSERT_NO_FATAL_FAILURE(monitorThenRecord(400, &first));
    ASSERT_EQ(m_buffer->samplingFrequency(), 800);

    const ECGDocument stored = awaitStoredRecord();
    const QVector<RecordedSample> samples = stored.sampleArray().samples();
    EXPECT_EQ(stored.samplingFrequency(), 800);
    EXPECT_EQ(stored.deviceRecord().serial(), zelk->deviceSerial());
    // Three seconds with the read-ahead; the samples that arrive before the
    // device has stopped are kept too.
    EXPECT_GE(samples.size(), 2400);
    EXPECT_LT(samples.size(), 2400 + 800);
    for (int j = 0; j < samples.size(); ++j) {
        const auto& frame = values[size_t((played + first + j) % Frames)];
        ASSERT_EQ(samples[j].ecgSample[ECGChannelNames::II],
            static_cast<short>(std::trunc(frame[1] * 1.6125)))
            << "stored sample " << j << ", frame " << played + first + j;
    }
    // The recording's stop reached the device.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !single.isStreaming(); }, 5000));
}

// The manager with only the twelve-channel searcher connects the first device
// it finds over loopback UDP; two seconds of its stream are stored under its
// serial, every sample once and in order.
TEST_F(EndToEndRecordingTest, TwelveChannelDeviceFoundOverUdpRecordsUnderItsSerial)
{
    using namespace twelvechannel;
    LoopbackOnly loopback;
    SerialPortList::ScopedOverride noPorts(QStringList {});
    NetworkInterfaceList::ScopedOverride interfaces({ interfaceOf(QStringLiteral("lo-test"),
        QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.252"),
        QStringLiteral("127.0.0.2")) });
    const quint16 port = freshPort();
    QuonixUdpPeer peer(deviceAddress(), port);
    ASSERT_TRUE(peer.isBound());
    peer.model().setSerial(QStringLiteral("E0000777"));

    QPointer<CompoundDevice> device;
    ASSERT_NO_FATAL_FAILURE(connectTwelveChannelOverUdp(port, nullptr, &device));

    setRecordSettings(1, RecordDurationMode::DurationUnrestricted);
    // The peer streams at four times the device's pace once asked.
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] { peer.tick(1); });
    pace.start(4);
    qint64 first = 0;
    ASSERT_NO_FATAL_FAILURE(monitorThenRecord(100, &first));
    ASSERT_EQ(m_buffer->samplingFrequency(), 500);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_buffer->numECGSamples() >= 1000 || !m_failures.isEmpty(); }, 15000));
    EXPECT_TRUE(m_recorder->stopMonitoring());
    const ECGDocument stored = awaitStoredRecord();
    pace.stop();

    EXPECT_EQ(stored.samplingFrequency(), 500);
    EXPECT_TRUE(stored.deviceRecord().serial().startsWith(QStringLiteral("E0000777")));
    EXPECT_EQ(stored.deviceRecord().serial(), device->deviceSerial());
    const QVector<RecordedSample> samples = stored.sampleArray().samples();
    EXPECT_GE(samples.size(), 1000);
    // What the device measured, from the peer's own signal: neither side of
    // the comparison goes through the workstation's packet reader.
    for (int j = 0; j < samples.size(); ++j) {
        const RecordedSample sent = SimulatedQuonixDevice::streamSample(first + j);
        ASSERT_EQ(samples[j].ecgSample, sent.ecgSample) << "stored sample " << j;
        ASSERT_EQ(samples[j].rheoSample.value(), sent.rheoSample.value()) << "stored sample " << j;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !peer.model().isStreaming(); }, 5000));
}

// The user disconnects the twelve-channel device in the middle of a
// recording: the manager lets it go before the end of sampling reaches the
// recorder, and the recording is still stored under the device that made it,
// in the editor and in its database row.
TEST_F(EndToEndRecordingTest, ARecordingEndedByAUserDisconnectIsStoredUnderItsDevice)
{
    using namespace twelvechannel;
    LoopbackOnly loopback;
    SerialPortList::ScopedOverride noPorts(QStringList {});
    NetworkInterfaceList::ScopedOverride interfaces({ interfaceOf(QStringLiteral("lo-test"),
        QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.252"),
        QStringLiteral("127.0.0.2")) });
    const quint16 port = freshPort();
    QuonixUdpPeer peer(deviceAddress(), port);
    ASSERT_TRUE(peer.isBound());
    peer.model().setSerial(QStringLiteral("E0000778"));
    m_localStorage = std::make_unique<LocalStorageThread>(m_dir.filePath(QStringLiteral("db")));
    ASSERT_TRUE(m_localStorage->open());
    ECGLocalDBStorage* storage = m_localStorage->storage();

    QPointer<CompoundDevice> device;
    ASSERT_NO_FATAL_FAILURE(connectTwelveChannelOverUdp(port, storage, &device));
    const QString name = device->deviceName();
    const QString version = device->deviceVersionString();
    ASSERT_FALSE(name.isEmpty());

    setRecordSettings(1, RecordDurationMode::DurationUnrestricted);
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] { peer.tick(1); });
    pace.start(4);
    qint64 first = 0;
    ASSERT_NO_FATAL_FAILURE(monitorThenRecord(100, &first));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_buffer->numECGSamples() >= 600 || !m_failures.isEmpty(); }, 15000));
    m_devices->disconnectDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_loaded > 0 || !m_failures.isEmpty(); }, 30000));
    pace.stop();
    ASSERT_TRUE(m_failures.isEmpty()) << m_failures.join("; ").toStdString();
    EXPECT_EQ(m_devices->connectedDevice(), nullptr);

    const ECGDocument shown = *m_editor->currentDocument();
    EXPECT_EQ(shown.deviceRecord().serial(), QStringLiteral("E0000778"));
    EXPECT_EQ(shown.deviceRecord().name(), name);
    EXPECT_EQ(shown.deviceRecord().version(), version);
    EXPECT_TRUE(shown.ecgIndex().ecgIdent().startsWith(QStringLiteral("E0000778")))
        << shown.ecgIndex().ecgIdent().toStdString();

    ECGDBSearchCriteria byIdent;
    byIdent.setIdent(shown.ecgIndex().ecgIdent());
    ECGFullSearchCriteria criteria;
    criteria.setECGSearchCriteria(byIdent);
    const StorageOutcome found = outcomeOf(storage->searchAsync(criteria));
    ASSERT_TRUE(found.completed) << found.message.toStdString();
    const QList<ECGDBMetadata> rows = found.data.value<DBListResult<ECGDBMetadata>>().list();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().deviceSerial(), QStringLiteral("E0000778"));
}

// The demo device in the device thread records four RR intervals; the local
// storage in the database thread stores the recording in its database and
// its record tree, the editor loads it, and it is found again by its ident.
TEST_F(EndToEndRecordingTest, DemoRecordingOfFourRRIsStoredLoadedAndFoundAgain)
{
    useDemoRecord();
    m_localStorage = std::make_unique<LocalStorageThread>(m_dir.filePath(QStringLiteral("db")));
    ASSERT_TRUE(m_localStorage->open());
    ECGLocalDBStorage* storage = m_localStorage->storage();

    m_devices->addSearcher(new DemoDeviceSearcher(nullptr, &m_launcher, m_manager.get()));
    startDeviceThread(storage);
    m_devices->connectDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder->canMonitor(); }, 15000));
    const QPointer<CompoundDevice> device = m_devices->connectedDevice();
    auto* demo = qobject_cast<DemoCompoundDevice*>(device.data());
    ASSERT_NE(demo, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_found.isEmpty(); }, 5000));
    // Eight samples every 2 ms instead of every 50 ms.
    QMetaObject::invokeMethod(
        demo, [demo] { demo->setTickInterval(2); }, Qt::BlockingQueuedConnection);

    setRecordSettings(1, RecordDurationMode::Duration4RR);
    qint64 first = 0;
    ASSERT_NO_FATAL_FAILURE(monitorThenRecord(100, &first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_loaded > 0 || !m_failures.isEmpty(); }, 30000));
    ASSERT_TRUE(m_failures.isEmpty()) << m_failures.join("; ").toStdString();
    EXPECT_EQ(m_loaded, 1);
    const ECGDocument shown = *m_editor->currentDocument();
    const ECGIndex index = shown.ecgIndex();
    EXPECT_TRUE(index.ecgIdent().startsWith(device->deviceSerial())) << index.ecgIdent().toStdString();
    EXPECT_EQ(shown.deviceRecord().serial(), device->deviceSerial());
    // Five beats or more, the demo record's 400 samples apart: nothing was
    // lost between them.
    const std::vector<int> beats = shown.constSampleArray().getHWMarkedSamples(ECGGlobalMarks::HWBeat);
    ASSERT_GE(beats.size(), 5U);
    for (size_t k = 1; k < beats.size(); ++k)
        EXPECT_EQ(beats[k] - beats[k - 1], 400) << "beat " << k;

    // Found again by its ident, and loaded from the storage.
    ECGDBSearchCriteria byIdent;
    byIdent.setIdent(index.ecgIdent());
    ECGFullSearchCriteria criteria;
    criteria.setECGSearchCriteria(byIdent);
    const StorageOutcome found = outcomeOf(storage->searchAsync(criteria));
    ASSERT_TRUE(found.completed) << found.message.toStdString();
    const QList<ECGDBMetadata> rows = found.data.value<DBListResult<ECGDBMetadata>>().list();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().index(), index);
    const StorageOutcome loaded = outcomeOf(storage->loadDocumentAsync(rows.first().index()));
    ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
    const ECGDocument stored = loaded.data.value<ECGDocument>();
    // The file keeps every sample's leads, respiration and marks (wire
    // states only as lead-break marks).
    const QVector<RecordedSample> storedSamples = stored.constSampleArray().samples();
    const QVector<RecordedSample> shownSamples = shown.constSampleArray().samples();
    ASSERT_EQ(storedSamples.size(), shownSamples.size());
    for (int i = 0; i < storedSamples.size(); ++i) {
        ASSERT_EQ(storedSamples[i].ecgSample, shownSamples[i].ecgSample) << "sample " << i;
        ASSERT_EQ(storedSamples[i].rheoSample.value(), shownSamples[i].rheoSample.value())
            << "sample " << i;
    }

    // The tree holds its one record file, with the ident and the beats.
    QStringList files;
    QDirIterator tree(m_dir.filePath(QStringLiteral("db/ECGS")), { QStringLiteral("*.iecg") },
        QDir::Files, QDirIterator::Subdirectories);
    while (tree.hasNext())
        files << tree.next();
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    const std::unique_ptr<ECGDocumentContainer> container(
        FSContainerProvider::Instance()->GetDocumentContainer(files.first()));
    ASSERT_NE(container, nullptr);
    const ECGDocument file = container->LoadDocument();
    EXPECT_EQ(file.ecgIndex().ecgIdent(), index.ecgIdent());
    EXPECT_GE(file.constSampleArray().getHWMarkedSamples(ECGGlobalMarks::HWBeat).size(), 5U);
}

// The local storage refuses the recording (the record file cannot be
// written: the disk is full): the recording stays in the editor, unsaved,
// with its samples and the patient typed before it, the box says why, and
// once the disk has room "save" stores it.
TEST_F(EndToEndRecordingTest, ARecordingTheStorageRefusesStaysOpenAndIsStoredByTheNextSave)
{
    useDemoRecord();
    m_localStorage = std::make_unique<LocalStorageThread>(m_dir.filePath(QStringLiteral("db")));
    ASSERT_TRUE(m_localStorage->open());
    ECGLocalDBStorage* storage = m_localStorage->storage();
    m_localStorage->setFileFault([](const char* call) { return qstrcmp(call, "write") == 0 ? ENOSPC : 0; });

    m_devices->addSearcher(new DemoDeviceSearcher(nullptr, &m_launcher, m_manager.get()));
    startDeviceThread(storage);
    m_devices->connectDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_recorder->canMonitor(); }, 15000));
    auto* demo = qobject_cast<DemoCompoundDevice*>(m_devices->connectedDevice());
    ASSERT_NE(demo, nullptr);
    QMetaObject::invokeMethod(
        demo, [demo] { demo->setTickInterval(2); }, Qt::BlockingQueuedConnection);
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Петрова"));
    m_editor->setPatientRecord(patient);

    setRecordSettings(0, RecordDurationMode::Duration3Sec);
    qint64 first = 0;
    ASSERT_NO_FATAL_FAILURE(monitorThenRecord(10, &first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_failures.isEmpty(); }, 30000));
    ASSERT_EQ(m_failures.size(), 1);
    EXPECT_TRUE(m_failures.first().startsWith(QStringLiteral("Запись не сохранена в базе данных: ")))
        << m_failures.first().toStdString();
    EXPECT_TRUE(m_failures.first().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << m_failures.first().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_loaded > 0; }, 5000));
    const int recorded = m_editor->currentDocument()->constSampleArray().numECGSamples();
    EXPECT_GE(recorded, 1500);
    EXPECT_EQ(m_editor->patientRecord().familyName(), QStringLiteral("Петрова"));
    EXPECT_TRUE(m_editor->hasUnsavedChanged());
    EXPECT_TRUE(m_editor->currentDocument()->ecgIndex().isEmpty());

    m_localStorage->setFileFault(nullptr);
    QSignalSpy saved(m_editor.get(), &ECGDocumentEditor::documentSaved);
    m_editor->SaveDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 15000));
    EXPECT_FALSE(m_editor->hasUnsavedChanged());
    const ECGIndex index = m_editor->currentDocument()->ecgIndex();
    ASSERT_FALSE(index.isEmpty());
    const StorageOutcome loaded = outcomeOf(storage->loadDocumentAsync(index));
    ASSERT_TRUE(loaded.completed) << loaded.message.toStdString();
    const ECGDocument stored = loaded.data.value<ECGDocument>();
    EXPECT_EQ(stored.constSampleArray().numECGSamples(), recorded);
    EXPECT_EQ(stored.patientRecord().familyName(), QStringLiteral("Петрова"));
}

} // namespace
