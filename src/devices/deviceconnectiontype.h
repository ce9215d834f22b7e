#pragma once

#include <QMetaType>

#include <cstdint>

// The transports a device talks through, as a set of flags. A search over all
// transports passes no type; a search of one transport passes exactly one
// flag, and a searcher or scanner answers by testing its own flag bit.
// Passed and stored as an int.
enum class DeviceConnectionType : std::int32_t {
    None = 0, // the base device's answer
    UART = 1, // a serial port
    LAN = 2, // UDP on the local network
    BLE = 4, // Bluetooth LE
};

constexpr DeviceConnectionType operator|(DeviceConnectionType a, DeviceConnectionType b)
{
    return static_cast<DeviceConnectionType>(
        static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

constexpr DeviceConnectionType operator&(DeviceConnectionType a, DeviceConnectionType b)
{
    return static_cast<DeviceConnectionType>(
        static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}

// True when `flags` holds the bit of `transport` (None is never held).
constexpr bool hasConnectionFlag(DeviceConnectionType flags, DeviceConnectionType transport)
{
    return (static_cast<std::int32_t>(flags) & static_cast<std::int32_t>(transport)) != 0;
}

Q_DECLARE_METATYPE(DeviceConnectionType)
