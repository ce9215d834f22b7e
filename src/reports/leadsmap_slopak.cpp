/*
 * Answers which channel a position shows in the Slopak layout by a look-up in one constant table.
 */
#include "reports/leadsmap_slopak.h"

#include "reports/leadsmap.h"

using UBPChannels::UBPChannelNames;

namespace {

// S1 to S4 sit at 11, 9, 7 and 5, with an empty position between neighbours; respiration has no
// place here.
const std::array<leadsmap::Column, 1> slopakTables{{
    // 1x12
    {UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE,
     UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_S4, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_S3,
     UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_S2, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_S1,
     UBPChannelNames::UBP_NONE},
}};

} // namespace

UBPChannelNames mapChannelsForSlopak(DrawPlots::DrawMode mode, unsigned position)
{
    return leadsmap::lookUp(slopakTables, mode, position);
}
