/*
 * Keeps the running-search flag and answers that no transport is supported. The flag changes
 * before the matching signal goes out, so a directly connected slot already reads the new state.
 */
#include "devices/abstractdevicesearcher.h"

AbstractDeviceSearcher::AbstractDeviceSearcher(QObject* parent)
    : QObject(parent)
{ }

bool AbstractDeviceSearcher::supports(DeviceConnectionType)
{
    return false;
}

bool AbstractDeviceSearcher::hasAdvancedSearch(DeviceConnectionType)
{
    return false;
}

bool AbstractDeviceSearcher::searchInProgress() const
{
    return m_searchInProgress;
}

void AbstractDeviceSearcher::startSearch()
{
    m_searchInProgress = true;
    emit searchStarted();
}

void AbstractDeviceSearcher::startSearch(DeviceConnectionType)
{
    // The qualified name bypasses virtual dispatch, so a subclass's startSearch() is not run.
    AbstractDeviceSearcher::startSearch();
}

void AbstractDeviceSearcher::startSearch(AdvancedDeviceSearchOptions*)
{
    AbstractDeviceSearcher::startSearch();
}

void AbstractDeviceSearcher::stopSearch()
{
    m_searchInProgress = false;
    emit searchFinished();
}
