#pragma once

#include "devices/compounddevice.h"
#include "devices/deviceconnectiontype.h"

#include <QMap>
#include <QObject>
#include <QPointer>

class AdvancedDeviceSearchOptions;
class ConnectionBasedSearchVM;

// The device search dialog's view model: one registered search per
// transport, the active one (the one activated last), whether a search runs,
// and the device the user asked to connect. It relays the searches' start,
// end, option and connect signals. Every registered search relays every
// search of the manager, so one search is announced once per registered
// search. GUI thread only.
class MainDeviceSearchVM : public QObject
{
    Q_OBJECT
public:
    explicit MainDeviceSearchVM(QObject* parent = nullptr);

    bool supports(DeviceConnectionType connectionType) const;
    ConnectionBasedSearchVM* connectionSearch(DeviceConnectionType connectionType) const;
    // The active search's transport, None without one.
    DeviceConnectionType currentConnectionType() const;
    bool searchActive() const { return m_searchActive; }
    // A search was asked for and the device thread has not yet told whether
    // it started (or ended).
    bool searchRequested() const { return m_searchRequested; }
    bool supportsAdvancedSearch() const;
    // The device of the last connect request while it exists, else null.
    CompoundDevice* requestedDevice() const { return m_requestedDevice.data(); }

signals:
    void activated();
    void deactivated();
    void activeSearchChanged();
    void advancedSeachDataRequest();
    void searchStarted();
    void searchFinished();
    void deviceConnectRequested(CompoundDevice* pDev);

public slots:
    // The first search registered for a transport stays.
    void addConnectionSearchVM(ConnectionBasedSearchVM* pVM);
    void onConnectionSearchVMActivated(ConnectionBasedSearchVM* pVM);
    void startSearch();
    void startAdvancedSearch();
    // Hands the options to the active search when it has an advanced search;
    // otherwise nobody will, and they are deleted here.
    void startAdvancedSearch(AdvancedDeviceSearchOptions* options);
    void stopSearch();
    void activate();
    void deactivate();
    void connectDevice(CompoundDevice* pDev);

private:
    QMap<DeviceConnectionType, QPointer<ConnectionBasedSearchVM>> m_searches;
    QPointer<ConnectionBasedSearchVM> m_activeSearch;
    bool m_searchActive = false;
    bool m_searchRequested = false;
    QPointer<CompoundDevice> m_requestedDevice;
};
