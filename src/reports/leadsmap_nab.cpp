/*
 * Answers which channel a position shows in the Nab layout by a look-up in one constant table per
 * view mode.
 */
#include "reports/leadsmap_nab.h"

#include "reports/leadsmap.h"

using UBPChannels::UBPChannelNames;

namespace {

// The rows must stay in the order of the DrawMode values, since the mode is the index. I, II and
// III sit at 12, 10 and 8 in 1x12, at 12, 11 and 10 in 2x6, and at 2, 1 and 0 in 4x3, where
// respiration moves from 0 to 9. The remaining positions hold UBP_NONE.
const std::array<leadsmap::Column, 3> nabTables{{
    // 1x12
    {UBPChannelNames::UBP_RESP, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_III, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_II, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_I},
    // 2x6
    {UBPChannelNames::UBP_RESP, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_III, UBPChannelNames::UBP_II,
     UBPChannelNames::UBP_I},
    // 4x3
    {UBPChannelNames::UBP_III, UBPChannelNames::UBP_II, UBPChannelNames::UBP_I, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_RESP, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_NONE},
}};

} // namespace

UBPChannelNames mapChannelsForNab(DrawPlots::DrawMode mode, unsigned position)
{
    return leadsmap::lookUp(nabTables, mode, position);
}
