/*
 * Passes search requests for one transport to the device manager and collects the matching devices
 * it announces. The manager and the transport steer both directions: they choose what is searched
 * and which announcements are kept.
 */
#include "viewmodels/connectionbasedsearchvm.h"

#include "devices/advanceddevicesearchoptions.h"
#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "devices/devicemetatypes.h"

ConnectionBasedSearchVM::ConnectionBasedSearchVM(QObject* parent)
    : FoundDevicesVM(parent)
{ }

bool ConnectionBasedSearchVM::supportsAdvancedSearch() const
{
    // The manager's signals reach this view model queued.
    registerDeviceMetaTypes();
    return m_manager && m_manager->supportsAdvancedSearch(m_type);
}

void ConnectionBasedSearchVM::setDeviceManager(DefaultDeviceManager* pManager)
{
    // The old manager's handles are broken first, otherwise both managers would feed this list. On
    // the first call the handles are empty and disconnecting them does nothing.
    disconnect(m_startedConnection);
    disconnect(m_completeConnection);
    disconnect(m_foundConnection);
    m_manager = pManager;
    if (!pManager)
        return;
    m_startedConnection = connect(pManager, &DefaultDeviceManager::searchStarted, this,
        &ConnectionBasedSearchVM::searchStarted);
    m_completeConnection = connect(pManager, &DefaultDeviceManager::searchComplete, this,
        &ConnectionBasedSearchVM::searchFinished);
    m_foundConnection = connect(pManager, &DefaultDeviceManager::deviceFound, this,
        &ConnectionBasedSearchVM::onDeviceFound);
}

void ConnectionBasedSearchVM::setSupportedType(DeviceConnectionType connectionType)
{
    // Applies to later searches and announcements; devices already listed are not filtered again.
    m_type = connectionType;
}

void ConnectionBasedSearchVM::onDeviceFound(CompoundDevice* pDev)
{
    const QPointer<CompoundDevice> device(pDev);
    if (device && device->connectionType() == m_type)
        addDevice(device.data());
}

void ConnectionBasedSearchVM::startSearch()
{
    // Results of the previous search go first, even when there is no manager to start a new one.
    clear();
    if (m_manager)
        m_manager->startSearch(m_type);
}

void ConnectionBasedSearchVM::startAdvancedSearch()
{
    // No search starts here: it begins when the overload with options is called.
    emit advancedSeachDataRequest();
}

void ConnectionBasedSearchVM::startAdvancedSearch(AdvancedDeviceSearchOptions* options)
{
    clear();
    if (m_manager)
        m_manager->startSearch(options);
    else
        delete options;
}

void ConnectionBasedSearchVM::stopSearch()
{
    if (m_manager)
        m_manager->stopSearch();
}
