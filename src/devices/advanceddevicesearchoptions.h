#pragma once

#include "devices/deviceconnectiontype.h"

#include <QMetaType>

// Options of a search with settings of its own (the LAN address range),
// for the transport given. The device manager takes the options object
// passed to an advanced search and deletes it when that search ends, through
// a pointer to this class, hence the virtual destructor.
class AdvancedDeviceSearchOptions
{
public:
    AdvancedDeviceSearchOptions() = default;
    explicit AdvancedDeviceSearchOptions(DeviceConnectionType type)
        : m_supportedConnectionType(type)
    { }
    AdvancedDeviceSearchOptions(const AdvancedDeviceSearchOptions&) = default;
    AdvancedDeviceSearchOptions& operator=(const AdvancedDeviceSearchOptions&) = default;
    virtual ~AdvancedDeviceSearchOptions() = default;

    DeviceConnectionType supportedConnectionType() const { return m_supportedConnectionType; }

private:
    DeviceConnectionType m_supportedConnectionType = DeviceConnectionType::None;
};

Q_DECLARE_METATYPE(AdvancedDeviceSearchOptions*)
