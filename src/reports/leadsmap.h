#pragma once

// What the default channel tables of the lead systems share: a column of
// drawing channels for the positions 0 to 12 of a view mode, and the look-up
// that gives no channel for a mode without a table or a position beyond 12.

#include "reports/drawplots.h"
#include "reports/ubpchannels.h"

#include <array>
#include <cstddef>

namespace leadsmap {

constexpr std::size_t PositionCount = 13;
using Column = std::array<UBPChannels::UBPChannelNames, PositionCount>;

// tables[m] is the column of view mode m (1x12, then 2x6, then 4x3); a
// system keeps only the leading modes it has a layout for.
template <std::size_t N>
UBPChannels::UBPChannelNames lookUp(const std::array<Column, N>& tables, DrawPlots::DrawMode mode, unsigned position)
{
    const int index = static_cast<int>(mode);
    if (index < 0 || index >= static_cast<int>(N) || position >= PositionCount)
        return UBPChannels::UBPChannelNames::UBP_NONE;
    return tables[static_cast<std::size_t>(index)][position];
}

} // namespace leadsmap
