/*
 * Routes the dialog's commands to the search activated last and passes the registered searches'
 * signals on as its own. Until a search is activated, the start and stop calls have nothing to
 * reach. A start that carries a request sets m_searchRequested; the started or finished signal of
 * a registered search clears it and settles m_searchActive.
 */
#include "viewmodels/maindevicesearchvm.h"

#include "devices/advanceddevicesearchoptions.h"
#include "devices/compounddevice.h"
#include "viewmodels/connectionbasedsearchvm.h"

MainDeviceSearchVM::MainDeviceSearchVM(QObject* parent)
    : QObject(parent)
{ }

bool MainDeviceSearchVM::supports(DeviceConnectionType connectionType) const
{
    // value() gives a null pointer for a transport not in the map. A destroyed search reads as
    // null too, so its transport can be registered again.
    return m_searches.value(connectionType) != nullptr;
}

ConnectionBasedSearchVM* MainDeviceSearchVM::connectionSearch(
    DeviceConnectionType connectionType) const
{
    return m_searches.value(connectionType).data();
}

DeviceConnectionType MainDeviceSearchVM::currentConnectionType() const
{
    return m_activeSearch ? m_activeSearch->supportedConnectionType() : DeviceConnectionType::None;
}

bool MainDeviceSearchVM::supportsAdvancedSearch() const
{
    return m_activeSearch && m_activeSearch->supportsAdvancedSearch();
}

void MainDeviceSearchVM::addConnectionSearchVM(ConnectionBasedSearchVM* pVM)
{
    if (!pVM || supports(pVM->supportedConnectionType()))
        return;
    m_searches.insert(pVM->supportedConnectionType(), pVM);
    connect(
        pVM, &FoundDevicesVM::activated, this, [this, pVM] { onConnectionSearchVMActivated(pVM); },
        Qt::DirectConnection);
    connect(
        pVM, &FoundDevicesVM::searchStarted, this,
        [this] {
            m_searchActive = true;
            m_searchRequested = false;
            emit searchStarted();
        },
        Qt::DirectConnection);
    connect(
        pVM, &FoundDevicesVM::searchFinished, this,
        [this] {
            m_searchActive = false;
            m_searchRequested = false;
            emit searchFinished();
        },
        Qt::DirectConnection);
    // Queued, so the request is relayed from the event loop after the emitting call has returned,
    // unlike the direct relays around it.
    connect(pVM, &ConnectionBasedSearchVM::advancedSeachDataRequest, this,
        &MainDeviceSearchVM::advancedSeachDataRequest, Qt::QueuedConnection);
    connect(pVM, &FoundDevicesVM::deviceConnected, this, &MainDeviceSearchVM::connectDevice,
        Qt::DirectConnection);
}

void MainDeviceSearchVM::onConnectionSearchVMActivated(ConnectionBasedSearchVM* pVM)
{
    m_activeSearch = pVM;
    emit activeSearchChanged();
}

void MainDeviceSearchVM::startSearch()
{
    // A new search drops the earlier connect request, even when no search is active to run.
    m_requestedDevice = nullptr;
    if (m_activeSearch) {
        // Set before the call: a search that reports its start directly clears the flag inside
        // startSearch(), and setting it afterwards would leave it true.
        m_searchRequested = true;
        m_activeSearch->startSearch();
    }
}

void MainDeviceSearchVM::startAdvancedSearch()
{
    m_requestedDevice = nullptr;
    // Without options m_searchRequested stays as it is; the overload that takes options sets it.
    if (m_activeSearch && m_activeSearch->supportsAdvancedSearch())
        m_activeSearch->startAdvancedSearch();
}

void MainDeviceSearchVM::startAdvancedSearch(AdvancedDeviceSearchOptions* options)
{
    m_requestedDevice = nullptr;
    if (m_activeSearch && m_activeSearch->supportsAdvancedSearch()) {
        m_searchRequested = true;
        m_activeSearch->startAdvancedSearch(options);
    } else {
        delete options;
    }
}

void MainDeviceSearchVM::stopSearch()
{
    if (m_activeSearch)
        m_activeSearch->stopSearch();
}

void MainDeviceSearchVM::activate()
{
    emit activated();
}

void MainDeviceSearchVM::deactivate()
{
    emit deactivated();
}

void MainDeviceSearchVM::connectDevice(CompoundDevice* pDev)
{
    m_requestedDevice = pDev;
    emit deviceConnectRequested(pDev);
}
