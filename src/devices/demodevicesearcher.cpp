/*
 * Answers a device search with a device built from a record in the program's own resources.
 * Starting a plain or serial search tells the base class that it has begun and queues the load,
 * which so runs in a later pass of the event loop of the searcher's thread. A successful load ends
 * in deviceFound; success and failure alike finish with the base class's stopSearch().
 */
#include "devices/demodevicesearcher.h"

#include "devices/democompounddevice.h"
#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"

#include <QDebug>
#include <QMetaObject>

#include <exception>
#include <memory>

// The demo record lives in the resource library; a static library's
// resources are registered only when asked for (registering twice is
// harmless). Outside any namespace, as the macro's declaration needs.
static void initDemoRecordResource()
{
    Q_INIT_RESOURCE(demorecord);
}

DemoDeviceSearcher::DemoDeviceSearcher(
    QObject* parent, PrivilegedProcessLauncher* launcher, UserSettingsManager* settings)
    : AbstractDeviceSearcher(parent)
    , m_launcher(launcher)
    , m_settings(settings)
{
    initDemoRecordResource();
}

QString DemoDeviceSearcher::demoRecordPath()
{
    return QStringLiteral(":/files/demo/checker9.iecg");
}

bool DemoDeviceSearcher::supports(DeviceConnectionType connectionType)
{
    return hasConnectionFlag(connectionType, DeviceConnectionType::UART);
}

bool DemoDeviceSearcher::hasAdvancedSearch(DeviceConnectionType)
{
    return false;
}

void DemoDeviceSearcher::startSearch()
{
    AbstractDeviceSearcher::startSearch();
    QMetaObject::invokeMethod(this, &DemoDeviceSearcher::doStartSearch, Qt::QueuedConnection);
}

void DemoDeviceSearcher::startSearch(DeviceConnectionType supportedFlags)
{
    AbstractDeviceSearcher::startSearch(supportedFlags);
    // Tested by bit: UART and LAN together are 1 | 2 = 3, and 3 & 1 is not zero, so the search
    // goes on; LAN alone gives 2 & 1 = 0 and the search ends here without a device.
    if (!hasConnectionFlag(supportedFlags, DeviceConnectionType::UART)) {
        AbstractDeviceSearcher::stopSearch();
        return;
    }
    QMetaObject::invokeMethod(this, &DemoDeviceSearcher::doStartSearch, Qt::QueuedConnection);
}

void DemoDeviceSearcher::startSearch(AdvancedDeviceSearchOptions* options)
{
    AbstractDeviceSearcher::startSearch(options);
    AbstractDeviceSearcher::stopSearch();
}

void DemoDeviceSearcher::stopSearch()
{
    // Queued like the start, so calls from one thread take effect in order: a stop right after a
    // start runs once the load has finished.
    QMetaObject::invokeMethod(this, &DemoDeviceSearcher::doStopSearch, Qt::QueuedConnection);
}

void DemoDeviceSearcher::doStopSearch()
{
    AbstractDeviceSearcher::stopSearch();
}

void DemoDeviceSearcher::doStartSearch()
{
    std::unique_ptr<ECGDocumentContainer> container(
        FSContainerProvider::Instance()->GetDocumentContainer(demoRecordPath()));
    if (!container) {
        AbstractDeviceSearcher::stopSearch();
        return;
    }
    ECGDocument document;
    try {
        document = container->LoadDocument();
    } catch (const std::exception& failure) {
        qDebug().noquote().nospace()
            << "the demo record cannot be loaded: " << failure.what() << "\n";
        AbstractDeviceSearcher::stopSearch();
        return;
    }
    auto* device = new DemoCompoundDevice(document, nullptr, m_launcher, m_settings);
    emit deviceFound(device);
    // Ended after deviceFound, so a directly connected listener has the device before the search
    // is over.
    AbstractDeviceSearcher::stopSearch();
}
