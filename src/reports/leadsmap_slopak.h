#pragma once

// Default channels of the Slopak lead system per view mode and position: the
// leads S1 to S4, laid out in 1x12 only. A mode without a layout gives no
// channel.

#include "reports/drawplots.h"
#include "reports/ubpchannels.h"

UBPChannels::UBPChannelNames mapChannelsForSlopak(DrawPlots::DrawMode mode, unsigned position);
