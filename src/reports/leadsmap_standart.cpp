/*
 * Supplies the standard layout's channel for a view mode and position, and separately the position
 * whose colour a row takes.
 */
#include "reports/leadsmap_standart.h"

#include "reports/leadsmap.h"

using UBPChannels::UBPChannelNames;

namespace {

// Each row needs all 13 entries: std::array accepts a shorter list and fills the rest with zero
// values, so a dropped entry compiles but shifts the channels after it. Lead I, for example, is at
// 12 in 1x12, 5 in 2x6 and 2 in 4x3.
const std::array<leadsmap::Column, 3> standardTables{{
    // 1x12
    {UBPChannelNames::UBP_RESP, UBPChannelNames::UBP_V6, UBPChannelNames::UBP_V5, UBPChannelNames::UBP_V4,
     UBPChannelNames::UBP_V3, UBPChannelNames::UBP_V2, UBPChannelNames::UBP_V1, UBPChannelNames::UBP_AVF,
     UBPChannelNames::UBP_AVL, UBPChannelNames::UBP_AVR, UBPChannelNames::UBP_III, UBPChannelNames::UBP_II,
     UBPChannelNames::UBP_I},
    // 2x6
    {UBPChannelNames::UBP_AVF, UBPChannelNames::UBP_AVL, UBPChannelNames::UBP_AVR, UBPChannelNames::UBP_III,
     UBPChannelNames::UBP_II, UBPChannelNames::UBP_I, UBPChannelNames::UBP_RESP, UBPChannelNames::UBP_V6,
     UBPChannelNames::UBP_V5, UBPChannelNames::UBP_V4, UBPChannelNames::UBP_V3, UBPChannelNames::UBP_V2,
     UBPChannelNames::UBP_V1},
    // 4x3
    {UBPChannelNames::UBP_III, UBPChannelNames::UBP_II, UBPChannelNames::UBP_I, UBPChannelNames::UBP_AVF,
     UBPChannelNames::UBP_AVL, UBPChannelNames::UBP_AVR, UBPChannelNames::UBP_V3, UBPChannelNames::UBP_V2,
     UBPChannelNames::UBP_V1, UBPChannelNames::UBP_RESP, UBPChannelNames::UBP_V6, UBPChannelNames::UBP_V5,
     UBPChannelNames::UBP_V4},
}};

// 4x3: the colour position of positions 0 to 11.
const std::array<unsigned, 12> colourPositions4x3{9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2};

} // namespace

UBPChannelNames mapChannelsForStandart(DrawPlots::DrawMode mode, unsigned position)
{
    return leadsmap::lookUp(standardTables, mode, position);
}

unsigned mapChPos(DrawPlots::DrawMode mode, unsigned position)
{
    switch (mode) {
    case DrawPlots::DrawMode::Mode2x6:
        // Testing for position < 6 first keeps the unsigned subtraction from wrapping. Position 0
        // gives 6 and 6 gives 0; position 12 also gives 6.
        return position < 6 ? position + 6 : position - 6;
    case DrawPlots::DrawMode::Mode4x3:
        // The table ends at 11, so position 12 keeps its own number.
        return position < colourPositions4x3.size() ? colourPositions4x3[position] : position;
    default:
        return position;
    }
}
