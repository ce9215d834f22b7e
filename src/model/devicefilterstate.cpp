/*
 * Derives the cut-off from the mode's number.
 */
#include "model/devicefilterstate.h"

int DeviceFilterState::antiTremorFilterFrequency() const
{
    const auto mode = static_cast<std::int32_t>(m_antiTremorFilterMode);
    if (mode < static_cast<std::int32_t>(AntiTremorFilterMode::AT25Hz)
        || mode > static_cast<std::int32_t>(AntiTremorFilterMode::AT45Hz))
        return 0;
    // The modes rise in steps of 5 Hz: 1 gives 25, 5 gives 45.
    return 20 + 5 * mode;
}
