/*
 * Runs every search as a small state machine in the manager's own thread, with public slots that
 * only queue work for it. An accepted start claims the search, fills the queue and launches the
 * first searcher; each searcher's searchFinished then launches the next, until the queue is empty
 * or a stop was requested. Devices are hooked before they are announced, so their own signals
 * decide which one is held from then on. Connecting without a given device is built on top of
 * this, as a search that is stopped by its first find.
 */
#include "devices/defaultdevicemanager.h"

#include "devices/abstractdevicesearcher.h"
#include "devices/advanceddevicesearchoptions.h"
#include "devices/devicelog.h"
#include "devices/devicemetatypes.h"

#include <QDebug>
#include <QMetaObject>

#include <memory>

namespace {

void logLine(const QString& text)
{
    qDebug().noquote().nospace() << text;
}

// The text has to bring its own trailing space, because the thread id is appended directly. A
// search start logs through this twice, in the caller's thread and then in the manager's, so the
// pair of lines shows the hop.
void logWithThread(const char* text)
{
    logLine(QLatin1String(text) + currentThreadIdText() + QLatin1Char('\n'));
}

} // namespace

DefaultDeviceManager::DefaultDeviceManager(QObject* parent)
    : QObject(parent)
{
    // Searchers are started by name with these types.
    registerDeviceMetaTypes();
    logWithThread("manager has been created in ");
}

DefaultDeviceManager::~DefaultDeviceManager()
{
    // Non-null only while an advanced search is under way, because launchNextSearcher() clears it
    // at the end.
    delete m_advancedOptions;
}

DefaultDeviceManager* DefaultDeviceManager::instance()
{
    static DefaultDeviceManager* manager = new DefaultDeviceManager;
    return manager;
}

// A device becomes held before it has opened, so its own connected() has the last word. A held
// device that was deleted reads as null and counts as not connected.
bool DefaultDeviceManager::isDeviceConnected() const
{
    const QPointer<CompoundDevice> device = m_connectedDevice.get();
    return device && device->connected();
}

CompoundDevice* DefaultDeviceManager::connectedDevice() const
{
    return m_connectedDevice.get().data();
}

QList<AbstractDeviceSearcher*> DefaultDeviceManager::searchers() const
{
    return m_searchers.get();
}

bool DefaultDeviceManager::supports(DeviceConnectionType connectionType) const
{
    for (AbstractDeviceSearcher* searcher : searchers()) {
        if (searcher->supports(connectionType))
            return true;
    }
    return false;
}

bool DefaultDeviceManager::supportsAdvancedSearch(DeviceConnectionType connectionType) const
{
    for (AbstractDeviceSearcher* searcher : searchers()) {
        if (searcher->hasAdvancedSearch(connectionType))
            return true;
    }
    return false;
}

void DefaultDeviceManager::addSearcher(AbstractDeviceSearcher* pSearcher)
{
    if (!pSearcher)
        return;
    // As a child, the searcher moves along when the manager changes threads and is deleted with
    // it. Qt needs both objects to be in the same thread here.
    pSearcher->setParent(this);
    // Queued delivery keeps the order of emission: a device reported before searchFinished is
    // handled before the next searcher is launched.
    connect(pSearcher, &AbstractDeviceSearcher::deviceFound, this,
        &DefaultDeviceManager::onSearcherDeviceFound, Qt::QueuedConnection);
    connect(pSearcher, &AbstractDeviceSearcher::searchFinished, this,
        [this, pSearcher] { onSearcherSearchComplete(pSearcher); }, Qt::QueuedConnection);
    // A stop that came while this searcher's start was still queued found
    // nothing running to stop: the searcher is stopped once it has started.
    connect(pSearcher, &AbstractDeviceSearcher::searchStarted, this,
        [this, pSearcher] {
            if (m_searching && m_stopRequested && pSearcher->searchInProgress())
                pSearcher->stopSearch();
        },
        Qt::QueuedConnection);
    m_searchers.modify([&](QList<AbstractDeviceSearcher*>& list) { list.append(pSearcher); });
}

void DefaultDeviceManager::startSearch()
{
    logWithThread("default device manager started ordinary search in ");
    QMetaObject::invokeMethod(this, [this] { doStartSearch(); }, Qt::QueuedConnection);
}

void DefaultDeviceManager::startSearch(DeviceConnectionType supportedTypeFlags)
{
    logWithThread("default device manager started connection-specific search in ");
    QMetaObject::invokeMethod(
        this, [this, supportedTypeFlags] { doStartSearch(supportedTypeFlags); },
        Qt::QueuedConnection);
}

void DefaultDeviceManager::startSearch(AdvancedDeviceSearchOptions* options)
{
    logWithThread("default device manager started advanced search in ");
    QMetaObject::invokeMethod(
        this, [this, options] { doStartSearch(options); }, Qt::QueuedConnection);
}

