/*
 * Runs the transport scanners one at a time from a queue. Each startSearch overload stores in
 * m_launcher how a scanner is to be started, queues the scanners that fit and launches the first.
 * A scanner's scanningFinished then launches the next, until the empty queue yields
 * searchFinished. A scanner that does not report scanningFinished therefore holds up those queued
 * behind it.
 */
#include "devices/packet/vrastdevicesearcher.h"

#include "devices/abstractdevicescanner.h"
#include "devices/compounddevice.h"
#include "devices/packet/devicepacketmetatypes.h"
#include "devices/packet/dravelblescanner.h"
#include "devices/packet/draveluartscanner.h"
#include "devices/packet/draveludpscanner.h"
#include "devices/packet/vrastdummyscanner.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>

VrastDeviceSearcher::VrastDeviceSearcher(QObject* parent, UserSettingsManager* settings)
    : AbstractDeviceSearcher(parent)
{
    // Queued connections, such as addScanner makes, need argument types that Qt's meta-object
    // system knows, so registration comes before the first scanner.
    registerDevicePacketMetaTypes();
    addScanner(new VrastDummyScanner(this));
    auto* uart = new DravelUARTScanner(this);
    uart->setUserSettingsManager(settings);
    addScanner(uart);
    auto* udp = new DravelUDPScanner(this);
    udp->setUserSettingsManager(settings);
    addScanner(udp);
    auto* ble = new DravelBLEScanner(this);
    ble->setUserSettingsManager(settings);
    addScanner(ble);
}

bool VrastDeviceSearcher::supports(DeviceConnectionType connectionType)
{
    for (AbstractDeviceScanner* scanner : qAsConst(m_scanners)) {
        if (scanner->supports(connectionType)) {
            return true;
        }
    }
    return false;
}

bool VrastDeviceSearcher::hasAdvancedSearch(DeviceConnectionType connectionType)
{
    return hasConnectionFlag(connectionType, DeviceConnectionType::LAN);
}

bool VrastDeviceSearcher::searchInProgress() const
{
    return AbstractDeviceSearcher::searchInProgress();
}

void VrastDeviceSearcher::startSearch()
{
    AbstractDeviceSearcher::startSearch();
    // Must be set before launchNextScanner, which uses it now and again from onScannerComplete for
    // each later scanner.
    m_launcher = [](AbstractDeviceScanner* scanner) { scanner->scanDevices(); };
    for (AbstractDeviceScanner* scanner : qAsConst(m_scanners)) {
        enqueueScanner(scanner);
    }
    launchNextScanner();
}

void VrastDeviceSearcher::startSearch(DeviceConnectionType supportedFlags)
{
    AbstractDeviceSearcher::startSearch(supportedFlags);
    m_launcher = [supportedFlags](AbstractDeviceScanner* scanner) {
        scanner->scanDevices(supportedFlags);
    };
    for (AbstractDeviceScanner* scanner : qAsConst(m_scanners)) {
        if (scanner->supports(supportedFlags)) {
            enqueueScanner(scanner);
        }
    }
    // When no scanner fits the flags the queue is empty, and searchFinished is emitted from within
    // this call.
    launchNextScanner();
}

void VrastDeviceSearcher::startSearch(AdvancedDeviceSearchOptions* options)
{
    AbstractDeviceSearcher::startSearch(options);
    // The lambda keeps the pointer, not a copy, so the options must stay alive until the last
    // queued scanner has been launched.
    m_launcher = [options](AbstractDeviceScanner* scanner) { scanner->scanDevices(options); };
    for (AbstractDeviceScanner* scanner : qAsConst(m_scanners)) {
        if (scanner->supports(options)) {
            enqueueScanner(scanner);
        }
    }
    launchNextScanner();
}

void VrastDeviceSearcher::stopSearch()
{
    // Emptied first, so that a scanningFinished from the stopped scanner starts no other one. It
    // still makes launchNextScanner emit searchFinished, after the stop.
    m_queue.clear();
    if (m_currentScanner) {
        // Queued, so stopScan runs from the event loop of the scanner's own thread.
        QMetaObject::invokeMethod(m_currentScanner, "stopScan", Qt::QueuedConnection);
        m_currentScanner = nullptr;
    }
    emit stopRequested();
    AbstractDeviceSearcher::stopSearch();
}

void VrastDeviceSearcher::addScanner(AbstractDeviceScanner* pScanner)
{
    // Queued, so a scanner that finishes inside scanDevices returns from it before the next one is
    // launched.
    connect(pScanner, &AbstractDeviceScanner::scanningStarted, this,
        &VrastDeviceSearcher::onScannerStart, Qt::QueuedConnection);
    connect(pScanner, &AbstractDeviceScanner::scanningFinished, this,
        &VrastDeviceSearcher::onScannerComplete, Qt::QueuedConnection);
    connect(pScanner, &AbstractDeviceScanner::scanningStopped, this,
        &VrastDeviceSearcher::onScannerStopped, Qt::QueuedConnection);
    connect(pScanner, &AbstractDeviceScanner::deviceFound, this,
        &VrastDeviceSearcher::onDeviceFound, Qt::QueuedConnection);
    // No receiver is given because the lambda uses nothing of the searcher: child scanners are
    // deleted in the QObject destructor, when this class's part is already gone.
    connect(pScanner, &QObject::destroyed, [] { qDebug() << "VrastDevice scanner is destroyed"; });
    m_scanners.append(pScanner);
}

void VrastDeviceSearcher::enqueueScanner(AbstractDeviceScanner* pScanner)
{
    m_queue.append(pScanner);
}

void VrastDeviceSearcher::launchNextScanner()
{
    // Cleared first, so that after the last scanner stopSearch finds none to stop.
    m_currentScanner = nullptr;
    if (m_queue.isEmpty()) {
        emit searchFinished();
        return;
    }
    m_currentScanner = m_queue.takeFirst();
    m_launcher(m_currentScanner);
}

void VrastDeviceSearcher::onScannerStart() { }

void VrastDeviceSearcher::onScannerComplete()
{
    launchNextScanner();
}

void VrastDeviceSearcher::onScannerStopped() { }

void VrastDeviceSearcher::onDeviceFound(CompoundDevice* pDev)
{
    emit deviceFound(pDev);
}
