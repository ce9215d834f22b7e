#pragma once

#include "devices/advanceddevicesearchoptions.h"

#include <QHostAddress>

// Options of a LAN search: the first and last IPv4 address of the range to
// probe, both null until set. The connection type is always LAN.
class LANDeviceSearchOptions : public AdvancedDeviceSearchOptions
{
public:
    LANDeviceSearchOptions()
        : AdvancedDeviceSearchOptions(DeviceConnectionType::LAN)
    { }
    LANDeviceSearchOptions(const QHostAddress& start, const QHostAddress& end)
        : AdvancedDeviceSearchOptions(DeviceConnectionType::LAN)
        , m_startAddress(start)
        , m_endAddress(end)
    { }

    QHostAddress startAddress() const { return m_startAddress; }
    void setStartAddress(const QHostAddress& address) { m_startAddress = address; }
    QHostAddress endAddress() const { return m_endAddress; }
    void setEndAddress(const QHostAddress& address) { m_endAddress = address; }

private:
    QHostAddress m_startAddress;
    QHostAddress m_endAddress;
};