void DefaultDeviceManager::stopSearch()
{
    // Queued behind starts already posted, so a start and a stop made in a row from one thread are
    // carried out in that order.
    QMetaObject::invokeMethod(this, [this] { doStopSearch(); }, Qt::QueuedConnection);
}

void DefaultDeviceManager::connectDevice()
{
    logWithThread("connectDevice firstdev: ");
    QMetaObject::invokeMethod(this, [this] { doConnectDevice(); }, Qt::QueuedConnection);
}

void DefaultDeviceManager::connectDevice(CompoundDevice* pDev)
{
    logWithThread("connectDevice specific: ");
    // The device may be deleted before the queued call runs. The QPointer then reads null and
    // nothing happens; a null argument ends the same way, and the held device stays connected.
    const QPointer<CompoundDevice> device(pDev);
    QMetaObject::invokeMethod(
        this,
        [this, device] {
            if (device)
                doConnectDevice(device);
        },
        Qt::QueuedConnection);
}

void DefaultDeviceManager::disconnectDevice()
{
    logWithThread("disconnectDevice: ");
    QMetaObject::invokeMethod(this, [this] { doDisconnectDevice(); }, Qt::QueuedConnection);
}

// Claims the single search slot and keeps the starter for all launches of this search. It has to
// succeed before m_queue is filled, or a refused start would add searchers to the running search.
bool DefaultDeviceManager::beginSearch(const Starter& starter)
{
    if (m_searching) {
        logLine(QStringLiteral("a search is already running, the new one is ignored\n"));
        return false;
    }
    m_searching = true;
    m_starter = starter;
    return true;
}

void DefaultDeviceManager::doStartSearch()
{
    logWithThread("default device manager started ordinary search in ");
    const bool began = beginSearch([](AbstractDeviceSearcher* searcher) {
        // Queued by slot name, so the searcher begins in its own thread; the arguments passed here
        // pick the startSearch overload.
        QMetaObject::invokeMethod(searcher, "startSearch", Qt::QueuedConnection);
    });
    if (!began)
        return;
    m_stopRequested = false;
    // Emitted before the launch, because with an empty queue launchNextSearcher() emits
    // searchComplete() within the same call.
    emit searchStarted();
    m_queue.append(searchers());
    launchNextSearcher();
}

void DefaultDeviceManager::doStartSearch(DeviceConnectionType supportedTypeFlags)
{
    logWithThread("default device manager started connection-specific search in ");
    const bool began = beginSearch([supportedTypeFlags](AbstractDeviceSearcher* searcher) {
        QMetaObject::invokeMethod(searcher, "startSearch", Qt::QueuedConnection,
            Q_ARG(DeviceConnectionType, supportedTypeFlags));
    });
    if (!began)
        return;
    emit searchStarted();
    for (AbstractDeviceSearcher* searcher : searchers()) {
        if (searcher->supports(supportedTypeFlags))
            m_queue.append(searcher);
    }
    launchNextSearcher();
}

void DefaultDeviceManager::doStartSearch(AdvancedDeviceSearchOptions* options)
{
    logWithThread("default device manager started advanced search in ");
    // Owns the options until the start is accepted, so a refused start frees them on return. The
    // starter only borrows the raw pointer, which must stay valid until the last searcher has
    // finished.
    std::unique_ptr<AdvancedDeviceSearchOptions> owned(options);
    const bool began = beginSearch([options](AbstractDeviceSearcher* searcher) {
        QMetaObject::invokeMethod(searcher, "startSearch", Qt::QueuedConnection,
            Q_ARG(AdvancedDeviceSearchOptions*, options));
    });
    if (!began)
        return;
    delete m_advancedOptions;
    m_advancedOptions = owned.release();
    emit searchStarted();
    // Null options count as type None, so only searchers that report an advanced search for None
    // are queued.
    const DeviceConnectionType type = m_advancedOptions
        ? m_advancedOptions->supportedConnectionType()
        : DeviceConnectionType::None;
    for (AbstractDeviceSearcher* searcher : searchers()) {
        if (searcher->hasAdvancedSearch(type))
            m_queue.append(searcher);
    }
    launchNextSearcher();
}

// Either starts one searcher or ends the search. With A, B and C registered and a stop during A,
// A's searchFinished leads here with B and C waiting: both are dropped. A launched searcher must
// report searchFinished, or m_searching stays true and later starts are ignored.
void DefaultDeviceManager::launchNextSearcher()
{
    if (m_queue.isEmpty() || m_stopRequested) {
        // A receiver of searchComplete() that starts a new search only queues it, so the resets
        // below are done before that search fills the queue or stores its options.
        m_searching = false;
        emit searchComplete();
        logLine(QStringLiteral("search is complete\n"));
        delete m_advancedOptions;
        m_advancedOptions = nullptr;
        m_stopRequested = false;
        m_queue.clear();
        return;
    }
    AbstractDeviceSearcher* searcher = m_queue.takeFirst();
    if (m_starter)
        m_starter(searcher);
}

