#pragma once

#include "devices/deviceconnectiontype.h"

#include <QObject>

#include <atomic>

class AdvancedDeviceSearchOptions;
class CompoundDevice;

// Stands for one device family: owns the family's scanners as children, runs
// them one at a time and passes their finds on. The device manager relies
// on this contract:
//  - supports(type) and hasAdvancedSearch(type) tell whether the family can
//    be found over that transport, plainly or with options;
//  - the three startSearch slots stay invocable by name with exactly these
//    parameter types (the manager queues them);
//  - every started search ends with one searchFinished(), also when nothing
//    was found, the type is not supported or the search was stopped, and
//    every device is reported by deviceFound() before it;
//  - searchInProgress() tells the manager which searchers to stop.
// Derived searchers call the base startSearch at the start of a search (flag
// set, searchStarted()); the base stopSearch() clears the flag and emits
// searchFinished().
class AbstractDeviceSearcher : public QObject
{
    Q_OBJECT
public:
    explicit AbstractDeviceSearcher(QObject* parent = nullptr);

    virtual bool supports(DeviceConnectionType connectionType);
    virtual bool hasAdvancedSearch(DeviceConnectionType connectionType);
    // Read by the device thread; set and cleared there, read anywhere.
    virtual bool searchInProgress() const;

public slots:
    virtual void startSearch();
    virtual void startSearch(DeviceConnectionType supportedFlags);
    virtual void startSearch(AdvancedDeviceSearchOptions* options);
    virtual void stopSearch();

signals:
    void searchStarted();
    void searchFinished();
    void deviceFound(CompoundDevice* pDev);

protected:
    void setSearchInProgress(bool value) { m_searchInProgress = value; }

private:
    std::atomic_bool m_searchInProgress { false };
};
