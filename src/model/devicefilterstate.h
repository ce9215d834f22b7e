#pragma once

#include <QMetaType>

#include <cstdint>

// The hardware filter modes of a device. 255 means the device did not report
// the state. The values are stored in record files and settings as they are.
enum class MainsFilterMode : std::int32_t {
    MDisabled = 0,
    M50Hz = 1,
    M60Hz = 2,
    MUnknown = 255,
};

enum class AntiTremorFilterMode : std::int32_t {
    ATDisabled = 0,
    AT25Hz = 1,
    AT30Hz = 2,
    AT35Hz = 3,
    AT40Hz = 4,
    AT45Hz = 5,
    ATUnknown = 255,
};

enum class AntiDriftFilterMode : std::int32_t {
    ADDisabled = 0,
    AD005 = 1,
    AD050 = 2,
    ADUnknown = 255,
};

// The state of a device's mains, anti-tremor and anti-drift filters.
class DeviceFilterState
{
public:
    DeviceFilterState() = default;
    DeviceFilterState(
        MainsFilterMode mains, AntiTremorFilterMode antiTremor, AntiDriftFilterMode antiDrift)
        : m_mainsFilterMode(mains)
        , m_antiTremorFilterMode(antiTremor)
        , m_antiDriftFilterMode(antiDrift)
    { }

    MainsFilterMode mainsFilterMode() const { return m_mainsFilterMode; }
    void setMainsFilterMode(MainsFilterMode mode) { m_mainsFilterMode = mode; }
    AntiTremorFilterMode antiTremorFilterMode() const { return m_antiTremorFilterMode; }
    void setAntiTremorFilterMode(AntiTremorFilterMode mode) { m_antiTremorFilterMode = mode; }
    AntiDriftFilterMode antiDriftFilterMode() const { return m_antiDriftFilterMode; }
    void setAntiDriftFilterMode(AntiDriftFilterMode mode) { m_antiDriftFilterMode = mode; }

    // The anti-tremor cut-off in hertz (25 to 45); 0 when the filter is off
    // or its mode is unknown.
    int antiTremorFilterFrequency() const;

    bool operator==(const DeviceFilterState& other) const
    {
        return m_mainsFilterMode == other.m_mainsFilterMode
            && m_antiTremorFilterMode == other.m_antiTremorFilterMode
            && m_antiDriftFilterMode == other.m_antiDriftFilterMode;
    }
    bool operator!=(const DeviceFilterState& other) const { return !(*this == other); }

private:
    MainsFilterMode m_mainsFilterMode = MainsFilterMode::MDisabled;
    AntiTremorFilterMode m_antiTremorFilterMode = AntiTremorFilterMode::ATDisabled;
    AntiDriftFilterMode m_antiDriftFilterMode = AntiDriftFilterMode::ADDisabled;
};

Q_DECLARE_METATYPE(MainsFilterMode)
Q_DECLARE_METATYPE(AntiTremorFilterMode)
Q_DECLARE_METATYPE(AntiDriftFilterMode)
Q_DECLARE_METATYPE(DeviceFilterState)