// Asks each busy searcher to stop but does not end the search itself; that happens when the
// searcher's searchFinished reaches launchNextSearcher().
void DefaultDeviceManager::doStopSearch()
{
    for (AbstractDeviceSearcher* searcher : searchers()) {
        if (searcher->searchInProgress())
            searcher->stopSearch();
    }
    // Only a running search can be stopped; a stop between searches must not
    // empty the next one.
    if (m_searching)
        m_stopRequested = true;
}

void DefaultDeviceManager::onSearcherSearchComplete(AbstractDeviceSearcher*)
{
    launchNextSearcher();
}

void DefaultDeviceManager::onSearcherDeviceFound(CompoundDevice* pDevice)
{
    if (!pDevice)
        return;
    // Hooked before the signal, so a receiver that opens the device at once still has its
    // connection noticed.
    hookDevice(pDevice);
    emit deviceFound(pDevice);
}

void DefaultDeviceManager::hookDevice(CompoundDevice* device)
{
    // A device can arrive here from several searches and again from doConnectDevice(); the unique
    // connection keeps one announcement per event.
    connect(device, &CompoundDevice::deviceConnected, this,
        &DefaultDeviceManager::onDeviceConnected, Qt::UniqueConnection);
}

void DefaultDeviceManager::holdDevice(CompoundDevice* device)
{
    m_connectedDevice.set(device);
    // Hooked again each time the device becomes held, so that each of its
    // disconnections is heard.
    connect(device, &CompoundDevice::deviceDisconnected, this,
        &DefaultDeviceManager::onDeviceDisconnected, Qt::UniqueConnection);
}

// Depends on sender(), so it works only when invoked by a device's signal. A hooked device opened
// by other means also becomes the held one, and the previous one is not closed here.
void DefaultDeviceManager::onDeviceConnected()
{
    auto* device = qobject_cast<CompoundDevice*>(sender());
    if (!device)
        return;
    holdDevice(device);
    emit deviceConnected(device);
    emit connectionStateChanged();
}

void DefaultDeviceManager::onDeviceDisconnected()
{
    auto* device = qobject_cast<CompoundDevice*>(sender());
    if (!device)
        return;
    // Unhooked until the device is held again, so a repeated signal from a device already gone is
    // not announced twice.
    disconnect(device, &CompoundDevice::deviceDisconnected, this,
        &DefaultDeviceManager::onDeviceDisconnected);
    // A device replaced by another one before it went away leaves the new
    // one held.
    if (m_connectedDevice.get() == device)
        m_connectedDevice.set(nullptr);
    emit deviceDisconnected(device);
    emit connectionStateChanged();
}

// Needs a non-null device, which connectDevice() checks. When the held device itself is
// reconnected and its close and open are queued, the close clears the hold and the later
// deviceConnected restores it through onDeviceConnected().
void DefaultDeviceManager::doConnectDevice(CompoundDevice* pDev)
{
    doDisconnectDevice();
    hookDevice(pDev);
    holdDevice(pDev);
    pDev->openDevice();
}

// Only asks for the close; the hold is cleared in onDeviceDisconnected() once the device reports
// it.
void DefaultDeviceManager::doDisconnectDevice()
{
    const QPointer<CompoundDevice> device = m_connectedDevice.get();
    if (device && device->connected())
        device->closeDevice();
}

// Listens to the manager's own search signals for the length of one search. If a search is already
// running, the start below is ignored and the handlers follow the running one, whatever its kind.
void DefaultDeviceManager::doConnectDevice()
{
    logWithThread("doConnectDevice: ");
    auto* context = new QObject(this);

    // The handlers run once: a stop can bring a further searchComplete()
    // before the context is deleted.
    struct Hooks
    {
        QPointer<CompoundDevice> device;
        QMetaObject::Connection started;
        QMetaObject::Connection found;
        QMetaObject::Connection complete;
    };
    auto hooks = std::make_shared<Hooks>();

    hooks->started = connect(this, &DefaultDeviceManager::searchStarted, context,
        [] { logLine(QStringLiteral("search first device started\n")); });
    hooks->found = connect(this, &DefaultDeviceManager::deviceFound, context,
        [this, hooks, context](CompoundDevice* device) {
            // Later finds overwrite earlier ones: if the running searcher reports X and then Y
            // before it stops, Y is connected.
            hooks->device = device;
            context->setProperty("device", QVariant::fromValue(device));
            stopSearch();
        });
    hooks->complete = connect(this, &DefaultDeviceManager::searchComplete, context,
        [this, hooks, context] {
            disconnect(hooks->started);
            disconnect(hooks->found);
            disconnect(hooks->complete);
            logLine(QStringLiteral("device search complete\n"));
            // Null when nothing was found, or when the device was deleted before the search ended.
            if (hooks->device) {
                logLine(QStringLiteral("a device has been found, connecting...\n"));
                connectDevice(hooks->device.data());
            }
            context->deleteLater();
        });

    // Only queued here, so the search begins after all three handlers are in place.
    startSearch();
}
