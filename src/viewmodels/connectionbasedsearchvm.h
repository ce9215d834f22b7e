#pragma once

#include "devices/deviceconnectiontype.h"
#include "viewmodels/founddevicesvm.h"

#include <QMetaObject>
#include <QPointer>

class AdvancedDeviceSearchOptions;
class DefaultDeviceManager;

// The search of one transport through the device manager, keeping the found
// devices of exactly that transport. Every search of the manager, whoever
// started it, is relayed as searchStarted() and searchFinished(). The creator
// sets the manager and the transport before any other use. GUI thread; the
// manager's signals arrive queued from the device thread.
class ConnectionBasedSearchVM : public FoundDevicesVM
{
    Q_OBJECT
public:
    explicit ConnectionBasedSearchVM(QObject* parent = nullptr);

    DeviceConnectionType supportedConnectionType() const { return m_type; }
    bool supportsAdvancedSearch() const;

signals:
    // Asks the dialog for the options of an advanced search.
    void advancedSeachDataRequest();

public slots:
    void setDeviceManager(DefaultDeviceManager* pManager);
    void setSupportedType(DeviceConnectionType connectionType);
    void startSearch();
    void startAdvancedSearch();
    // Hands the options to the manager, which deletes them; without a
    // manager they are deleted here.
    void startAdvancedSearch(AdvancedDeviceSearchOptions* options);
    void stopSearch();

private slots:
    void onDeviceFound(CompoundDevice* pDev);

private:
    QPointer<DefaultDeviceManager> m_manager;
    DeviceConnectionType m_type = DeviceConnectionType::None;
    QMetaObject::Connection m_startedConnection;
    QMetaObject::Connection m_completeConnection;
    QMetaObject::Connection m_foundConnection;
};
