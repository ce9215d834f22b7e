/*
 * Answers which channel a position shows in the Kabrera layout by a look-up in one constant table.
 */
#include "reports/leadsmap_kabrera.h"

#include "reports/leadsmap.h"

using UBPChannels::UBPChannelNames;

namespace {

// Read from position 12 down: aVL, I, aVR, II, aVF and III at 7, then V1 at 6 to V6 at 1.
const std::array<leadsmap::Column, 1> kabreraTables{{
    // 1x12
    {UBPChannelNames::UBP_RESP, UBPChannelNames::UBP_V6, UBPChannelNames::UBP_V5, UBPChannelNames::UBP_V4,
     UBPChannelNames::UBP_V3, UBPChannelNames::UBP_V2, UBPChannelNames::UBP_V1, UBPChannelNames::UBP_III,
     UBPChannelNames::UBP_AVF, UBPChannelNames::UBP_II, UBPChannelNames::UBP_AVR, UBPChannelNames::UBP_I,
     UBPChannelNames::UBP_AVL},
}};

} // namespace

UBPChannelNames mapChannelsForKabrera(DrawPlots::DrawMode mode, unsigned position)
{
    return leadsmap::lookUp(kabreraTables, mode, position);
}
