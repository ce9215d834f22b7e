/*
 * Runs the scanners one at a time. A start fills m_queue and stores in m_startCall how a scanner
 * is to be launched; startNextScanner() takes the head of the queue and launches it, and that
 * scanner's scanningFinished() calls for the next. An empty queue or a stop request ends the run
 * with searchFinished(). Launches and scanner signals are queued, so they run from an event loop
 * and not inside the call that caused them.
 */
#include "devices/legacydevicesearcher.h"

#include "devices/abstractdevicescanner.h"
#include "devices/compounddevice.h"
#include "devices/devicemetatypes.h"
#include "devices/paskuartscanner.h"
#include "devices/zelkuartecgscanner.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>

LegacyDeviceSearcher::LegacyDeviceSearcher(QObject* parent)
    : AbstractDeviceSearcher(parent)
{
    // Comes before the scanners are connected: a queued deviceFound() copies its CompoundDevice
    // pointer into an event, for which Qt must know the type.
    registerDeviceMetaTypes();
    addScanner(new ZelkUARTECGScanner(this));
    addScanner(new PaskUARTScanner(this));
}

bool LegacyDeviceSearcher::supports(DeviceConnectionType type)
{
    for (AbstractDeviceScanner* scanner : m_scanners) {
        if (scanner->supports(type))
            return true;
    }
    return false;
}

bool LegacyDeviceSearcher::hasAdvancedSearch(DeviceConnectionType)
{
    return false;
}

bool LegacyDeviceSearcher::searchInProgress() const
{
    return AbstractDeviceSearcher::searchInProgress();
}

void LegacyDeviceSearcher::addScanner(AbstractDeviceScanner* pScanner)
{
    connect(pScanner, &AbstractDeviceScanner::scanningStarted, this,
        &LegacyDeviceSearcher::onScannerStart, Qt::QueuedConnection);
    connect(pScanner, &AbstractDeviceScanner::scanningFinished, this,
        &LegacyDeviceSearcher::onScannerComplete, Qt::QueuedConnection);
    connect(pScanner, &AbstractDeviceScanner::scanningStopped, this,
        &LegacyDeviceSearcher::onScannerStopped, Qt::QueuedConnection);
    connect(pScanner, &AbstractDeviceScanner::deviceFound, this,
        &LegacyDeviceSearcher::onDeviceFound, Qt::QueuedConnection);
    m_scanners.append(pScanner);
}

void LegacyDeviceSearcher::enqueueScanner(AbstractDeviceScanner* pScanner)
{
    // A start refills m_queue, so a scanner added here takes part only in the search now running.
    // Its end is noticed only if addScanner() has connected it.
    m_queue.append(pScanner);
}

bool LegacyDeviceSearcher::refuseWhileSearching()
{
    // Two runs would probe the same ports at once through the same scanners.
    if (!m_searching)
        return false;
    qDebug().noquote().nospace() << "legacy device search already running, start ignored\n";
    return true;
}

void LegacyDeviceSearcher::startSearch()
{
    if (refuseWhileSearching())
        return;
    m_stopRequested = false;
    m_searching = true;
    AbstractDeviceSearcher::startSearch();
    m_startCall = [](AbstractDeviceScanner* scanner) {
        QMetaObject::invokeMethod(scanner, [scanner] { scanner->scanDevices(); }, Qt::QueuedConnection);
    };
    // A copy, since startNextScanner() empties the queue while m_scanners must last for the next
    // search.
    m_queue = m_scanners;
    startNextScanner();
}

void LegacyDeviceSearcher::startSearch(DeviceConnectionType supportedFlags)
{
    if (refuseWhileSearching())
        return;
    m_stopRequested = false;
    AbstractDeviceSearcher::startSearch(supportedFlags);
    if ((static_cast<int>(supportedFlags) & static_cast<int>(DeviceConnectionType::UART)) == 0) {
        // m_searching is not set yet, so this early end does not block the next start.
        AbstractDeviceSearcher::stopSearch();
        return;
    }
    m_searching = true;
    qDebug().noquote().nospace() << "starting connection-specific search in "
                                 << reinterpret_cast<quintptr>(QThread::currentThreadId());
    m_startCall = [supportedFlags](AbstractDeviceScanner* scanner) {
        QMetaObject::invokeMethod(
            scanner, [scanner, supportedFlags] { scanner->scanDevices(supportedFlags); },
            Qt::QueuedConnection);
    };
    m_queue.clear();
    for (AbstractDeviceScanner* scanner : m_scanners) {
        if (scanner->supports(supportedFlags))
            m_queue.append(scanner);
    }
    // If no scanner fits, the queue is empty and searchFinished() is emitted from within this
    // call.
    startNextScanner();
}

void LegacyDeviceSearcher::startSearch(AdvancedDeviceSearchOptions* options)
{
    if (refuseWhileSearching())
        return;
    m_searching = true;
    AbstractDeviceSearcher::startSearch(options);
    // The pointer is kept and used again at each launch from the event loop, so the options must
    // outlive the whole search.
    m_startCall = [options](AbstractDeviceScanner* scanner) {
        QMetaObject::invokeMethod(
            scanner, [scanner, options] { scanner->scanDevices(options); }, Qt::QueuedConnection);
    };
    m_queue.clear();
    for (AbstractDeviceScanner* scanner : m_scanners) {
        if (scanner->supports(options))
            m_queue.append(scanner);
    }
    startNextScanner();
}

void LegacyDeviceSearcher::stopSearch()
{
    // Read when the running scanner completes; searchFinished() comes then, not from this call.
    m_stopRequested = true;
}

void LegacyDeviceSearcher::startNextScanner()
{
    m_current = nullptr;
    if (m_queue.isEmpty() || m_stopRequested) {
        m_queue.clear();
        // Cleared before the signal, so a slot that runs at once can start a new search without
        // being refused.
        m_searching = false;
        emit searchFinished();
        return;
    }
    m_current = m_queue.takeFirst();
    m_startCall(m_current);
}

void LegacyDeviceSearcher::onScannerStart() { }

void LegacyDeviceSearcher::onScannerStopped() { }

// A finish that comes from another scanner or outside a run must not advance the queue, or the
// next scanner would start beside one still probing.
void LegacyDeviceSearcher::onScannerComplete()
{
    // Only the scanner this search started moves it on.
    if (!m_searching || sender() != m_current)
        return;
    startNextScanner();
}

void LegacyDeviceSearcher::onDeviceFound(CompoundDevice* pDev)
{
    emit deviceFound(pDev);
}

void LegacyDeviceSearcher::launchNextScanner()
{
    startNextScanner();
}

void LegacyDeviceSearcher::onSearchComplete(QThread* pSearchThread, AbstractDeviceScanner*)
{
    qDebug().noquote().nospace() << "legacy device searcher complete\n";
    if (m_scanners.isEmpty()) {
        if (pSearchThread != nullptr)
            pSearchThread->quit();
        return;
    }
    startNextScanner();
}

void LegacyDeviceSearcher::onThreadFinished()
{
    qDebug().noquote().nospace() << "ERROR! no running thread!\n";
}

void LegacyDeviceSearcher::cleanupScanners() { }
