#pragma once

// Default channels of the standard lead system per view mode and position,
// and the position remapping of the row colours.

#include "reports/drawplots.h"
#include "reports/ubpchannels.h"

UBPChannels::UBPChannelNames mapChannelsForStandart(DrawPlots::DrawMode mode, unsigned position);

// The position whose colour a row shows: the columns of 2x6 and 4x3 are
// taken in reverse order (in 2x6, 0-5 become 6-11 and 6 and above lose 6;
// in 4x3, 0-11 become 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2); any other
// position or mode stays.
unsigned mapChPos(DrawPlots::DrawMode mode, unsigned position);
